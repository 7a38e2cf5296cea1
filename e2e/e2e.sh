# End-to-end test helpers: source this file from a bash test script.
#
#   source "$(dirname "$0")/e2e.sh"
#   e2e_start_display                      # private Xvfb on a free display
#   e2e_start "$program" args...           # in the background, output captured
#   e2e_wait_window "toolkit demo"         # sets E2E_WINDOW
#   e2e_key ctrl+t                         # xdotool key names
#   e2e_type "hello"; e2e_click 40 60
#   e2e_wait_title "toolkit demo 1"        # fails the test after a timeout
#   e2e_close_request                      # as the window's close button
#   e2e_wait_exit; [ "$E2E_STATUS" = 0 ]
#   e2e_screenshot shot.png
#   e2e_set_dpi 192                        # before e2e_start: a 2x HiDPI screen
#   e2e_pass
#
# Everything lives in a temporary folder ($E2E_DIR) that is removed at exit
# unless the test failed (or E2E_KEEP is set, to look at a passing run); HOME and the XDG folders point into it, so tests
# never touch the real home directory. Program output is in
# $E2E_DIR/stdout and $E2E_DIR/stderr.
#
# Needs Xvfb, xdotool, xprop and ImageMagick (import, compare), and the
# close-request helper built next to the tests ($E2E_CLOSE_REQUEST).

set -u

E2E_DIR="$(mktemp -d "${TMPDIR:-/tmp}/quillary-e2e-XXXXXX")"
E2E_XVFB_PID=""
E2E_PID=""
E2E_WINDOW=""
E2E_STATUS=""
E2E_FAILED=0
E2E_TIMEOUT="${E2E_TIMEOUT:-15}"

export HOME="$E2E_DIR/home"
export XDG_CONFIG_HOME="$HOME/.config"
export XDG_DATA_HOME="$HOME/.local/share"
export XDG_CACHE_HOME="$HOME/.cache"
export XDG_STATE_HOME="$HOME/.local/state"
mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$XDG_STATE_HOME"
# Keep GTK away from a session bus and accessibility services that do not exist here.
export NO_AT_BRIDGE=1
export GTK_USE_PORTAL=0
export GSETTINGS_BACKEND=memory

e2e_log() { echo "e2e: $*" >&2; }

e2e_cleanup() {
    if [ -n "$E2E_PID" ] && kill -0 "$E2E_PID" 2>/dev/null; then
        kill "$E2E_PID" 2>/dev/null
        wait "$E2E_PID" 2>/dev/null
    fi
    if [ -n "$E2E_XVFB_PID" ]; then
        kill "$E2E_XVFB_PID" 2>/dev/null
        wait "$E2E_XVFB_PID" 2>/dev/null
    fi
    if [ "$E2E_FAILED" = 0 ] && [ -z "${E2E_KEEP:-}" ]; then
        rm -rf "$E2E_DIR"
    else
        e2e_log "kept $E2E_DIR for inspection"
    fi
}
trap e2e_cleanup EXIT

e2e_fail() {
    E2E_FAILED=1
    e2e_log "FAILED: $*"
    if [ -s "$E2E_DIR/stderr" ]; then
        e2e_log "program stderr:"
        sed 's/^/  /' "$E2E_DIR/stderr" >&2
    fi
    exit 1
}

e2e_pass() {
    e2e_log "passed"
    exit 0
}

# e2e_start_display [WxH]: starts Xvfb on a free display and exports DISPLAY.
e2e_start_display() {
    local size="${1:-1280x800}" fdfile="$E2E_DIR/display" i
    : > "$fdfile"
    Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp -noreset 3> "$fdfile" \
        > "$E2E_DIR/xvfb.log" 2>&1 &
    E2E_XVFB_PID=$!
    for i in $(seq 1 100); do
        if grep -q '[0-9]' "$fdfile" 2>/dev/null; then
            export DISPLAY=":$(tr -dc '0-9' < "$fdfile")"
            e2e_log "Xvfb on $DISPLAY"
            return 0
        fi
        kill -0 "$E2E_XVFB_PID" 2>/dev/null || break
        sleep 0.1
    done
    e2e_fail "Xvfb did not start: $(cat "$E2E_DIR/xvfb.log")"
}

# e2e_set_dpi DPI: the screen's Xft.dpi, from which programs take their
# content scale (192 = 2x). Call before starting the program.
e2e_set_dpi() {
    xprop -root -f RESOURCE_MANAGER 8s -set RESOURCE_MANAGER "$(printf 'Xft.dpi:\t%s\n' "$1")" \
        || e2e_fail "could not set the screen's dpi"
}

# e2e_start PROGRAM ARGS...: runs the program in the background.
e2e_start() {
    "$@" > "$E2E_DIR/stdout" 2> "$E2E_DIR/stderr" &
    E2E_PID=$!
    E2E_STATUS=""
}

