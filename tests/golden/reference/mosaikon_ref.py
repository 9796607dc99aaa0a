#!/usr/bin/env python3
"""A second, independent model of MOSAIKON's engine, written for golden data.

It covers palette matching, the reduction pass with Stevenson-Arce diffusion, the
colour census and register proposal, cell conversion, the character image with its
renderer, charset reduction and the program file.  Only the standard library is
used.  Everything is integer arithmetic except the weighted products and the
diffusion shares, which are Python floats (IEEE double, as in the C++ engine) and are
formed in the same order: plane + (error * weight) * 0.005, truncated toward zero.

Pictures are flat lists of 64000 scan-line pixels (blue in bits 0-7, green 8-15,
red 16-23, fourth byte 24-31), row 0 first.  Colours are TColor values $00BBGGRR.

Run this file directly to execute its self-checks.
"""

from __future__ import annotations

WIDTH = 320
HEIGHT = 200
PIXELS = WIDTH * HEIGHT
COLUMNS = 40
ROWS = 25
CELLS = COLUMNS * ROWS
PRG_SIZE = 4074

BRIGHTNESS_REDUCED = 0
BRIGHTNESS_NORMAL = 1
DITHER_STEVENSON_ARCE = 0
DITHER_NONE = 1
RESOLUTION_MULTI_HIRES = 0
RESOLUTION_MULTI_ONLY = 1


# ---------------------------------------------------------------------------
# Colours and palettes


def make_color(red: int, green: int, blue: int) -> int:
    return (red & 255) | ((green & 255) << 8) | ((blue & 255) << 16)


def red_of(c: int) -> int:
    return c & 255


def green_of(c: int) -> int:
    return (c >> 8) & 255


def blue_of(c: int) -> int:
    return (c >> 16) & 255


def swap_red_blue(v: int) -> int:
    return (v & 0xFF000000) | ((v >> 16) & 0xFF) | (v & 0xFF00) | ((v & 0xFF) << 16)


def _palette(rgb):
    assert len(rgb) == 16
    return [make_color(r, g, b) for (r, g, b) in rgb]


VICE = _palette([
    (0, 0, 0), (255, 255, 255), (146, 74, 64), (132, 197, 204),
    (147, 81, 182), (114, 177, 75), (72, 58, 170), (213, 223, 124),
    (153, 105, 45), (103, 82, 0), (193, 129, 120), (96, 96, 96),
    (138, 138, 138), (179, 236, 145), (134, 122, 222), (179, 179, 179),
])
CCS = _palette([
    (0, 0, 0), (255, 255, 255), (104, 47, 32), (108, 169, 186),
    (112, 53, 138), (83, 144, 58), (45, 31, 125), (192, 208, 105),
    (112, 74, 25), (61, 50, 0), (160, 100, 84), (62, 62, 62),
    (105, 105, 105), (156, 222, 130), (105, 89, 191), (153, 153, 153),
])
PEPTO = _palette([
    (0, 0, 0), (255, 255, 255), (104, 55, 43), (112, 164, 178),
    (111, 61, 134), (88, 141, 67), (53, 40, 121), (184, 199, 111),
    (111, 79, 37), (67, 57, 0), (154, 103, 89), (68, 68, 68),
    (108, 108, 108), (154, 210, 132), (108, 94, 181), (149, 149, 149),
])
PRESETS = {"VICE": VICE, "CCS": CCS, "PEPTO": PEPTO}

# A hand-made palette for the synthetic picture: colours equally far from two others
# (2 between 0 and 1, 4 between 0 and 3, 6 between 0 and 5, 12 between 0 and 11) and
# repeated colours (8 = 1, 9 = 0, 14 = 7).
TIES = _palette([
    (0, 0, 0), (100, 0, 0), (50, 0, 0), (0, 100, 0),
    (0, 50, 50), (200, 200, 200), (100, 100, 100), (255, 255, 255),
    (100, 0, 0), (0, 0, 0), (128, 128, 128), (0, 0, 200),
    (0, 0, 100), (200, 0, 200), (255, 255, 255), (60, 60, 60),
])


# ---------------------------------------------------------------------------
# Palette colour matching


def brightness_weights(index: int):
    if index == BRIGHTNESS_REDUCED:
        return (0.299, 0.587, 0.114)
    return (1.0, 1.0, 1.0)


def weighted_distance(r, g, b, entry, weights) -> int:
    """City-block distance with each weighted channel difference truncated first."""
    wr, wg, wb = weights
    dr = int(wr * (r - red_of(entry)))
    dg = int(wg * (g - green_of(entry)))
    db = int(wb * (b - blue_of(entry)))
    return abs(dr) + abs(dg) + abs(db)


