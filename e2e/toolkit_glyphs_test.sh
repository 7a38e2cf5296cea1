#!/usr/bin/env bash
# The sans font draws ×, …, •, — and ▶ as glyphs: each cell has ink and looks
# neither like '?' nor like the glyph drawn for a character the fonts lack.
# With a DPI argument (192 = 2x) it also checks HiDPI scaling: cells twice as
# large in pixels, and a click on the demo's checkbox lands on it (so the next
# close request is not intercepted any more).
# usage: toolkit_glyphs_test.sh PATH-TO-toolkit-demo [DPI]
source "$(dirname "$0")/e2e.sh"
demo="${1:?path to toolkit-demo}"
dpi="${2:-}"

if [ -n "$dpi" ]; then
    e2e_start_display 2560x1600
    e2e_set_dpi "$dpi"
else
    e2e_start_display
fi
e2e_start "$demo"
e2e_wait_window '^toolkit demo$'
_items_reported() { grep -q '^item missing ' "$E2E_DIR/stdout"; }
e2e_wait "the glyph cells" _items_reported
sleep 0.3
shot="$E2E_DIR/glyphs.png"
e2e_screenshot "$shot" "$E2E_WINDOW" # item positions are window pixels

field() { awk -v n="$1" -v f="$2" '$1 == "item" && $2 == n { print $f }' "$E2E_DIR/stdout"; }
geometry() { echo "$(field "$1" 5)x$(field "$1" 6)+$(field "$1" 3)+$(field "$1" 4)"; }
scale=1
[ -n "$dpi" ] && scale=$((dpi / 96))
[ "$(field times 5)" = $((40 * scale)) ] || e2e_fail "cells are $(field times 5) pixels wide, expected $((40 * scale))"

question="$(geometry question)"
missing="$(geometry missing)"
# An empty area of the same size, right of the cells.
blank="$(field missing 5)x$(field missing 6)+$(($(field missing 3) + 3 * $(field missing 5)))+$(field missing 4)"
[ "$(e2e_differing_pixels "$shot" "$question" "$blank")" -gt 8 ] || e2e_fail "the '?' reference cell is empty"

for name in times ellipsis bullet dash triangle; do
    cell="$(geometry "$name")"
    ink="$(e2e_differing_pixels "$shot" "$cell" "$blank")"
    vs_question="$(e2e_differing_pixels "$shot" "$cell" "$question")"
    vs_missing="$(e2e_differing_pixels "$shot" "$cell" "$missing")"
    e2e_log "$name: ink $ink, differs from '?' in $vs_question and from a missing glyph in $vs_missing pixels"
    [ "$ink" -gt 8 ] || e2e_fail "$name is not drawn"
    [ "$vs_question" -gt 8 ] || e2e_fail "$name is drawn as '?'"
    [ "$vs_missing" -gt 8 ] || e2e_fail "$name is drawn as a missing glyph"
done

# Untick "Intercept the next close request": the close request then closes.
e2e_click $(($(field guard 3) + $(field guard 6) / 2)) $(($(field guard 4) + $(field guard 6) / 2))
sleep 0.3
e2e_close_request
e2e_wait_exit
[ "$E2E_STATUS" = 0 ] || e2e_fail "exit status $E2E_STATUS"
e2e_pass
