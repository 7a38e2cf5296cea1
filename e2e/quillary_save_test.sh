#!/usr/bin/env bash
# Editing a value and saving with Ctrl+S: the file is rewritten in the
# canonical form with its permissions kept, backup 1 holds the old text, and
# the title shows the unsaved state. Undo after saving and saving again
# moves the first saved text into the backup.
# usage: quillary_save_test.sh PATH-TO-quillary
source "$(dirname "$0")/quillary_common.sh" "$@"

# Not canonical: CR LF line ends, blank lines, no blank line after the
# headers, blanks in a header, no line break at the end.
original=$'name   old value\r\n\r\n# Part\r\nsize 3\n\n\n##   Sub\ncolour red'
printf '%s' "$original" > s.cfg
chmod 640 s.cfg
file="$Q_WORK/s.cfg"
backup="$(q_backup "$file")"

e2e_start_display
q_start s.cfg
e2e_wait_title "s.cfg — quillary"

# The value field of the first entry, "  old value" (the key takes one blank).
q_edit_value "$Q_VALUE_X" "$(q_row 0)" "new value"
e2e_wait_title "*s.cfg — quillary"
[ ! -e "$backup" ] || e2e_fail "a backup exists before saving"
printf '%s' "$original" | cmp -s - s.cfg || e2e_fail "the file changed before saving"

e2e_key ctrl+s
e2e_wait_title "s.cfg — quillary"
saved=$'name new value\n# Part\n\nsize 3\n## Sub\n\ncolour red\n'
q_expect_file s.cfg "$saved" "after Ctrl+S"
q_expect_file "$backup" "$original" "backup 1 after the first save"
# (Windows keeps attributes and access lists instead, which wine does not show.)
q_on_wine || [ "$(stat -c %a s.cfg)" = 640 ] || e2e_fail "the permissions became $(stat -c %a s.cfg)"
[ -z "$(find . -maxdepth 1 -name "*.quillary-tmp")" ] || e2e_fail "a temporary file was left behind"

# Undo goes back to the text before the edit, which is unsaved again.
e2e_key ctrl+z
e2e_wait_title "*s.cfg — quillary"
e2e_key ctrl+s
e2e_wait_title "s.cfg — quillary"
q_expect_file s.cfg $'name   old value\n# Part\n\nsize 3\n## Sub\n\ncolour red\n' "after undo and Ctrl+S"
q_expect_file "$backup" "$saved" "backup 1 after the second save"
# Redo brings the edit back.
e2e_key ctrl+shift+z
e2e_wait_title "*s.cfg — quillary"

q_expect_quiet
e2e_key ctrl+q
q_settle
e2e_key d
e2e_wait_exit
[ "$E2E_STATUS" = 0 ] || e2e_fail "exit status $E2E_STATUS"
q_expect_file s.cfg $'name   old value\n# Part\n\nsize 3\n## Sub\n\ncolour red\n' "after discarding the redone edit"
e2e_pass
