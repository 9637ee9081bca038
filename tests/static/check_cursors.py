#!/usr/bin/env python3
"""Checks the two hand cursors compiled into a plugin DLL, read from its PE file: cursor groups
101 and 102, each of three images with 32 bits per pixel, 32 x 32 with its hotspot at (11, 12),
and 48 x 48 and 64 x 64 for screens scaled to 150 % and 200 %, their hotspots at the same point
of the hand."""

import os
import struct
import sys

sys.path.insert(0, os.path.dirname(__file__))
from check_pe import Pe  # noqa: E402

RT_CURSOR = 1
RT_GROUP_CURSOR = 12
EXPECTED = {101: "closed hand", 102: "open hand"}
# Size and hotspot of each image, in the group's order.
IMAGES = [(32, (11, 12)), (48, (17, 18)), (64, (23, 25))]


def first_language(pe, type_id, name_id):
    """The data of one resource in whichever language it has, or None."""
    return next(iter(pe.resource_languages(type_id, name_id).values()), None)


def main(path):
    with open(path, "rb") as f:
        pe = Pe(f.read())
    failures = []
    for group_id, what in EXPECTED.items():
        group = first_language(pe, RT_GROUP_CURSOR, group_id)
        if group is None:
            failures.append("no cursor group %d (%s)" % (group_id, what))
            continue
        _, kind, count = struct.unpack_from("<HHH", group, 0)
        if kind != 2 or count != len(IMAGES):
            failures.append("cursor group %d: type %d with %d images, expected %d cursor images"
                            % (group_id, kind, count, len(IMAGES)))
            continue
        for index, (size, expected_hotspot) in enumerate(IMAGES):
            width, height, planes, bits, _, image_id = struct.unpack_from("<HHHHIH", group, 6 + 14 * index)
            image = first_language(pe, RT_CURSOR, image_id) or b""
            if len(image) < 4 + 40:
                failures.append("cursor group %d names a missing image %d" % (group_id, image_id))
                continue
            hotspot = struct.unpack_from("<HH", image, 0)
            _, bmp_width, bmp_height, _, bmp_bits = struct.unpack_from("<IiiHH", image, 4)
            found = (bmp_width, bmp_height // 2, bmp_bits, hotspot)
            if found != (size, size, 32, expected_hotspot):
                failures.append("cursor %d (%s) image %d: %dx%d, %d bits, hotspot %s; expected %dx%d, 32 bits, %s"
                                % ((group_id, what, index + 1) + found + (size, size, expected_hotspot)))
    print("%s: %d cursor problems" % (os.path.basename(path), len(failures)))
    for failure in failures:
        print("FAIL", failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
