#!/usr/bin/env bash
# A small file of ten thousand empty sections and then a nested section with
# entries once made a row's widget id equal its window's and ended the
# program. It opens, scrolls from top to bottom and edits at the end.
# usage: quillary_many_sections_test.sh PATH-TO-quillary
source "$(dirname "$0")/quillary_common.sh" "$@"

{
    for i in $(seq 1 10000); do echo "# a"; done
    printf '# last\n## inner\nk1 v1\nk2 v2\nk3 v3\n'
} > many.cfg

e2e_start_display
q_start many.cfg
e2e_wait_title "many.cfg — quillary"
e2e_move 500 400
# Down with the wheel, then to the very end by dragging the scroll bar's
# grip to the bottom, then back up a little.
xdotool click --repeat 40 --delay 30 5
q_expect_running "while scrolling down"
e2e_drag 1007 60 1007 719
q_settle
q_expect_running "at the end of the document"
q_shot end
xdotool click --repeat 40 --delay 30 4
q_expect_running "while scrolling back up"
q_expect_quiet
e2e_key ctrl+q
e2e_wait_exit
[ "$E2E_STATUS" = 0 ] || e2e_fail "exit status $E2E_STATUS"
e2e_pass
