#!/usr/bin/env bash
# Starting the program: without a display it fails with one line; without
# arguments it shows one untitled tab; with paths it opens one tab each, in
# order, and paths that cannot be read (missing, a folder, bytes that are no
# UTF-8 text, a name that looks like an option) open as empty tabs under
# their names, without a word on standard error. Saving such a tab creates a
# missing file but leaves an unreadable one alone while the tab is unedited.
# usage: quillary_startup_test.sh PATH-TO-quillary
source "$(dirname "$0")/quillary_common.sh" "$@"

printf 'name alpha\n# Part\n\nsize 3\n' > a.cfg
b_text='title   bravo\n\n\n# Part\nwidth 4\n##   Inner\ndepth 2'
printf "$b_text" > b.cfg
b_canonical='title   bravo
# Part

width 4
## Inner

depth 2
'
printf 'key \377\376 value\n' > binary.cfg
mkdir folder

# No display: exit status 1 and one line on standard error.
env -u DISPLAY -u WAYLAND_DISPLAY "$Q_APP" a.cfg > "$E2E_DIR/stdout" 2> "$E2E_DIR/stderr"
status=$?
[ "$status" = 1 ] || e2e_fail "exit status $status without a display, expected 1"
lines="$(wc -l < "$E2E_DIR/stderr")"
[ "$lines" = 1 ] && [ -n "$(tr -d '[:space:]' < "$E2E_DIR/stderr")" ] ||
    e2e_fail "expected one line on standard error without a display, got $lines"
e2e_log "without a display: $(cat "$E2E_DIR/stderr")"
: > "$E2E_DIR/stderr"

e2e_start_display

# No argument: one untitled tab; Ctrl+Q with nothing to save quits at once.
touch "$E2E_DIR/mark"
q_start
e2e_wait_title "untitled — quillary"
e2e_key ctrl+q
e2e_wait_exit
[ "$E2E_STATUS" = 0 ] || e2e_fail "exit status $E2E_STATUS after Ctrl+Q"
written="$(find "$Q_WORK" "$HOME" -path "$XDG_CACHE_HOME" -prune -o -newer "$E2E_DIR/mark" -type f -print)"
[ -z "$written" ] || e2e_fail "an untitled session wrote files: $written"

# Paths: the first tab is active; the tab strip switches tabs.
q_start a.cfg b.cfg --version folder binary.cfg missing.cfg
e2e_wait_title "a.cfg — quillary"
q_click_tab 60
e2e_wait_title "b.cfg — quillary"
# The second tab holds b.cfg: saving it writes b.cfg's document.
e2e_key ctrl+s
q_settle
q_expect_file b.cfg "$b_canonical" "Ctrl+S on the second tab"
q_expect_file a.cfg $'name alpha\n# Part\n\nsize 3\n' "the first tab's file"

# A new untitled tab shows what an empty document looks like.
e2e_key ctrl+t
e2e_wait_title "untitled — quillary"
q_settle
q_shot empty
# The document area, below the tab strip.
document="1014x620+0+$((Q_ROW0 + Q_STRIP - 12))"

# Closing the last tab makes the one before it active; each path without a
# readable text is an empty document titled with its name, behind a notice
# when something is there that cannot be read.
for name in missing.cfg binary.cfg folder --version; do
    e2e_key ctrl+w
    e2e_wait_title "$name — quillary"
    q_settle
    q_shot "tab-$name"
    case "$name" in
    binary.cfg | folder)
        q_notice_shown "tab-$name" || e2e_fail "the tab of $name does not say that it cannot be read"
        ;;
    *)
        q_diff empty "tab-$name" "$document"
        [ "$Q_COUNT" = 0 ] || e2e_fail "the tab of $name is not an empty document ($Q_COUNT pixels differ)"
        ;;
    esac
    # Saving the empty tab of a missing file creates it, empty; the unedited
    # empty tab of a file that exists but could not be read is not saved
    # over it.
    e2e_key ctrl+s
    q_settle
    case "$name" in missing.cfg | --version) q_expect_file "./$name" "" "Ctrl+S on the tab of a missing file" ;; esac
done
[ -d folder ] || e2e_fail "Ctrl+S on the folder's tab replaced the folder"
e2e_key ctrl+w
e2e_wait_title "b.cfg — quillary"
q_shot tab-b
q_diff empty tab-b "$document"
[ "$Q_COUNT" -gt 100 ] || e2e_fail "b.cfg's tab looks empty"

q_expect_quiet
printf 'key \377\376 value\n' | cmp -s - binary.cfg || e2e_fail "binary.cfg was changed (Ctrl+S on its empty tab?)"
grep -q . "$E2E_DIR/stdout" && e2e_fail "the program wrote to standard output: $(head -c 200 "$E2E_DIR/stdout")"

e2e_key ctrl+q
e2e_wait_exit
[ "$E2E_STATUS" = 0 ] || e2e_fail "exit status $E2E_STATUS after Ctrl+Q"
e2e_pass
