#!/usr/bin/env bash
# A section carried further than the window shows: dragged from the top of a
# long file with the button held, it rests near the window's bottom edge
# while the view scrolls on to the file's end, then goes onto a section there
# and is let go. Saved, the file has the two sections swapped.
# usage: quillary_drag_far_test.sh PATH-TO-quillary
source "$(dirname "$0")/quillary_common.sh" "$@"

# Forty sections of one entry each, 71 pixels apart: about nine fit.
sections() { for i in "$@"; do printf '# s%d\n\nk %d\n' "$i" "$i"; done; }
sections $(seq 0 39) > long.cfg

e2e_start_display
q_start long.cfg
e2e_wait_title "long.cfg — quillary"

# Where the first header is, and, with the view at the file's end, the header
# of s38.
name_x=50
first=78
edge=714
s38=567

xdotool mousemove --window "$E2E_WINDOW" "$name_x" "$first" sleep 0.05 mousedown 1 sleep 0.3
for i in $(seq 1 8); do
    xdotool mousemove --window "$E2E_WINDOW" "$name_x" $((first + (edge - first) * i / 8)) sleep 0.03
done
sleep 1
q_shot scrolling
# The view moves while the pointer holds still. The rows repeat every 71
# pixels, so a scroll of whole sections changes only their numbers: the
# scroll bar is in the picture too, and any change counts.
sleep 0.5
q_shot scrolling_on
q_diff scrolling scrolling_on 1004x600+10+60
[ "$Q_COUNT" -gt 100 ] || { xdotool mouseup 1; e2e_fail "the view stood still under a held drag ($Q_COUNT pixels changed)"; }
# Long enough to reach the end at any frame rate the display gives.
sleep 8
for i in $(seq 1 4); do
    xdotool mousemove --window "$E2E_WINDOW" 300 $((edge + (s38 - edge) * i / 4)) sleep 0.03
done
xdotool sleep 0.3
q_shot over_s38
xdotool mouseup 1
e2e_wait_title "*long.cfg — quillary"
q_rest_pointer
q_settle
q_shot dropped
e2e_key ctrl+s
e2e_wait_title "long.cfg — quillary"
q_expect_file long.cfg "$(sections 38 $(seq 1 37) 0 39)"$'\n' "after carrying s0 down onto s38"

q_expect_quiet
e2e_key ctrl+q
e2e_wait_exit
[ "$E2E_STATUS" = 0 ] || e2e_fail "exit status $E2E_STATUS"
e2e_pass
