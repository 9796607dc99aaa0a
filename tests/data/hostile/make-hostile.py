#!/usr/bin/env python3
"""Writes the hostile picture files of this folder and MANIFEST.tsv.

Every file is small, but declares sizes beyond the kit's limits, inflates to a large
picture, lies about where its data is, or ends early. MANIFEST.tsv says what loading each
one must give:

    refuse      the load fails
    load WxH    the load succeeds with that size
    either      success or failure are both sound; only the bounds count

and whether the load is heavy (a picture of 100 million pixels or more is made), in
which case the tests try it with one format hint only.

Only the Python standard library is used, so the files can be made again anywhere:
    python3 tests/data/hostile/make-hostile.py
"""

import os
import random
import struct
import sys
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
entries = []


def put(name, data, expect, note, heavy=False):
    with open(os.path.join(HERE, name), "wb") as f:
        f.write(data)
    entries.append((name, expect, "heavy" if heavy else "light", note))


# ---------------------------------------------------------------------------- PNG

def png_chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def png(width, height, depth, color, idat, extra=b"", iend=True):
    out = b"\x89PNG\r\n\x1a\n"
    out += png_chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, depth, color, 0, 0, 0))
    out += extra
    out += idat
    if iend:
        out += png_chunk(b"IEND", b"")
    return out


def zeros_deflated(row_bytes, rows):
    """zlib stream of `rows` rows of filter byte 0 and `row_bytes` zero bytes."""
    comp = zlib.compressobj(9)
    row = bytes(row_bytes + 1)
    parts = [comp.compress(row) for _ in range(rows)]
    parts.append(comp.flush())
    return b"".join(parts)