# e2e_wait NAME COMMAND...: retries COMMAND until it succeeds or the timeout.
e2e_wait() {
    local what="$1" deadline=$((SECONDS + E2E_TIMEOUT))
    shift
    until "$@"; do
        [ $SECONDS -ge $deadline ] && e2e_fail "timed out waiting for $what"
        sleep 0.1
    done
}

_e2e_find_window() {
    E2E_WINDOW="$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n 1)"
    [ -n "$E2E_WINDOW" ]
}

# e2e_wait_window TITLE-REGEX: waits for a visible window, sets E2E_WINDOW and
# gives it the keyboard focus.
e2e_wait_window() {
    e2e_wait "a window named '$1'" _e2e_find_window "$1"
    xdotool windowfocus --sync "$E2E_WINDOW" 2>/dev/null || xdotool windowfocus "$E2E_WINDOW"
}

# e2e_title: prints the window title (UTF-8).
e2e_title() {
    local raw
    raw="$(xprop -id "$E2E_WINDOW" _NET_WM_NAME 2>/dev/null)" || return 1
    case "$raw" in
    *=*) raw="${raw#*= \"}"; raw="${raw%\"}"; printf '%s\n' "$raw" ;;
    *) xdotool getwindowname "$E2E_WINDOW" ;;
    esac
}

_e2e_title_is() { [ "$(e2e_title)" = "$1" ]; }

# e2e_wait_title TEXT: waits until the window title is exactly TEXT.
e2e_wait_title() {
    local deadline=$((SECONDS + E2E_TIMEOUT))
    until _e2e_title_is "$1"; do
        [ $SECONDS -ge $deadline ] && e2e_fail "title is '$(e2e_title)', expected '$1'"
        sleep 0.1
    done
}

# e2e_key KEY...: sends key presses (xdotool names: ctrl+s, Escape, Return),
# each held for about 80 ms with its modifiers, as a person holds a chord: a
# chord pressed and let go within one frame of a busy machine may be lost.
e2e_key() {
    local combo
    for combo in "$@"; do
        xdotool keydown "$combo" sleep 0.08 keyup "$combo" sleep 0.03
    done
}
e2e_type() { xdotool type --delay 30 -- "$1"; }
# e2e_click X Y [BUTTON]: clicks at window coordinates as a person does:
# the button is held for about 120 ms.
e2e_click() {
    xdotool mousemove --window "$E2E_WINDOW" "$1" "$2" sleep 0.05 mousedown "${3:-1}" sleep 0.12 mouseup "${3:-1}"
}
# e2e_ctrl_click X Y: the same with Ctrl held.
e2e_ctrl_click() {
    xdotool keydown ctrl
    e2e_click "$1" "$2"
    xdotool keyup ctrl
}
# e2e_drag X1 Y1 X2 Y2: presses at the first point, rests 300 ms, moves to
# the second in steps, rests there and lets go.
e2e_drag() {
    local i steps=8
    xdotool mousemove --window "$E2E_WINDOW" "$1" "$2" sleep 0.05 mousedown 1 sleep 0.3
    for i in $(seq 1 $steps); do
        xdotool mousemove --window "$E2E_WINDOW" $(($1 + ($3 - $1) * i / steps)) $(($2 + ($4 - $2) * i / steps)) sleep 0.03
    done
    xdotool sleep 0.15 mouseup 1
}
e2e_move() { xdotool mousemove --window "$E2E_WINDOW" "$1" "$2"; }

# e2e_close_request: asks the window to close (as its close button would).
e2e_close_request() {
    "${E2E_CLOSE_REQUEST:?the close-request helper is not known}" "$E2E_WINDOW" \
        || e2e_fail "could not send a close request"
}

_e2e_exited() { ! kill -0 "$E2E_PID" 2>/dev/null; }

# e2e_wait_exit: waits for the program to end; its status goes to E2E_STATUS.
e2e_wait_exit() {
    e2e_wait "the program to exit" _e2e_exited
    wait "$E2E_PID"
    E2E_STATUS=$?
    E2E_PID=""
}

# e2e_running: the program is still running.
e2e_running() { kill -0 "$E2E_PID" 2>/dev/null; }

# e2e_screenshot FILE [WINDOW]: the whole screen (or one window) as a PNG.
e2e_screenshot() { import -window "${2:-root}" "$1" || e2e_fail "screenshot failed"; }

# e2e_differing_pixels IMAGE GEOMETRY-A GEOMETRY-B: how many pixels of two
# same-sized areas (WxH+X+Y) of one image differ by more than 10 %.
e2e_differing_pixels() {
    compare -metric AE -fuzz 10% "$1[$2]" "$1[$3]" null: 2>&1 | tr -dc '0-9.' | cut -d. -f1
}

# e2e_cpu_ticks: user plus system CPU time of the program, in clock ticks.
e2e_cpu_ticks() {
    # Fields after the command name (which may hold blanks): utime is the 12th, stime the 13th.
    sed 's/^.*) //' "/proc/$E2E_PID/stat" | awk '{ print $12 + $13 }'
}
