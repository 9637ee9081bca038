#!/usr/bin/env python3
"""scripts/conformance.py against a small suite of its own, through the lane's stand-in host and
plugin: which renders pass and fail against their reference pictures, and what the report says."""

import argparse
import os
import shutil
import struct
import subprocess
import sys
import zlib

SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts", "conformance.py")

BLUE = (0, 0, 255, 255)
CLEAR = (0, 0, 0, 0)


def svg(body, width=30, height=30):
    return (f'<svg xmlns="http://www.w3.org/2000/svg" width="{width}" height="{height}" '
            f'viewBox="0 0 {width} {height}">{body}</svg>')


def square(x, y, size, colour):
    return f'<rect x="{x}" y="{y}" width="{size}" height="{size}" fill="{colour}"/>'


def picture(width, height, pixel):
    """Rows of RGBA tuples: pixel(x, y) for each."""
    return [[pixel(x, y) for x in range(width)] for y in range(height)]


def write_rgba_png(path, rows):
    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))
    raw = b"".join(b"\0" + bytes(v for p in row for v in p) for row in rows)
    header = struct.pack(">IIBBBBB", len(rows[0]), len(rows), 8, 6, 0, 0, 0)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))


# test, drawing, reference picture, expected result. Every picture has 900 pixels, so 9 is 1 %.
CASES = [
    ("colour/same", svg(square(0, 0, 30, "blue")), picture(30, 30, lambda x, y: BLUE), "pass"),
    ("colour/reference-transparent", svg(square(0, 0, 30, "blue")), picture(30, 30, lambda x, y: CLEAR), "fail"),
    # The reference is laid on white as the thumbnail is: half blue over white is (127, 127, 255).
    ("colour/half-transparent", svg('<rect width="30" height="30" fill="blue" fill-opacity="0.5"/>'),
     picture(30, 30, lambda x, y: (0, 0, 255, 128)), "pass"),
    ("colour/off-by-32", svg(square(0, 0, 30, "rgb(0,0,223)")), picture(30, 30, lambda x, y: BLUE), "pass"),
    ("colour/off-by-33", svg(square(0, 0, 30, "rgb(0,0,222)")), picture(30, 30, lambda x, y: BLUE), "fail"),
    ("share/nine-pixels", svg(square(0, 0, 30, "blue") + square(0, 0, 3, "red")),
     picture(30, 30, lambda x, y: BLUE), "pass"),
    ("share/sixteen-pixels", svg(square(0, 0, 30, "blue") + square(0, 0, 4, "red")),
     picture(30, 30, lambda x, y: BLUE), "fail"),
    # A thumbnail narrower than the reference is compared as if white beside it.
    ("size/smaller-thumbnail", svg('<rect width="15" height="30" fill="blue"/>', 15, 30),
     picture(30, 30, lambda x, y: BLUE if x < 15 else CLEAR), "pass"),
    ("size/no-picture-white", svg("", 0, 30), picture(30, 30, lambda x, y: CLEAR), "pass"),
    ("size/no-picture-blue", svg("", 0, 30), picture(30, 30, lambda x, y: BLUE), "fail"),
]


def read_tsv(path):
    with open(path) as f:
        header = f.readline().rstrip("\n").split("\t")
        return {row["test"]: row for row in (dict(zip(header, line.rstrip("\n").split("\t"))) for line in f)}


def main():
    parser = argparse.ArgumentParser()
    for option in ("runner", "host", "plugin", "work", "lane"):
        parser.add_argument("--" + option, required=True)
    args = parser.parse_args()
    shutil.rmtree(args.work, ignore_errors=True)
    suite = os.path.join(args.work, "suite")
    for name, drawing, reference, _ in CASES:
        path = os.path.join(suite, "tests", "check", name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path + ".svg", "w") as f:
            f.write(drawing)
        write_rgba_png(path + ".png", reference)

    lane_tsv = os.path.join(args.work, "lane.tsv")
    subprocess.run([sys.executable, SCRIPT, "run", "--lane", args.lane, "--runner", args.runner, "--host", args.host,
                    "--plugin", args.plugin, "--suite", suite, "--pictures", os.path.join(args.work, "pictures"),
                    "--out", lane_tsv], check=True, timeout=300)
    # The last run had every colour test failing: the report names those that pass now.
    previous = os.path.join(args.work, "previous.tsv")
    with open(previous, "w") as f:
        f.write(f"test\t{args.lane}_result\n")
        for name, _, _, _ in CASES:
            f.write(f"check/{name}.svg\t{'fail' if name.startswith('colour/') else 'pass'}\n")
    md, tsv = os.path.join(args.work, "report.md"), os.path.join(args.work, "report.tsv")
    subprocess.run([sys.executable, SCRIPT, "report", "--suite", suite, "--md", md, "--tsv", tsv,
                    "--previous", previous, f"{args.lane}={lane_tsv}"], check=True, timeout=60)

    failures = []
    rows = read_tsv(tsv)
    for name, _, _, expected in CASES:
        row = rows.get(f"check/{name}.svg", {})
        if row.get(f"{args.lane}_result") != expected:
            failures.append(f"{name}: expected {expected}, got {row.get(f'{args.lane}_result')} "
                            f"({row.get(f'{args.lane}_differing')} % differ, exit {row.get(f'{args.lane}_exit')})")
    with open(md) as f:
        report = f.read()
    for line in ("| check | 10 | 6 (60.0 %) |", "| check/colour | 5 | 3 (60.0 %) |",
                 f"### {args.lane}: 3 newly pass, 2 newly fail (of 10 compared)",
                 "Newly pass: `check/colour/half-transparent.svg`, `check/colour/off-by-32.svg`, "
                 "`check/colour/same.svg`",
                 "Newly fail: `check/share/sixteen-pixels.svg`, `check/size/no-picture-blue.svg`"):
        if line not in report:
            failures.append(f"the report lacks the line: {line}")
    for failure in failures:
        print("FAIL:", failure)
    if failures:
        print(report)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
