#!/usr/bin/env bash
# Installs what is missing, builds the program and starts it on the given
# files; with none, on the examples, whose schema then applies.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"

bash "$root/scripts/bootstrap.sh"
cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$root/build" --target quillary-app

if [ $# -eq 0 ]; then
  export XDG_CONFIG_HOME="$root/examples/config"
  set -- "$root/examples/theme.cfg" "$root/examples/garden.cfg"
fi
exec "$root/build/quillary/quillary" "$@"
