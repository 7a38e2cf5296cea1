#!/usr/bin/env bash
# Installs what is missing, builds the program and starts it on the given files.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"

bash "$root/scripts/bootstrap.sh"
cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$root/build" --target quillary-app
exec "$root/build/quillary/quillary" "$@"
