#!/usr/bin/env bash
# Quitting with unsaved edits: Ctrl+Q, the window's close button and Ctrl+W
# on the only tab all show the same "Unsaved changes in …" dialog; Escape
# keeps the program running with its edits, D quits with status 0 without
# saving, S saves and quits.
# usage: quillary_quit_test.sh PATH-TO-quillary
source "$(dirname "$0")/quillary_common.sh" "$@"

original=$'name old\n# Part\nsize 3\n'
printf '%s' "$original" > q.cfg
backup="$(q_backup "$Q_WORK/q.cfg")"
# The dialog sits in the middle of the window.
middle="400x200+312+260"

_dialog_shown() { q_diff edited "$1" "$middle"; [ "$Q_COUNT" -gt 1000 ]; }
_dialog_gone() { q_diff edited "$1"; [ "$Q_COUNT" = 0 ]; }

# ask NAME KEY...: sends KEY (or a close request for "close") and waits for
# the dialog, whose screenshot is NAME; then Escape must take it away again.
ask() {
    local name="$1"
    shift
    if [ "$1" = close ]; then e2e_close_request; else e2e_key "$@"; fi
    q_wait_shot "$name" _dialog_shown "$name"
    e2e_key Escape
    q_wait_shot "$name-cancelled" _dialog_gone "$name-cancelled"
    q_expect_running "after Escape in the dialog"
    [ "$(e2e_title)" = "*q.cfg — quillary" ] || e2e_fail "title '$(e2e_title)' after Escape"
}

e2e_start_display
q_start q.cfg
e2e_wait_title "q.cfg — quillary"
q_edit_value "$Q_VALUE_X" "$(q_row 0)" "new"
e2e_wait_title "*q.cfg — quillary"
q_shot edited

ask quit ctrl+q
ask close close
ask close-tab ctrl+w
# The same question each time: Quit anyway?
for name in close close-tab; do
    q_diff quit "$name" "$middle"
    [ "$Q_COUNT" = 0 ] || e2e_fail "the dialog after '$name' differs from the one after Ctrl+Q"
done

# D: quit without saving.
e2e_key ctrl+q
q_wait_shot quit-again _dialog_shown quit-again
e2e_key d
e2e_wait_exit
[ "$E2E_STATUS" = 0 ] || e2e_fail "exit status $E2E_STATUS after D"
q_expect_file q.cfg "$original" "after discarding"
[ ! -e "$backup" ] || e2e_fail "discarding made a backup"
q_expect_quiet

# S: save, then quit.
q_start q.cfg
e2e_wait_title "q.cfg — quillary"
q_edit_value "$Q_VALUE_X" "$(q_row 0)" "new"
e2e_wait_title "*q.cfg — quillary"
q_shot edited
e2e_close_request
q_wait_shot saving _dialog_shown saving
e2e_key s
e2e_wait_exit
[ "$E2E_STATUS" = 0 ] || e2e_fail "exit status $E2E_STATUS after S"
q_expect_file q.cfg $'name new\n# Part\n\nsize 3\n' "after S"
q_expect_file "$backup" "$original" "backup 1 after S"
q_expect_quiet
e2e_pass
