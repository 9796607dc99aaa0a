#!/usr/bin/env python3
"""Writes the golden data of tests/golden/data from the reference model.

    python3 tests/golden/reference/make_golden.py

Each case runs one photograph through Process (reduction pass, census, register
proposal), Convert (with the proposed or with given registers), then the Reduce
button's loop down to a charset limit, and records counts, picture hashes and the
program file's hash in data/golden.tsv.  A few cases also keep their whole program
file in data/prg/ so that a mismatch can be compared byte for byte.
"""

from __future__ import annotations

import os
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.dont_write_bytecode = True
sys.path.insert(0, HERE)

import mosaikon_ref as ref  # noqa: E402

ROOT = os.path.normpath(os.path.join(HERE, "..", "..", ".."))
PHOTOS = os.path.join(ROOT, "tests", "data", "photos")
DATA = os.path.normpath(os.path.join(HERE, "..", "data"))

PHOTO_NAMES = ("coffee", "chelsea", "astronaut", "rocket")
DITHER_LABEL = {ref.DITHER_STEVENSON_ARCE: "sa", ref.DITHER_NONE: "none"}
BRIGHT_LABEL = {ref.BRIGHTNESS_REDUCED: "reduced", ref.BRIGHTNESS_NORMAL: "normal"}
RES_LABEL = {ref.RESOLUTION_MULTI_HIRES: "mh", ref.RESOLUTION_MULTI_ONLY: "mo"}

COLUMNS = (
    "name", "photo", "input_hash", "palette", "dithering", "brightness", "resolution",
    "registers", "limit", "counts", "proposed", "work_hash", "char_count", "hires_count",
    "multi_count", "output_hash", "convert_prg_hash", "reduced_count", "reduced_output_hash",
    "prg_hash",
)

# Cases that also keep their whole program file.
KEEP_PRG = {
    "coffee_vice_sa_reduced_mh_proposed_128",
    "rocket_pepto_none_normal_mo_proposed_200",
    "synthetic_ties_none_normal_mh_r9-8-14_128",
    "chelsea_vice_sa_reduced_mh_r11-11-12_136",
}


def cases():
    """(photo, palette, dithering, brightness, resolution, registers or None, limit)."""
    out = []
    # Every option combination on every photograph with VICE and the proposal.
    for photo in PHOTO_NAMES:
        for dith in (ref.DITHER_STEVENSON_ARCE, ref.DITHER_NONE):
            for bright in (ref.BRIGHTNESS_REDUCED, ref.BRIGHTNESS_NORMAL):
                for res in (ref.RESOLUTION_MULTI_HIRES, ref.RESOLUTION_MULTI_ONLY):
                    out.append((photo, "VICE", dith, bright, res, None, 128))
    # Other limits on some of them.
    for photo, dith, bright, res in (
        ("coffee", ref.DITHER_STEVENSON_ARCE, ref.BRIGHTNESS_REDUCED, ref.RESOLUTION_MULTI_HIRES),
        ("chelsea", ref.DITHER_NONE, ref.BRIGHTNESS_NORMAL, ref.RESOLUTION_MULTI_HIRES),
        ("astronaut", ref.DITHER_STEVENSON_ARCE, ref.BRIGHTNESS_REDUCED, ref.RESOLUTION_MULTI_ONLY),
        ("rocket", ref.DITHER_NONE, ref.BRIGHTNESS_REDUCED, ref.RESOLUTION_MULTI_HIRES),
    ):
        for limit in (256, 200, 136):
            out.append((photo, "VICE", dith, bright, res, None, limit))
    # The other presets on two photographs.
    for palette in ("CCS", "PEPTO"):
        for photo in ("coffee", "rocket"):
            for dith, bright, res in (
                (ref.DITHER_STEVENSON_ARCE, ref.BRIGHTNESS_REDUCED, ref.RESOLUTION_MULTI_HIRES),
                (ref.DITHER_NONE, ref.BRIGHTNESS_NORMAL, ref.RESOLUTION_MULTI_ONLY),
                (ref.DITHER_NONE, ref.BRIGHTNESS_REDUCED, ref.RESOLUTION_MULTI_HIRES),
            ):
                out.append((photo, palette, dith, bright, res, None, 128))
        out.append(("rocket", palette, ref.DITHER_NONE, ref.BRIGHTNESS_NORMAL,
                    ref.RESOLUTION_MULTI_ONLY, None, 200))
    # The synthetic picture of palette colours: ties in the census, and with the TIES
    # palette repeated colours and colours equally far from two others.
    none, normal = ref.DITHER_NONE, ref.BRIGHTNESS_NORMAL
    sa, reduced = ref.DITHER_STEVENSON_ARCE, ref.BRIGHTNESS_REDUCED
    mh, mo = ref.RESOLUTION_MULTI_HIRES, ref.RESOLUTION_MULTI_ONLY
    for palette, dith, bright, res, regs, limit in (
        ("VICE", none, normal, mh, None, 128),
        ("VICE", none, normal, mo, None, 128),
        ("VICE", sa, reduced, mh, None, 200),
        ("VICE", none, reduced, mh, (4, 4, 9), 128),
        ("TIES", none, normal, mh, None, 128),
        ("TIES", none, normal, mo, None, 128),
        ("TIES", sa, reduced, mh, None, 136),
        ("TIES", none, normal, mh, (9, 8, 14), 128),
        ("TIES", none, reduced, mo, (0, 2, 2), 256),
    ):
        out.append(("synthetic", palette, dith, bright, res, regs, limit))
    # Registers chosen by hand: two equal, background 8 or above, all three equal,
    # a background that no pixel uses.
    for photo, dith, bright, res, regs, limits in (
        ("chelsea", ref.DITHER_STEVENSON_ARCE, ref.BRIGHTNESS_REDUCED, ref.RESOLUTION_MULTI_HIRES,
         (11, 11, 12), (128, 136)),
        ("chelsea", ref.DITHER_STEVENSON_ARCE, ref.BRIGHTNESS_REDUCED, ref.RESOLUTION_MULTI_ONLY,
         (0, 9, 9), (128,)),
        ("coffee", ref.DITHER_NONE, ref.BRIGHTNESS_NORMAL, ref.RESOLUTION_MULTI_HIRES,
         (12, 0, 15), (128, 200)),
        ("astronaut", ref.DITHER_NONE, ref.BRIGHTNESS_REDUCED, ref.RESOLUTION_MULTI_HIRES,
         (9, 2, 6), (128,)),
        ("rocket", ref.DITHER_STEVENSON_ARCE, ref.BRIGHTNESS_REDUCED, ref.RESOLUTION_MULTI_ONLY,
         (14, 14, 14), (128,)),
        ("astronaut", ref.DITHER_STEVENSON_ARCE, ref.BRIGHTNESS_REDUCED, ref.RESOLUTION_MULTI_HIRES,
         (6, 7, 5), (128,)),
    ):
        for limit in limits:
            out.append((photo, "VICE", dith, bright, res, regs, limit))
    return out


