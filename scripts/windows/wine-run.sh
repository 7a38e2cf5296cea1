#!/usr/bin/env bash
# Runs a Windows program under wine in the project's own prefix (never the
# user's), quietly. The build uses it to list the tests in a test program,
# ctest to run them.
set -euo pipefail
export WINEPREFIX="${WINEPREFIX:-$(cd "$(dirname "$0")/../.." && pwd)/build-windows/wineprefix}"
export WINEDEBUG="${WINEDEBUG:--all}"
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"
exec wine "$@"
