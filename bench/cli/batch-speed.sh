#!/usr/bin/env bash
# Whole-process speed of a batch against single-picture runs.
#
#   bash bench/cli/batch-speed.sh [path/to/mosaikon-cli] [rounds] [pictures]
#
# Makes one 1920 x 1080 JPEG from tests/data/photos/rocket.jpg and copies it (default 100
# copies). Each round times, in turn: every copy converted by its own process, one after the
# other (as a Makefile without -j would); one process converting all copies with -j 2; and
# one with -j 1. Every run writes a PRG per picture, with the options of a logo (fitted with
# the aspect ratio kept, Stevenson-Arce dithering, at most 128 characters). The order of the
# three changes from round to round. Prints the median wall-clock time of each and the
# ratios of the batches to the single runs, with the load average before and after.
set -euo pipefail
cd "$(dirname "$0")/../.."

cli=${1:-build/release/cli/mosaikon-cli}
rounds=${2:-5}
count=${3:-100}
[ -x "$cli" ] || { echo "no converter at $cli (build the mosaikon-cli target first)" >&2; exit 1; }
command -v convert >/dev/null || { echo "convert missing (package imagemagick)" >&2; exit 1; }
[ "$rounds" -ge 1 ] 2>/dev/null || { echo "rounds must be a positive number" >&2; exit 1; }
[ "$count" -ge 2 ] 2>/dev/null || { echo "pictures must be 2 or more" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/in" "$work/out"
convert tests/data/photos/rocket.jpg -resize '1920x1080!' -quality 90 "$work/rocket.jpg"
pictures=()
for ((i = 0; i < count; i++)); do
    name=$(printf 'frame%03d.jpg' "$i")
    cp "$work/rocket.jpg" "$work/in/$name"
    pictures+=("$work/in/$name")
done
options=(-q --keep-aspect --dither stevenson-arce --max-chars 128)

singles() {
    local picture
    for picture in "${pictures[@]}"; do
        "$cli" "${options[@]}" --prg "$work/out/$(basename "$picture" .jpg).prg" "$picture"
    done
}
batch() {
    "$cli" "${options[@]}" -j "$1" --prg "$work/out/{name}.prg" "${pictures[@]}"
}

# Appends the wall-clock seconds of one run of the command to the file.
timed() {
    local file=$1
    shift
    local start end
    start=$(date +%s.%N)
    "$@"
    end=$(date +%s.%N)
    echo "$start $end" | awk '{ printf "%.3f\n", $2 - $1 }' >>"$file"
}

median() {
    sort -n "$1" | awk '{ v[NR] = $1 } END {
        printf "%.3f", (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

# One untimed batch fills the page cache and checks the outputs.
batch 2
[ "$(find "$work/out" -name '*.prg' -size 4074c | wc -l)" -eq "$count" ] ||
    { echo "the batch did not write $count PRG files" >&2; exit 1; }
singles
cmp -s "$work/out/frame000.prg" "$work/out/frame001.prg" || { echo "copies differ" >&2; exit 1; }

echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg), $(nproc) cores"
: >"$work/singles.t"
: >"$work/j2.t"
: >"$work/j1.t"
for ((r = 0; r < rounds; r++)); do
    case $((r % 3)) in
    0) order=(singles j2 j1) ;;
    1) order=(j2 j1 singles) ;;
    *) order=(j1 singles j2) ;;
    esac
    for what in "${order[@]}"; do
        case $what in
        singles) timed "$work/singles.t" singles ;;
        j2) timed "$work/j2.t" batch 2 ;;
        j1) timed "$work/j1.t" batch 1 ;;
        esac
    done
    echo "round $((r + 1)): singles $(tail -1 "$work/singles.t") s, -j 2 $(tail -1 "$work/j2.t") s," \
        "-j 1 $(tail -1 "$work/j1.t") s (load $(cut -d' ' -f1 /proc/loadavg))"
done
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"

s=$(median "$work/singles.t")
j2=$(median "$work/j2.t")
j1=$(median "$work/j1.t")
echo "medians of $rounds rounds, $count pictures of 1920 x 1080:"
echo "  $count single runs one after the other: $s s"
echo "  one batch, -j 2:                      $j2 s  ($(awk -v a="$j2" -v b="$s" 'BEGIN { printf "%.3f", a / b }')x, goal at most 0.55x)"
echo "  one batch, -j 1:                      $j1 s  ($(awk -v a="$j1" -v b="$s" 'BEGIN { printf "%.3f", a / b }')x, goal at most 0.9x)"
