#!/usr/bin/env bash
# The document without a pointer, keys held as a person holds them: Down
# selects the first section, Return enters its first field, Tab walks its
# fields and back to the tree, Ctrl+E adds an entry whose key takes the
# keyboard, Ctrl+N a section after the selected one; each saved with Ctrl+S
# and checked on disk.
# usage: quillary_keyboard_test.sh PATH-TO-quillary
source "$(dirname "$0")/quillary_common.sh" "$@"

printf '# alpha\n\na 1\nb 2\n' > k.cfg

e2e_start_display
q_start k.cfg
e2e_wait_title "k.cfg — quillary"
q_settle

e2e_key Down Return
q_settle
e2e_key Tab
q_settle
e2e_type one
e2e_key Tab Tab
q_settle
e2e_type two
q_shot typed
e2e_key Tab
q_settle
e2e_key ctrl+s
e2e_wait_title "k.cfg — quillary"
q_expect_file k.cfg $'# alpha\n\na one\nb two\n' "after Return, Tab and typing"

e2e_key ctrl+e
q_settle
e2e_type c
e2e_key Tab
q_settle
e2e_type 3
e2e_key Tab
q_settle
e2e_key ctrl+n
q_settle
q_shot added
e2e_key ctrl+s
e2e_wait_title "k.cfg — quillary"
q_expect_file k.cfg $'# alpha\n\na one\nb two\nc 3\n# section\n\n' "after Ctrl+E and Ctrl+N"

q_expect_quiet
e2e_key ctrl+q
e2e_wait_exit
[ "$E2E_STATUS" = 0 ] || e2e_fail "exit status $E2E_STATUS"
e2e_pass
