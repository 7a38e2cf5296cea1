#!/usr/bin/env bash
# Runs a Windows program under wine in the project's own prefix (never the
# user's), quietly. The build uses it to list the tests in a test program,
# ctest to run them.
set -euo pipefail
export WINEPREFIX="${WINEPREFIX:-$(cd "$(dirname "$0")/../.." && pwd)/build-windows/wineprefix}"
export WINEDEBUG="${WINEDEBUG:--all}"
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"
# A wine server started by wine itself keeps the caller's output open for as
# long as it lives, and a server that stops after each program makes every
# run start wine afresh: one server stays up, detached from everything.
setsid -f wineserver -p </dev/null >/dev/null 2>&1 || true
exec wine "$@"