def nearest_palette_index(r, g, b, weights, palette) -> int:
    """Straightforward search: start at 765 / index 0, strictly smaller wins."""
    best = 765
    best_index = 0
    for i in range(16):
        d = weighted_distance(r, g, b, palette[i], weights)
        if d < best:
            best = d
            best_index = i
    return best_index


class _Matcher:
    """The same search as nearest_palette_index, with per-channel tables.

    Table entry [v + OFFSET][i] is |trunc(w * (v - channel_i))|, computed exactly as
    weighted_distance does; values outside the table fall back to the plain search.
    """

    OFFSET = 4096

    def __init__(self, weights, palette):
        self.weights = weights
        self.palette = palette
        span = range(-self.OFFSET, self.OFFSET)
        self.tables = []
        for w, part in zip(weights, (red_of, green_of, blue_of)):
            chans = [part(palette[i]) for i in range(16)]
            self.tables.append([tuple(abs(int(w * (v - c))) for c in chans) for v in span])
        self.cache = {}

    def index(self, r, g, b) -> int:
        key = (r, g, b)
        hit = self.cache.get(key)
        if hit is not None:
            return hit
        o = self.OFFSET
        if -o <= min(r, g, b) and max(r, g, b) < o:
            tr = self.tables[0][r + o]
            tg = self.tables[1][g + o]
            tb = self.tables[2][b + o]
            best = 765
            best_index = 0
            for i in range(16):
                d = tr[i] + tg[i] + tb[i]
                if d < best:
                    best = d
                    best_index = i
        else:
            best_index = nearest_palette_index(r, g, b, self.weights, self.palette)
        self.cache[key] = best_index
        return best_index


# ---------------------------------------------------------------------------
# Reduction pass

KERNEL = (
    (2, 0, 32),
    (-3, 1, 12),
    (-1, 1, 26),
    (1, 1, 30),
    (3, 1, 16),
    (-2, 2, 12),
    (0, 2, 26),
    (2, 2, 12),
    (-3, 3, 5),
    (-1, 3, 12),
    (1, 3, 12),
    (3, 3, 5),
)


def reduce_colors(input_pixels, palette, dithering, brightness, width=WIDTH, height=HEIGHT):
    """Returns (work picture as scan-line pixels, 16 pixel counts)."""
    weights = brightness_weights(brightness)
    wr, wg, wb = weights
    n = width * height
    red = [0] * n
    green = [0] * n
    blue = [0] * n
    for p in range(n):
        v = swap_red_blue(input_pixels[p])
        red[p] = v & 255
        green[p] = (v >> 8) & 255
        blue[p] = (v >> 16) & 255
    counts = [0] * 16
    matcher = _Matcher(weights, palette)
    chans = [(red_of(c), green_of(c), blue_of(c)) for c in palette]
    dither = dithering == DITHER_STEVENSON_ARCE
    for y in range(height):
        row = y * width
        # Taps that stay inside the picture vertically, with their offsets.
        taps = [(dx, dy * width + dx, wt) for (dx, dy, wt) in KERNEL if y + dy <= height - 1]
        for x in range(width):
            p = row + x
            r = red[p]
            g = green[p]
            b = blue[p]
            k = matcher.index(r, g, b)
            rk, gk, bk = chans[k]
            er = wr * (r - rk)
            eg = wg * (g - gk)
            eb = wb * (b - bk)
            red[p] = rk
            green[p] = gk
            blue[p] = bk
            counts[k] += 1
            if dither:
                for dx, off, wt in taps:
                    tx = x + dx
                    if tx < 0 or tx > width - 1:
                        continue
                    q = p + off
                    red[q] = int(red[q] + (er * wt) * 0.005)
                    green[q] = int(green[q] + (eg * wt) * 0.005)
                    blue[q] = int(blue[q] + (eb * wt) * 0.005)
    work = [0] * n
    for p in range(n):
        work[p] = swap_red_blue((red[p] & 255) + 256 * (green[p] & 255) + 65536 * (blue[p] & 255))
    return work, counts


# ---------------------------------------------------------------------------
# Colour census and register proposal


def choose_register_colors(counts):
    background = -1
    m = 0
    for i in range(16):
        if counts[i] > m:
            m = counts[i]
            background = i
    multicolor1 = -1
    m = 0
    for i in range(16):
        if i != background and counts[i] >= m:
            m = counts[i]
            multicolor1 = i
    multicolor2 = -1
    m = 0
    for i in range(16):
        if i != background and i != multicolor1 and counts[i] >= m:
            m = counts[i]
            multicolor2 = i
    return (background, multicolor1, multicolor2)


# ---------------------------------------------------------------------------
# Character image model


def _pack(rows) -> int:
    """8 row bytes as one integer, row y in bits 8y..8y+7."""
    v = 0
    for y in range(8):
        v |= (rows[y] & 255) << (8 * y)
    return v


