#!/usr/bin/env bash
# Measures the CPU time of the idle window shell (the demo asks for a repaint
# every second, as the editor does while files are open) over 10 seconds.
# A measurement, not a test: it prints the numbers and asserts nothing.
# usage: measure_idle_cpu.sh PATH-TO-toolkit-demo [SECONDS]
source "$(dirname "$0")/e2e.sh"
demo="${1:?path to toolkit-demo}"
seconds="${2:-10}"

e2e_start_display
e2e_start "$demo" --stats
e2e_wait_window '^toolkit demo$'
sleep 2 # let start-up (font atlas, first frames) pass
hz="$(getconf CLK_TCK)"
before="$(e2e_cpu_ticks)"
sleep "$seconds"
after="$(e2e_cpu_ticks)"
e2e_key ctrl+q
e2e_wait_exit
ticks=$((after - before))
awk -v t="$ticks" -v hz="$hz" -v s="$seconds" 'BEGIN {
    printf "idle shell: %.2f s of CPU in %d s = %.2f %% of one core\n", t / hz, s, 100 * t / hz / s }'
echo "frames over the whole run (about $((seconds + 2)) s plus start-up): $(awk '$1 == "frames" { print $2 }' "$E2E_DIR/stdout")"
