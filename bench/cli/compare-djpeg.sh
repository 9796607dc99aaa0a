#!/usr/bin/env bash
# Whole-process speed of mosaikon-cli against djpeg on the same 1920 x 1080 JPEG.
#
#   bash bench/cli/compare-djpeg.sh [path/to/mosaikon-cli] [runs]
#
# The JPEG is made from tests/data/photos/rocket.jpg at run time. The converter runs the
# way a user would call it for a logo: fitted with the aspect ratio kept, Stevenson-Arce
# dithering, at most 128 characters, the PRG written. djpeg decodes the same file to
# /dev/null. Runs alternate; the median wall-clock and CPU time of each is reported.
# The PRG is written through a temporary file that is flushed to disk, so the run without
# it is shown as well.
set -euo pipefail
cd "$(dirname "$0")/../.."

cli=${1:-build/release/cli/mosaikon-cli}
runs=${2:-15}
[ -x "$cli" ] || { echo "no converter at $cli (build the mosaikon-cli target first)" >&2; exit 1; }
command -v djpeg >/dev/null || { echo "djpeg missing (package libjpeg-turbo-progs)" >&2; exit 1; }
command -v convert >/dev/null || { echo "convert missing (package imagemagick)" >&2; exit 1; }
[ "$runs" -ge 1 ] 2>/dev/null || { echo "runs must be a positive number" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
picture=$work/rocket-1920x1080.jpg
convert tests/data/photos/rocket.jpg -resize '1920x1080!' -quality 90 "$picture"

converter=("$cli" -q --keep-aspect --dither stevenson-arce --max-chars 128 --prg "$work/out.prg" "$picture")
converter_noprg=("$cli" -q --keep-aspect --dither stevenson-arce --max-chars 128 "$picture")
decoder=(djpeg -outfile /dev/null "$picture")

# Appends "wall user+sys" seconds of one run of the command to the file.
timed() {
    local file=$1
    shift
    local TIMEFORMAT='%3R %3U %3S'
    { time "$@" >/dev/null 2>&1; } 2>&1 | awk '{ printf "%s %.3f\n", $1, $2 + $3 }' >>"$file"
}

# Median of one column of such a file, in milliseconds.
median_ms() {
    awk -v c="$1" '{ print $c }' "$2" | sort -n | awk '{ v[NR] = $1 } END {
        m = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
        printf "%.1f", m * 1000 }'
}

# One untimed run of each fills the page cache and checks that both work.
"${converter[@]}"
"${decoder[@]}"
[ "$(stat -c %s "$work/out.prg")" -eq 4074 ] || { echo "the converter wrote no PRG" >&2; exit 1; }

: >"$work/cli.t"
: >"$work/cli-noprg.t"
: >"$work/djpeg.t"
for ((i = 0; i < runs; i++)); do
    timed "$work/cli.t" "${converter[@]}"
    timed "$work/cli-noprg.t" "${converter_noprg[@]}"
    timed "$work/djpeg.t" "${decoder[@]}"
done

report() {
    local label=$1 file=$2
    printf '%-58s wall %7s ms   cpu %7s ms\n' "$label" "$(median_ms 1 "$file")" "$(median_ms 2 "$file")"
}
ratio() {
    awk -v a="$(median_ms "$1" "$2")" -v b="$(median_ms "$1" "$work/djpeg.t")" 'BEGIN { printf "%.2f", a / b }'
}
echo "picture: 1920 x 1080 JPEG; $runs runs each, alternating; medians (cpu = user + sys)"
report "mosaikon-cli (fit, keep aspect, Stev. Arce, max 128, PRG):" "$work/cli.t"
report "mosaikon-cli, the same without writing the PRG:" "$work/cli-noprg.t"
report "djpeg -outfile /dev/null:" "$work/djpeg.t"
echo "ratio mosaikon-cli / djpeg: wall $(ratio 1 "$work/cli.t"), cpu $(ratio 2 "$work/cli.t") (goal: at most 1.5)"
