#!/usr/bin/env bash
# Saving never writes over what it has not seen and never replaces what the
# editor did not make: an outside write followed at once by Ctrl+S brings
# the conflict notice and keeps the other program's text (and the backup);
# a read-only file's failed save keeps its earlier backup; the user's own
# "<name>.new" survives every save; and a named pipe put where the file was
# is never replaced by a file.
# usage: quillary_save_safety_test.sh PATH-TO-quillary
source "$(dirname "$0")/quillary_common.sh" "$@"

printf 'name old\n' > s.cfg
printf "the user's own notes\n" > s.cfg.new
file="$Q_WORK/s.cfg"
backup="$(q_backup "$file")"

no_temporaries() {
    local left
    left="$(find . -maxdepth 1 -name '*.quillary-tmp' | head -n 1)"
    [ -z "$left" ] || e2e_fail "$1: a temporary file was left: $left"
}

e2e_start_display
q_start s.cfg
e2e_wait_title "s.cfg — quillary"

q_edit_value "$Q_VALUE_X" "$(q_row 0)" "one"
e2e_wait_title "*s.cfg — quillary"
e2e_key ctrl+s
e2e_wait_title "s.cfg — quillary"
q_expect_file s.cfg $'name one\n' "after the first save"
q_expect_file s.cfg.new $'the user\'s own notes\n' "the user's s.cfg.new after a save"
q_expect_file "$backup" $'name old\n' "backup 1 after the first save"
no_temporaries "after the first save"

# Another program writes the file; Ctrl+S follows before any frame could
# have noticed.
q_edit_value "$Q_VALUE_X" "$(q_row 0)" "two"
e2e_wait_title "*s.cfg — quillary"
printf 'name theirs\n' > s.cfg
e2e_key ctrl+s
q_wait_shot conflict q_notice_shown conflict
q_expect_file s.cfg $'name theirs\n' "the other program's text after Ctrl+S"
q_expect_file "$backup" $'name old\n' "backup 1 after the refused save"
[ "$(e2e_title)" = "*s.cfg — quillary" ] || e2e_fail "title '$(e2e_title)' after the refused save"
no_temporaries "after the refused save"
# Overwriting is the user's choice, and backs up what it overwrites.
e2e_key o
e2e_wait_title "s.cfg — quillary"
q_wait_shot overwritten q_notice_gone overwritten
q_expect_file s.cfg $'name two\n' "after choosing to overwrite"
q_expect_file "$backup" $'name theirs\n' "backup 1 after overwriting"

# A read-only file: the save fails and costs no backup.
chmod 444 s.cfg
q_edit_value "$Q_VALUE_X" "$(q_row 0)" "three"
e2e_wait_title "*s.cfg — quillary"
e2e_key ctrl+s
q_settle
[ "$(e2e_title)" = "*s.cfg — quillary" ] || e2e_fail "title '$(e2e_title)' after saving a read-only file"
grep -q "could not write file" "$E2E_DIR/stderr" || e2e_fail "the failed save was not reported"
q_expect_file s.cfg $'name two\n' "the read-only file"
q_expect_file "$backup" $'name theirs\n' "backup 1 after the failed save"
chmod 644 s.cfg
q_expect_file s.cfg.new $'the user\'s own notes\n' "the user's s.cfg.new at the end"
no_temporaries "after the failed save"

e2e_key ctrl+q
q_settle
e2e_key d
e2e_wait_exit
[ "$E2E_STATUS" = 0 ] || e2e_fail "exit status $E2E_STATUS"

# A named pipe swapped in under a clean tab: neither Ctrl+S nor the
# notice's Overwrite makes it a file.
printf 'name piped\n' > p.cfg
q_start p.cfg
e2e_wait_title "p.cfg — quillary"
q_settle
rm p.cfg
mkfifo p.cfg
q_wait_shot pipe q_notice_shown pipe
e2e_key ctrl+s
q_settle
e2e_key o
q_settle
q_shot pipe-after
[ -p p.cfg ] || e2e_fail "the named pipe was replaced"
q_notice_shown pipe-after || e2e_fail "the notice went although nothing was written"
no_temporaries "after saving over a pipe"
e2e_key ctrl+q
q_settle
e2e_key d
e2e_wait_exit
[ -p p.cfg ] || e2e_fail "the named pipe was replaced on the way out"
e2e_pass
