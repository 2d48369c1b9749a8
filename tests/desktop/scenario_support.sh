# shellcheck shell=bash
# What every desktop scenario script shares, whichever desktop it runs on (desktop_scenarios.sh on X
# with openbox, wayland_scenarios.sh on sway). The functions read, when called, the script's cli (the
# command-line tool) and work (its private folder, removed when it ends); the program's output goes
# to $work/app.log.

fail() {
    echo "FAIL: $*"
    [ -n "${work:-}" ] && [ -f "$work/app.log" ] && { echo "--- program output:"; cat "$work/app.log"; }
    exit 1
}

# Waits up to $1 seconds for the command that follows to succeed: a state, never a time.
wait_for() {
    local seconds=$1
    shift
    local end=$((SECONDS + seconds))
    while ! "$@" >/dev/null 2>&1; do
        [ $SECONDS -ge $end ] && return 1
        sleep 0.1
    done
    return 0
}

log_has() { grep -q "$1" "$work/app.log"; }

# Pictures made by the program's own command-line tool from its built-in frame picture.
# shellcheck disable=SC2154  # cli is the sourcing script's
make_photo() {  # name, size WxH
    [ -d "$work/res" ] || "$cli" resources export "$work/res" >/dev/null || fail "cannot export pictures"
    "$cli" filter "$work/res/frame1.jpg" "$work/$1" "resize:$2" || fail "cannot make $1"
}

is_jpeg() { [ "$(head -c 3 "$1" | od -An -tx1 | tr -d ' ')" = "ffd8ff" ]; }
