#!/usr/bin/env bash
# The demo in a real window under Xvfb: takes the screenshot of the dark
# theme with both dialogs, the save indicator and the tab strip, then answers
# the dialogs with keys and quits.
# usage: screenshot_test.sh PATH-TO-framewick-demo PATH-TO-e2e.sh OUTPUT.png
demo="${1:?path to framewick-demo}"
source "${2:?path to e2e.sh}"
shot="${3:?where the screenshot goes}"

e2e_start_display 1100x680
e2e_start "$demo"
e2e_wait_window '^framewick demo$'
# Park the pointer outside the window's widgets and let the frames settle.
e2e_move 1090 670
sleep 1
e2e_screenshot "$shot"

# Keys answer the dialogs through the real shell.
e2e_key s
e2e_wait_title "framewick demo — Save"
e2e_key shift+o
sleep 0.3
[ "$(e2e_title)" = "framewick demo — Save" ] || e2e_fail "Shift+O answered the conflict dialog"
e2e_key o
e2e_wait_title "framewick demo — Overwrite"

e2e_key ctrl+q
e2e_wait_exit
[ "$E2E_STATUS" = 0 ] || e2e_fail "exit status $E2E_STATUS"
e2e_pass
