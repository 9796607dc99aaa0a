#!/usr/bin/env python3
"""Makes the reference data of the image-kit tests once; the tests only read the results.

pngsuite-rgba.tsv: for every valid PngSuite file its size and the FNV-1a 64-bit hash of its
pixels as 8-bit red, green, blue, alpha rows, decoded by netpbm's pngtopam (a second decoding
path, no gamma applied) and scaled to 8 bits with rounding (v * 255 / maxval).
The small pictures of each other format are made from two PPM patterns with ImageMagick,
libjpeg's cjpeg and OpenJPEG's opj_compress.
"""
import os
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
OUT = os.path.join(ROOT, "tests", "data", "kit")
CONVERT = "/usr/bin/convert"


def fnv64(data):
    h = 0xCBF29CE484222325
    for b in data:
        h ^= b
        h = (h * 0x100000001B3) & 0xFFFFFFFFFFFFFFFF
    return h


def colour_key(png):
    """The tRNS colour key of a grey or RGB PNG as a tuple of samples, or None."""
    color_type = png[25]
    pos = 8
    while pos + 8 <= len(png):
        length = int.from_bytes(png[pos:pos + 4], "big")
        if png[pos + 4:pos + 8] == b"tRNS" and color_type in (0, 2):
            body = png[pos + 8:pos + 8 + length]
            return tuple(int.from_bytes(body[i:i + 2], "big") for i in range(0, length, 2))
        pos += 12 + length
    return None


