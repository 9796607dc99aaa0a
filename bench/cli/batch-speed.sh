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

# Appends "wall cpu" seconds of one run of the command (cpu: user + system of every process
# it started) to the file.
timed() {
    local file=$1
    shift
    local TIMEFORMAT='%3R %3U %3S'
    { time "$@" 2>/dev/null; } 2>&1 | awk '{ printf "%.3f %.3f\n", $1, $2 + $3 }' >>"$file"
}

# Median of one column of such a file.
median() {
    awk -v c="$1" '{ print $c }' "$2" | sort -n | awk '{ v[NR] = $1 } END {
        printf "%.3f", (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}
ratio() {
    awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", a / b }'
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
    echo "round $((r + 1)) (wall cpu): singles $(tail -1 "$work/singles.t"), -j 2 $(tail -1 "$work/j2.t")," \
        "-j 1 $(tail -1 "$work/j1.t") (load $(cut -d' ' -f1 /proc/loadavg))"
done
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"

s=$(median 1 "$work/singles.t")
j2=$(median 1 "$work/j2.t")
j1=$(median 1 "$work/j1.t")
sc=$(median 2 "$work/singles.t")
j2c=$(median 2 "$work/j2.t")
j1c=$(median 2 "$work/j1.t")
echo "medians of $rounds rounds, $count pictures of 1920 x 1080 (wall-clock; processor time in brackets):"
echo "  $count single runs one after the other: $s s  ($sc s)"
echo "  one batch, -j 2:  $j2 s = $(ratio "$j2" "$s")x, goal at most 0.55x  ($j2c s = $(ratio "$j2c" "$sc")x)"
echo "  one batch, -j 1:  $j1 s = $(ratio "$j1" "$s")x, goal at most 0.9x  ($j1c s = $(ratio "$j1c" "$sc")x)"
