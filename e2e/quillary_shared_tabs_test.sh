#!/usr/bin/env bash
# Two tabs on one file (named by two spellings of its path) stay in step:
# an edit in one shows in the other at once, saving from either writes it
# and leaves both saved, and when both hold edits the changed-elsewhere
# notice lets the user take the other tab's version.
# usage: quillary_shared_tabs_test.sh PATH-TO-quillary
source "$(dirname "$0")/quillary_common.sh" "$@"

text() { printf 'name %s\n# Part\n\nsize %s\n' "$1" "$2"; }
text one 3 > s.cfg
mkdir sub
name_y="$(q_row 0 1)"
size_y="$(q_section_row 1 0 1)"
document="1014x620+0+$((Q_ROW0 + Q_STRIP - 12))"
# Tab buttons: the first tab's label starts at the window's left edge; its
# name, a blank and a star (s.cfg *) end before x 50.
tab1_x=20
tab2_x=70

e2e_start_display
q_start s.cfg sub/../s.cfg
e2e_wait_title "s.cfg — quillary"

# An edit in the first tab; the second, clean, shows it as its own text.
q_edit_value "$Q_VALUE_X" "$name_y" "two"
e2e_wait_title "*s.cfg — quillary"
q_shot first-edited
q_click_tab "$tab2_x"
e2e_wait_title "s.cfg — quillary"
q_shot second
q_diff first-edited second "$document"
[ "$Q_COUNT" = 0 ] || e2e_fail "the second tab does not show the first tab's edit ($Q_COUNT pixels differ)"

# Saving from the second tab writes the shared text.
e2e_key ctrl+s
q_settle
q_expect_file s.cfg "$(text two 3)"$'\n' "Ctrl+S in the second tab"
# The first tab's edits are now on disk: it is not asked about them again.
q_click_tab "$tab1_x"
e2e_wait_title "s.cfg — quillary"
sleep 1.5
q_shot first-after-save
q_notice_gone first-after-save || e2e_fail "the first tab shows a notice about its own saved text"
q_diff second first-after-save "$document"
[ "$Q_COUNT" = 0 ] || e2e_fail "the first tab no longer shows the saved text ($Q_COUNT pixels differ)"

# Edits in both tabs: the first edits, the second follows and then edits
# too; the first, no longer clean, is told and may take the second's version.
q_edit_value "$Q_VALUE_X" "$name_y" "first"
e2e_wait_title "*s.cfg — quillary"
q_click_tab "$tab2_x"
e2e_wait_title "s.cfg — quillary"
q_edit_value "$Q_VALUE_X" "$size_y" "9"
e2e_wait_title "*s.cfg — quillary"
q_click_tab "$tab1_x"
e2e_wait_title "*s.cfg — quillary"
q_wait_shot elsewhere q_notice_shown elsewhere
# "Take their version", the first button in the notice below the tab strip.
e2e_click 60 $((Q_TAB_Y + 53))
q_rest_pointer
e2e_wait_title "s.cfg — quillary"
q_wait_shot taken q_notice_gone taken
e2e_key ctrl+s
q_settle
q_expect_file s.cfg "$(text first 9)"$'\n' "Ctrl+S after taking the other tab's version"
# The second tab's edits are saved with it.
q_click_tab "$tab2_x"
e2e_wait_title "s.cfg — quillary"

q_expect_quiet
e2e_key ctrl+q
e2e_wait_exit
[ "$E2E_STATUS" = 0 ] || e2e_fail "exit status $E2E_STATUS"
e2e_pass
