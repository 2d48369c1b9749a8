#!/usr/bin/env bash
# End-to-end scenarios of the program on a Wayland desktop, driven as a user drives it: a headless sway
# compositor (no screen, no input devices, software rendering), the program on Qt's Wayland platform,
# keys from wtype, the windows' stacking and focus read from sway's tree (swaymsg), screenshots from
# grim. What a Wayland compositor does with the program's windows only shows here; the same scenarios
# on X with openbox are in desktop_scenarios.sh.
#
#   wayland_scenarios.sh SCENARIO PROGRAM CLI SCREENSHOT-DIR
#
# Scenarios:
#   save-dialog-above-parameters  the main window shows the photo given on the command line; F10 brings
#                                 the parameters window up, focused; Return draws; Ctrl+S opens the save
#                                 dialog above the parameters window, focused; the name typed there is
#                                 saved and the focus comes back to the parameters window; Ctrl+Q quits
#
# sway refuses to run as root. Run as root (as the tests are here and in CI), the script starts it as
# the user graphitorium-desktop, made for it on first use, with a runtime folder of its own; the
# program, wtype, grim and swaymsg reach it through the sockets' full paths. Run as any other user, sway
# runs as that user.
#
# Exit status: 0 passed, 1 failed, 77 skipped (no Wayland compositor could be started).
set -uo pipefail

scenario=$1
program=$2
cli=$3
screenshot_dir=$4

# fail, wait_for, log_has, make_photo, is_jpeg.
# shellcheck source=tests/desktop/scenario_support.sh
source "$(dirname "$0")/scenario_support.sh"

for tool in wtype grim swaymsg jq; do
    command -v "$tool" >/dev/null || fail "$tool is not installed (scripts/setup installs it)"
done
if ! command -v sway >/dev/null; then
    echo "SKIP: no Wayland compositor can be started here: sway is not installed (scripts/setup installs it)"
    exit 77
fi

work=$(mktemp -d)
compositor=$(mktemp -d)  # the compositor's home: its configuration and its runtime folder
pids=()
cleanup() {
    local p
    [ -n "${SWAYSOCK:-}" ] && swaymsg exit >/dev/null 2>&1
    for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
        p=${pids[i]}
        kill "$p" 2>/dev/null && wait "$p" 2>/dev/null
    done
    rm -rf "$work" "$compositor"
}
trap cleanup EXIT

# --- The desktop: sway on a headless output of 1280 x 900, as a user of its own when we are root.
sway_user=
if [ "$(id -u)" -eq 0 ]; then
    sway_user=graphitorium-desktop
    if ! id "$sway_user" >/dev/null 2>&1 &&
        ! useradd --system --user-group --no-create-home --home-dir /nonexistent --shell /usr/sbin/nologin \
            "$sway_user" 2>"$work/useradd.log"; then
        echo "SKIP: no Wayland compositor can be started here: sway refuses root, and no user of its own" \
             "could be made: $(tr '\n' ' ' <"$work/useradd.log")"
        exit 77
    fi
fi
mkdir -p "$compositor/run"
cat >"$compositor/config" <<'EOF'
output * resolution 1280x900 position 0,0
output * bg #406080 solid_color
xwayland disable
focus_follows_mouse no
client.focused #4c7899 #285577 #ffffff #2e9ef4 #285577
EOF
[ -n "$sway_user" ] && chown -R "$sway_user:" "$compositor"
chmod 700 "$compositor/run"
sway_env=(env -i PATH=/usr/bin:/bin HOME="$compositor" XDG_RUNTIME_DIR="$compositor/run"
          WLR_BACKENDS=headless WLR_RENDERER=pixman WLR_LIBINPUT_NO_DEVICES=1)
if [ -n "$sway_user" ]; then
    runuser -u "$sway_user" -- "${sway_env[@]}" sway -c "$compositor/config" >"$work/sway.log" 2>&1 &
else
    "${sway_env[@]}" sway -c "$compositor/config" >"$work/sway.log" 2>&1 &
fi
pids+=($!)
socket=
ipc=
for _ in $(seq 100); do
    socket=$(find "$compositor/run" -maxdepth 1 -type s -name 'wayland-*' 2>/dev/null | head -n 1)
    ipc=$(find "$compositor/run" -maxdepth 1 -type s -name 'sway-ipc.*.sock' 2>/dev/null | head -n 1)
    [ -n "$socket" ] && [ -n "$ipc" ] && break
    kill -0 "${pids[0]}" 2>/dev/null || break
    sleep 0.1
done
if [ -z "$socket" ] || [ -z "$ipc" ]; then
    echo "SKIP: no Wayland compositor could be started: $(tail -n 3 "$work/sway.log" | tr '\n' ' ')"
    exit 77
fi
export WAYLAND_DISPLAY="$socket" SWAYSOCK="$ipc"
wait_for 10 swaymsg -t get_outputs || fail "sway does not answer: $(cat "$work/sway.log")"
# The program's own folders, as a user's session has them.
export HOME="$work/home" XDG_RUNTIME_DIR="$work/run" XDG_CONFIG_HOME="$work/home/.config"
mkdir -p "$HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"

