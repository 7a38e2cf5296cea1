#!/usr/bin/env bash
# One undo step per field under a person's hand: a value typed into, then a
# click straight into the next value and typing there; Ctrl+Z takes back the
# second field only. The same with Tab from a key into its value. Each state
# saved and checked on disk.
# usage: quillary_undo_fields_test.sh PATH-TO-quillary
source "$(dirname "$0")/quillary_common.sh" "$@"

printf 'a 1\nb 2\n' > u.cfg

e2e_start_display
q_start u.cfg
e2e_wait_title "u.cfg — quillary"

# Type into one value, click straight into the next, type, click away.
e2e_click "$Q_VALUE_X" "$(q_row 0)"
q_settle
e2e_key End
e2e_type X
e2e_click "$Q_VALUE_X" "$(q_row 1)"
q_settle
e2e_key End
e2e_type Y
e2e_click "$Q_REST_X" "$Q_REST_Y"
q_settle
e2e_key ctrl+z
q_settle
e2e_key ctrl+s
e2e_wait_title "u.cfg — quillary"
q_expect_file u.cfg $'a 1X\nb 2\n' "one Ctrl+Z after typing into two fields"
q_shot undone_second_field
e2e_key ctrl+z
q_settle
e2e_key ctrl+s
e2e_wait_title "u.cfg — quillary"
q_expect_file u.cfg $'a 1\nb 2\n' "the second Ctrl+Z"

# Tab from a key into its value (Tab selects the value's text).
e2e_click 100 "$(q_row 0)"
q_settle
e2e_key End
e2e_type K
e2e_key Tab
q_settle
e2e_type V
e2e_click "$Q_REST_X" "$Q_REST_Y"
q_settle
e2e_key ctrl+s
e2e_wait_title "u.cfg — quillary"
q_expect_file u.cfg $'aK V\nb 2\n' "typing into a key, Tab, typing into its value"
e2e_key ctrl+z
q_settle
e2e_key ctrl+s
e2e_wait_title "u.cfg — quillary"
q_expect_file u.cfg $'aK 1\nb 2\n' "Ctrl+Z after Tab takes back the value only"

q_expect_quiet
e2e_key ctrl+q
e2e_wait_exit
[ "$E2E_STATUS" = 0 ] || e2e_fail "exit status $E2E_STATUS"
e2e_pass
