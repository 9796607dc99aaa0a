#!/usr/bin/env python3
"""Draws the program's icon: a rainbow-striped letter M of C64 colours on the C64's blue.

Writes mosaikon.svg (scalable, for the desktop), mosaikon.png (64 x 64) and about.png
(16 x 16, for the About button); the PNGs are made with ImageMagick's convert, scaled
without smoothing so that every cell stays a crisp block.
"""
import os
import subprocess

HERE = os.path.dirname(os.path.abspath(__file__))

MAP = [
    "bbbbbbbbbbbbbbbb",
    "b..............b",
    "b..............b",
    "b.##........##.b",
    "b.###......###.b",
    "b.####....####.b",
    "b.##.##..##.##.b",
    "b.##..####..##.b",
    "b.##...##...##.b",
    "b.##........##.b",
    "b.##........##.b",
    "b.##........##.b",
    "b.##........##.b",
    "b..............b",
    "b..............b",
    "bbbbbbbbbbbbbbbb",
]

BACKGROUND = (72, 58, 170)   # blue
BORDER = (134, 122, 222)     # light blue
STRIPES = [                  # one colour per row of the letter, top to bottom
    (193, 129, 120), (153, 105, 45), (213, 223, 124), (179, 236, 145), (132, 197, 204),
    (255, 255, 255), (132, 197, 204), (179, 236, 145), (213, 223, 124), (153, 105, 45),
]


def colour(x, y):
    c = MAP[y][x]
    if c == "b":
        return BORDER
    if c == "#":
        return STRIPES[y - 3]
    return BACKGROUND


def main():
    size = len(MAP)
    ppm = os.path.join(HERE, "mosaikon-16.ppm")
    with open(ppm, "wb") as f:
        f.write(b"P6\n%d %d\n255\n" % (size, size))
        for y in range(size):
            for x in range(size):
                f.write(bytes(colour(x, y)))
    with open(os.path.join(HERE, "mosaikon.svg"), "w") as f:
        f.write('<svg xmlns="http://www.w3.org/2000/svg" width="64" height="64" '
                'viewBox="0 0 16 16" shape-rendering="crispEdges">\n')
        for y in range(size):
            for x in range(size):
                r, g, b = colour(x, y)
                f.write(f'<rect x="{x}" y="{y}" width="1" height="1" '
                        f'fill="#{r:02x}{g:02x}{b:02x}"/>\n')
        f.write("</svg>\n")
    subprocess.run(["convert", ppm, "-strip", os.path.join(HERE, "about.png")], check=True)
    subprocess.run(["convert", ppm, "-filter", "point", "-resize", "400%", "-strip",
                    os.path.join(HERE, "mosaikon.png")], check=True)
    os.remove(ppm)


if __name__ == "__main__":
    main()
