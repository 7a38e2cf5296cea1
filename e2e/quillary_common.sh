# Helpers for the end-to-end tests of quillary itself: source this file
# (it sources e2e.sh) from a test script whose first argument is the program.
#
#   source "$(dirname "$0")/quillary_common.sh" "$@"
#   q_start a.cfg b.cfg           # waits for the window and its first title
#   q_edit_value 330 60 "text"    # click a field, replace its text, Return
#   q_shot before                 # window screenshot: $E2E_DIR/before.png
#
# Files live in $Q_WORK, the working folder of the program. Window
# coordinates below come from the default 1024x720 window and the fonts the
# project installs (DejaVu); a change of the layout moves them.

source "$(dirname "${BASH_SOURCE[0]}")/e2e.sh"
Q_APP="$(realpath "${1:?path to the quillary program}")"
Q_SOURCE="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)" # the repository
Q_WORK="$E2E_DIR/work"
mkdir -p "$Q_WORK"
cd "$Q_WORK" || exit 1

# q_windows_path PATH: how a Windows program under wine names a path of ours.
q_windows_path() { printf 'Z:%s\n' "${1//\//\\}"; }

# A Windows build (quillary.exe) runs under wine, in the wine prefix beside its
# build. Wine sets %LOCALAPPDATA% from the prefix's profile whatever the
# environment says, so the backups and journals are there; what earlier runs
# left of them is removed first.
Q_WINE=""
Q_DATA_HOME="$XDG_DATA_HOME"
case "$Q_APP" in
*.exe)
    Q_WINE="$Q_SOURCE/scripts/windows/wine-run.sh"
    export WINEPREFIX="${WINEPREFIX:-$(realpath "$(dirname "$Q_APP")/../..")/wineprefix}"
    Q_DATA_HOME="$WINEPREFIX/drive_c/users/$(id -un)/AppData/Local"
    rm -rf "$Q_DATA_HOME/stowhold" "$Q_DATA_HOME/quillary"
    ;;
esac
q_on_wine() { [ -n "$Q_WINE" ]; }

# Where things are (window pixels). Without a tab strip the document's own
# entry rows are at y 60, 85, 110, ...; its "+ entry" button follows, then
# the first section's header (18 below that row's place) and its entries (43
# below). The tab strip (two or more tabs) moves everything down by 32.
Q_VALUE_X=330
Q_ROW0=60
Q_ROW_STEP=25
Q_STRIP=32
Q_TAB_Y=60
Q_REST_X=900 # a place with nothing to hover
Q_REST_Y=600

# q_start ARGS...: starts the program on ARGS and waits until it shows its
# first title; the pointer rests over the window so its shortcuts work.
q_start() {
    # Wine's desktop belongs to its server, bound to the display the server
    # first drew on (or to none): a server of this display's own.
    if q_on_wine; then
        wineserver -k 2>/dev/null
        wineserver -w 2>/dev/null
    fi
    e2e_start ${Q_WINE:+"$Q_WINE"} "$Q_APP" "$@"
    e2e_wait_window 'quillary$'
    e2e_move "$Q_REST_X" "$Q_REST_Y"
    _q_titled() { case "$(e2e_title)" in *" — quillary") return 0 ;; *) return 1 ;; esac; }
    e2e_wait "the first title" _q_titled
}

# q_row N [STRIP]: y of the document's own entry row N (from 0); STRIP 1
# with a tab strip.
q_row() { echo $((Q_ROW0 + $1 * Q_ROW_STEP + ${2:-0} * Q_STRIP)); }

# q_section_row TOP N [STRIP]: y of entry row N of the first section, below
# TOP entries of the document's own.
q_section_row() { echo $(($(q_row "$1" "${3:-0}") + 43 + $2 * Q_ROW_STEP)); }

# q_settle: lets the program draw the frames that follow input.
q_settle() { sleep 0.3; }

q_rest_pointer() { e2e_move "$Q_REST_X" "$Q_REST_Y"; }

# q_edit_value X Y TEXT: clicks the field at X Y, replaces its text with TEXT
# and ends the edit with Return, as a user would.
q_edit_value() {
    e2e_click "$1" "$2"
    # A person looks at the field before selecting its text; on a busy
    # machine the frame that makes it active may come after the release.
    q_settle
    e2e_key ctrl+a
    e2e_type "$3"
    e2e_key Return
    q_rest_pointer
    q_settle
}

