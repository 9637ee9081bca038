#!/usr/bin/env python3
"""Draws the viewer's two hand cursors and writes them as .cur files beside this script.

Each hand is a union of simple shapes (capsules and rounded rectangles) on a 32 x 32 grid:
inside pixels are white, pixels touching the shape from outside are the black outline, the rest
is transparent. Both cursors have their hotspot at (11, 12). Run it again after changing a shape;
`--show` prints the pictures as text instead of writing files."""

import math
import os
import struct
import sys

SIZE = 32
HOTSPOT = (11, 12)


def capsule(ax, ay, bx, by, radius):
    def inside(x, y):
        dx, dy = bx - ax, by - ay
        t = max(0.0, min(1.0, ((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy or 1)))
        return math.hypot(x - ax - t * dx, y - ay - t * dy) <= radius
    return inside


def rounded_rect(left, top, right, bottom, radius):
    def inside(x, y):
        cx = min(max(x, left + radius), right - radius)
        cy = min(max(y, top + radius), bottom - radius)
        return math.hypot(x - cx, y - cy) <= radius
    return inside


# Fingers up, thumb to the left. Fingers are three pixels wide on a pitch of four, so the pixel
# between two of them becomes outline and separates them.
OPEN_HAND = [
    capsule(11.5, 6.5, 11.5, 16.0, 1.6),   # index
    capsule(15.5, 3.5, 15.5, 16.0, 1.6),   # middle
    capsule(19.5, 4.5, 19.5, 16.0, 1.6),   # ring
    capsule(23.5, 7.5, 23.5, 16.0, 1.6),   # little
    capsule(5.0, 12.5, 10.5, 20.5, 1.7),   # thumb
    rounded_rect(9.6, 14.5, 25.4, 25.0, 3.0),
    rounded_rect(12.0, 22.0, 23.0, 28.5, 1.0),
]

# A fist seen from the back: the curled fingers' knuckles on top, the thumb across the front.
CLOSED_HAND = [
    capsule(11.5, 10.5, 11.5, 13.0, 1.6),
    capsule(15.5, 9.5, 15.5, 13.0, 1.6),
    capsule(19.5, 9.8, 19.5, 13.0, 1.6),
    capsule(23.5, 11.0, 23.5, 14.0, 1.6),
    rounded_rect(9.6, 12.5, 25.4, 25.0, 3.0),
    capsule(7.0, 16.0, 14.0, 18.5, 1.8),   # thumb
    rounded_rect(12.0, 22.0, 23.0, 28.5, 1.0),
]


def rasterise(shapes):
    """Rows of characters: '#' outline, 'o' inside, '.' transparent."""
    inside = [[any(shape(x + 0.5, y + 0.5) for shape in shapes) for x in range(SIZE)] for y in range(SIZE)]
    rows = []
    for y in range(SIZE):
        row = ""
        for x in range(SIZE):
            if inside[y][x]:
                row += "o"
            elif any(0 <= y + dy < SIZE and 0 <= x + dx < SIZE and inside[y + dy][x + dx]
                     for dy in (-1, 0, 1) for dx in (-1, 0, 1)):
                row += "#"
            else:
                row += "."
        rows.append(row)
    return rows


def cursor_file(rows):
    """A .cur file of one 32 x 32 image, 32 bits per pixel with alpha, plus the AND mask."""
    colours = {"o": (255, 255, 255, 255), "#": (0, 0, 0, 255), ".": (0, 0, 0, 0)}
    pixels = b"".join(bytes((b, g, r, a)) for row in reversed(rows)
                      for (r, g, b, a) in (colours[c] for c in row))
    mask = b""
    for row in reversed(rows):
        bits = 0
        for c in row:
            bits = (bits << 1) | (1 if c == "." else 0)
        mask += bits.to_bytes(SIZE // 8, "big")
    header = struct.pack("<IiiHHIIiiII", 40, SIZE, SIZE * 2, 1, 32, 0, len(pixels) + len(mask), 0, 0, 0, 0)
    image = header + pixels + mask
    directory = struct.pack("<HHH", 0, 2, 1)
    entry = struct.pack("<BBBBHHII", SIZE, SIZE, 0, 0, HOTSPOT[0], HOTSPOT[1], len(image), 6 + 16)
    return directory + entry + image


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    for name, shapes in (("closed_hand", CLOSED_HAND), ("open_hand", OPEN_HAND)):
        rows = rasterise(shapes)
        if "--show" in sys.argv:
            print(name)
            for y, row in enumerate(rows):
                print("".join("X" if (x, y) == HOTSPOT else c for x, c in enumerate(row)))
            continue
        with open(os.path.join(here, name + ".cur"), "wb") as f:
            f.write(cursor_file(rows))


if __name__ == "__main__":
    main()
