#!/usr/bin/env bash
# A file large enough to be read in the background: the window shows it once
# read without any input asking for a frame, and it is edited and saved like
# any other, its backup holding the old text.
# usage: quillary_large_file_test.sh PATH-TO-quillary
source "$(dirname "$0")/quillary_common.sh" "$@"

# About 30 MB: a first line of the document's own, then sections.
awk 'BEGIN {
    print "top old"
    for (s = 0; s < 60000; s++) {
        printf "# Section %d\n\n", s
        for (e = 0; e < 20; e++) printf "key_%d value %d\n", e, s * 20 + e
    }
}' > big.cfg
cp big.cfg original.cfg
file="$Q_WORK/big.cfg"
backup="$(q_backup "$file")"

e2e_start_display
q_start big.cfg
e2e_wait_title "big.cfg — quillary"

# The first value field drawn: its fill differs from the empty margin to its
# right, where the reading's panel leaves only the background.
_q_pixel() { convert "$E2E_DIR/$1.png" -format "%[pixel:p{$2,$3}]" info:; }
_q_document_shown() { [ "$(_q_pixel read "$Q_VALUE_X" "$(q_row 0)")" != "$(_q_pixel read 980 "$(q_row 0)")" ]; }
q_wait_shot read _q_document_shown

q_edit_value "$Q_VALUE_X" "$(q_row 0)" "new"
e2e_wait_title "*big.cfg — quillary"
e2e_key ctrl+s
e2e_wait_title "big.cfg — quillary"
[ "$(head -n 1 big.cfg)" = "top new" ] || e2e_fail "the saved file starts with: $(head -n 1 big.cfg)"
cmp -s <(tail -n +2 big.cfg) <(tail -n +2 original.cfg) || e2e_fail "the rest of the file changed"
cmp -s "$backup" original.cfg || e2e_fail "backup 1 is not the file as it was"

q_expect_quiet
e2e_key ctrl+q
e2e_wait_exit
[ "$E2E_STATUS" = 0 ] || e2e_fail "exit status $E2E_STATUS"
e2e_pass
