#!/usr/bin/env python3
"""Draws the viewer's two hand cursors and writes them as .cur files beside this script.

Each hand is a union of simple shapes (capsules and rounded rectangles) on a 32 x 32 grid:
inside pixels are white, pixels touching the shape from outside are the black outline, the rest
is transparent. Each file holds the hand at 32 x 32, and at 48 x 48 and 64 x 64 for screens
scaled to 150 % and 200 % (the shapes scaled, the outline two pixels wide), which the system
picks by the cursor size it wants. The hotspot is at (11, 12) of the 32 x 32 picture and at the
same point of the hand in the larger ones. Run it again after changing a shape; `--show` prints
the pictures as text instead of writing files."""

import math
import os
import struct
import sys

BASE = 32
SIZES = (32, 48, 64)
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


def hotspot(size):
    scale = size / BASE
    return tuple(int((h + 0.5) * scale) for h in HOTSPOT)


def rasterise(shapes, size):
    """Rows of characters: '#' outline, 'o' inside, '.' transparent."""
    scale = size / BASE
    outline = 1 if size == BASE else 2
    inside = [[any(shape((x + 0.5) / scale, (y + 0.5) / scale) for shape in shapes) for x in range(size)]
              for y in range(size)]
    rows = []
    for y in range(size):
        row = ""
        for x in range(size):
            if inside[y][x]:
                row += "o"
            elif any(0 <= y + dy < size and 0 <= x + dx < size and inside[y + dy][x + dx]
                     for dy in range(-outline, outline + 1) for dx in range(-outline, outline + 1)):
                row += "#"
            else:
                row += "."
        rows.append(row)
    return rows


def cursor_image(rows):
    """One image of a .cur file: 32 bits per pixel with alpha, plus the AND mask."""
    size = len(rows)
    colours = {"o": (255, 255, 255, 255), "#": (0, 0, 0, 255), ".": (0, 0, 0, 0)}
    pixels = b"".join(bytes((b, g, r, a)) for row in reversed(rows)
                      for (r, g, b, a) in (colours[c] for c in row))
    mask = b""
    for row in reversed(rows):
        bits = 0
        for c in row:
            bits = (bits << 1) | (1 if c == "." else 0)
        mask += bits.to_bytes(size // 8, "big")
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, len(pixels) + len(mask), 0, 0, 0, 0)
    return header + pixels + mask


def cursor_file(shapes):
    """A .cur file with the hand at every size."""
    images = [(size, cursor_image(rasterise(shapes, size))) for size in SIZES]
    directory = struct.pack("<HHH", 0, 2, len(images))
    offset = 6 + 16 * len(images)
    entries = b""
    for size, image in images:
        x, y = hotspot(size)
        entries += struct.pack("<BBBBHHII", size, size, 0, 0, x, y, len(image), offset)
        offset += len(image)
    return directory + entries + b"".join(image for _, image in images)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    for name, shapes in (("closed_hand", CLOSED_HAND), ("open_hand", OPEN_HAND)):
        if "--show" in sys.argv:
            for size in SIZES:
                print(name, size)
                for y, row in enumerate(rasterise(shapes, size)):
                    print("".join("X" if (x, y) == hotspot(size) else c for x, c in enumerate(row)))
            continue
        with open(os.path.join(here, name + ".cur"), "wb") as f:
            f.write(cursor_file(shapes))


if __name__ == "__main__":
    main()
