#!/usr/bin/env bash
# Nothing lost, nothing silent:
#  - a file that is not UTF-8 opens behind a notice; adding an entry and
#    pressing Ctrl+S leaves its bytes as they are, and so does Escape in the
#    overwrite dialog; quitting asks;
#  - a file deleted while open marks its tab unsaved; quitting asks, and S
#    writes the file again with the permissions it had;
#  - a save on a full file system leaves the file alone and shows a notice
#    (where this machine lets the test mount a small one); once there is
#    room, Ctrl+S saves and the notice goes.
# usage: quillary_nothing_lost_test.sh PATH-TO-quillary
source "$(dirname "$0")/quillary_common.sh" "$@"

middle="400x200+312+260" # where the dialogs sit
_dialog_shown() { q_diff "$2" "$1" "$middle"; [ "$Q_COUNT" -gt 1000 ]; }
_more_warning() { q_warning_pixels "$1"; [ "$Q_COUNT" -gt "$2" ]; }

e2e_start_display

# --- a file that is not UTF-8 -------------------------------------------------
printf '# a\nk v\n\xff\xfe\n# b\nk2 v2\n' > latin.txt
cp latin.txt latin.orig
q_start latin.txt
e2e_wait_title "latin.txt — quillary"
q_wait_shot unreadable q_notice_shown unreadable
q_warning_pixels unreadable
notice_only=$Q_COUNT

# "+ entry" sits below the notice.
e2e_click 40 139
q_rest_pointer
e2e_wait_title "*latin.txt — quillary"
e2e_key Escape # leave the new entry's field
q_settle
e2e_key ctrl+s
q_wait_shot refused _more_warning refused "$notice_only"
cmp -s latin.txt latin.orig || e2e_fail "Ctrl+S wrote over a file it could not read"
[ "$(e2e_title)" = "*latin.txt — quillary" ] || e2e_fail "title '$(e2e_title)' after the refused save"

# O asks first; Escape keeps the file.
q_shot before-overwrite
e2e_key o
q_wait_shot overwrite-asked _dialog_shown overwrite-asked before-overwrite
e2e_key Escape
q_settle
cmp -s latin.txt latin.orig || e2e_fail "Escape in the overwrite dialog wrote the file"

e2e_key ctrl+q
q_shot quit-asked
_dialog_shown quit-asked before-overwrite || e2e_fail "quitting did not ask"
e2e_key d
e2e_wait_exit
[ "$E2E_STATUS" = 0 ] || e2e_fail "exit status $E2E_STATUS"
cmp -s latin.txt latin.orig || e2e_fail "the file that could not be read was changed"

# --- a file deleted while open -------------------------------------------------
printf 'name kept\n' > gone.cfg
chmod 640 gone.cfg
q_start gone.cfg
e2e_wait_title "gone.cfg — quillary"
q_settle
rm gone.cfg
e2e_wait_title "*gone.cfg — quillary"
q_wait_shot deleted q_notice_shown deleted
e2e_key ctrl+q
q_wait_shot deleted-quit _dialog_shown deleted-quit deleted
e2e_key s
e2e_wait_exit
[ "$E2E_STATUS" = 0 ] || e2e_fail "exit status $E2E_STATUS after S"
q_expect_file gone.cfg $'name kept\n' "the deleted file written again"
[ "$(stat -c %a gone.cfg)" = 640 ] || e2e_fail "the file came back with permissions $(stat -c %a gone.cfg)"

# --- a full file system -----------------------------------------------------------
mkdir small
if [ "$(id -u)" = 0 ] && mount -t tmpfs -o size=64k tmpfs small 2>/dev/null; then
    # The program first: a file open there keeps the file system busy.
    _unmount() {
        if [ -n "$E2E_PID" ]; then kill "$E2E_PID" 2>/dev/null; wait "$E2E_PID" 2>/dev/null; fi
        umount "$Q_WORK/small" 2>/dev/null
        e2e_cleanup
    }
    trap _unmount EXIT
    printf 'name old\n' > small/full.cfg
    q_start small/full.cfg
    e2e_wait_title "full.cfg — quillary"
    q_settle
    q_shot room
    q_notice_gone room || e2e_fail "a notice before anything failed"
    dd if=/dev/zero of=small/filler bs=4k 2>/dev/null
    q_edit_value "$Q_VALUE_X" "$(q_row 0)" "a value longer than before, for which there is no room"
    e2e_wait_title "*full.cfg — quillary"
    e2e_key ctrl+s
    q_wait_shot no-room q_notice_shown no-room
    q_expect_file small/full.cfg $'name old\n' "after the save that found no room"
    [ "$(e2e_title)" = "*full.cfg — quillary" ] || e2e_fail "title '$(e2e_title)' after the failed save"
    rm small/filler
    e2e_key ctrl+s
    e2e_wait_title "full.cfg — quillary"
    q_expect_file small/full.cfg $'name a value longer than before, for which there is no room\n' "once there was room"
    q_wait_shot saved q_notice_gone saved
    e2e_key ctrl+q
    e2e_wait_exit
    [ "$E2E_STATUS" = 0 ] || e2e_fail "exit status $E2E_STATUS"
else
    e2e_log "cannot mount a small file system here (needs root): the full-disk part is skipped"
fi
e2e_pass
