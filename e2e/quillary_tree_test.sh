#!/usr/bin/env bash
# The section tree under a person's hand: clicks held for 120 ms and a drag
# that rests before it moves. Two held clicks on a section's × remove it,
# Ctrl on the second keeps its contents, a section dropped on another's
# lower edge goes into it and stays selected for Alt+Left, a section selected
# with a held click answers Alt+Down; a section dragged onto another is the selected one
# after the swap, and Delete twice removes it. Each saved and checked on disk.
# usage: quillary_tree_test.sh PATH-TO-quillary
source "$(dirname "$0")/quillary_common.sh" "$@"

printf '# alpha\n\na 1\n# beta\n\nb 2\n# gamma\n\nc 3\n# delta\n\nd 4\n' > t.cfg

# With no entries of the document's own, section headers are 71 apart from
# y 78 (a header, one entry, "+ entry"); the × shows at the row's right end.
header() { echo $((78 + 71 * $1)); }
remove_x=1003
name_x=50

e2e_start_display
q_start t.cfg
e2e_wait_title "t.cfg — quillary"

# Remove beta: hover the row, then two held clicks within the confirm time.
e2e_move 500 "$(header 1)"
q_settle
e2e_click "$remove_x" "$(header 1)"
sleep 0.25
e2e_click "$remove_x" "$(header 1)"
e2e_wait_title "*t.cfg — quillary"
e2e_key ctrl+s
e2e_wait_title "t.cfg — quillary"
q_expect_file t.cfg $'# alpha\n\na 1\n# gamma\n\nc 3\n# delta\n\nd 4\n' "after removing beta"

# Dissolve gamma: Ctrl on the second click keeps its entry (a top-level
# section's entries go to the document's own).
e2e_move 500 "$(header 1)"
q_settle
e2e_click "$remove_x" "$(header 1)"
sleep 0.25
e2e_ctrl_click "$remove_x" "$(header 1)"
e2e_wait_title "*t.cfg — quillary"
q_rest_pointer
q_settle
e2e_key ctrl+s
e2e_wait_title "t.cfg — quillary"
q_expect_file t.cfg $'c 3\n# alpha\n\na 1\n# delta\n\nd 4\n' "after dissolving gamma"

# Now one own entry row (y 60) and its "+ entry" push the sections down by 25.
# Drag delta onto the lower edge of alpha's row: it becomes alpha's child.
alpha=$(($(header 0) + 25))
delta=$(($(header 1) + 25))
e2e_drag "$name_x" "$delta" 300 $((alpha + 10))
e2e_wait_title "*t.cfg — quillary"
q_rest_pointer
q_settle
q_shot dropped
e2e_key ctrl+s
e2e_wait_title "t.cfg — quillary"
q_expect_file t.cfg $'c 3\n# alpha\n\na 1\n## delta\n\nd 4\n' "after dropping delta on alpha's lower edge"

# The keys on a selected section: the drop left delta selected, and
# Alt+Left brings it out of alpha; then alpha, selected with a held click,
# goes down with Alt+Down.
e2e_key alt+Left
e2e_wait_title "*t.cfg — quillary"
e2e_key ctrl+s
e2e_wait_title "t.cfg — quillary"
q_expect_file t.cfg $'c 3\n# alpha\n\na 1\n# delta\n\nd 4\n' "after Alt+Left on the selected delta"
e2e_click "$name_x" "$alpha"
q_rest_pointer
e2e_key alt+Down
e2e_wait_title "*t.cfg — quillary"
q_settle
q_shot swapped
e2e_key ctrl+s
e2e_wait_title "t.cfg — quillary"
q_expect_file t.cfg $'c 3\n# delta\n\nd 4\n# alpha\n\na 1\n' "after Alt+Down on the selected alpha"

# Drag alpha back onto delta: they swap, and the selection follows alpha, so
# Delete, Delete removes alpha, not delta that took its place.
e2e_drag "$name_x" "$delta" "$name_x" "$alpha"
e2e_wait_title "*t.cfg — quillary"
q_rest_pointer
q_settle
q_shot dragged_selected
e2e_key Delete
sleep 0.25
e2e_key Delete
q_settle
e2e_key ctrl+s
e2e_wait_title "t.cfg — quillary"
q_expect_file t.cfg $'c 3\n# delta\n\nd 4\n' "after dragging alpha onto delta and Delete, Delete"

q_expect_quiet
e2e_key ctrl+q
e2e_wait_exit
[ "$E2E_STATUS" = 0 ] || e2e_fail "exit status $E2E_STATUS"
e2e_pass