def png_grey1_zeros(width, height):
    return png(width, height, 1, 0, png_chunk(b"IDAT", zeros_deflated((width + 7) // 8, height)))


tiny_idat = png_chunk(b"IDAT", zlib.compress(b"\x00\x00"))  # one grey 8-bit pixel

put("png-100000x100000.png", png(100000, 100000, 8, 2, tiny_idat),
    "refuse", "IHDR declares 100000 x 100000")
put("png-32768x1.png", png(32768, 1, 8, 0, png_chunk(b"IDAT", zeros_deflated(32768, 1))),
    "refuse", "one column more than the side limit")
put("png-16385x8192-over-pixel-limit.png", png_grey1_zeros(16385, 8192),
    "refuse", "1-bit zeros, 8192 pixels over 128 Mi pixels; refused before allocation")
put("png-bomb-20000x6000.png", png_grey1_zeros(20000, 6000),
    "load 20000x6000", "1-bit zeros: 15 KB inflating to 120 million pixels", heavy=True)
bomb = png_grey1_zeros(20000, 6000)
put("png-bomb-truncated.png", bomb[:2000],
    "refuse", "the 120-million-pixel bomb cut after 2000 bytes", heavy=True)
ztxt = b"Comment\x00\x00" + zlib.compress(bytes(20 * 1024 * 1024), 9)
put("png-ztxt-bomb.png", png(1, 1, 8, 0, tiny_idat, extra=png_chunk(b"zTXt", ztxt)),
    "load 1x1", "1 x 1 picture with a text chunk inflating to 20 MiB")
put("png-chunk-length-2gib.png",
    png(1, 1, 8, 0, struct.pack(">I", 0x7FFFFFFF) + b"IDAT" + b"\x78\x9c\x63\x00\x00"),
    "refuse", "IDAT chunk claims 2 GiB")
put("png-no-idat.png", png(64, 64, 8, 2, b""), "refuse", "header and end, no data")

# ---------------------------------------------------------------------------- GIF

def lzw_zeros(count, min_code_size=8):
    """GIF LZW codes for `count` pixels of index 0. Once the code table is full the
    encoder keeps using it without a clear code (a deferred clear), so the longest strings
    stay available and the data stays small."""
    clear = 1 << min_code_size
    end = clear + 1
    codes = [clear]
    next_code = end + 1
    width = min_code_size + 1
    widths = [width]
    # The string for code c (after the first) is one zero longer than the one before.
    length_of = {0: 1}
    prev_code = None
    longest_code, longest_len = 0, 1
    done = 0
    while done < count:
        # Emit the longest code that fits.
        if longest_len <= count - done:
            code, n = longest_code, longest_len
        else:
            code, n = 0, 1
        codes.append(code)
        widths.append(width)
        done += n
        if prev_code is not None and next_code < 4096:
            length_of[next_code] = length_of[prev_code] + 1
            # giflib keeps rewriting entry 4095 once the table is full: never use it.
            if length_of[next_code] > longest_len and next_code < 4095:
                longest_code, longest_len = next_code, length_of[next_code]
            next_code += 1
            if next_code == (1 << width) and width < 12:
                width += 1
        prev_code = code
    codes.append(end)
    widths.append(width)
    # Pack least significant bit first.
    out = bytearray()
    acc = 0
    bits = 0
    for code, w in zip(codes, widths):
        acc |= code << bits
        bits += w
        while bits >= 8:
            out.append(acc & 0xFF)
            acc >>= 8
            bits -= 8
    if bits:
        out.append(acc & 0xFF)
    return bytes(out)


def gif_blocks(data):
    out = bytearray()
    for i in range(0, len(data), 255):
        part = data[i:i + 255]
        out.append(len(part))
        out += part
    out.append(0)
    return bytes(out)


def gif(screen_w, screen_h, left, top, w, h, lzw, trailer=True):
    out = b"GIF89a" + struct.pack("<HHBBB", screen_w, screen_h, 0xF7, 0, 0)
    out += bytes(range(256)) * 3  # 256-colour global table
    out += b"\x2c" + struct.pack("<HHHHB", left, top, w, h, 0)
    out += b"\x08" + gif_blocks(lzw)
    if trailer:
        out += b"\x3b"
    return out


put("gif-65535x65535.gif", gif(65535, 65535, 0, 0, 65535, 65535, lzw_zeros(16)),
    "refuse", "screen and picture 65535 x 65535")
put("gif-frame-far-outside.gif", gif(10, 10, 60000, 60000, 1, 1, lzw_zeros(1)),
    "refuse", "1 x 1 picture at (60000, 60000) on a 10 x 10 screen: 3.6 billion pixels")
gif_bomb = gif(10000, 6000, 0, 0, 10000, 6000, lzw_zeros(10000 * 6000))
put("gif-bomb-10000x6000.gif", gif_bomb,
    "load 10000x6000", "LZW of 60 million zero pixels", heavy=True)
put("gif-bomb-truncated.gif", gif_bomb[:3000],
    "refuse", "the 60-million-pixel bomb cut after 3000 bytes", heavy=True)

# ---------------------------------------------------------------------------- BMP

def bmp(width, height, bpp, compression, pixels, colors=0, offset=None, palette=b""):
    header_size = 14 + 40 + len(palette)
    if offset is None:
        offset = header_size
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, bpp, compression, len(pixels),
                       2835, 2835, colors, 0)
    return (b"BM" + struct.pack("<IHHI", header_size + len(pixels), 0, 0, offset) + info +
            palette + pixels)


grey_palette = b"".join(bytes((i, i, i, 0)) for i in range(256))
put("bmp-100000x100000.bmp", bmp(100000, 100000, 24, 0, bytes(64)),
    "refuse", "info header declares 100000 x 100000")
put("bmp-height-int-min.bmp", bmp(16, -2 ** 31, 24, 0, bytes(64)),
    "refuse", "height -2147483648: top-down beyond any limit")
put("bmp-rle8-end-at-once-20000x6000.bmp",
    bmp(20000, 6000, 8, 1, b"\x00\x01", colors=256, palette=grey_palette),
    "either", "RLE8, 120 million pixels, end of bitmap as the first code", heavy=True)
put("bmp-colors-used-4g.bmp", bmp(4, 4, 8, 0, bytes(16), colors=0xFFFFFFFF,
                                   palette=grey_palette),
    "either", "256-colour picture declaring 4294967295 palette entries")
put("bmp-offset-beyond-end.bmp", bmp(4, 4, 24, 0, bytes(48), offset=0x7FFFFFF0),
    "either", "pixel data offset 2 GiB past the end of the file, the pixels right after "
    "the header")
put("bmp-24bit-truncated-20000x6000.bmp", bmp(20000, 6000, 24, 0, bytes(1000)),
    "either", "uncompressed 120 million pixels with 1000 bytes of data")

# ---------------------------------------------------------------------------- TIFF

def tiff(entries_, data=b"", next_ifd=0, ifd_offset=8):
    """Little-endian TIFF with one directory at ifd_offset; entries are (tag, type, count,
    value) with the value fitting in four bytes; data follows the directory."""
    ifd = struct.pack("<H", len(entries_))
    for tag, kind, count, value in sorted(entries_):
        fmt = "<HHI" + ("HH" if kind == 3 else "I")
        ifd += struct.pack(fmt, tag, kind, count, *((value, 0) if kind == 3 else (value,)))
    ifd += struct.pack("<I", next_ifd if next_ifd >= 0 else ifd_offset)
    head = b"II*\x00" + struct.pack("<I", ifd_offset)
    head += bytes(ifd_offset - len(head))
    return head + ifd + data


def tiff_grey(width, height, bits, compression, strip, strip_bytes=None, next_ifd=0):
    n = 9
    data_offset = 8 + 2 + n * 12 + 4
    return tiff([
        (256, 4, 1, width), (257, 4, 1, height), (258, 3, 1, bits), (259, 3, 1, compression),
        (262, 3, 1, 1), (273, 4, 1, data_offset), (277, 3, 1, 1), (278, 4, 1, height),
        (279, 4, 1, len(strip) if strip_bytes is None else strip_bytes),
    ], strip, next_ifd=next_ifd)


put("tiff-100000x100000.tif", tiff_grey(100000, 100000, 8, 1, bytes(16)),
    "refuse", "directory declares 100000 x 100000")
put("tiff-directory-loop.tif", tiff_grey(1, 1, 8, 1, b"\x80", next_ifd=-1),
    "load 1x1", "1 x 1 picture whose next directory is itself")
put("tiff-strip-beyond-end.tif", tiff_grey(4000, 4000, 8, 1, b"", strip_bytes=0xFFFFFFF0),
    "either", "16 million pixels, one strip of 4 GiB starting at the end of the file")
put("tiff-deflate-bomb-20000x6000.tif",
    tiff_grey(20000, 6000, 1, 8, zlib.compress(bytes(2500 * 6000), 9)),
    "load 20000x6000", "1-bit, deflate: 15 KB inflating to 120 million pixels", heavy=True)

# ---------------------------------------------------------------------------- JPEG

def seg(marker, body):
    return b"\xff" + bytes((marker,)) + struct.pack(">H", len(body) + 2) + body


def jpeg_tables():
    dqt = seg(0xDB, b"\x00" + bytes([1] * 64))
    # DC table 0 and AC table 0, each a single one-bit code "0": DC category 0, AC end of
    # block. AC table 1: a single code for an end-of-band run of 2^14 + 14 bits.
    one_code = bytes([1] + [0] * 15)
    dht = seg(0xC4, b"\x00" + one_code + b"\x00" + b"\x10" + one_code + b"\x00" +
              b"\x11" + one_code + b"\xe0")
    return dqt + dht


def jpeg_baseline_grey(width, height, data):
    sof = seg(0xC0, struct.pack(">BHHB", 8, height, width, 1) + b"\x01\x11\x00")
    sos = seg(0xDA, b"\x01\x01\x00\x00\x3f\x00")
    return b"\xff\xd8" + jpeg_tables() + sof + sos + data + b"\xff\xd9"


def jpeg_progressive(width, height, components, scans):
    comps = b"".join(bytes((i + 1, 0x11, 0)) for i in range(components))
    sof = seg(0xC2, struct.pack(">BHHB", 8, height, width, components) + comps)
    return b"\xff\xd8" + jpeg_tables() + sof + scans + b"\xff\xd9"


def eob_run_scan(blocks):
    """An AC first scan of component 1 (coefficients 1-63) made of end-of-band runs."""
    bits = []
    while blocks > 0:
        run = min(blocks, 32767)
        run = max(run, 16384)
        bits.append("0" + format(run - 16384, "014b"))
        blocks -= run
    s = "".join(bits)
    s += "1" * (-len(s) % 8)
    data = bytes(int(s[i:i + 8], 2) for i in range(0, len(s), 8)).replace(b"\xff", b"\xff\x00")
    return seg(0xDA, b"\x01\x01\x01\x01\x3f\x00") + data


put("jpeg-65000x65000.jpg", jpeg_baseline_grey(65000, 65000, bytes(64)),
    "refuse", "frame header declares 65000 x 65000")
put("jpeg-baseline-truncated-20000x6000.jpg", jpeg_baseline_grey(20000, 6000, bytes(256)),
    "either", "baseline grey, 120 million pixels, 256 bytes of scan data", heavy=True)
dc_scan = seg(0xDA, b"\x03\x01\x00\x02\x00\x03\x00\x00\x00\x00") + bytes(64)
put("jpeg-progressive-truncated-20000x6000.jpg", jpeg_progressive(20000, 6000, 3, dc_scan),
    "either", "progressive colour, 120 million pixels, 64 bytes of the first scan: the "
    "coefficient buffers alone would take 720 MiB", heavy=True)
blocks_4k = (4096 // 8) * (4096 // 8)
put("jpeg-scan-bomb-4096x4096.jpg",
    jpeg_progressive(4096, 4096, 1, eob_run_scan(blocks_4k) * 1200),
    "refuse", "progressive grey, 1200 scans over 16 million pixels")
blocks_big = (16000 // 8) * (8000 // 8)
put("jpeg-scan-bomb-16000x8000.jpg",
    jpeg_progressive(16000, 8000, 1, eob_run_scan(blocks_big) * 499),
    "refuse", "progressive grey, 499 scans over 128 million pixels: picture and coefficients "
    "would take 732 MiB", heavy=True)
blocks_64m = (8192 // 8) * (8192 // 8)
put("jpeg-scan-bomb-8192x8192.jpg",
    jpeg_progressive(8192, 8192, 1, eob_run_scan(blocks_64m) * 499),
    "refuse", "progressive grey, 499 scans over 67 million pixels: memory enough, but 500 "
    "million blocks of scan work")

# ---------------------------------------------------------------------------- JPEG 2000

def j2k(width, height, components, tile_w, tile_h, body=b""):
    siz = struct.pack(">HIIIIIIIIH", 0, width, height, 0, 0, tile_w, tile_h, 0, 0, components)
    siz += b"\x07\x01\x01" * components
    # One layer, five decomposition levels, 64 x 64 code blocks, the reversible 5-3
    # wavelet; no quantisation, an exponent for each of the 16 sub-bands.
    cod = struct.pack(">BBHBBBBBB", 0, 0, 1, 0, 5, 4, 4, 0, 1)
    qcd = b"\x40" + b"\x40" * 16
    out = b"\xff\x4f" + seg(0x51, siz) + seg(0x52, cod) + seg(0x5C, qcd)
    return out + body + b"\xff\xd9"


def j2k_empty_tile(packets=0):
    # One tile part: start of tile, start of data, then `packets` empty packet headers (a
    # zero byte each); without them the tile has no data at all.
    sot = seg(0x90, struct.pack(">HIBB", 0, 14 + packets, 0, 1))
    return sot + b"\xff\x93" + bytes(packets)


put("j2k-100000x100000.j2k", j2k(100000, 100000, 3, 100000, 100000, j2k_empty_tile()),
    "refuse", "SIZ declares 100000 x 100000")
put("j2k-empty-11000x11000.j2k", j2k(11000, 11000, 3, 11000, 11000, j2k_empty_tile()),
    "either", "three components of 121 million samples in one tile without data",
    heavy=True)
# Six resolution levels of three components: 18 packets, every code block empty. The
# picture decodes (to grey), and the decoder's own buffers take 12 bytes per pixel.
put("j2k-zero-packets-11000x11000.j2k",
    j2k(11000, 11000, 3, 11000, 11000, j2k_empty_tile(18)),
    "either", "three components of 121 million samples in one tile of empty packets",
    heavy=True)
put("j2k-tiny-tiles.j2k", j2k(8000, 8000, 1, 1, 1, j2k_empty_tile()),
    "refuse", "64 million tiles of 1 x 1")
put("jp2-box-length-overflow.jp2",
    b"\x00\x00\x00\x0cjP  \r\n\x87\n" + struct.pack(">I", 1) + b"ftyp" +
    struct.pack(">Q", 2 ** 64 - 8) + b"jp2 ",
    "refuse", "a box whose 64-bit length wraps around")

# ---------------------------------------------------------------------------- TGA, PCX, WBMP, ICO

def tga(width, height, image_type, depth, data):
    return struct.pack("<BBBHHBHHHHBB", 0, 0, image_type, 0, 0, 0, 0, 0, width, height,
                       depth, 0x20) + data


put("tga-65535x65535.tga", tga(65535, 65535, 2, 24, bytes(64)),
    "refuse", "65535 x 65535 true colour")
put("tga-rle-truncated-30000x4000.tga", tga(30000, 4000, 10, 24, b"\xff\x10\x20\x30"),
    "refuse", "run-length coded 120 million pixels with one packet of 128")


def pcx(xmax, ymax, bpl, planes, data):
    header = struct.pack("<BBBBHHHHHH", 10, 5, 1, 8, 0, 0, xmax, ymax, 72, 72)
    header += bytes(48) + b"\x00" + bytes((planes,)) + struct.pack("<HH", bpl, 1)
    header += bytes(128 - len(header))
    return header + data


put("pcx-65536-wide.pcx", pcx(65535, 0, 65535, 3, bytes(64)),
    "refuse", "xmax 65535: 65536 pixels wide")
put("pcx-rle-truncated-30000x4000.pcx", pcx(29999, 3999, 30000, 3, b"\xff\x00" * 8),
    "refuse", "30000 x 4000 with 16 bytes of run-length data")


def mbint(value, pad=0):
    out = [value & 0x7F]
    value >>= 7
    while value:
        out.append(0x80 | (value & 0x7F))
        value >>= 7
    out += [0x80] * pad
    return bytes(reversed(out))


put("wbmp-width-overflow.wbmp", b"\x00\x00" + b"\xff" * 10 + b"\x7f" + mbint(8) + bytes(8),
    "refuse", "width as a multi-byte integer of 11 bytes")
put("wbmp-truncated-30000x4000.wbmp", b"\x00\x00" + mbint(30000) + mbint(4000) + bytes(100),
    "refuse", "30000 x 4000 bits with 100 bytes of data")


def ico(entries_, images):
    out = struct.pack("<HHH", 0, 1, len(entries_))
    for w, h, size, offset in entries_:
        out += struct.pack("<BBBBHHII", w, h, 0, 0, 1, 32, size, offset)
    return out + images


put("ico-65535-entries.ico",
    struct.pack("<HHH", 0, 1, 65535) + struct.pack("<BBBBHHII", 16, 16, 0, 0, 1, 32, 0x7FFFFFFF,
                                                   0x7FFFFFFF) * 4,
    "refuse", "65535 directory entries, four present, pointing 2 GiB away")
embedded = png(100000, 100000, 8, 2, tiny_idat)
put("ico-png-100000x100000.ico", ico([(0, 0, len(embedded), 22)], embedded),
    "refuse", "icon holding a PNG of 100000 x 100000")

# ---------------------------------------------------------------------------- anything

put("empty.bin", b"", "refuse", "no bytes")
put("one-byte.bin", b"B", "refuse", "a single B")
random.seed(64)
put("noise.bin", bytes(random.getrandbits(8) for _ in range(4096)), "refuse",
    "4 KiB of noise")

with open(os.path.join(HERE, "MANIFEST.tsv"), "w") as f:
    f.write("file\texpect\tweight\tnote\n")
    for e in entries:
        f.write("\t".join(e) + "\n")
total = sum(os.path.getsize(os.path.join(HERE, e[0])) for e in entries)
print("%d files, %d bytes" % (len(entries), total), file=sys.stderr)
