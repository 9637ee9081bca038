#!/usr/bin/env python3
"""The conformance suite through the plugin's thumbnail path, and the report of how it went.

    conformance.py run --runner R --host H --plugin P --suite SUITE --pictures DIR --out LANE.tsv
        renders every test of SUITE (SUITE/tests/<folder>/<feature>/<name>.svg beside its reference
        <name>.png) as a thumbnail in the reference's size, through the lane's Wine (R), stand-in
        host (H) and plugin (P); keeps the thumbnails under DIR and writes LANE.tsv: test, exit
        code, differing pixels, pixels, seconds
    conformance.py report --suite SUITE --md OUT.md --tsv OUT.tsv [--previous OLD.tsv] LANE=LANE.tsv...
        judges the lanes' results and writes the report: pass rates by folder and by feature, and
        the tests that pass or fail since OLD.tsv

A test passes when at most 1 % of its pixels differ from the reference by more than 32 in any
channel, both laid on white (the host counts them). A file the plugin gives no picture for is
compared as a white picture; a host that crashes, hangs or cannot read the reference is an error.
LUMETRA_CONFORMANCE_ONLY keeps the tests whose path contains it.
"""

import argparse
import datetime
import os
import struct
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from lanes import add_lane_arguments  # noqa: E402
from wine_paths import wine_path  # noqa: E402

TIMEOUT_SECONDS = 60
# At most this share of a picture's pixels may differ.
MAX_DIFFERING = 0.01


def tests_folder(suite):
    """The folder holding <folder>/<feature>/<test>.svg: SUITE/tests, or SUITE itself."""
    inner = os.path.join(suite, "tests")
    return inner if os.path.isdir(inner) else suite


def list_tests(suite):
    """Paths of the tests relative to the tests folder, as folder/feature/name.svg, sorted; only those
    with a reference picture, and only those LUMETRA_CONFORMANCE_ONLY names."""
    root = tests_folder(suite)
    only = os.environ.get("LUMETRA_CONFORMANCE_ONLY", "")
    found = []
    for folder, _, names in os.walk(root):
        for name in names:
            if name.endswith(".svg") and os.path.exists(os.path.join(folder, name[:-4] + ".png")):
                relative = os.path.relpath(os.path.join(folder, name), root).replace(os.sep, "/")
                if only in relative:
                    found.append(relative)
    return sorted(found)


def png_size(path):
    with open(path, "rb") as f:
        header = f.read(24)
    if header[:8] != b"\x89PNG\r\n\x1a\n" or header[12:16] != b"IHDR":
        raise ValueError(f"{path} is no PNG")
    return struct.unpack(">II", header[16:24])


def run_host(args, svg, width, height, picture, reference):
    """The host's exit code, differing pixels, pixels and seconds for one test."""
    # Output goes to a file, not a pipe: Wine's helper processes outlive a run and would hold a
    # pipe open after the host has exited.
    log = picture + ".txt"
    start = time.monotonic()
    with open(log, "wb") as output:
        try:
            code = subprocess.run([args.runner, wine_path(args.host), "thumb", wine_path(args.plugin), wine_path(svg),
                                   str(width), str(height), wine_path(picture), "--reference", wine_path(reference)],
                                  stdout=output, stderr=subprocess.STDOUT, timeout=TIMEOUT_SECONDS).returncode
        except subprocess.TimeoutExpired:
            code = "timeout"
    seconds = time.monotonic() - start
    differing, pixels = "", ""
    with open(log, errors="replace") as output:
        for line in output:
            if line.startswith("differing: "):
                differing, _, pixels = line[11:].split()
    os.remove(log)
    return code, differing, pixels, seconds


def render(args):
    root = tests_folder(args.suite)
    tests = list_tests(args.suite)
    with open(args.out, "w") as out:
        out.write("test\texit\tdiffering\tpixels\tseconds\n")
        for number, test in enumerate(tests, 1):
            svg = os.path.join(root, test)
            reference = svg[:-4] + ".png"
            picture = os.path.join(args.pictures, test[:-4] + ".png")
            os.makedirs(os.path.dirname(picture), exist_ok=True)
            if os.path.exists(picture):
                os.remove(picture)
            width, height = png_size(reference)
            # A host that ends without its verdict is run once more: under load Wine now and then
            # fails to start a program at all.
            for _ in range(2):
                code, differing, pixels, seconds = run_host(args, svg, width, height, picture, reference)
                if differing:
                    break
            out.write(f"{test}\t{code}\t{differing}\t{pixels}\t{seconds:.3f}\n")
            out.flush()
            if number % 100 == 0:
                print(f"{number} of {len(tests)}", file=sys.stderr, flush=True)


def judge(row):
    """pass, fail or error for one lane's row of a run."""
    if row["exit"] not in ("0", "1") or not row["differing"]:
        return "error"
    return "pass" if int(row["differing"]) <= MAX_DIFFERING * int(row["pixels"]) else "fail"


def read_tsv(path):
    with open(path) as f:
        header = f.readline().rstrip("\n").split("\t")
        return [dict(zip(header, line.rstrip("\n").split("\t"))) for line in f if line.strip()]


