#!/usr/bin/env bash
# A section copied in one tab and pasted into another file: a held click
# selects it, Ctrl+C copies, and in the other tab Ctrl+V puts it after the
# selected section; Ctrl+S writes it there. Then a section cut from the
# first file leaves it.
# usage: quillary_clipboard_test.sh PATH-TO-quillary
source "$(dirname "$0")/quillary_common.sh" "$@"

printf '# alpha\n\na 1\n## inner\n\ni 2\n# beta\n\nb 3\n' > a.cfg
printf '# gamma\n\ng 4\n' > b.cfg
# With the tab strip and no entries of the documents' own, the first
# section's row is at y 110.
row_x=400 # on the row, away from the name (a click on a selected name renames)
first_y=110
tab1_x=20
tab2_x=70

e2e_start_display
q_start a.cfg b.cfg
e2e_wait_title "a.cfg — quillary"

e2e_click "$row_x" "$first_y"
q_rest_pointer
e2e_key ctrl+c
q_click_tab "$tab2_x"
e2e_wait_title "b.cfg — quillary"
e2e_click "$row_x" "$first_y"
q_rest_pointer
e2e_key ctrl+v
e2e_wait_title "*b.cfg — quillary"
q_settle
q_shot pasted
e2e_key ctrl+s
e2e_wait_title "b.cfg — quillary"
q_expect_file b.cfg $'# gamma\n\ng 4\n# alpha\n\na 1\n## inner\n\ni 2\n' "b.cfg after pasting alpha"

q_click_tab "$tab1_x"
e2e_wait_title "a.cfg — quillary"
e2e_click "$row_x" "$first_y"
q_rest_pointer
e2e_key ctrl+x
e2e_wait_title "*a.cfg — quillary"
e2e_key ctrl+s
e2e_wait_title "a.cfg — quillary"
q_expect_file a.cfg $'# beta\n\nb 3\n' "a.cfg after cutting alpha"

q_expect_quiet
e2e_key ctrl+q
e2e_wait_exit
[ "$E2E_STATUS" = 0 ] || e2e_fail "exit status $E2E_STATUS"
e2e_pass
