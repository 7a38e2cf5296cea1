#!/usr/bin/env bash
# Installs what is missing, builds the program and starts it on the given
# files; with none, on a scratch copy of the examples, whose schema then
# applies.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"

bash "$root/scripts/bootstrap.sh"
cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$root/build" --target quillary-app

if [ $# -gt 0 ]; then
  exec "$root/build/quillary/quillary" "$@"
fi

# The examples are a copy, so that saving them leaves the repository's own
# as they are. Its configuration folder holds the examples' schema beside
# links to everything else of the user's own, so that the toolkit keeps the
# user's settings and writes nothing into the repository.
scratch="$(mktemp -d "${TMPDIR:-/tmp}/quillary-examples.XXXXXX")"
trap 'rm -rf "$scratch"' EXIT
cp -r "$root/examples/." "$scratch/"
user_config="${XDG_CONFIG_HOME:-$HOME/.config}"
if [ -d "$user_config" ]; then
  for entry in "$user_config"/* "$user_config"/.[!.]*; do
    [ -e "$entry" ] || continue
    name="$(basename "$entry")"
    [ "$name" = quillary ] || ln -s "$entry" "$scratch/config/$name"
  done
fi
echo "run: the examples open from a copy in $scratch, removed when the program ends" >&2
XDG_CONFIG_HOME="$scratch/config" "$root/build/quillary/quillary" "$scratch/theme.cfg" "$scratch/garden.cfg"
