#!/usr/bin/env bash
# The GTK file dialogs: they start in the given folder (the demo passes its
# working folder); the open dialog answers with the chosen file and Escape
# cancels it; the save dialog offers the suggested name.
# usage: toolkit_dialog_test.sh PATH-TO-toolkit-demo
source "$(dirname "$0")/e2e.sh"
demo="${1:?path to toolkit-demo}"

docs="$E2E_DIR/docs"
mkdir -p "$docs"
echo "some text" > "$docs/chosen file.txt"
cd "$docs"

e2e_start_display
e2e_start "$demo"
e2e_wait_window '^toolkit demo$'
main="$E2E_WINDOW"

e2e_key ctrl+o
e2e_wait_window '^Open File$'
sleep 0.5
# A name relative to the starting folder, typed into the location field.
e2e_key ctrl+l
e2e_type "chosen file.txt"
e2e_key Return
E2E_WINDOW="$main"
e2e_wait_title "opened $docs/chosen file.txt"

xdotool windowfocus "$main"
e2e_key ctrl+o
e2e_wait_window '^Open File$'
sleep 0.5
e2e_key Escape
E2E_WINDOW="$main"
e2e_wait_title "open cancelled"

xdotool windowfocus "$main"
e2e_key ctrl+shift+s
e2e_wait_window '^Save File$'
sleep 0.5
e2e_key Return
E2E_WINDOW="$main"
e2e_wait_title "save to $docs/untitled.txt"

xdotool windowfocus "$main"
e2e_key ctrl+q
e2e_wait_exit
[ "$E2E_STATUS" = 0 ] || e2e_fail "exit status $E2E_STATUS"
e2e_pass
