#!/usr/bin/env bash
# The windowed program answers --help and --version on a console without any display (no X
# server, no Wayland, no platform plugin chosen), exiting 0 before Qt looks for one.
#
# usage: check-start.sh PROGRAM VERSION
set -u
program=$1
version=$2
unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM

out=$("$program" --version 2>&1) || { echo "FAIL: --version exited with $?: $out"; exit 1; }
[ "$out" = "mosaikon $version" ] || { echo "FAIL: --version printed '$out'"; exit 1; }

# Qt's own options may stand before it.
help=$("$program" -platform xcb --help 2>&1) || { echo "FAIL: --help exited with $?: $help"; exit 1; }
for want in "Usage: mosaikon" "-h, --help" "--version" "mosaikon-cli"; do
    grep -qF -- "$want" <<<"$help" || { echo "FAIL: --help lacks '$want':"; echo "$help"; exit 1; }
done
[ "$("$program" -h 2>&1)" = "$help" ] || { echo "FAIL: -h differs from --help"; exit 1; }
# A command line it cannot take is told on the console, also without a display.
for args in "--studio" "--studio a.png --prg x.prg" "a.png b.png" "--frobnicate"; do
    # shellcheck disable=SC2086
    err=$("$program" $args 2>&1 >/dev/null)
    status=$?
    [ "$status" -eq 2 ] || { echo "FAIL: '$args' exited with $status: $err"; exit 1; }
    grep -qF "Usage: mosaikon" <<<"$err" || { echo "FAIL: '$args' printed '$err'"; exit 1; }
done
echo "mosaikon answers --help, --version and usage errors without a display"
