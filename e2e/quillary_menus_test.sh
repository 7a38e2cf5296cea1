#!/usr/bin/env bash
# The menus under a person's hand: a menu opened with a held click closes on
# Escape, File saves and Edit undoes, and the menus are walked with the
# arrow keys and Return.
# usage: quillary_menus_test.sh PATH-TO-quillary
source "$(dirname "$0")/quillary_common.sh" "$@"

printf 'k v\n# alpha\n\na 1\n' > m.cfg
file_menu_x=30
edit_menu_x=70
menu_y=22
first_item_y=51 # the items of a menu are 18 apart, with 4 more at a separator

e2e_start_display
q_start m.cfg
e2e_wait_title "m.cfg — quillary"
q_settle
q_shot closed

# Escape closes the menu: the window looks as before it opened.
e2e_click "$file_menu_x" "$menu_y"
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

# File, Save writes the edit; Edit, Undo takes it back.
q_edit_value "$Q_VALUE_X" "$(q_row 0)" "w"
e2e_wait_title "*m.cfg — quillary"
e2e_click "$file_menu_x" "$menu_y"
q_settle
e2e_click 40 $((first_item_y + 2 * 18 + 4))
e2e_wait_title "m.cfg — quillary"
q_expect_file m.cfg $'k w\n# alpha\n\na 1\n' "after File, Save"
e2e_click "$edit_menu_x" "$menu_y"
q_settle
q_shot edit_menu
e2e_click 80 "$first_item_y"
e2e_wait_title "*m.cfg — quillary"
q_rest_pointer
e2e_key ctrl+s
e2e_wait_title "m.cfg — quillary"
q_expect_file m.cfg $'k v\n# alpha\n\na 1\n' "after Edit, Undo"

# Right and Left go on to the menu beside, around the bar, even with the
# pointer resting on the menu's name: File, Right to Edit, Left, Left to
# Document, whose first item, "Add entry", adds an entry.
e2e_click "$file_menu_x" "$menu_y"
q_settle
e2e_key Right
q_settle
q_shot walked_right
q_diff edit_menu walked_right 180x125+50+38
[ "$Q_COUNT" -lt 50 ] || e2e_fail "Right in File did not show Edit ($Q_COUNT pixels differ)"
e2e_key Left
e2e_key Left
q_settle
q_shot walked_around
e2e_key Down
e2e_key Return
e2e_wait_title "*m.cfg — quillary"
e2e_key ctrl+s
e2e_wait_title "m.cfg — quillary"
q_expect_file m.cfg $'k v\nkey\n# alpha\n\na 1\n' "after File, Right, Left, Left, Down, Return"

# The arrows walk the menu and Return picks: Down to the first item of File, "New tab".
e2e_click "$file_menu_x" "$menu_y"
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
