#!/usr/bin/env bash
# End-to-end scenarios of the program on a real X desktop, driven as a user drives it: an X server
# (Xvfb), a real window manager (openbox) and keys from xdotool. What the window manager does with
# the program's windows (stacking, focus, minimising) only shows here.
#
#   desktop_scenarios.sh SCENARIO PROGRAM CLI SCREENSHOT-TOOL SCREENSHOT-DIR
#
# Scenarios:
#   message-box-on-top          a message box raised while the parameters window is shown is the
#                               top-most, active window and takes Return
#   parameters-window-restored  the parameters window, minimised, comes back with F10 and with its
#                               tool button; Ctrl+Q typed there quits the program
#   save-after-drawing          Ctrl+S opens the save dialog right after a drawing finished (the focus
#                               is then in the parameters window) and the drawing is saved
#   escape-cancels              Escape cancels a drawing of a 54-megapixel photo; the time the drawing
#                               took to stop after the request is reported, not asserted (speed is
#                               measured by the benchmarks)
#
# Exit status: 0 passed, 1 failed, 77 skipped (no X server could be started).
set -uo pipefail

scenario=$1
program=$2
cli=$3
screenshot_tool=$4
screenshot_dir=$5

# fail, wait_for, log_has, make_photo, is_jpeg.
# shellcheck source=tests/desktop/scenario_support.sh
source "$(dirname "$0")/scenario_support.sh"

for tool in openbox xdotool xprop; do
    command -v "$tool" >/dev/null || fail "$tool is not installed (scripts/setup installs it)"
done
if ! command -v Xvfb >/dev/null; then
    echo "SKIP: no X server can be started here: Xvfb is not installed (scripts/setup installs it)"
    exit 77
fi

work=$(mktemp -d)
pids=()
cleanup() {
    local p
    for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
        p=${pids[i]}
        kill -CONT "$p" 2>/dev/null  # a program held by a scenario that failed meanwhile
        kill "$p" 2>/dev/null && wait "$p" 2>/dev/null
    done
    rm -rf "$work"
}
trap cleanup EXIT

# --- The desktop: an X server on a free display, then the window manager.
Xvfb -displayfd 3 -screen 0 1280x900x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
pids+=($!)
for _ in $(seq 100); do
    [ -s "$work/display" ] && break
    kill -0 "${pids[0]}" 2>/dev/null || break
    sleep 0.1
done
if [ ! -s "$work/display" ]; then
    echo "SKIP: no X server could be started: $(tail -n 3 "$work/xvfb.log" | tr '\n' ' ')"
    exit 77
fi
export DISPLAY=":$(head -n 1 "$work/display")"
export HOME="$work/home" XDG_RUNTIME_DIR="$work/run" XDG_CONFIG_HOME="$work/home/.config"
mkdir -p "$HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
openbox --sm-disable >"$work/openbox.log" 2>&1 &
pids+=($!)

wm_ready() { xprop -root _NET_SUPPORTING_WM_CHECK | grep -q 'window id'; }
wait_for 10 wm_ready || fail "openbox did not start: $(cat "$work/openbox.log")"

mkdir -p "$screenshot_dir"
shot() { QT_QPA_PLATFORM=xcb "$screenshot_tool" "$screenshot_dir/$scenario-$1.png" || echo "(no screenshot $1)"; }

# --- Windows as the window manager sees them.
window_named() { xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n 1; }
has_window() { [ -n "$(window_named "$1")" ]; }
top_window() { xprop -root _NET_CLIENT_LIST_STACKING | sed 's/.*# //; s/, /\n/g' | tail -n 1; }
active_window() { xprop -root _NET_ACTIVE_WINDOW | sed 's/.*# //; s/,.*//'; }
same_window() { [ "$((${1:-0}))" -eq "$((${2:-1}))" ]; }
wm_state() { xprop -id "$1" WM_STATE 2>/dev/null | sed -n 's/.*window state: //p'; }
is_iconic() { [ "$(wm_state "$1")" = "Iconic" ]; }
is_shown() { [ "$(wm_state "$1")" = "Normal" ] && xwininfo -id "$1" | grep -q IsViewable; }
is_top_and_active() { same_window "$(top_window)" "$1" && same_window "$(active_window)" "$1"; }
key() { xdotool key --clearmodifiers "$@"; }

start_program() {  # command-line argument
    # From the work folder: the open dialog starts there.
    (cd "$work" && QT_QPA_PLATFORM=xcb LANG=C.UTF-8 LC_ALL=C.UTF-8 QT_LOGGING_RULES="graphitorium.job.info=true" \
        exec "$program" "$@") >"$work/app.log" 2>&1 &
    pids+=($!)
    wait_for 30 has_window "Graphitorium - Version 1.7" || fail "the main window did not appear"
    main=$(window_named "Graphitorium - Version 1.7")
}

# The parameters window, opened with F10 from the main window.
open_parameters() {
    xdotool windowactivate --sync "$main" 2>/dev/null
    key F10
    # A large photo from the command line may still be loading: the key waits for it.
    wait_for 90 has_window "Drawing parameters" || fail "F10 did not show the parameters window"
    params=$(window_named "Drawing parameters")
    wait_for 10 is_shown "$params" || fail "the parameters window is not on screen"
}

