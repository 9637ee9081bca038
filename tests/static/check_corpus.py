#!/usr/bin/env python3
"""Checks the benchmark corpus in bench/corpus against its MANIFEST.tsv: every file listed, with
its size and SHA-256 (so a file changed by an editor or by line-end conversion is caught), a
licence that allows redistribution and the notice that licence asks for, every category the
benchmark picks files from, each feature file with its reference picture, and a size that keeps
the repository small."""

import csv
import fnmatch
import hashlib
import os
import re
import sys

CORPUS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "bench", "corpus")
# The benchmark picks files by these folders: a missing one would silently fall back to all files.
CATEGORIES = {"icons", "logos", "illustrations", "large", "animated", "features", "edge"}
# Licence: whether it asks for a text kept beside the files (True), an attribution (CC-BY), or nothing.
LICENCES = {
    "MIT": True, "ISC": True, "BSD-3-Clause": True, "MIT OR Apache-2.0 (used under MIT)": True,
    "CC-BY-4.0": "attribution", "CC0-1.0": False, "Public-Domain": False, "none": False,
}
OWN_FILES = {"MANIFEST.tsv", "SOURCES.md"}
MAX_BYTES = 5 * 1024 * 1024


def main(corpus):
    failures = []
    with open(os.path.join(corpus, "MANIFEST.tsv"), newline="") as f:
        rows = list(csv.DictReader(f, delimiter="\t"))
    with open(os.path.join(corpus, "SOURCES.md"), encoding="utf-8") as f:
        sources = f.read()
    attribution = sources[sources.find("## Attribution"):]
    attributed = re.findall(r"`([^`]+)`", attribution)

    on_disk = set()
    for folder, _, names in os.walk(corpus):
        for name in names:
            relative = os.path.relpath(os.path.join(folder, name), corpus).replace(os.sep, "/")
            if relative not in OWN_FILES and not relative.startswith("LICENSES/"):
                on_disk.add(relative)
    listed = [row["path"] for row in rows]
    if len(listed) != len(set(listed)):
        failures.append("MANIFEST.tsv lists a file twice")
    for path in sorted(on_disk - set(listed)):
        failures.append("%s is not in MANIFEST.tsv" % path)

    total = 0
    for row in rows:
        path = os.path.join(corpus, row["path"])
        if not os.path.isfile(path):
            failures.append("%s is listed but missing" % row["path"])
            continue
        with open(path, "rb") as f:
            data = f.read()
        total += len(data)
        if len(data) != int(row["bytes"]) or hashlib.sha256(data).hexdigest() != row["sha256"]:
            failures.append("%s is not the listed file (%d bytes, listed %s)" % (row["path"], len(data), row["bytes"]))
        asks = LICENCES.get(row["licence"])
        if asks is None:
            failures.append("%s: licence %r is none of %s" % (row["path"], row["licence"], sorted(LICENCES)))
        elif asks is True and not (row["notice"].startswith("LICENSES/")
                                   and os.path.isfile(os.path.join(corpus, row["notice"]))):
            failures.append("%s: no licence text for %s (notice %r)" % (row["path"], row["licence"], row["notice"]))
        elif asks == "attribution" and not any(fnmatch.fnmatch(row["path"], p) for p in attributed):
            failures.append("%s: no attribution in SOURCES.md" % row["path"])
        if not row["source"] or not row["source_path"]:
            failures.append("%s: no source recorded" % row["path"])

    present = {path.split("/")[0] for path in listed}
    for category in sorted(CATEGORIES - present):
        failures.append("no files in %s/" % category)
    features = {p[:-4] for p in listed if p.startswith("features/") and p.endswith(".svg")
                and not p.startswith("features/malformed-")}
    pictures = {p[:-4] for p in listed if p.startswith("features/") and p.endswith(".png")}
    for stem in sorted(features ^ pictures):
        failures.append("%s has no %s" % ((stem + ".svg", "reference picture") if stem in features
                                          else (stem + ".png", "feature file")))
    if total > MAX_BYTES:
        failures.append("the corpus holds %d bytes, more than %d" % (total, MAX_BYTES))

    for failure in failures:
        print("FAIL", failure)
    print("bench corpus: %d files, %d bytes, %d checks failed" % (len(rows), total, len(failures)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1] if len(sys.argv) > 1 else CORPUS))
