#!/usr/bin/env bash
# Runs a test program on a private Xvfb server with openbox managing its windows, so that
# window frames and activation are real (the other window tests run on Qt's offscreen
# platform, which has neither).  Usage: run-x11.sh PROGRAM [ARGS...]
# The program starts once openbox has said that it manages the screen; on a loaded machine
# that can take a while, and a program started before would meet windows without frames.
set -euo pipefail
exec xvfb-run -a -s "-screen 0 1280x1024x24" bash -c '
    log=$(mktemp)
    openbox >"$log" 2>&1 &
    wm=$!
    until xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"; do
        if ! kill -0 "$wm" 2>/dev/null || [ "$SECONDS" -ge 240 ]; then
            echo "FAIL: openbox does not manage the screen" >&2
            cat "$log" >&2
            exit 1
        fi
        sleep 0.05
    done
    status=0
    QT_QPA_PLATFORM=xcb "$@" || status=$?
    kill "$wm" 2>/dev/null || true
    rm -f "$log"
    exit "$status"' _ "$@"