def _unpack(v: int):
    return [(v >> (8 * y)) & 255 for y in range(8)]


class CharImage:
    def __init__(self):
        self.background = 0
        self.multicolor1 = 0
        self.multicolor2 = 0
        self.max_chars = 256
        self.reset()

    def reset(self):
        self.color_ram = [0] * CELLS
        self.charset = []  # packed characters 0 .. char_count - 1
        self.screen_codes = [0] * CELLS
        self.hires_count = 0
        self.multi_count = 0
        self.fits_flag = False

    @property
    def char_count(self) -> int:
        return len(self.charset)

    def set_registers(self, background, multicolor1, multicolor2):
        self.background = background & 255
        self.multicolor1 = multicolor1 & 255
        self.multicolor2 = multicolor2 & 255

    def add_cell(self, value, rows, cell):
        self.color_ram[cell] = value
        if value < 8:
            self.hires_count += 1
        else:
            self.multi_count += 1
        packed = _pack(rows)
        k = 0
        while k < len(self.charset):
            if self.charset[k] == packed:
                break
            k += 1
        self.screen_codes[cell] = k
        if k == len(self.charset):
            self.charset.append(packed)

    def fits(self) -> bool:
        self.fits_flag = len(self.charset) <= self.max_chars
        return self.fits_flag

    # -- charset reduction

    def count_uses(self, k) -> int:
        return self.screen_codes.count(k)

    def merge_char(self, removed, kept):
        codes = self.screen_codes
        for c in range(CELLS):
            if codes[c] == removed:
                codes[c] = kept
            if codes[c] > removed:
                codes[c] -= 1
        del self.charset[removed]

    def reduce(self, t) -> int:
        charset = self.charset
        limit = t * t
        i = 0
        while i < len(charset) - 1:
            j = i + 1
            while j < len(charset):
                if similar(charset[i], charset[j], t, limit):
                    if self.count_uses(i) > self.count_uses(j):
                        self.merge_char(j, i)
                    else:
                        self.merge_char(i, j)
                if len(charset) <= self.max_chars:
                    return len(charset)
                j += 1
            i += 1
        return len(charset)

    def prg_image(self) -> bytes:
        prg = bytearray(PRG_SIZE)
        prg[0] = 0
        prg[1] = 0x3C
        prg[1002] = self.background
        prg[1003] = self.multicolor1
        prg[1004] = self.multicolor2
        for i in range(CELLS):
            prg[2 + i] = self.color_ram[i]
            prg[3074 + i] = self.screen_codes[i] & 255
        for k in range(min(len(self.charset), 256)):
            prg[1026 + 8 * k : 1026 + 8 * k + 8] = self.charset[k].to_bytes(8, "little")
        return bytes(prg)


def similar(a: int, b: int, t: int, limit: int | None = None) -> bool:
    """Row comparison: no row differs in more than t bits, at most t rows differ."""
    x = a ^ b
    if limit is not None and x.bit_count() > limit:
        return False  # more than t rows x t bits differ: some rule must break
    near = 0
    equal = 0
    for y in range(8):
        ra = (a >> (8 * y)) & 255
        rb = (b >> (8 * y)) & 255
        d = (ra | rb).bit_count() - (ra & rb).bit_count()
        if d == 0:
            equal += 1
        elif d <= t:
            near += 1
        else:
            return False
    return equal >= 8 - t and near <= t


def reduce_to_fit(image: CharImage, position: int) -> int:
    t = 1
    while not image.fits():
        r = image.reduce(t)
        if r > position:
            image.reduce(t)
        t += 1
    return image.char_count


def draw_char_image(image: CharImage, palette):
    out = [0] * PIXELS
    bg = palette[image.background]
    m1 = palette[image.multicolor1]
    m2 = palette[image.multicolor2]
    for r in range(ROWS):
        for c in range(COLUMNS):
            cell = r * COLUMNS + c
            v = image.color_ram[cell]
            code = image.screen_codes[cell]
            # Only a reset image has a code (0) past the characters in use; its
            # character storage is all zero then.
            ch = _unpack(image.charset[code] if code < len(image.charset) else 0)
            base = r * 8 * WIDTH + c * 8
            if v < 8:
                f = palette[v]
                for y in range(8):
                    row = base + y * WIDTH
                    for x in range(8):
                        col = f if ch[y] & (0x80 >> x) else bg
                        out[row + x] = swap_red_blue(col)
            else:
                f = palette[v - 8]
                pair_colors = (bg, m1, m2, f)
                for y in range(8):
                    row = base + y * WIDTH
                    for x in (0, 2, 4, 6):
                        col = pair_colors[(ch[y] & (0xC0 >> x)) >> (6 - x)]
                        out[row + x] = swap_red_blue(col)
                        out[row + x + 1] = swap_red_blue(col)
    return out


