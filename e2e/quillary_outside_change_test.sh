#!/usr/bin/env bash
# Another program changes an open file. A clean tab shows the new text
# within about a second without any input. A tab with unsaved edits shows
# the disk-conflict notice: R takes the disk's version, O writes the tab's
# version over it, M merges both, but only when they can be merged.
# usage: quillary_outside_change_test.sh PATH-TO-quillary
source "$(dirname "$0")/quillary_common.sh" "$@"

# Canonical texts, so that a merge sees only the real changes.
text() { printf 'first %s\nsecond 2\nthird 3\n# Part\n\ndepth %s\n' "$1" "$2"; }
text one 4 > c.cfg
file="$Q_WORK/c.cfg"
backup="$(q_backup "$file")"
first_y="$(q_row 0)"
depth_y="$(q_section_row 3 0)"

# Another program's write: a new file renamed over the old one, as editors do.
outside_write() {
    text "$1" "$2" > c.cfg.tmp && mv c.cfg.tmp c.cfg
}

e2e_start_display
q_start c.cfg
e2e_wait_title "c.cfg — quillary"
q_settle
q_shot clean

# A clean tab follows the file: the window changes with no input at all.
# (Written in place this time, as a shell's redirection does.)
start=$SECONDS
text outside 4 > c.cfg
_changed() { q_diff clean followed; [ "$Q_COUNT" -gt 50 ]; }
q_wait_shot followed _changed
e2e_log "the clean tab followed the file after $((SECONDS - start)) s or less"
[ "$(e2e_title)" = "c.cfg — quillary" ] || e2e_fail "title '$(e2e_title)' after following the file"
q_notice_gone followed || e2e_fail "a notice appeared for a clean tab"
# What the tab shows is the new text: saving writes it back unchanged.
e2e_key ctrl+s
q_settle
q_expect_file c.cfg "$(text outside 4)"$'\n' "saving after following the file"

# R: unsaved edits, then the file changes; reload takes the disk's version
# (the edits made after the change too).
q_edit_value "$Q_VALUE_X" "$first_y" "mine"
e2e_wait_title "*c.cfg — quillary"
outside_write theirs 4
q_wait_shot conflict-r q_notice_shown conflict-r
# While a field is being edited, R is a letter typed into it. (The notice
# moves the rows down by 70.)
e2e_click "$Q_VALUE_X" $(($(q_row 1) + 70))
e2e_key End r
q_settle
[ "$(e2e_title)" = "*c.cfg — quillary" ] || e2e_fail "title '$(e2e_title)' after R in a field"
q_shot typing-r
q_notice_shown typing-r || e2e_fail "R in a field answered the notice"
e2e_key Return
q_rest_pointer
e2e_key r
e2e_wait_title "c.cfg — quillary"
q_wait_shot reloaded q_notice_gone reloaded
e2e_key ctrl+s
q_settle
q_expect_file c.cfg "$(text theirs 4)"$'\n' "the file after R and Ctrl+S"

# M when the versions cannot be merged (both changed the same line): no
# Merge button and the key does nothing; O then writes the tab's version.
q_edit_value "$Q_VALUE_X" "$first_y" "mine"
e2e_wait_title "*c.cfg — quillary"
outside_write other 4
q_wait_shot conflict-o q_notice_shown conflict-o
e2e_key m
q_settle
q_shot after-m
q_diff conflict-o after-m
[ "$Q_COUNT" = 0 ] || e2e_fail "M changed the window although the versions cannot be merged"
[ "$(e2e_title)" = "*c.cfg — quillary" ] || e2e_fail "title '$(e2e_title)' after M"
q_expect_file c.cfg "$(text other 4)"$'\n' "the file after M without a merge"
e2e_key o
e2e_wait_title "c.cfg — quillary"
q_expect_file c.cfg "$(text mine 4)"$'\n' "the file after O"
q_expect_file "$backup" "$(text other 4)"$'\n' "backup 1 after O"
q_wait_shot overwritten q_notice_gone overwritten

# M when the versions can be merged (different lines): a third button, and
# the key merges; the merge stays unsaved until Ctrl+S.
q_edit_value "$Q_VALUE_X" "$depth_y" "5"
e2e_wait_title "*c.cfg — quillary"
outside_write merged 4
# The notices differ only by the third button (the notice is at the top),
# which comes once the trial merge beside the interface has answered.
_merge_shown() {
    q_notice_shown conflict-m || return 1
    q_diff conflict-o conflict-m "1014x60+0+46"
    [ "$Q_COUNT" -gt 300 ]
}
q_wait_shot conflict-m _merge_shown
e2e_key m
q_wait_shot merged q_notice_gone merged
[ "$(e2e_title)" = "*c.cfg — quillary" ] || e2e_fail "title '$(e2e_title)' after M, expected unsaved"
q_expect_file c.cfg "$(text merged 4)"$'\n' "the file right after M"
e2e_key ctrl+s
e2e_wait_title "c.cfg — quillary"
q_expect_file c.cfg "$(text merged 5)"$'\n' "the file after M and Ctrl+S"

q_expect_quiet
e2e_key ctrl+q
e2e_wait_exit
[ "$E2E_STATUS" = 0 ] || e2e_fail "exit status $E2E_STATUS"
e2e_pass
