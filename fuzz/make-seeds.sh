#!/usr/bin/env bash
# Makes the starting inputs of every fuzz target in fuzz/work/seeds/TARGET from PngSuite,
# bmpsuite and small pictures converted with ImageMagick. The committed corpus
# (fuzz/corpus/TARGET) is what fuzzing grew from these, minimised with -merge=1.
set -euo pipefail
cd "$(dirname "$0")/.."
testdata=$PWD/tests/data/suites
png=$testdata/pngsuite/png
out=fuzz/work/seeds
rm -rf "$out"
mkdir -p "$out"
for t in kit_load decode_bmp decode_jpeg decode_ico decode_gif decode_png decode_tiff \
         decode_tga decode_pcx decode_wbmp decode_jpeg2000 draw_picture palette_file cli_options; do
    mkdir -p "$out/$t"
done

# Pictures of every kind of content: colour, palette, grey, alpha, transparency, 1 x 1.
sources=(basn2c08 basn3p04 basn0g08 basn6a08 tbbn3p08 s01n3p01 s39i3p04 basn0g01 basi4a16)

cp "$png"/*.png "$out/decode_png/"
find "$testdata/bmpsuite" -name '*.bmp' -size -20k -exec cp {} "$out/decode_bmp/" \;

im() { convert "$@" 2>/dev/null || true; }
for s in "${sources[@]}"; do
    src=$png/$s.png
    im "$src" "$out/decode_bmp/$s.bmp"
    im "$src" -type palette -compress RLE "BMP3:$out/decode_bmp/$s-rle.bmp"
    im "$src" -background '#808080' -flatten "$out/decode_jpeg/$s.jpg"
    im "$src" -background '#808080' -flatten -interlace Plane "$out/decode_jpeg/$s-prog.jpg"
    im "$src" -background '#808080' -flatten -colorspace Gray "$out/decode_jpeg/$s-grey.jpg"
    im "$src" -background '#808080' -flatten -colorspace CMYK "$out/decode_jpeg/$s-cmyk.jpg"
    im "$src" "$out/decode_gif/$s.gif"
    im "$src" -interlace GIF "$out/decode_gif/$s-interlaced.gif"
    im "$src" "$out/decode_tiff/$s.tif"
    im "$src" -compress LZW "$out/decode_tiff/$s-lzw.tif"
    im "$src" -compress Zip "$out/decode_tiff/$s-zip.tif"
    im "$src" -compress RLE "$out/decode_tiff/$s-packbits.tif"
    im "$src" -background white -flatten -compress JPEG "$out/decode_tiff/$s-jpeg.tif"
    im "$src" -define tiff:tile-geometry=16x16 "$out/decode_tiff/$s-tiled.tif"
    im "$src" "$out/decode_tga/$s.tga"
    im "$src" -compress RLE "$out/decode_tga/$s-rle.tga"
    im "$src" "$out/decode_pcx/$s.pcx"
    im "$src" -type palette "$out/decode_pcx/$s-pal.pcx"
    im "$src" "$out/decode_wbmp/$s.wbmp"
    im "$src" "$out/decode_ico/$s.ico"
    im "$src" "$out/decode_jpeg2000/$s.jp2"
    im "$src" "$out/decode_jpeg2000/$s.j2k"
done
im "$png/basn6a08.png" -resize 256x256 "PNG:$out/decode_ico/big.png" &&
    im "$out/decode_ico/big.png" "$out/decode_ico/png-inside.ico" && rm -f "$out/decode_ico/big.png"
im "$png/basn3p04.png" "$png/basn2c08.png" "$out/decode_gif/two-frames.gif"
im "$png/basn0g01.png" -monochrome -compress Group4 "$out/decode_tiff/g4.tif"
im "$png/basn2c16.png" "$out/decode_tiff/rgb16.tif"
im "$png/basn3p04.png" -type palette "$out/decode_tga/pal.tga"

# The load takes everything; drawing gets odd shapes behind its geometry record.
for t in decode_bmp decode_jpeg decode_ico decode_gif decode_png decode_tiff decode_tga \
         decode_pcx decode_wbmp decode_jpeg2000; do
    files=("$out/$t"/*)
    for f in "${files[@]:0:4}"; do cp "$f" "$out/kit_load/${t#decode_}-${f##*/}"; done
done
shapes=(1x1 1x300 300x1 640x400 1920x1080 300x400 800x300 200x100 33x21)
i=0
for g in "${shapes[@]}"; do
  for kind in PNG JPEG; do
    im "$png/basn2c08.png" -scale "$g!" -depth 8 "$kind:$out/draw.png"
    for flags in 0 1 2 3 33; do
        python3 - "$out/draw.png" "$out/draw_picture/$g-$kind-$flags" "$flags" "$i" <<'PY'
import struct, sys
src, dst, flags, i = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4])
geometry = struct.pack('<BhhBBiiiiiiii', flags, 17 * i, -5 * i, 200, 150,
                       -3, 7, -1, 260, 0, 0, 100, 100)
open(dst, 'wb').write(geometry + open(src, 'rb').read())
PY
    done
  done
  i=$((i + 1))
done
rm -f "$out/draw.png"

# Palette files: exact, short, long.
python3 - "$out/palette_file" <<'PY'
import os, sys
d = sys.argv[1]
open(os.path.join(d, 'vice.bin'), 'wb').write(bytes(range(64)))
open(os.path.join(d, 'short.bin'), 'wb').write(bytes(63))
open(os.path.join(d, 'long.bin'), 'wb').write(bytes(range(100)))
PY

# Command lines, one argument after the other, separated by zero bytes.
python3 - "$out/cli_options" <<'PY'
import os, sys
d = sys.argv[1]
lines = [
    ['picture.png'],
    ['--help'],
    ['--version'],
    ['in.jpg', '--format', 'jpeg', '--size', 'original', '--offset', '10,-20', '--prg', 'o.prg'],
    ['in.gif', '--keep-aspect', '--dither', 'stevenson-arce', '--brightness', 'normal'],
    ['in.bmp', '--registers', '0,1,15', '--resolution', 'multi-only', '--max-chars', '0200'],
    ['in.bmp', '--palette', 'pepto', '--no-reduce', '-q', '--bmp', 'o.bmp', '--work-bmp', 'w.bmp'],
    ['--max-chars=999', 'x'],
    ['--offset', '99999999999999999999,1', '--size=original', 'x'],
]
for n, args in enumerate(lines):
    open(os.path.join(d, 'line%d' % n), 'wb').write(b'\0'.join(a.encode() for a in args))
PY
for t in "$out"/*; do echo "$(basename "$t"): $(ls "$t" | wc -l) files"; done
chmod -R u+w "$out"
