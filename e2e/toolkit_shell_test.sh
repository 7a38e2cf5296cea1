#!/usr/bin/env bash
# The window shell in a real window: title, title change, close request
# intercepted and then allowed, clean exit, nothing written to disk.
# usage: toolkit_shell_test.sh PATH-TO-toolkit-demo
source "$(dirname "$0")/e2e.sh"
demo="${1:?path to toolkit-demo}"

work="$E2E_DIR/work"
mkdir -p "$work"
cd "$work"

e2e_start_display
e2e_start "$demo"
e2e_wait_window '^toolkit demo$'
e2e_wait_title "toolkit demo"

e2e_key ctrl+t
e2e_wait_title "toolkit demo 1"

e2e_close_request
e2e_wait_title "close intercepted — toolkit demo"
sleep 0.5
e2e_running || e2e_fail "the window closed although the close request was intercepted"

e2e_close_request
e2e_wait_exit
[ "$E2E_STATUS" = 0 ] || e2e_fail "exit status $E2E_STATUS after a normal close"

# Nothing persists: no settings file in the working folder or the home folder
# (the graphics driver's shader cache aside).
written="$(find "$work" "$HOME" -path "$XDG_CACHE_HOME" -prune -o -type f -print)"
[ -z "$written" ] || e2e_fail "files were written: $written"
e2e_pass