# ---------------------------------------------------------------------------
# Cell conversion


def color_distance(a: int, b: int) -> int:
    return (abs((a & 255) - (b & 255)) + abs(((a >> 8) & 255) - ((b >> 8) & 255))
            + abs(((a >> 16) & 255) - ((b >> 16) & 255)))


def read_cell(work, row, column):
    """64 TColor values, index y * 8 + x."""
    cell = [0] * 64
    for y in range(8):
        base = (row * 8 + y) * WIDTH + column * 8
        for x in range(8):
            cell[y * 8 + x] = swap_red_blue(work[base + x])
    return cell


def count_colors(cell, counters, n, colors) -> int:
    for i in range(n):
        counters[i] = 0
    for s in cell:
        for i in range(n - 1, -1, -1):
            if colors[i] == s:
                counters[i] += 1
                break
    return sum(1 for i in range(n) if counters[i] > 0)


def quantize_hires(c0, c1, source, target):
    for p in range(64):
        s = source[p]
        d0 = color_distance(s, c0)
        d1 = color_distance(s, c1)
        target[p] = c1 if d0 > d1 else c0


def _pair_distance(a, b, t) -> int:
    d = 0
    for shift in (0, 8, 16):
        v = ((a >> shift) & 255) + ((b >> shift) & 255) - 2 * ((t >> shift) & 255)
        d += abs(v) // 2  # |trunc(v / 2)|
    return d


def quantize_pairs(candidates, cell):
    for y in range(8):
        for x in (0, 2, 4, 6):
            a = cell[y * 8 + x]
            b = cell[y * 8 + x + 1]
            best = 765
            chosen = candidates[0]
            for i in range(10, -1, -1):
                d = _pair_distance(a, b, candidates[i])
                if d < best:
                    best = d
                    chosen = candidates[i]
            cell[y * 8 + x] = chosen
            cell[y * 8 + x + 1] = chosen


def quantize_multi(colors, cell):
    for y in range(8):
        for x in (0, 2, 4, 6):
            a = cell[y * 8 + x]
            best = 765
            chosen = colors[0]
            for i in range(3, -1, -1):
                d = color_distance(a, colors[i])
                if d < best:
                    best = d
                    chosen = colors[i]
            cell[y * 8 + x] = chosen
            cell[y * 8 + x + 1] = chosen


def convert_cell(work, row, column, palette, registers, resolution):
    """Returns (colour RAM value, 8 character bytes)."""
    bg_c = palette[registers[0]]
    mc1_c = palette[registers[1]]
    mc2_c = palette[registers[2]]
    hires = False
    colors = [0, 0, 0, 0]
    bg_index = 0
    value = 0
    w = read_cell(work, row, column)
    kept = list(w)
    counters = [0] * 16
    u16 = count_colors(w, counters, 16, palette)
    direct = False
    if u16 <= 2 and resolution == RESOLUTION_MULTI_HIRES:
        bg_found = False
        for k in range(16):
            if counters[k] > 0 and palette[k] == bg_c:
                bg_index = k
                bg_found = True
                break
        fg_index = 0
        fg_found = False
        for k in range(7, 0, -1):
            if k != bg_index and counters[k] > 0:
                fg_index = k
                fg_found = True
                break
        if (u16 == 1 and (bg_found or fg_found)) or (u16 == 2 and bg_found and fg_found) or u16 == 0:
            colors[0] = palette[fg_index]
            colors[1] = palette[bg_index]
            quantize_hires(colors[0], colors[1], w, w)
            value = fg_index
            hires = True
            direct = True
    m = 0
    if not direct:
        candidates = list(palette[0:8]) + [bg_c, mc1_c, mc2_c]
        quantize_pairs(candidates, w)
        count_colors(w, counters, 8, palette)
        best = 0
        for k in range(8):
            if counters[k] > best:
                best = counters[k]
                m = k
        colors = [palette[m], bg_c, mc1_c, mc2_c]
        quantize_multi(colors, w)
        u4 = count_colors(w, counters, 4, colors)
        if u4 <= 2 and resolution == RESOLUTION_MULTI_HIRES and counters[0] > 0 and counters[1] > 0:
            quantize_hires(palette[m], bg_c, kept, w)
            hires = True
            value = m
    rows = [0] * 8
    if hires:
        for y in range(8):
            byte = 0
            for x in range(8):
                if w[y * 8 + x] != colors[1]:
                    byte |= 0x80 >> x
            rows[y] = byte
    else:
        for y in range(8):
            byte = 0
            for x in (0, 2, 4, 6):
                s = w[y * 8 + x]
                if s == bg_c:
                    pass
                elif s == mc1_c:
                    byte |= 0x40 >> x
                elif s == mc2_c:
                    byte |= 0x80 >> x
                elif s == colors[0]:
                    byte |= 0xC0 >> x
            rows[y] = byte
        value = m + 8
    return value, rows


