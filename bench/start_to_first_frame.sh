#!/bin/bash
# How long an editor takes from its start to a first drawn window showing a
# file: bench/start_to_first_frame.sh FILE COMMAND [ARGS...] (the file is
# appended to the command). Runs on a private Xvfb; a window counts as drawn
# once a screenshot of it holds more than 40 colours (text is antialiased; an
# undrawn or blank window holds a few) and the editor holds at least the
# file's size in memory, no longer growing. Prints seconds, and the editor's
# resident memory at that moment. For gvim: bench/start_to_first_frame.sh
# FILE gvim -f.
set -u
file=$1
shift
display=:$((200 + RANDOM % 500))
Xvfb "$display" -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null' EXIT
sleep 1
export DISPLAY=$display
size=$(stat -c %s "$file")
previous=0
scratch=$(mktemp -d)
trap 'kill $xvfb 2>/dev/null; kill $editor 2>/dev/null; rm -rf "$scratch"' EXIT
export HOME=$scratch XDG_CONFIG_HOME=$scratch/config XDG_DATA_HOME=$scratch/data
start=$(date +%s.%N)
"$@" "$file" >/dev/null 2>&1 &
editor=$!
while kill -0 "$editor" 2>/dev/null; do
    window=$(xdotool search --onlyvisible --pid "$editor" 2>/dev/null | head -1)
    # Some editors' windows carry no process id (gvim's): found by the file's
    # name in the title instead.
    [ -n "$window" ] || window=$(xdotool search --onlyvisible --name "$(basename "$file")" 2>/dev/null | head -1)
    if [ -n "$window" ]; then
        colours=$(import -silent -window "$window" png:- 2>/dev/null | convert - -format '%k' info: 2>/dev/null)
        rss=$(awk '/VmRSS/ {print $2}' "/proc/$editor/status")
        # A window drawn while the file is still being read (gvim's menus and
        # toolbar come first) does not show the document yet: the editor
        # holds at least the file's size, and has stopped growing.
        settled=$(( rss * 1024 >= size && rss - previous <= rss / 100 ))
        previous=$rss
        if [ "${colours:-0}" -gt 40 ] && [ "$settled" = 1 ]; then
            now=$(date +%s.%N)
            echo "first frame after $(echo "$now - $start" | bc) s, resident $((rss / 1024)) MB ($*)"
            exit 0
        fi
    fi
    sleep 0.05
done
echo "the editor ended before drawing" >&2
exit 1
