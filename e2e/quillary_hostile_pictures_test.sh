#!/usr/bin/env bash
# Picture paths that try the editor: a PNG declaring one pixel whose data
# inflates to a GiB, and paths that turn into named pipes and back, again and
# again, while they are shown, so that a picture is opened where a pipe now
# is. The editor stays small and answers, and Ctrl+Q ends it at once,
# whether a picture was just being decoded or a pipe was opened.
# usage: quillary_hostile_pictures_test.sh PATH-TO-quillary PATH-TO-e2e-hostile-pictures
tool="$(realpath "${2:?path to e2e-hostile-pictures}")"
source "$(dirname "$0")/quillary_common.sh" "$@"

mkdir -p "$XDG_CONFIG_HOME/quillary"
cp "$Q_SOURCE/examples/config/quillary/cfg.schema" "$XDG_CONFIG_HOME/quillary/"
"$tool" bomb bomb.png 1024 || e2e_fail "could not write the bomb"
pipes=(pipe1.png pipe2.png pipe3.png pipe4.png)
cp "$Q_SOURCE/examples/pictures/moss.png" .
for pipe in "${pipes[@]}"; do cp "$Q_SOURCE/examples/pictures/lantern.png" "$pipe"; done
text=$'title Hostile\nicon bomb.png\ntexture pipe1.png\ntexture pipe2.png\ntexture pipe3.png\ntexture pipe4.png\n'
printf '%s' "$text" > p.cfg

# quit_in_time WHAT: Ctrl+Q, and the program ends within 3 s. It takes well
# under a second; waiting for a decode would take seconds, for a pipe's
# writer for ever.
quit_in_time() {
    local start=$(date +%s%N) took
    e2e_key ctrl+q
    until ! e2e_running; do
        took=$((($(date +%s%N) - start) / 1000000))
        [ "$took" -lt 3000 ] || e2e_fail "still running $took ms after Ctrl+Q ($1)"
        sleep 0.02
    done
    took=$((($(date +%s%N) - start) / 1000000))
    e2e_wait_exit
    [ "$E2E_STATUS" = 0 ] || e2e_fail "exit status $E2E_STATUS ($1)"
    e2e_log "quit $took ms after Ctrl+Q ($1)"
}

# peak_mib: the most memory the program has held, in MiB.
peak_mib() { awk '/^VmHWM:/ { print int($2 / 1024) }' "/proc/$E2E_PID/status"; }

e2e_start_display

# Quitting while the pictures are first decoded.
q_start p.cfg
e2e_wait_title "p.cfg — quillary"
quit_in_time "at once"

# The pipes come and go while frames are drawn (the pointer moves), so each
# path is checked, found to hold another picture, and opened, again and
# again: often when a pipe has come meanwhile.
q_start p.cfg
e2e_wait_title "p.cfg — quillary"
"$tool" swap 5 moss.png "${pipes[@]}" 2> "$E2E_DIR/swap.log" &
swapper=$!
while kill -0 "$swapper" 2>/dev/null; do
    e2e_move 600 300
    sleep 0.05
    q_rest_pointer
    sleep 0.05
done
wait "$swapper" || e2e_fail "swapping failed: $(cat "$E2E_DIR/swap.log")"
for pipe in "${pipes[@]}"; do [ -p "$pipe" ] || e2e_fail "no pipe at $pipe"; done

# Answering: an edit shows in the title, and is saved. (On a busy machine
# the click that puts the field in editing may come after Ctrl+A has been
# seen, and the new text follow the old: either is an answer.)
q_edit_value "$Q_VALUE_X" "$(q_row 0)" "Still here"
e2e_wait_title "*p.cfg — quillary"
e2e_key ctrl+s
e2e_wait_title "p.cfg — quillary"
rows="${text#*$'\n'}" # the pictures' rows, as they were
_saved() {
    case "$(cat p.cfg)"$'\n' in
    "title "*"Still here"$'\n'"$rows") return 0 ;;
    *) return 1 ;;
    esac
}
e2e_wait "the edit in the saved file" _saved

peak="$(peak_mib)"
e2e_log "peak memory $peak MiB with the bomb shown"
[ "$peak" -lt 512 ] || e2e_fail "the program took $peak MiB"
q_expect_quiet
quit_in_time "after the pipe"
e2e_pass