def convert(work, palette, registers, resolution, image: CharImage):
    """Reset, SetRegisters, 1000 cells; returns the rendered output picture."""
    image.reset()
    image.set_registers(*registers)
    for r in range(ROWS):
        for c in range(COLUMNS):
            value, rows = convert_cell(work, r, c, palette, registers, resolution)
            image.add_cell(value, rows, r * COLUMNS + c)
    return draw_char_image(image, palette)


# ---------------------------------------------------------------------------
# Helpers for the golden data


def fnv1a64(data: bytes) -> int:
    h = 0xCBF29CE484222325
    for byte in data:
        h ^= byte
        h = (h * 0x100000001B3) & 0xFFFFFFFFFFFFFFFF
    return h


def picture_bytes(pixels) -> bytes:
    out = bytearray(4 * len(pixels))
    for i, v in enumerate(pixels):
        out[4 * i : 4 * i + 4] = (v & 0xFFFFFFFF).to_bytes(4, "little")
    return bytes(out)


def picture_hash(pixels) -> int:
    return fnv1a64(picture_bytes(pixels))


def read_ppm(path):
    """Binary P6, maxval 255, '#' comments in the header; scan-line pixels."""
    with open(path, "rb") as f:
        data = f.read()
    pos = 0
    tokens = []
    while len(tokens) < 4:
        while pos < len(data) and data[pos : pos + 1].isspace():
            pos += 1
        if data[pos : pos + 1] == b"#":
            while pos < len(data) and data[pos] != 0x0A:
                pos += 1
            continue
        start = pos
        while pos < len(data) and not data[pos : pos + 1].isspace():
            pos += 1
        tokens.append(data[start:pos])
    if tokens[0] != b"P6" or tokens[3] != b"255":
        raise ValueError(f"{path}: not a binary PPM with maxval 255")
    width, height = int(tokens[1]), int(tokens[2])
    pos += 1
    raw = data[pos : pos + 3 * width * height]
    if len(raw) != 3 * width * height:
        raise ValueError(f"{path}: truncated")
    pixels = [swap_red_blue(make_color(raw[3 * i], raw[3 * i + 1], raw[3 * i + 2]))
              for i in range(width * height)]
    return width, height, pixels


def xorshift32(state: int) -> int:
    state ^= (state << 13) & 0xFFFFFFFF
    state ^= state >> 17
    state ^= (state << 5) & 0xFFFFFFFF
    return state


