#!/usr/bin/env bash
# Runs a test program on a private Xvfb server with openbox managing its windows, so that
# window frames and activation are real (the other window tests run on Qt's offscreen
# platform, which has neither).  Usage: run-x11.sh PROGRAM [ARGS...]
# The server picks a free display itself (-displayfd), so that runs side by side never meet
# on one display. The program starts once openbox has said that it manages the screen; on a
# loaded machine that can take a while, and a program started before would meet windows
# without frames.
set -euo pipefail
dir=$(mktemp -d)
xvfb= wm=
cleanup() {
    [ -z "$wm" ] || kill "$wm" 2>/dev/null || true
    [ -z "$xvfb" ] || kill "$xvfb" 2>/dev/null || true
    wait 2>/dev/null || true
    rm -rf "$dir"
}
trap cleanup EXIT

# Gives up with the log when the process has ended or four minutes have gone by.
give_up_unless_running() {
    if ! kill -0 "$1" 2>/dev/null || [ "$SECONDS" -ge 240 ]; then
        echo "FAIL: $2" >&2
        cat "$3" >&2
        exit 1
    fi
}

Xvfb -displayfd 3 -nolisten tcp -screen 0 1280x1024x24 3>"$dir/display" >"$dir/xvfb.log" 2>&1 &
xvfb=$!
# The server writes its display number and a newline once it takes connections.
until [ "$(tail -c 1 "$dir/display" 2>/dev/null | od -An -c | tr -d ' ')" = '\n' ]; do
    give_up_unless_running "$xvfb" "Xvfb does not start" "$dir/xvfb.log"
    sleep 0.05
done
DISPLAY=:$(head -n 1 "$dir/display")
export DISPLAY

openbox >"$dir/openbox.log" 2>&1 &
wm=$!
until xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"; do
    give_up_unless_running "$wm" "openbox does not manage the screen" "$dir/openbox.log"
    sleep 0.05
done

status=0
QT_QPA_PLATFORM=xcb "$@" || status=$?
exit "$status"
