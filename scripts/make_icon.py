#!/usr/bin/python3
"""Writes the launcher icon: a blue rounded tile with a white quill stroke.

Usage: make_icon.py [OUTPUT]   (default src/res/launcher.ico)

The file holds 32x32 and 16x16 images, each a 32-bit BGRA DIB with its AND
mask, drawn by supersampling so that edges are smooth. Only the standard
library is used; the generated icon is committed so builds need no Python.
"""

import math
import struct
import sys
from pathlib import Path

SUPERSAMPLE = 4
TILE_TOP = (66, 133, 244)
TILE_BOTTOM = (25, 80, 180)
WHITE = (255, 255, 255)


def inside_rounded_square(x, y, radius):
    """x, y in [0, 1]; corners rounded with the given radius."""
    cx = min(max(x, radius), 1 - radius)
    cy = min(max(y, radius), 1 - radius)
    return (x - cx) ** 2 + (y - cy) ** 2 <= radius**2


def distance_to_segment(px, py, ax, ay, bx, by):
    dx, dy = bx - ax, by - ay
    t = max(0.0, min(1.0, ((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy)))
    return math.hypot(px - (ax + t * dx), py - (ay + t * dy))


def on_letter(x, y):
    """A 'q': a ring and a descending stem with a short flick."""
    ring = abs(math.hypot(x - 0.45, y - 0.42) - 0.19) <= 0.06
    stem = distance_to_segment(x, y, 0.64, 0.30, 0.64, 0.84) <= 0.06
    flick = distance_to_segment(x, y, 0.64, 0.84, 0.78, 0.74) <= 0.05
    return ring or stem or flick


def sample(x, y):
    """Colour (r, g, b, a) of the point x, y in [0, 1], y downwards."""
    if not inside_rounded_square(x, y, 0.2):
        return (0, 0, 0, 0)
    if on_letter(x, y):
        return WHITE + (255,)
    colour = tuple(round(t + (b - t) * y) for t, b in zip(TILE_TOP, TILE_BOTTOM))
    return colour + (255,)


def render(size):
    """Rows top to bottom of premultiplied-free RGBA pixels."""
    rows = []
    n = SUPERSAMPLE
    for py in range(size):
        row = []
        for px in range(size):
            acc = [0, 0, 0, 0]
            for sy in range(n):
                for sx in range(n):
                    r, g, b, a = sample((px + (sx + 0.5) / n) / size, (py + (sy + 0.5) / n) / size)
                    acc[0] += r * a
                    acc[1] += g * a
                    acc[2] += b * a
                    acc[3] += a
            alpha = acc[3] / (n * n)
            if acc[3]:
                colour = [round(c / acc[3]) for c in acc[:3]]
            else:
                colour = [0, 0, 0]
            row.append((colour[0], colour[1], colour[2], round(alpha)))
        rows.append(row)
    return rows


def dib(size):
    """BITMAPINFOHEADER, BGRA pixels bottom-up, then the 1-bit AND mask."""
    rows = render(size)
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    pixels = bytearray()
    for row in reversed(rows):
        for r, g, b, a in row:
            pixels += bytes((b, g, r, a))
    mask_stride = ((size + 31) // 32) * 4
    mask = bytearray()
    for row in reversed(rows):
        line = bytearray(mask_stride)
        for x, (_, _, _, a) in enumerate(row):
            if a == 0:
                line[x // 8] |= 0x80 >> (x % 8)
        mask += line
    return header + pixels + mask


def icon_file(sizes):
    images = [dib(size) for size in sizes]
    out = bytearray(struct.pack("<HHH", 0, 1, len(images)))
    offset = 6 + 16 * len(images)
    for size, image in zip(sizes, images):
        out += struct.pack("<BBBBHHII", size % 256, size % 256, 0, 0, 1, 32, len(image), offset)
        offset += len(image)
    for image in images:
        out += image
    return bytes(out)


def main():
    repo = Path(__file__).resolve().parents[1]
    output = Path(sys.argv[1]) if len(sys.argv) > 1 else repo / "src" / "res" / "launcher.ico"
    output.write_bytes(icon_file([32, 16]))
    print("wrote", output)


if __name__ == "__main__":
    main()
