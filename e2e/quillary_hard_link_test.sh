#!/usr/bin/env bash
# Saving keeps what the file is: a file with a second name (a hard link, here
# in another folder) is written in place, so the other name shows every save
# and both stay one file, with backup 1 holding the text replaced; a file's
# extended attributes survive a save that replaces it. No temporary file is
# left anywhere.
# usage: quillary_hard_link_test.sh PATH-TO-quillary
source "$(dirname "$0")/quillary_common.sh" "$@"

printf 'name old\n' > h.cfg
chmod 640 h.cfg
mkdir elsewhere
ln h.cfg elsewhere/other-name.cfg
file="$Q_WORK/h.cfg"
backup="$(q_backup "$file")"
inode="$(stat -c %i h.cfg)"

# A second file with an extended attribute, where the file system takes them.
printf 'name tagged\n' > x.cfg
xattrs=0
python3 -c "import os; os.setxattr('x.cfg', 'user.origin', b'kept')" 2>/dev/null && xattrs=1

no_temporaries() {
    local left
    left="$(find . "$(dirname "$backup")" -name '*.quillary-tmp' 2>/dev/null | head -n 1)"
    [ -z "$left" ] || e2e_fail "$1: a temporary file was left: $left"
}
same_file() {
    [ "$(stat -c %i h.cfg)" = "$inode" ] && [ "$(stat -c %i elsewhere/other-name.cfg)" = "$inode" ] ||
        e2e_fail "$1: the two names are no longer one file"
}

e2e_start_display
q_start h.cfg
e2e_wait_title "h.cfg — quillary"

q_edit_value "$Q_VALUE_X" "$(q_row 0)" "one"
e2e_wait_title "*h.cfg — quillary"
e2e_key ctrl+s
e2e_wait_title "h.cfg — quillary"
q_expect_file h.cfg $'name one\n' "after the first save"
q_expect_file elsewhere/other-name.cfg $'name one\n' "the other name after the first save"
q_expect_file "$backup" $'name old\n' "backup 1 after the first save"
same_file "after the first save"
[ "$(stat -c %a h.cfg)" = 640 ] || e2e_fail "the permissions became $(stat -c %a h.cfg)"
no_temporaries "after the first save"

# A longer text, then a shorter one: the file is cut to each.
q_edit_value "$Q_VALUE_X" "$(q_row 0)" "a much longer value than before"
e2e_key ctrl+s
e2e_wait_title "h.cfg — quillary"
q_edit_value "$Q_VALUE_X" "$(q_row 0)" "two"
e2e_key ctrl+s
e2e_wait_title "h.cfg — quillary"
q_expect_file elsewhere/other-name.cfg $'name two\n' "the other name after the third save"
q_expect_file "$backup" $'name a much longer value than before\n' "backup 1 after the third save"
same_file "after the third save"
no_temporaries "after the third save"

q_expect_quiet
e2e_key ctrl+q
e2e_wait_exit
[ "$E2E_STATUS" = 0 ] || e2e_fail "exit status $E2E_STATUS"

if [ "$xattrs" = 1 ]; then
    q_start x.cfg
    e2e_wait_title "x.cfg — quillary"
    q_settle
    q_edit_value "$Q_VALUE_X" "$(q_row 0)" "saved"
    e2e_key ctrl+s
    e2e_wait_title "x.cfg — quillary"
    q_expect_file x.cfg $'name saved\n' "the file with an extended attribute"
    got="$(python3 -c "import os; print(os.getxattr('x.cfg', 'user.origin').decode())" 2>&1)"
    [ "$got" = kept ] || e2e_fail "the extended attribute was lost: $got"
    no_temporaries "after saving the file with an extended attribute"
    e2e_key ctrl+q
    e2e_wait_exit
    [ "$E2E_STATUS" = 0 ] || e2e_fail "exit status $E2E_STATUS"
else
    e2e_log "this file system takes no user extended attributes: that part is skipped"
fi
e2e_pass