# q_click_tab X: clicks the tab button at X in the tab strip.
q_click_tab() {
    e2e_click "$1" "$Q_TAB_Y"
    q_rest_pointer
    q_settle
}

# q_shot NAME: a screenshot of the window in $E2E_DIR/NAME.png.
q_shot() { e2e_screenshot "$E2E_DIR/$1.png" "$E2E_WINDOW"; }

# q_diff A B [GEOMETRY]: how many pixels differ between two screenshots
# (names as given to q_shot), over the whole window or WxH+X+Y; the count
# goes to Q_COUNT.
q_diff() {
    local a="$E2E_DIR/$1.png" b="$E2E_DIR/$2.png"
    if [ -n "${3:-}" ]; then a="$a[$3]"; b="$b[$3]"; fi
    _q_count_differing 2% "$a" "$b"
}

# _q_count_differing FUZZ IMAGE IMAGE [OPTIONS...]: compare's count of
# differing pixels, as a whole number, into Q_COUNT.
_q_count_differing() {
    local fuzz="$1" out status
    shift
    out="$(compare -metric AE -fuzz "$fuzz" "$@" null: 2>&1)"
    status=$?
    [ $status -le 1 ] || e2e_fail "compare failed: $out"
    Q_COUNT="$(printf '%s\n' "$out" | awk '{ printf "%d\n", $1 + 0 }')"
}

# q_warning_pixels NAME: how many pixels of a screenshot are in the dark
# theme's warning colour (255, 143, 0), which only the notices use; into
# Q_COUNT.
q_warning_pixels() {
    local file="$E2E_DIR/$1.png" size
    size="$(identify -format '%wx%h' "$file")" || e2e_fail "cannot read $file"
    _q_count_differing 6% "$file" -size "$size" 'xc:rgb(255,143,0)'
    Q_COUNT=$((${size%x*} * ${size#*x} - Q_COUNT))
}

# q_wait_shot NAME TEST...: takes screenshots NAME until TEST succeeds
# (TEST is a command, usually a function that looks at $E2E_DIR/NAME.png).
q_wait_shot() {
    local name="$1" deadline=$((SECONDS + E2E_TIMEOUT))
    shift
    until q_shot "$name" && "$@"; do
        [ $SECONDS -ge $deadline ] && e2e_fail "timed out waiting for: $*"
        sleep 0.1
    done
}

q_notice_shown() { q_warning_pixels "$1"; [ "$Q_COUNT" -gt 200 ]; }
q_notice_gone() { q_warning_pixels "$1"; [ "$Q_COUNT" -lt 20 ]; }

# q_fnv1a TEXT: the 64-bit FNV-1a hash of TEXT's bytes in 16 hex digits.
q_fnv1a() {
    local hash=$((0xcbf29ce484222325)) byte
    for byte in $(printf '%s' "$1" | od -An -v -tu1); do
        hash=$(((hash ^ byte) * 0x100000001b3))
    done
    printf '%016x\n' "$hash"
}

# q_backup FILE: where the backup of FILE (an absolute, normalised path) is;
# its folder is named after the path as the program spells it.
q_backup() {
    local spelled="$1"
    q_on_wine && spelled="$(q_windows_path "$1")"
    echo "$Q_DATA_HOME/stowhold/$(q_fnv1a "$spelled")/$(basename "$1").1"
}

# q_expect_file FILE EXPECTED-TEXT WHAT: FILE holds exactly EXPECTED-TEXT
# (waiting a little for a save that is still under way).
_q_file_is() { [ -f "$1" ] && printf '%s' "$2" | cmp -s - "$1"; }
q_expect_file() {
    local deadline=$((SECONDS + 5))
    until _q_file_is "$1" "$2"; do
        if [ $SECONDS -ge $deadline ]; then
            [ -f "$1" ] || e2e_fail "$3: $1 does not exist"
            e2e_log "expected:"; printf '%s' "$2" | sed 's/^/  | /' >&2
            e2e_log "found:"; sed 's/^/  | /' "$1" >&2
            e2e_fail "$3: $1 does not hold the expected text"
        fi
        sleep 0.1
    done
}

# q_expect_quiet: nothing on standard error so far.
q_expect_quiet() {
    [ ! -s "$E2E_DIR/stderr" ] || e2e_fail "unexpected output on standard error"
}

# q_expect_running: the program is still there a moment later.
q_expect_running() {
    sleep 0.5
    e2e_running || e2e_fail "the program ended: $*"
}