mkdir -p "$screenshot_dir"
shot() { grim "$screenshot_dir/wayland-$scenario-$1.png" || echo "(no screenshot $1)"; }

# --- Windows as the compositor sees them: sway's tree, one node per window with its title.
tree() { swaymsg -t get_tree; }
window_titled() { tree | jq -r --arg t "$1" '[.. | objects | select(.pid != null and .name == $t)] | .[0].id // empty'; }
main_window() {
    tree | jq -r '[.. | objects | select(.pid != null and (.name // "" | startswith("Graphitorium - Version ")))]
                  | .[0].id // empty'
}
has_window() { [ -n "$(window_titled "$1")" ]; }
focused_window() { tree | jq -r '[.. | objects | select(.focused == true)] | .[0].id // empty'; }
# Sway keeps a workspace's floating windows in their stacking order, the top-most last; the tiled main
# window lies under all of them.
top_window() {
    tree | jq -r '[.. | objects | select(.type == "workspace" and .name != "__i3_scratch") | .floating_nodes[]]
                  | last | .id // empty'
}
is_focused() { [ "$(focused_window)" = "$1" ]; }
# On screen, not only in the tree: the window's title bar in the focused windows' colour (#285577, set
# in the configuration above) at its right end, where no title is written. sway shows a window a
# moment after it enters the tree, once the program has answered its first configuration.
shown_focused() {
    local at
    at=$(tree | jq -r --argjson id "$1" '.. | objects | select(.id == $id) | .deco_rect | select(.height > 0)
                                        | "\(.x + .width - 4),\(.y + (.height / 2 | floor)) 1x1"')
    [ -n "$at" ] && [ "$(grim -g "$at" -t ppm - | tail -c 3 | od -An -tu1 | tr -s ' ')" = " 40 85 119" ]
}
is_top_and_focused() { [ "$(top_window)" = "$1" ] && is_focused "$1" && shown_focused "$1"; }
# Keys from a virtual keyboard: the compositor loses the first keys while it announces a new keyboard,
# so each call waits 800 ms before it types.
key() { wtype -s 800 -k "$1"; }
chord() { wtype -s 800 -M "$1" -k "$2" -m "$1"; }  # modifier, key
type_text() { wtype -s 800 "$1"; }

start_program() {  # command-line argument
    # From the work folder: the file dialogs start there.
    (cd "$work" && QT_QPA_PLATFORM=wayland LANG=C.UTF-8 LC_ALL=C.UTF-8 \
        QT_LOGGING_RULES="graphitorium.job.info=true" exec "$program" "$@") >"$work/app.log" 2>&1 &
    pids+=($!)
    program_pid=$!
    shown_or_ended() { [ -n "$(main_window)" ] || ! kill -0 "$program_pid" 2>/dev/null; }
    wait_for 30 shown_or_ended && main=$(main_window)
    [ -n "$main" ] || fail "the main window did not appear"
}

case $scenario in
save-dialog-above-parameters)
    make_photo photo.jpg 800x600
    start_program "$work/photo.jpg"
    main_focused() { is_focused "$main" && shown_focused "$main"; }
    wait_for 10 main_focused || fail "the main window does not have the focus"
    shot 1-main
    key F10
    wait_for 90 has_window "Drawing parameters" || fail "F10 did not show the parameters window"
    params=$(window_titled "Drawing parameters")
    wait_for 10 is_top_and_focused "$params" || fail "the parameters window is not on top with the focus"
    # Enter starts the drawing (the hidden start button has the focus); the parameters window goes
    # while it runs and comes back.
    key Return
    wait_for 120 log_has "drawing finished" || fail "the drawing did not finish"
    wait_for 10 has_window "Drawing parameters" || fail "the parameters window did not come back"
    params=$(window_titled "Drawing parameters")
    wait_for 10 is_top_and_focused "$params" || fail "the parameters window came back without the focus"
    shot 2-drawn
    chord ctrl s
    wait_for 10 has_window "Save As" || fail "Ctrl+S did not open the save dialog"
    dialog=$(window_titled "Save As")
    wait_for 10 is_top_and_focused "$dialog" || fail "the save dialog is not above the parameters window with the focus"
    has_window "Drawing parameters" || fail "the parameters window went away under the save dialog"
    shot 3-save-dialog
    chord ctrl a
    type_text "$work/drawing"
    key Return
    wait_for 30 test -s "$work/drawing.jpg" || fail "the drawing was not saved"
    is_jpeg "$work/drawing.jpg" || fail "the file is not a JPEG"
    wait_for 10 bash -c "! swaymsg -t get_tree | jq -e '.. | objects | select(.name == \"Save As\")' >/dev/null" ||
        fail "the save dialog stayed"
    wait_for 10 is_top_and_focused "$params" || fail "the focus did not come back to the parameters window"
    shot 4-saved
    chord ctrl q
    wait_for 10 bash -c "! kill -0 $program_pid 2>/dev/null" || fail "Ctrl+Q did not quit"
    ;;

*)
    fail "unknown scenario $scenario"
    ;;
esac
echo "PASS: $scenario"
