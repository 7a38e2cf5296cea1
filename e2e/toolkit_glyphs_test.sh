#!/usr/bin/env bash
# The sans font draws ×, …, •, — and ▶ as glyphs: each cell has ink and looks
# neither like '?' nor like the glyph drawn for a character the fonts lack.
# usage: toolkit_glyphs_test.sh PATH-TO-toolkit-demo
source "$(dirname "$0")/e2e.sh"
demo="${1:?path to toolkit-demo}"

e2e_start_display
e2e_start "$demo"
e2e_wait_window '^toolkit demo$'
_cells_reported() { grep -q '^cell missing ' "$E2E_DIR/stdout"; }
e2e_wait "the glyph cells" _cells_reported
sleep 0.3
shot="$E2E_DIR/glyphs.png"
e2e_screenshot "$shot"

geometry() { awk -v n="$1" '$1 == "cell" && $2 == n { printf "%dx%d+%d+%d", $5, $6, $3, $4 }' "$E2E_DIR/stdout"; }
question="$(geometry question)"
missing="$(geometry missing)"
# An empty area of the same size, right of the cells.
blank="$(awk '$1 == "cell" && $2 == "missing" { printf "%dx%d+%d+%d", $5, $6, $3 + 3 * $5, $4 }' "$E2E_DIR/stdout")"
[ "$(e2e_differing_pixels "$shot" "$question" "$blank")" -gt 8 ] || e2e_fail "the '?' reference cell is empty"

for name in times ellipsis bullet dash triangle; do
    cell="$(geometry "$name")"
    [ -n "$cell" ] || e2e_fail "no cell $name"
    ink="$(e2e_differing_pixels "$shot" "$cell" "$blank")"
    vs_question="$(e2e_differing_pixels "$shot" "$cell" "$question")"
    vs_missing="$(e2e_differing_pixels "$shot" "$cell" "$missing")"
    e2e_log "$name: ink $ink, differs from '?' in $vs_question and from a missing glyph in $vs_missing pixels"
    [ "$ink" -gt 8 ] || e2e_fail "$name is not drawn"
    [ "$vs_question" -gt 8 ] || e2e_fail "$name is drawn as '?'"
    [ "$vs_missing" -gt 8 ] || e2e_fail "$name is drawn as a missing glyph"
done

e2e_key ctrl+q
e2e_wait_exit
[ "$E2E_STATUS" = 0 ] || e2e_fail "exit status $E2E_STATUS"
e2e_pass
