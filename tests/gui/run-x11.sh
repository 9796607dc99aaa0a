#!/usr/bin/env bash
# Runs a test program on a private Xvfb server with openbox managing its windows, so that
# window frames and activation are real (the other window tests run on Qt's offscreen
# platform, which has neither).  Usage: run-x11.sh PROGRAM [ARGS...]
set -euo pipefail
exec xvfb-run -a -s "-screen 0 1280x1024x24" bash -c '
    openbox >/dev/null 2>&1 &
    wm=$!
    for _ in $(seq 200); do
        xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && break
        sleep 0.05
    done
    status=0
    QT_QPA_PLATFORM=xcb "$@" || status=$?
    kill "$wm" 2>/dev/null || true
    exit "$status"' _ "$@"