def synthetic_indices(seed: int = 0x2545F491):
    """A 320 x 200 picture of palette indices, cell by cell from an xorshift32 stream.

    Each cell of the left half is one of four kinds: one colour; two colours per pixel;
    three colours per horizontal pixel pair; three colours per pixel.  The right half
    repeats the left half with every index i replaced by i XOR 1, so that colours 2k
    and 2k + 1 are used equally often (ties in the census).
    """
    state = seed
    indices = [0] * PIXELS

    def draw():
        nonlocal state
        state = xorshift32(state)
        return state

    for cr in range(ROWS):
        for cc in range(COLUMNS // 2):
            kind = draw() % 4
            colors = (draw() % 16, draw() % 16, draw() % 16)
            for y in range(8):
                for x in range(8):
                    if kind == 0:
                        i = colors[0]
                    elif kind == 1:
                        i = colors[draw() & 1]
                    elif kind == 2:
                        if x % 2 == 0:
                            pair = colors[draw() % 3]
                        i = pair
                    else:
                        i = colors[draw() % 3]
                    p = (cr * 8 + y) * WIDTH + cc * 8 + x
                    indices[p] = i
                    indices[p + WIDTH // 2] = i ^ 1
    return indices


def synthetic_picture(palette):
    return [swap_red_blue(palette[i]) for i in synthetic_indices()]


# ---------------------------------------------------------------------------
# Self-checks on small, hand-worked cases


def _selftest():
    checks = 0

    def check(cond, what):
        nonlocal checks
        checks += 1
        if not cond:
            raise AssertionError(what)

    # Colour values and the red/blue swap.
    check(make_color(146, 74, 64) == 0x00404A92, "compose VICE red")
    check(VICE[2] == 0x00404A92 and CCS[3] == 0x00BAA96C and PEPTO[14] == 0x00B55E6C,
          "preset TColor values")
    check(make_color(256, 0, 0) == 0, "channels cut to 8 bits")
    check(swap_red_blue(0x44332211) == 0x44112233, "swap bytes")
    check(swap_red_blue(swap_red_blue(0x12345678)) == 0x12345678, "swap twice")

    reduced = brightness_weights(BRIGHTNESS_REDUCED)
    normal = brightness_weights(BRIGHTNESS_NORMAL)
    check(brightness_weights(7) == normal, "other indices are Normal")

    # Reduced: differences 3 / 1 / 8 vanish, 4 / 2 / 9 count one each.
    base = make_color(100, 100, 100)
    for sign in (1, -1):
        check(weighted_distance(100 + 3 * sign, 100 + sign, 100 + 8 * sign, base, reduced) == 0,
              "Reduced small differences are 0")
        check(weighted_distance(100 + 4 * sign, 100 + 2 * sign, 100 + 9 * sign, base, reduced)
              == 3, "Reduced 4/2/9 give 1 each")
    # Entry 5 at distance 0 wins unless a lower index is also at 0.
    pal = [make_color(0, 0, 0)] * 16
    pal = list(pal)
    pal[0] = make_color(255, 255, 255)
    pal[5] = make_color(50, 60, 70)
    check(nearest_palette_index(53, 61, 78, reduced, pal) == 5, "entry 5 at distance 0")
    pal[3] = make_color(51, 60, 71)
    check(nearest_palette_index(53, 61, 78, reduced, pal) == 3, "lower index at 0 wins")
    # White against all-black: 765 everywhere, index 0.
    check(nearest_palette_index(255, 255, 255, normal, [0] * 16) == 0, "765 gives index 0")
    blackish = [make_color(0, 0, 0)] * 15 + [make_color(0, 0, 1)]
    check(nearest_palette_index(255, 255, 255, normal, blackish) == 15, "764 is taken")
    # Duplicate palette colour: lowest index.
    dup = list(VICE)
    dup[9] = dup[4]
    check(nearest_palette_index(147, 81, 182, normal, dup) == 4, "duplicate: lowest index")
    # Negative working values: -0.9 -> 0, -1.2 -> -1.
    check(int(-0.9) == 0 and int(-1.2) == -1, "truncation toward zero")
    check(weighted_distance(-40, 0, 0, make_color(0, 0, 0), reduced) == 11, "red -40 Reduced")
    check(weighted_distance(-3, 0, 0, make_color(0, 0, 0), reduced) == 0, "-0.897 -> 0")
    check(weighted_distance(-5, 0, 0, make_color(0, 0, 0), reduced) == 1, "-1.495 -> -1")
    # The table-driven matcher agrees with the plain search, also far outside 0-255.
    for weights in (reduced, normal):
        mt = _Matcher(weights, VICE)
        for r, g, b in ((0, 0, 0), (-40, 300, 7), (255, 255, 255), (1000, -1000, 128),
                        (-5000, 5000, 10), (77, 140, 201), (133, 197, 204)):
            check(mt.index(r, g, b) == nearest_palette_index(r, g, b, weights, VICE),
                  f"matcher {r},{g},{b}")

    # Diffusion shares: -0.6 added to 0 gives 0, -1.2 gives -1; red error 100 -> 4.784.
    check(int(0 + (-0.6)) == 0 and int(0 + (-1.2)) == -1, "trunc of shares")
    er = reduced[0] * 100
    check(abs((er * 32) * 0.005 - 4.784) < 1e-12, "tap 1 share of 29.9")

    # A picture of palette colours passes unchanged with either dithering.
    pix = [swap_red_blue(VICE[(x // 7 + y // 3) % 16]) for y in range(HEIGHT) for x in range(WIDTH)]
    for dith, bright in ((DITHER_STEVENSON_ARCE, BRIGHTNESS_REDUCED),
                         (DITHER_NONE, BRIGHTNESS_NORMAL), (DITHER_NONE, BRIGHTNESS_REDUCED)):
        work, counts = reduce_colors(pix, VICE, dith, bright)
        check(work == pix, "palette picture unchanged")
        check(sum(counts) == PIXELS, "counts add up")

    # The production pass equals a plain transcription of the rule (bounds tested
    # literally, no tables) on small pictures that push the planes out of 0-255.
    def plain_pass(pixels, palette, dithering, brightness, width, height):
        w = brightness_weights(brightness)
        planes = [[red_of(swap_red_blue(v)) for v in pixels],
                  [green_of(swap_red_blue(v)) for v in pixels],
                  [blue_of(swap_red_blue(v)) for v in pixels]]
        counts = [0] * 16
        for y in range(height):
            for x in range(width):
                p = y * width + x
                r, g, b = planes[0][p], planes[1][p], planes[2][p]
                k = nearest_palette_index(r, g, b, w, palette)
                target = (red_of(palette[k]), green_of(palette[k]), blue_of(palette[k]))
                e = [w[c] * ((r, g, b)[c] - target[c]) for c in range(3)]
                for c in range(3):
                    planes[c][p] = target[c]
                counts[k] += 1
                if dithering == DITHER_STEVENSON_ARCE:
                    for dx, dy, wt in KERNEL:
                        if 0 <= x + dx <= width - 1 and y + dy <= height - 1:
                            q = (y + dy) * width + x + dx
                            for c in range(3):
                                planes[c][q] = int(planes[c][q] + (e[c] * wt) * 0.005)
        work = [swap_red_blue((planes[0][p] & 255) + 256 * (planes[1][p] & 255)
                              + 65536 * (planes[2][p] & 255)) for p in range(width * height)]
        return work, counts

    seed = 12345
    for width, height, palette in ((12, 8, VICE), (7, 5, PEPTO), (31, 9, [0, 0xFFFFFF] * 8)):
        pic = []
        for _ in range(width * height):
            seed = (seed * 1103515245 + 12345) & 0x7FFFFFFF
            pic.append(seed & 0xFFFFFF)
        for dith in (DITHER_STEVENSON_ARCE, DITHER_NONE):
            for bright in (BRIGHTNESS_REDUCED, BRIGHTNESS_NORMAL):
                got = reduce_colors(pic, palette, dith, bright, width, height)
                want = plain_pass(pic, palette, dith, bright, width, height)
                check(got == want, f"pass {width}x{height} {dith} {bright}")
                check(sum(got[1]) == width * height, "counts add up")

    # Register proposal.
    for c in range(16):
        counts = [0] * 16
        counts[c] = PIXELS
        mc1 = 14 if c == 15 else 15
        mc2 = 13 if 14 in (c, mc1) else 14
        check(choose_register_colors(counts) == (c, mc1, mc2), f"one colour {c}")
    counts = [0] * 16
    counts[3], counts[6] = 40000, 24000
    check(choose_register_colors(counts) == (3, 6, 15), "two colours")
    counts = [0] * 16
    counts[4], counts[9] = 30000, 30000
    counts[2], counts[7] = 2000, 2000
    check(choose_register_colors(counts)[:2] == (4, 9), "tie: lower code is background")
    counts = [0] * 16
    counts[0], counts[2], counts[7] = 60000, 2000, 2000
    check(choose_register_colors(counts) == (0, 7, 2), "tie below: highest code first")

    # Character image.
    img = CharImage()
    img.set_registers(1, 2, 3)
    img.add_cell(3, [1, 2, 3, 4, 5, 6, 7, 8], 0)
    img.add_cell(12, [1, 2, 3, 4, 5, 6, 7, 8], 1)
    img.add_cell(0, [0] * 8, 2)
    check(img.char_count == 2 and img.screen_codes[:3] == [0, 0, 1], "shared characters")
    check(img.hires_count == 2 and img.multi_count == 1, "hires/multi counts")
    img.max_chars = 2
    check(img.fits(), "fits at equality")
    img.reset()
    check(img.max_chars == 2 and img.background == 1 and img.char_count == 0, "reset keeps")
    out = draw_char_image(img, VICE)
    check(all(v == swap_red_blue(VICE[1]) for v in out), "reset image is background")
    prg = CharImage().prg_image()
    check(len(prg) == PRG_SIZE and prg[:2] == b"\x00\x3c" and not any(prg[2:]), "empty PRG")

    # Similarity.
    a = _pack([0] * 8)
    check(similar(a, _pack([1, 0, 0, 0, 0, 0, 0, 0]), 1), "one bit at t=1")
    check(not similar(a, _pack([3, 0, 0, 0, 0, 0, 0, 0]), 1), "two bits one row not at t=1")
    check(similar(a, _pack([3, 0, 0, 0, 0, 0, 0, 0]), 2), "two bits one row at t=2")
    check(not similar(a, _pack([1, 1, 0, 0, 0, 0, 0, 0]), 1), "two rows not at t=1")
    check(similar(a, _pack([1, 1, 0, 0, 0, 0, 0, 0]), 2), "two rows at t=2")
    check(not similar(a, _pack([1, 1, 1, 0, 0, 0, 0, 0]), 2), "three rows not at t=2")
    check(similar(a, _pack([1, 1, 1, 0, 0, 0, 0, 0]), 3), "three rows at t=3")
    check(similar(a, _pack([255] * 8), 8), "everything at t=8")
    for t in range(1, 9):
        for trial in range(200):
            x = (trial * 0x9E3779B97F4A7C15 + t * 0x1234567) & 0xFFFFFFFFFFFFFFFF
            y = (x * 6364136223846793005 + 1442695040888963407) & 0xFFFFFFFFFFFFFFFF
            y = x ^ (y & (y >> 7) & (y >> 13) & (y >> 29))
            check(similar(x, y, t, t * t) == similar(x, y, t), "bit-count shortcut")

    # Merge: more uses survives; equal uses: lower position goes; codes drop.  Every
    # cell is filled, since unfilled cells would count as uses of character 0.
    one_bit = [1, 0, 0, 0, 0, 0, 0, 0]
    for uses_of_a, survivor in ((2, _pack([0] * 8)), (1, _pack(one_bit))):
        img = CharImage()
        img.add_cell(1, [0] * 8, 0)
        img.add_cell(1, one_bit, 1)
        for cell in range(2, CELLS):
            img.add_cell(1, [0] * 8 if cell == 3 and uses_of_a == 2 else [0xFF] * 8, cell)
        img.max_chars = 2
        check(img.reduce(1) == 2, "one merge")
        check(img.charset == [survivor, _pack([0xFF] * 8)], "survivor")
        check(img.screen_codes[:4] == [0, 0, 1, 0 if uses_of_a == 2 else 1], "codes drop")
    # A pass stops as soon as the set fits: 257 -> 256 is one merge.
    img = CharImage()
    for cell in range(CELLS):
        k = min(cell, 256)
        img.add_cell(1, [k & 255, k >> 8, 0x55, 0xAA, 0, 0, 0, 0], cell)
    check(img.char_count == 257, "257 characters")
    img.max_chars = 256
    check(reduce_to_fit(img, 256) == 256, "exactly one merge")
    check(max(img.screen_codes) == 255, "codes stay below CharCount")

    # Cell conversion on hand-made work pictures (VICE, registers 0, 1, 2).
    def cell_picture(fill):
        work = [swap_red_blue(VICE[0])] * PIXELS
        for y in range(8):
            for x in range(8):
                work[y * WIDTH + x] = swap_red_blue(fill(x, y))
        return work

    regs = (6, 1, 2)
    v, rows = convert_cell(cell_picture(lambda x, y: VICE[6]), 0, 0, VICE, regs, 0)
    check((v, rows) == (0, [0] * 8), "background cell hires")
    v, rows = convert_cell(cell_picture(lambda x, y: VICE[6]), 0, 0, VICE, regs, 1)
    check((v, rows) == (14, [0] * 8), "background cell multi only")
    v, rows = convert_cell(cell_picture(lambda x, y: VICE[9]), 0, 0, VICE, (9, 1, 2), 1)
    check((v, rows) == (8, [0] * 8), "background >= 8, multi only")
    v, rows = convert_cell(cell_picture(lambda x, y: VICE[5]), 0, 0, VICE, regs, 0)
    check((v, rows) == (5, [255] * 8), "one colour 1-7 hires")
    v, rows = convert_cell(cell_picture(lambda x, y: VICE[0]), 0, 0, VICE, regs, 0)
    check(v == 8, "colour 0 only goes multicolour way")
    v, rows = convert_cell(cell_picture(lambda x, y: VICE[5] if x == y else VICE[6]), 0, 0, VICE,
                           regs, 0)
    check(v == 5 and rows == [0x80 >> y for y in range(8)], "BG plus colour 5 hires")
    v, rows = convert_cell(cell_picture(lambda x, y: VICE[12] if x < 2 else VICE[6]), 0, 0, VICE,
                           regs, 1)
    check(v >= 8, "multi only")
    v, rows = convert_cell(cell_picture(lambda x, y: VICE[2] if x < 4 else VICE[1]), 0, 0, VICE,
                           (1, 2, 2), 1)
    check(v == 9 and rows == [0x50] * 8, "MC1 = MC2 encodes 01")
    v, rows = convert_cell(cell_picture(lambda x, y: VICE[3] if x < 6 else VICE[1]), 0, 0, VICE,
                           (3, 1, 2), 1)
    check(v == 11 and rows == [0x01] * 8, "own colour equal to BG encodes 00")

    # The synthetic picture: the right half mirrors the left with indices paired 2k/2k+1.
    idx = synthetic_indices()
    counts = [idx.count(i) for i in range(16)]
    check(all(counts[2 * k] == counts[2 * k + 1] for k in range(8)), "paired counts")
    check(len(set(idx[:WIDTH // 2])) > 4, "synthetic picture varies")
    for a, mid, b in ((0, 2, 1), (0, 4, 3), (0, 6, 5), (0, 12, 11)):
        check(color_distance(TIES[mid], TIES[a]) == color_distance(TIES[mid], TIES[b]),
              f"TIES {mid} halfway")
    check(TIES[8] == TIES[1] and TIES[9] == TIES[0] and TIES[14] == TIES[7], "TIES repeats")

    print(f"{checks} self-checks passed")


if __name__ == "__main__":
    _selftest()