def read_pam(data, key=None):
    """Width, height and 8-bit RGBA bytes of a PAM file; samples are scaled with rounding.
    With a colour key, pixels equal to it get alpha 0 (pngtopam misses RGB keys)."""
    header_end = data.index(b"ENDHDR\n") + 7
    fields = dict(line.split(" ", 1) for line in data[:header_end].decode().splitlines()[1:-1])
    w, h, depth, maxval = (int(fields[k]) for k in ("WIDTH", "HEIGHT", "DEPTH", "MAXVAL"))
    size = 2 if maxval > 255 else 1
    body = data[header_end:]
    assert len(body) == w * h * depth * size
    out = bytearray()
    for i in range(w * h):
        tuple_ = [int.from_bytes(body[(i * depth + c) * size:(i * depth + c + 1) * size], "big")
                  for c in range(depth)]
        scaled = [(v * 255 + maxval // 2) // maxval for v in tuple_]
        colours = 1 if depth <= 2 else 3
        if key is not None:
            scaled = scaled[:colours] + [0 if tuple(tuple_[:colours]) == key else 255]
        if colours == 1:  # grey, grey and alpha
            scaled = [scaled[0]] * 3 + scaled[1:]
        if len(scaled) == 3:
            scaled.append(255)
        out += bytes(scaled)
    return w, h, bytes(out)


def png_references(suite):
    rows = []
    with open(os.path.join(suite, "EXPECTED.tsv")) as f:
        next(f)
        for line in f:
            name, validity = line.split("\t")[:2]
            if validity != "valid":
                continue
            path = os.path.join(suite, "png", name)
            pam = subprocess.run(["pngtopam", "-alphapam", path],
                                 check=True, capture_output=True).stdout
            w, h, rgba = read_pam(pam, colour_key(open(path, "rb").read()))
            rows.append(f"{name}\t{w}\t{h}\t{fnv64(rgba):016x}\n")
    with open(os.path.join(OUT, "pngsuite-rgba.tsv"), "w") as f:
        f.write("file\twidth\theight\tfnv1a64_rgba8\n")
        f.writelines(rows)


# The lossless pattern: 7 x 5 pixels, colour (x + 2y) mod 6 of this list.
PATTERN_COLORS = [(255, 0, 0), (0, 255, 0), (0, 0, 255), (255, 255, 255), (0, 0, 0), (255, 128, 0)]
# The JPEG pattern: 32 x 32, four solid 16 x 16 blocks (red, green / blue, white).
BLOCK_COLORS = [(255, 0, 0), (0, 255, 0), (0, 0, 255), (255, 255, 255)]


def write_ppm(path, w, h, pixel):
    with open(path, "wb") as f:
        f.write(b"P6\n%d %d\n255\n" % (w, h))
        for y in range(h):
            for x in range(w):
                f.write(bytes(pixel(x, y)))


def run(*args):
    subprocess.run(list(args), check=True, cwd=OUT, stdout=subprocess.DEVNULL)


def other_formats():
    tmp = os.path.join(OUT, "tmp")
    os.makedirs(tmp, exist_ok=True)
    pattern = os.path.join(tmp, "pattern.ppm")
    blocks = os.path.join(tmp, "blocks.ppm")
    write_ppm(pattern, 7, 5, lambda x, y: PATTERN_COLORS[(x + 2 * y) % 6])
    write_ppm(blocks, 32, 32, lambda x, y: BLOCK_COLORS[(y // 16) * 2 + x // 16])
    mono = os.path.join(tmp, "mono.pbm")
    with open(mono, "wb") as f:  # 10 x 3, pixel set (black) where (x + y) is odd
        f.write(b"P4\n10 3\n")
        for y in range(3):
            bits = [(x + y) % 2 for x in range(10)] + [0] * 6
            f.write(bytes(int("".join(map(str, bits[i:i + 8])), 2) for i in (0, 8)))

    run(CONVERT, pattern, "pattern.gif")
    run(CONVERT, pattern, "-interlace", "GIF", "pattern-interlaced.gif")
    run(CONVERT, pattern, "-transparent", "blue", "pattern-transparent.gif")
    # ImageMagick blackens the transparent entry of the colour map; put blue back there.
    path = os.path.join(OUT, "pattern-transparent.gif")
    gif = bytearray(open(path, "rb").read())
    gce = gif.index(b"\x21\xf9\x04")
    assert gif[gce + 3] & 1, "no transparent index"
    index = gif[gce + 6]
    gif[13 + 3 * index:16 + 3 * index] = b"\x00\x00\xff"
    open(path, "wb").write(gif)
    # ImageMagick writes its rows top first but marks them bottom first unless told the
    # orientation; flipped first, the file is a true bottom-up TGA.
    run(CONVERT, pattern, "-flip", "-compress", "None", "pattern.tga")
    run(CONVERT, pattern, "-orient", "TopLeft", "-compress", "RLE", "pattern-rle.tga")
    run(CONVERT, "pattern.gif", "-orient", "TopLeft", "-compress", "RLE", "pattern-mapped.tga")
    run(CONVERT, pattern, "pattern.pcx")
    run(CONVERT, pattern, "-type", "Palette", "pattern-palette.pcx")
    run(CONVERT, pattern, "-compress", "LZW", "pattern.tif")
    run(CONVERT, pattern, "-alpha", "on", "-channel", "A", "-fx", "i==0 ? 0 : 1",
        "-compress", "Zip", "pattern-alpha.tif")
    run(CONVERT, pattern, "pattern.ico")
    run(CONVERT, pattern, "-transparent", "blue", "pattern-transparent.ico")
    run(CONVERT, mono, "mono.wbmp")
    run("opj_compress", "-n", "2", "-i", pattern, "-o", os.path.join(OUT, "pattern.jp2"))
    run("opj_compress", "-n", "2", "-i", pattern, "-o", os.path.join(OUT, "pattern.j2k"))
    # 16-bit grey, 4 x 2: 0, 0x8080, 0x1234, 0xFFFF, then the same backwards.
    grey16 = os.path.join(tmp, "grey16.pgm")
    with open(grey16, "wb") as f:
        f.write(b"P5\n4 2\n65535\n")
        for v in (0, 0x8080, 0x1234, 0xFFFF, 0xFFFF, 0x1234, 0x8080, 0):
            f.write(v.to_bytes(2, "big"))
    run("opj_compress", "-n", "1", "-i", grey16, "-o", os.path.join(OUT, "grey16.j2k"))
    # Every component sub-sampled by 2: 8 x 6 samples of 2 x 2 blocks, colour
    # (x / 2 + y / 2) mod 4 of red, green, blue, white; the picture is 15 x 11.
    quads = os.path.join(tmp, "quads.ppm")
    write_ppm(quads, 8, 6, lambda x, y: BLOCK_COLORS[(x // 2 + y // 2) % 4])
    run("opj_compress", "-n", "1", "-s", "2,2", "-i", quads, "-o",
        os.path.join(OUT, "subsampled.j2k"))
    run("cjpeg", "-quality", "95", "-outfile", "blocks.jpg", blocks)
    run("cjpeg", "-quality", "95", "-progressive", "-outfile", "blocks-progressive.jpg", blocks)
    run("cjpeg", "-quality", "95", "-grayscale", "-outfile", "blocks-grey.jpg", blocks)
    run(CONVERT, blocks, "-quality", "95", "-colorspace", "CMYK", "blocks-cmyk.jpg")
    for name in os.listdir(tmp):
        os.remove(os.path.join(tmp, name))
    os.rmdir(tmp)


def main():
    os.makedirs(OUT, exist_ok=True)
    suite = os.path.join(ROOT, "tests", "data", "suites", "pngsuite")
    png_references(sys.argv[1] if len(sys.argv) > 1 else suite)
    other_formats()


if __name__ == "__main__":
    main()
