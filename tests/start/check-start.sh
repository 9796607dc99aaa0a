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
echo "mosaikon answers --help and --version without a display"
