#!/usr/bin/env bash
# Cross-builds quillary and its tests for Windows (scripts/build-windows.sh)
# and runs every unit and integration test, and the end-to-end journeys of
# opening, editing, saving and outside changes, under wine, in a wine prefix
# of the build's own.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
out="$root/build-windows"

bash "$root/scripts/build-windows.sh" --tests

export WINEPREFIX="$out/wineprefix"
export WINEDEBUG=-all
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  wineboot -i >/dev/null 2>&1 || true
fi
# One wine server for the whole run, detached: started by the first test it
# would hold ctest's output open, and stopping after each test makes every
# one start wine afresh. Wine's own services start with it, here, for the
# same reason: started by a test, they would keep its output open.
setsid -f wineserver -p </dev/null >/dev/null 2>&1 || true
wineboot </dev/null >/dev/null 2>&1 || true
status=0
# Every test program under wine, then the journeys of the program itself
# (under wine, on a private Xvfb each).
ctest --test-dir "$out/build" --output-on-failure -j2 --timeout 900 || status=$?
# What the in-process fault loop covered against the Windows file layer.
grep -h '^\[fault points\]' "$out/build/Testing/Temporary/LastTest.log" | tr -d '\r' || true
wineserver -k >/dev/null 2>&1 || true
exit "$status"
