#!/usr/bin/env python3
"""Thumbnails of every SVG under a folder from the stand-in host, in one or both lanes.

    sweep_thumbs.py FOLDER REPORT SIZES... (--lane L --runner R --host H --plugin P)...   (SIZES as WxH)

Each lane comes as scripts/lanes.py has it, once a lane (scripts/sweep-thumbs gives them). Writes REPORT
(TSV): file, box, and for each lane the exit code, bitmap size and seconds; with two lanes also whether
their pictures are the same, compared pixel by pixel. The thumbnails are kept under out/sweep/<lane>/.
"""

import argparse
import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from lanes import add_lane_arguments, lanes_of  # noqa: E402
from pngio import read_png  # noqa: E402
from wine_paths import wine_path  # noqa: E402


def thumbnail(lane, path, size, out):
    width, height = size.split("x")
    # Output goes to a file, not a pipe: Wine's helper processes outlive a run and would hold a
    # pipe open for a second or more after the host has exited.
    log = out + ".txt"
    with open(log, "wb") as output:
        start = time.monotonic()
        command = [lane.runner, wine_path(lane.host), "thumb", wine_path(lane.plugin), wine_path(path), width, height,
                   wine_path(out)]
        code = subprocess.run(command, stdout=output, stderr=subprocess.STDOUT, timeout=300).returncode
        seconds = time.monotonic() - start
    with open(log, errors="replace") as output:
        bitmap = next((line[8:].strip() for line in output if line.startswith("bitmap: ")), "?")
    os.remove(log)
    return code, bitmap, seconds


def differing_pixels(first, second):
    """None when both are the same picture, else how many pixels differ (or 'size')."""
    if not (os.path.exists(first) and os.path.exists(second)):
        return None if os.path.exists(first) == os.path.exists(second) else "missing"
    a, b = read_png(first), read_png(second)
    if a[:2] != b[:2]:
        return "size"
    count = sum(1 for ra, rb in zip(a[2], b[2]) for x in range(0, len(ra), 3) if ra[x:x + 3] != rb[x:x + 3])
    return count or None


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("folder")
    parser.add_argument("report")
    parser.add_argument("sizes", nargs="+", metavar="WxH")
    add_lane_arguments(parser, several=True)
    args = parser.parse_intermixed_args()
    folder, report, sizes, lanes = args.folder, args.report, args.sizes, lanes_of(args)
    scratch = os.path.join(os.path.dirname(os.path.abspath(report)), "sweep")
    files = sorted(os.path.join(root, name) for root, _, names in os.walk(folder) for name in names
                   if name.lower().endswith((".svg", ".svgz")))
    header = ["file", "box"] + [f"{lane.name}_{column}" for lane in lanes for column in ("exit", "bitmap", "seconds")]
    if len(lanes) == 2:
        header.append("same")
    differences = 0
    with open(report, "w") as out:
        out.write("\t".join(header) + "\n")
        for path in files:
            relative = os.path.relpath(path, folder)
            for size in sizes:
                row, pictures = [relative, size], []
                for lane in lanes:
                    picture = os.path.join(scratch, lane.name, relative + f".{size}.png")
                    os.makedirs(os.path.dirname(picture), exist_ok=True)
                    if os.path.exists(picture):
                        os.remove(picture)
                    code, bitmap, seconds = thumbnail(lane, path, size, picture)
                    row += [str(code), bitmap, f"{seconds:.3f}"]
                    pictures.append(picture)
                if len(lanes) == 2:
                    difference = differing_pixels(*pictures)
                    row.append("yes" if difference is None else f"no ({difference})")
                    if difference is not None:
                        differences += 1
                        print(f"differs: {relative} at {size}: {difference}", flush=True)
                out.write("\t".join(row) + "\n")
                out.flush()
    if len(lanes) == 2:
        print(f"{len(files)} files at {len(sizes)} sizes: {differences} thumbnails differ between the lanes")
    return 1 if differences else 0


if __name__ == "__main__":
    sys.exit(main())