def rate(results):
    passed = sum(1 for result in results if result == "pass")
    share = 100.0 * passed / len(results) if results else 0.0
    return f"{passed} ({share:.1f} %)"


def report(args):
    lanes = []
    for item in args.lanes:
        lane, _, path = item.partition("=")
        lanes.append((lane, {row["test"]: row for row in read_tsv(path)}))
    tests = sorted(set().union(*(rows.keys() for _, rows in lanes)))
    table = []
    for test in tests:
        parts = test.split("/")
        row = {"test": test, "folder": parts[0], "feature": "/".join(parts[:-1])}
        for lane, rows in lanes:
            one = rows.get(test)
            if one is None:
                continue
            row[f"{lane}_result"] = judge(one)
            row[f"{lane}_differing"] = (f"{100.0 * int(one['differing']) / int(one['pixels']):.2f}"
                                        if one["differing"] else "")
            row[f"{lane}_exit"] = one["exit"]
            row[f"{lane}_seconds"] = one["seconds"]
        table.append(row)

    columns = ["test", "folder", "feature"] + [f"{lane}_{name}" for lane, _ in lanes
                                               for name in ("result", "differing", "exit", "seconds")]
    previous = {}
    if args.previous and os.path.exists(args.previous):
        previous = {row["test"]: row for row in read_tsv(args.previous)}
    with open(args.tsv, "w") as out:
        out.write("\t".join(columns) + "\n")
        for row in table:
            out.write("\t".join(row.get(column, "") for column in columns) + "\n")

    names = [lane for lane, _ in lanes]
    lines = ["# Conformance", ""]
    lines.append(f"- suite: `{os.path.abspath(args.suite)}`, {len(table)} tests with reference pictures")
    lines.append(f"- run: {datetime.datetime.now(datetime.timezone.utc):%Y-%m-%d %H:%M} UTC, lanes "
                 + ", ".join(names))
    lines.append("- a test passes when at most 1 % of its pixels differ from the reference by more than 32 in any"
                 " channel, both on white")
    for lane in names:
        seconds = sum(float(row.get(f"{lane}_seconds") or 0) for row in table)
        lines.append(f"- {lane}: {seconds:.0f} s in all")
    lines.append("")

    def rate_table(title, key):
        lines.extend([f"## Pass rate by {title}", "", "| " + title + " | tests | " + " | ".join(names) + " |",
                      "|---|---:|" + "---:|" * len(names)])
        groups = sorted(set(row[key] for row in table))
        for group in groups + [None]:
            rows = [row for row in table if group is None or row[key] == group]
            label = "**all**" if group is None else group
            lines.append(f"| {label} | {len(rows)} | "
                         + " | ".join(rate([row.get(f'{lane}_result') for row in rows]) for lane in names) + " |")
        lines.append("")

    rate_table("folder", "folder")

    lines.extend(["## Changes since the last run", ""])
    compared = [row for row in table if row["test"] in previous]
    if not compared:
        lines.extend(["No earlier run of these tests to compare with.", ""])
    for lane in names if compared else []:
        key = f"{lane}_result"
        known = [row for row in compared if previous[row["test"]].get(key)]
        gained = [row["test"] for row in known if row.get(key) == "pass" and previous[row["test"]][key] != "pass"]
        lost = [row["test"] for row in known if row.get(key) != "pass" and previous[row["test"]][key] == "pass"]
        lines.append(f"### {lane}: {len(gained)} newly pass, {len(lost)} newly fail (of {len(known)} compared)")
        lines.append("")
        for title, items in (("Newly pass", gained), ("Newly fail", lost)):
            if items:
                lines.append(f"{title}: " + ", ".join(f"`{item}`" for item in items))
                lines.append("")

    if len(names) == 2:
        apart = [row["test"] for row in table if row.get(f"{names[0]}_result") != row.get(f"{names[1]}_result")]
        lines.extend(["## Lanes that disagree", "", (", ".join(f"`{test}`" for test in apart) or "None."), ""])
    errors = [f"`{row['test']}` ({lane}: exit {row.get(f'{lane}_exit')})" for row in table for lane in names
              if row.get(f"{lane}_result") == "error"]
    lines.extend(["## Errors", "", (", ".join(errors) or "None."), ""])

    rate_table("feature", "feature")
    with open(args.md, "w") as out:
        out.write("\n".join(lines))
    for lane in names:
        print(f"{lane}: {rate([row.get(f'{lane}_result') for row in table])} of {len(table)} pass")


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    commands = parser.add_subparsers(dest="command", required=True)
    run = commands.add_parser("run")
    add_lane_arguments(run)
    for option in ("suite", "pictures", "out"):
        run.add_argument("--" + option, required=True)
    judge_parser = commands.add_parser("report")
    for option in ("suite", "md", "tsv"):
        judge_parser.add_argument("--" + option, required=True)
    judge_parser.add_argument("--previous")
    judge_parser.add_argument("lanes", nargs="+", metavar="LANE=TSV")
    args = parser.parse_args()
    if args.command == "run":
        render(args)
    else:
        report(args)


if __name__ == "__main__":
    main()
