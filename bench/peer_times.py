#!/usr/bin/env python3
"""Times rsvg-convert, natively, on the files and at the fitted sizes that lumetra-bench measured
(the 256x256 thumbnail and the 1920x1080 viewer case), and writes one line per file and case.

rsvg-convert is a whole process that also encodes PNG: its start-up, measured on a 1x1 drawing once
before every file so that it sees the same load as the files, is subtracted; the PNG encoding stays
in, so the peer's figures are if anything too slow. Where what is left is under a millisecond the
start-up's own jitter would decide the ratio, so such pairs are marked and left out."""

import argparse
import os
import statistics
import subprocess
import sys
import tempfile
import time

CASES = ("thumb256", "view1080")


def run_once(source, width, height):
    start = time.perf_counter()
    result = subprocess.run(["rsvg-convert", "-w", str(width), "-h", str(height), "-f", "png",
                             source], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=120)
    return time.perf_counter() - start, result.returncode


def median_time(source, width, height, reps):
    times = []
    for _ in range(reps):
        seconds, code = run_once(source, width, height)
        if code != 0:
            return None
        times.append(seconds)
    return statistics.median(times)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--raw", required=True, help="lumetra-bench output")
    parser.add_argument("--folder", required=True, help="the folder lumetra-bench ran over")
    parser.add_argument("--out", required=True)
    parser.add_argument("--reps", type=int, default=3)
    args = parser.parse_args()

    jobs = []
    with open(args.raw, encoding="utf-8") as raw:
        for line in raw:
            fields = line.rstrip("\n").split("\t")
            if fields[0] == "path" and fields[4] in CASES:
                jobs.append((fields[2], fields[4], int(fields[5]), int(fields[6])))

    folder = args.folder if os.path.isdir(args.folder) else os.path.dirname(args.folder)
    with tempfile.TemporaryDirectory() as scratch:
        empty = os.path.join(scratch, "empty.svg")
        with open(empty, "w") as f:
            f.write('<svg xmlns="http://www.w3.org/2000/svg" width="1" height="1"/>')
        startups, times = [], []
        for done, (name, case, width, height) in enumerate(jobs, 1):
            seconds = median_time(empty, 1, 1, 1)
            if seconds is None:
                sys.exit("rsvg-convert does not run")
            startups.append(seconds)
            source = os.path.join(folder, name) if os.path.isdir(args.folder) else args.folder
            times.append(median_time(source, width, height, args.reps))
            if done % 100 == 0 or done == len(jobs):
                print(f"peer: {done} of {len(jobs)}", file=sys.stderr)
    startup = statistics.median(startups) if startups else 0.0

    with open(args.out, "w", encoding="utf-8") as out:
        out.write(f"startup\t{startup * 1e3:.3f}\n")
        for (name, case, width, height), seconds in zip(jobs, times):
            if seconds is None:
                out.write(f"peer-none\t{name}\t{case}\n")
            elif seconds - startup < 1e-3:
                out.write(f"peer-unmeasurable\t{name}\t{case}\t{seconds * 1e3:.3f}\n")
            else:
                out.write(f"peer\t{name}\t{case}\t{width}\t{height}\t{seconds * 1e3:.3f}\t"
                          f"{(seconds - startup) * 1e3:.3f}\n")


if __name__ == "__main__":
    main()
