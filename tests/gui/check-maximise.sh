#!/usr/bin/env bash
# Under a window manager (run through run-x11.sh): the main window, which has a fixed size,
# offers no maximise, and the studio, which can be resized, does. Reads what the window
# manager allows each window (_NET_WM_ALLOWED_ACTIONS).  Usage: check-maximise.sh PROGRAM PICTURE
set -uo pipefail
program=$1
picture=$2
export XDG_CONFIG_HOME=$(mktemp -d)
"$program" --studio "$picture" &
pid=$!
trap 'kill "$pid" 2>/dev/null' EXIT

# The window of that title, once the window manager has taken it: xprop lists the actions it
# allows (without a window manager xprop says that the property's name is no atom, a line
# that names no action).
window_of() {
    local id tree actions
    local deadline=$((SECONDS + 240))
    while [ "$SECONDS" -lt "$deadline" ]; do
        # Whole outputs first: an early-ending reader must not fail the pipe under pipefail.
        tree=$(xwininfo -root -tree 2>/dev/null)
        id=$(grep -F "\"$1\": (" <<<"$tree" | awk 'NR == 1 { print $1 }')
        actions=$(if [ -n "$id" ]; then xprop -id "$id" _NET_WM_ALLOWED_ACTIONS 2>/dev/null; fi)
        if grep -q "= _NET_WM_ACTION_" <<<"$actions"; then
            echo "$id"
            return 0
        fi
        sleep 0.1
    done
    return 1
}

main=$(window_of "MOSAIKON converter") || { echo "FAIL: no main window"; exit 1; }
studio=$(window_of "Studio") || { echo "FAIL: no studio window"; exit 1; }
main_actions=$(xprop -id "$main" _NET_WM_ALLOWED_ACTIONS)
studio_actions=$(xprop -id "$studio" _NET_WM_ALLOWED_ACTIONS)
if grep -q MAXIMIZE <<<"$main_actions"; then
    echo "FAIL: the fixed-size main window can be maximised: $main_actions"
    exit 1
fi
if ! grep -q MAXIMIZE <<<"$studio_actions"; then
    echo "FAIL: the studio cannot be maximised: $studio_actions"
    exit 1
fi
echo "the main window offers no maximise; the studio does"