PALETTES = dict(ref.PRESETS, TIES=ref.TIES)


def palette_field(name):
    """A preset by its name, any other palette as 16 hexadecimal TColor values."""
    if name in ref.PRESETS:
        return name
    return ",".join(f"{c:06x}" for c in PALETTES[name])


def case_name(photo, palette, dith, bright, res, regs, limit):
    reg = "proposed" if regs is None else "r" + "-".join(str(r) for r in regs)
    return (f"{photo}_{palette.lower()}_{DITHER_LABEL[dith]}_{BRIGHT_LABEL[bright]}_"
            f"{RES_LABEL[res]}_{reg}_{limit}")


def main():
    os.makedirs(os.path.join(DATA, "prg"), exist_ok=True)
    photos = {}
    for name in PHOTO_NAMES:
        width, height, pixels = ref.read_ppm(os.path.join(PHOTOS, f"{name}-320x200.ppm"))
        assert (width, height) == (ref.WIDTH, ref.HEIGHT)
        photos[name] = pixels
    reductions = {}
    rows = []
    seen = set()
    started = time.time()
    for case in cases():
        photo, palette_name, dith, bright, res, regs, limit = case
        name = case_name(*case)
        assert name not in seen, name
        seen.add(name)
        palette = PALETTES[palette_name]
        if photo == "synthetic":
            source = ref.synthetic_picture(palette)
        else:
            source = photos[photo]
        key = (photo, palette_name, dith, bright)
        if key not in reductions:
            work, counts = ref.reduce_colors(source, palette, dith, bright)
            reductions[key] = (work, counts, ref.picture_hash(work))
        work, counts, work_hash = reductions[key]
        assert sum(counts) == ref.PIXELS
        proposed = ref.choose_register_colors(counts)
        used = proposed if regs is None else regs

        image = ref.CharImage()
        image.max_chars = limit
        output = ref.convert(work, palette, used, res, image)
        char_count, hires, multi = image.char_count, image.hires_count, image.multi_count
        assert hires + multi == ref.CELLS
        convert_prg = image.prg_image()
        ref.reduce_to_fit(image, limit)
        assert image.char_count <= limit
        assert max(image.screen_codes) < image.char_count
        assert len(set(image.charset)) == image.char_count
        reduced_output = ref.draw_char_image(image, palette)
        prg = image.prg_image()
        if name in KEEP_PRG:
            with open(os.path.join(DATA, "prg", name + ".prg"), "wb") as f:
                f.write(prg)
        rows.append({
            "name": name,
            "photo": photo,
            "input_hash": f"{ref.picture_hash(source):016x}",
            "palette": palette_field(palette_name),
            "dithering": str(dith),
            "brightness": str(bright),
            "resolution": str(res),
            "registers": "proposed" if regs is None else ",".join(map(str, regs)),
            "limit": str(limit),
            "counts": ",".join(map(str, counts)),
            "proposed": ",".join(map(str, proposed)),
            "work_hash": f"{work_hash:016x}",
            "char_count": str(char_count),
            "hires_count": str(hires),
            "multi_count": str(multi),
            "output_hash": f"{ref.picture_hash(output):016x}",
            "convert_prg_hash": f"{ref.fnv1a64(convert_prg):016x}",
            "reduced_count": str(image.char_count),
            "reduced_output_hash": f"{ref.picture_hash(reduced_output):016x}",
            "prg_hash": f"{ref.fnv1a64(prg):016x}",
        })
        print(f"{time.time() - started:7.1f}s  {name}: {char_count} -> {image.char_count}",
              flush=True)
    assert seen >= KEEP_PRG, KEEP_PRG - seen
    with open(os.path.join(DATA, "golden.tsv"), "w", encoding="ascii", newline="\n") as f:
        f.write("\t".join(COLUMNS) + "\n")
        for row in rows:
            f.write("\t".join(row[c] for c in COLUMNS) + "\n")
    print(f"{len(rows)} cases written")


if __name__ == "__main__":
    main()
