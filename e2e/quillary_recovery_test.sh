#!/usr/bin/env bash
# Unsaved work survives a crash: typed into a value, then the editor killed
# (kill -9) or its X server gone, the next start offers the work back;
# Recover shows it with "*" and Ctrl+S writes it; an untitled tab comes back
# untitled; Discard removes the journal; a normal quit leaves the journal
# folder empty.
# usage: quillary_recovery_test.sh PATH-TO-quillary
source "$(dirname "$0")/quillary_common.sh" "$@"

journals="$XDG_STATE_HOME/quillary"
original=$'name old\n# Part\n\nsize 3\n'
printf '%s' "$original" > r.cfg
# The offer's buttons, in the notice at the top of the window.
recover_x=49
discard_x=262
offer_y=86

_kept() { [ -n "$(find "$journals" -name '*.journal' 2>/dev/null | head -n 1)" ]; }
_nothing_left() { [ -z "$(find "$journals" -mindepth 1 2>/dev/null | head -n 1)" ]; }
_no_journal() { ! _kept; }
crash() {
    kill -9 "$E2E_PID"
    wait "$E2E_PID" 2>/dev/null
    E2E_PID=""
}

e2e_start_display

# --- killed -----------------------------------------------------------------------
q_start r.cfg
e2e_wait_title "r.cfg — quillary"
q_edit_value "$Q_VALUE_X" "$(q_row 0)" "typed"
e2e_wait_title "*r.cfg — quillary"
e2e_wait "the work to be kept" _kept
crash
q_expect_file r.cfg "$original" "the file after the crash"

q_start r.cfg
e2e_wait_title "r.cfg — quillary"
q_wait_shot offered q_notice_shown offered
e2e_click "$recover_x" "$offer_y"
q_rest_pointer
e2e_wait_title "*r.cfg — quillary"
q_wait_shot recovered q_notice_gone recovered
e2e_key ctrl+s
e2e_wait_title "r.cfg — quillary"
q_expect_file r.cfg $'name typed\n# Part\n\nsize 3\n' "the recovered work saved"
e2e_wait "the journals to go once saved" _no_journal
e2e_key ctrl+q
e2e_wait_exit
[ "$E2E_STATUS" = 0 ] || e2e_fail "exit status $E2E_STATUS"
_nothing_left || e2e_fail "a normal quit left $(find "$journals" -mindepth 1 | head -n 3)"

# --- the X server gone ----------------------------------------------------------------
q_start r.cfg
e2e_wait_title "r.cfg — quillary"
q_edit_value "$Q_VALUE_X" "$(q_row 0)" "display gone"
e2e_wait "the work to be kept" _kept
kill "$E2E_XVFB_PID"
wait "$E2E_XVFB_PID" 2>/dev/null
e2e_wait_exit
[ "$E2E_STATUS" != 0 ] || e2e_fail "the editor ended normally when its display went away"
e2e_start_display
q_start r.cfg
e2e_wait_title "r.cfg — quillary"
q_wait_shot offered-again q_notice_shown offered-again
e2e_click "$recover_x" "$offer_y"
q_rest_pointer
e2e_wait_title "*r.cfg — quillary"
e2e_key ctrl+s
e2e_wait_title "r.cfg — quillary"
q_expect_file r.cfg $'name display gone\n# Part\n\nsize 3\n' "the work recovered after the display went"
e2e_key ctrl+q
e2e_wait_exit
[ "$E2E_STATUS" = 0 ] || e2e_fail "exit status $E2E_STATUS"

# --- untitled -----------------------------------------------------------------------
q_start
e2e_wait_title "untitled — quillary"
e2e_click 40 "$(q_row 0)" # "+ entry"
q_rest_pointer
e2e_wait_title "*untitled — quillary"
q_edit_value 110 "$(q_row 0)" "draft"
e2e_wait "the work to be kept" _kept
q_shot untitled-typed
crash
q_start
e2e_wait_title "untitled — quillary"
q_wait_shot untitled-offered q_notice_shown untitled-offered
e2e_click "$recover_x" "$offer_y"
q_rest_pointer
e2e_wait_title "*untitled — quillary"
q_shot untitled-recovered
# The start's empty tab takes the work: the row as it was typed.
q_diff untitled-typed untitled-recovered "460x26+10+$(($(q_row 0) - 13))"
[ "$Q_COUNT" -lt 50 ] || e2e_fail "the recovered untitled tab does not hold the draft ($Q_COUNT pixels differ)"
e2e_key ctrl+q
_asked() { q_diff untitled-recovered "$1" "400x200+312+260"; [ "$Q_COUNT" -gt 1000 ]; }
q_wait_shot quit-asked _asked quit-asked
e2e_key d
e2e_wait_exit
[ "$E2E_STATUS" = 0 ] || e2e_fail "exit status $E2E_STATUS"
_nothing_left || e2e_fail "discarding at quit left $(find "$journals" -mindepth 1 | head -n 3)"

# --- Discard --------------------------------------------------------------------------
q_start r.cfg
e2e_wait_title "r.cfg — quillary"
q_edit_value "$Q_VALUE_X" "$(q_row 0)" "thrown away"
e2e_wait "the work to be kept" _kept
crash
q_start r.cfg
e2e_wait_title "r.cfg — quillary"
q_wait_shot discard-offered q_notice_shown discard-offered
e2e_click "$discard_x" "$offer_y"
q_rest_pointer
q_wait_shot discarded q_notice_gone discarded
_no_journal || e2e_fail "Discard left the journal"
[ "$(e2e_title)" = "r.cfg — quillary" ] || e2e_fail "title '$(e2e_title)' after Discard"
e2e_key ctrl+q
e2e_wait_exit
_nothing_left || e2e_fail "something was left after Discard and a quit"
q_expect_file r.cfg $'name display gone\n# Part\n\nsize 3\n' "the file after Discard"
e2e_pass
