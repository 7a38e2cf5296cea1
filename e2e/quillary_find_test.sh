#!/usr/bin/env bash
# Finding a word that sits in a folded section: Ctrl+F, the word typed at a
# person's pace, and the section opens with the match shown and counted;
# Escape closes the bar and the document is as it was.
# usage: quillary_find_test.sh PATH-TO-quillary
source "$(dirname "$0")/quillary_common.sh" "$@"

printf '# outer\n\n## inner\n\nsecret treasure\n# other\n\nk v\n' > f.cfg
# With no entries of the document's own, the first section's row is at y 78
# and its fold triangle at x 22.
toggle_x=22
first_y=78

e2e_start_display
q_start f.cfg
e2e_wait_title "f.cfg — quillary"
e2e_click "$toggle_x" "$first_y"
q_rest_pointer
q_settle
q_shot folded

e2e_key ctrl+f
q_settle
e2e_type "treasure"
q_settle
q_shot found
# The bar, the unfolded sections and the tinted row: much of the window.
q_diff folded found
[ "$Q_COUNT" -gt 2000 ] || e2e_fail "the match was not revealed ($Q_COUNT pixels changed)"
# The current match's row, marked with a bar in the notices' colour.
q_warning_pixels found
[ "$Q_COUNT" -gt 40 ] || e2e_fail "the match is not highlighted ($Q_COUNT pixels)"
[ "$(e2e_title)" = "f.cfg — quillary" ] || e2e_fail "title '$(e2e_title)' after finding"

e2e_key Escape
q_settle
q_shot closed
q_warning_pixels closed
[ "$Q_COUNT" -lt 20 ] || e2e_fail "the highlight stayed after Escape ($Q_COUNT pixels)"
q_expect_file f.cfg $'# outer\n\n## inner\n\nsecret treasure\n# other\n\nk v\n' "the file after finding"

q_expect_quiet
e2e_key ctrl+q
e2e_wait_exit
[ "$E2E_STATUS" = 0 ] || e2e_fail "exit status $E2E_STATUS"
e2e_pass
