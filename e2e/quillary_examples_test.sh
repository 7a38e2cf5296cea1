#!/usr/bin/env bash
# The examples as the run command opens them (XDG_CONFIG_HOME pointing at
# the examples' configuration): the schema applies, so colour values get a
# swatch and picture paths a preview of the picture next to the file.
# usage: quillary_examples_test.sh PATH-TO-quillary
source "$(dirname "$0")/quillary_common.sh" "$@"

cp -r "$Q_SOURCE/examples/." "$Q_WORK/"
export XDG_CONFIG_HOME="$Q_WORK/config"

e2e_start_display
q_start theme.cfg
e2e_wait_title "theme.cfg — quillary"
# Pictures are loaded after the first frames.
sleep 1
q_shot theme

# "highlight 1 0.5 0" is a colour: a swatch of (255, 128, 0), 24 pixels square.
file="$E2E_DIR/theme.png"
size="$(identify -format '%wx%h' "$file")"
_q_count_differing 1% "$file" -size "$size" 'xc:rgb(255,128,0)'
swatch=$((${size%x*} * ${size#*x} - Q_COUNT))
[ "$swatch" -ge 300 ] || e2e_fail "no swatch for the colour value 1 0.5 0 ($swatch pixels of its colour)"

# "icon pictures/lantern.png" is a path: the picture is shown after its
# field, in the Window section's fifth row; the same area further right is
# empty.
preview="$(e2e_differing_pixels "$file" 60x60+480+265 60x60+800+265)"
[ "$preview" -gt 500 ] || e2e_fail "no preview of pictures/lantern.png ($preview pixels differ from the background)"

q_expect_quiet
e2e_key ctrl+q
e2e_wait_exit
[ "$E2E_STATUS" = 0 ] || e2e_fail "exit status $E2E_STATUS"
e2e_pass
