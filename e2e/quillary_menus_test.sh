#!/usr/bin/env bash
# The menus under a person's hand: a menu opened with a held click closes on
# Escape, and is walked with the arrow keys and Return.
# usage: quillary_menus_test.sh PATH-TO-quillary
source "$(dirname "$0")/quillary_common.sh" "$@"

printf 'k v\n# alpha\n\na 1\n' > m.cfg
document_menu_x=53
menu_y=22

e2e_start_display
q_start m.cfg
e2e_wait_title "m.cfg — quillary"
q_settle
q_shot closed

# Escape closes the menu: the window looks as before it opened.
e2e_click "$document_menu_x" "$menu_y"
q_rest_pointer
q_settle
q_shot open
q_diff closed open
[ "$Q_COUNT" -gt 500 ] || e2e_fail "the menu did not open ($Q_COUNT pixels changed)"
e2e_key Escape
q_settle
q_shot escaped
q_diff closed escaped
[ "$Q_COUNT" -lt 50 ] || e2e_fail "the menu is still shown after Escape ($Q_COUNT pixels differ)"

# The arrows walk the menu and Return picks: Down to its first item, "New tab".
e2e_click "$document_menu_x" "$menu_y"
q_rest_pointer
q_settle
e2e_key Down
q_settle
q_shot walked
e2e_key Return
e2e_wait_title "untitled — quillary"

q_expect_quiet
e2e_key ctrl+q
e2e_wait_exit
[ "$E2E_STATUS" = 0 ] || e2e_fail "exit status $E2E_STATUS"
e2e_pass