case $scenario in
message-box-on-top)
    make_photo photo.jpg 600x400
    start_program "$work/photo.jpg"
    open_parameters
    # Saving over an existing file asks first, in a message box.
    echo "an older file" >"$work/existing.jpg"
    before=$(md5sum <"$work/existing.jpg")
    key ctrl+s
    wait_for 10 has_window "Save As" || fail "Ctrl+S in the parameters window did not open the save dialog"
    dialog=$(window_named "Save As")
    wait_for 10 is_top_and_active "$dialog" || fail "the save dialog is not above the parameters window"
    shot 1-save-dialog
    key ctrl+a
    xdotool type --delay 20 "$work/existing.jpg"
    key Return
    wait_for 10 has_window "Graphitorium" || fail "no overwrite question"
    box=$(window_named "Graphitorium")
    wait_for 10 is_top_and_active "$box" || fail "the overwrite question is not the top-most active window"
    is_shown "$params" || fail "the parameters window went away"
    shot 2-overwrite-question
    # Return answers the question (Cancel is its default): the box goes, the old file stays.
    key Return
    wait_for 10 bash -c "! xdotool search --onlyvisible --name '^Graphitorium\$'" ||
        fail "Return did not answer the overwrite question"
    [ "$(md5sum <"$work/existing.jpg")" = "$before" ] || fail "the existing file was replaced"
    shot 3-answered
    ;;

parameters-window-restored)
    start_program
    open_parameters
    xdotool windowminimize --sync "$params"
    wait_for 10 is_iconic "$params" || fail "the window manager did not minimise the parameters window"
    shot 1-minimised
    xdotool windowactivate --sync "$main" 2>/dev/null
    key F10
    wait_for 10 is_shown "$params" || fail "F10 did not bring the minimised parameters window back"
    wait_for 10 is_top_and_active "$params" || fail "the parameters window came back but not on top"
    shot 2-restored
    # The same through the main window being minimised and the parameters tool button.
    xdotool windowminimize --sync "$params"
    wait_for 10 is_iconic "$params" || fail "the window manager did not minimise the parameters window"
    xdotool windowactivate --sync "$main" 2>/dev/null
    # The tool button left of the text button, 228 pixels in from the tool bar's left.
    xdotool mousemove --window "$main" 249 48 click 1
    wait_for 10 is_shown "$params" || fail "the tool button did not bring the parameters window back"
    is_top() { same_window "$(top_window)" "$1"; }
    wait_for 10 is_top "$params" || fail "the parameters window came back but not on top"
    shot 3-restored-by-button
    # Ctrl+Q quits from there too.
    xdotool windowactivate --sync "$params" 2>/dev/null
    wait_for 10 is_top_and_active "$params" || fail "the parameters window cannot be activated"
    key ctrl+q
    wait_for 10 bash -c "! kill -0 ${pids[-1]} 2>/dev/null" || fail "Ctrl+Q in the parameters window did not quit"
    ;;

save-after-drawing)
    make_photo photo.jpg 800x600
    start_program "$work/photo.jpg"
    open_parameters
    # Enter starts the drawing (the hidden start button has the focus).
    key Return
    wait_for 120 log_has "drawing finished" || fail "the drawing did not finish"
    # Right away, wherever the focus now is.
    key ctrl+s
    wait_for 10 has_window "Save As" || fail "Ctrl+S right after the drawing did not open the save dialog"
    dialog=$(window_named "Save As")
    wait_for 10 is_top_and_active "$dialog" || fail "the save dialog is not the top-most active window"
    shot 1-save-dialog
    key ctrl+a
    xdotool type --delay 20 "$work/drawing"
    key Return
    wait_for 30 test -s "$work/drawing.jpg" || fail "the drawing was not saved"
    is_jpeg "$work/drawing.jpg" || fail "the file is not a JPEG"
    shot 2-saved
    ;;

escape-cancels)
    make_photo large.jpg 9000x6000
    start_program "$work/large.jpg"
    wait_for 60 bash -c "xprop -id $main WM_NAME >/dev/null" || fail "the main window went away"
    open_parameters
    key Return
    wait_for 60 log_has "drawing started" || fail "the drawing did not start"
    # The program is held while the key goes in: when it goes on, the key is waiting for it, so the
    # drawing cannot end before the program has seen it, however fast (or slowly) the machine draws.
    app=${pids[-1]}
    kill -STOP "$app"
    log_has "drawing finished" && fail "the drawing ended before Escape could be pressed"
    is_main_active() { same_window "$(active_window)" "$main"; }
    wait_for 30 is_main_active || fail "the main window did not get the focus back while drawing"
    shot 1-drawing
    key Escape
    kill -CONT "$app"
    wait_for 120 log_has "drawing cancelled\|drawing finished" || fail "the drawing did not end"
    log_has "drawing cancelled" || fail "Escape did not cancel the drawing: $(grep drawing "$work/app.log")"
    echo "Escape: $(sed -n 's/.*drawing cancelled: //p' "$work/app.log")"
    shot 2-cancelled
    ;;

*)
    fail "unknown scenario $scenario"
    ;;
esac
echo "PASS: $scenario"
