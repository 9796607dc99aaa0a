#!/usr/bin/env bash
# Makes the starting inputs of every fuzz target in fuzz/work/seeds/TARGET from PngSuite,
# bmpsuite and small pictures converted with ImageMagick. The committed corpus
# (fuzz/corpus/TARGET) is what fuzzing grew from these, minimised with -merge=1.
set -euo pipefail
cd "$(dirname "$0")/.."
testdata=${MOSAIKON_TESTDATA_DIR:-$PWD/../shared/testdata}
png=$testdata/pngsuite/png
out=fuzz/work/seeds
rm -rf "$out"
mkdir -p "$out"
for t in kit_load decode_bmp decode_jpeg decode_ico decode_gif decode_png decode_tiff \
         decode_tga decode_pcx decode_wbmp decode_jpeg2000 draw_picture palette_file cli_options \
         charpad_project; do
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
# CharPad projects of the file versions 5 to 9: with and without tiles, in each colouring
# and display mode, maps of the whole screen and smaller ones.
python3 - "$out/charpad_project" <<'PY'
import os, struct, sys
d = sys.argv[1]
def w(v): return struct.pack('<H', v)
def chars(n): return b''.join(bytes([i & 255, 0x80 | (i >> 8), i * 7 & 255, 0, 0, 0, 0, 0x18]) for i in range(n))
def project(version, mode, colouring, n, tiles, mapw, maph, expanded=False):
    tw, th = tiles if tiles else (1, 1)
    ntiles = (n // (tw * th)) if expanded else (6 if tiles else 1)
    colours = bytes((8 + i % 8) if mode == 1 else i % 8 for i in range(n))
    tiledata = b''.join(w((i * 5) % n) for i in range(ntiles * tw * th))
    tilecolours = bytes(9 + i % 7 for i in range(ntiles))
    cells = b''.join(w((i * 3) % (ntiles if tiles else n)) for i in range(mapw * maph))
    if version == 5:
        flags = (1 if tiles else 0) | (2 if expanded else 0) | (4 if mode == 1 else 0)
        out = b'CTM\x05' + bytes([6, 14, 3, 5, colouring, flags]) + w(n - 1) + w(ntiles - 1)
        out += bytes([tw, th]) + w(mapw) + w(maph) + chars(n) + colours
        if tiles and not expanded:
            out += tiledata
        if tiles and colouring == 1:
            out += tilecolours
        return out + cells
    late = version in (8, 9)
    if version == 6:
        out = b'CTM\x06' + bytes([6, 14, 3, 5, colouring, (1 if mode == 1 else 0) | (2 if tiles else 0)])
    elif version == 7:
        out = b'CTM\x07' + bytes([6, 14, 3, 0, 5, colouring, mode, 1 if tiles else 0])
    else:
        out = b'CTM' + bytes([version, mode, colouring, 1 if tiles else 0])
        if version == 9:
            out += bytes([20, 0, 12, 0, 0x80])
        out += bytes([6, 14, 3, 0, 5, 1, 2])
    block = [0xB0]
    def marker():
        block[0] += 1
        return bytes([0xDA, block[0] - 1])
    out += marker() + w(n - 1) + chars(n) + marker()
    if late:
        out += bytes(n)
        if colouring == 2:
            out += marker() + colours
    else:
        out += colours
    if tiles:
        out += marker() + w(ntiles - 1) + bytes([tw, th]) + tiledata
        if colouring == 1:
            out += marker() + tilecolours
        out += marker() + bytes(ntiles) + marker() + b''.join(b'tile%d\0' % t for t in range(ntiles))
    return out + marker() + w(mapw) + w(maph) + cells
seeds = {
    'v7-multi-chars': project(7, 1, 2, 40, None, 40, 25),
    'v7-hires-one-colour-small': project(7, 0, 0, 12, None, 9, 4),
    'v7-tiles-per-tile': project(7, 1, 1, 20, (2, 2), 20, 12),
    'v7-extended': project(7, 2, 2, 8, None, 4, 4),
    'v6-multi-chars': project(6, 1, 2, 30, None, 16, 10),
    'v6-tiles': project(6, 0, 2, 16, (4, 2), 10, 12),
    'v9-multi-chars': project(9, 1, 2, 40, None, 40, 25),
    'v9-tiles-per-tile': project(9, 1, 1, 20, (2, 2), 20, 12),
    'v9-bitmap': project(9, 4, 0, 8, None, 4, 4),
    'v8-hires-chars-small': project(8, 0, 2, 24, None, 12, 7),
    'v8-tiles': project(8, 1, 2, 16, (4, 2), 10, 12),
    'v5-multi-chars': project(5, 1, 2, 30, None, 40, 25),
    'v5-tiles-per-tile': project(5, 1, 1, 16, (2, 3), 20, 8),
    'v5-expanded-tiles': project(5, 0, 2, 24, (2, 2), 8, 6, expanded=True),
    'v5-more-than-256': project(5, 1, 2, 300, None, 40, 25),
}
for name, data in seeds.items():
    open(os.path.join(d, name + '.ctm'), 'wb').write(data)
PY
for t in "$out"/*; do echo "$(basename "$t"): $(ls "$t" | wc -l) files"; done
chmod -R u+w "$out"
