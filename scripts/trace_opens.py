#!/usr/bin/env python3
"""Which files the plugin opens while it shows an SVG, from Wine's file trace.

    trace_opens.py REPORT FOLDER... --lane L --runner R --host H --plugin P

Runs the stand-in host's thumbnail path for every SVG/SVGZ under FOLDER (and a viewer window for
those that name anything outside themselves: href, url( or xml-stylesheet) with WINEDEBUG=+file,
collects every file the process asked to open (NtCreateFile), and sets aside what an empty
drawing opens too (Wine's own start-up: its DLLs, national language files, themes). What is
left must be the SVG itself, a font file, or an image file the drawing links to on a drive (a
PNG, JPEG or SVG whose name the drawing holds); anything else, and any network path or device,
is reported. Several folders may be given.
The lane comes as scripts/lanes.py has it; scripts/trace-opens gives it.
"""

import argparse
import os
import re
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from lanes import add_lane_arguments, lane_of  # noqa: E402
from wine_paths import wine_path  # noqa: E402

OPEN = re.compile(r'NtCreateFile handle=\S+ access=\S+ name=L"((?:[^"\\]|\\.)*)"')
FONT = re.compile(r"\.(ttf|ttc|otf|fon|fnt)$", re.IGNORECASE)
# The stand-in host's own settings folder (--ini's default), made anew for each run.
HOST_FOLDER = re.compile(r"\\lumetra-host-\d+-\d+\\?$")
LINKABLE = re.compile(r"^[a-z]:\\.*\.(png|jpe?g|svg)$", re.IGNORECASE)
EXTERNAL = re.compile(rb"""href\s*=\s*["'](?!#|data:)|url\(\s*["']?(?!#|data:)|xml-stylesheet""", re.IGNORECASE)



def opened(command):
    env = dict(os.environ, WINEDEBUG="+file")
    result = subprocess.run(command, env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=300)
    names = set()
    for line in result.stdout.decode(errors="replace").splitlines():
        match = OPEN.search(line)
        if match:
            names.add(match.group(1).replace("\\\\", "\\"))
    return names


def runs(lane, path, scratch, viewer):
    wine_run, host, plugin = lane.runner, lane.host, lane.plugin
    yield "thumb", [wine_run, host, "thumb", wine_path(plugin), wine_path(path), "256", "256",
                    wine_path(os.path.join(scratch, "t.png"))]
    if viewer:
        yield "view", [wine_run, host, "view", wine_path(plugin), wine_path(path), "--script", "wait 100",
                       "--shot", wine_path(os.path.join(scratch, "v.png"))]


def normalise(name):
    name = name[4:] if name.startswith("\\??\\") else name
    return name.lower()


def linked_by(drawing_text, name):
    """Whether name is a local image file whose file name the drawing holds (or, for a linked
    drawing, one of the drawings beside it that it links on to)."""
    return bool(LINKABLE.match(name)) and os.path.basename(name.replace("\\", "/")).encode().lower() in drawing_text


def main(folders, report, lane):
    scratch = tempfile.mkdtemp(prefix="lumetra-trace-")
    empty = os.path.join(scratch, "empty.svg")
    with open(empty, "w") as out:
        out.write('<svg xmlns="http://www.w3.org/2000/svg" width="10" height="10"/>')
    baseline = {}
    for kind, command in runs(lane, empty, scratch, True):
        baseline[kind] = {normalise(n) for n in opened(command)}

    files = sorted(os.path.join(root, f) for folder in folders for root, _, names in os.walk(folder) for f in names
                   if f.lower().endswith((".svg", ".svgz")))
    # What the drawings of a folder say, for the files they link on to.
    texts = {}
    for path in files:
        with open(path, "rb") as source:
            texts.setdefault(os.path.dirname(path), []).append(source.read().lower())
    findings, counted, fonts, linked, viewed = [], 0, set(), set(), 0
    for path in files:
        with open(path, "rb") as source:
            viewer = bool(EXTERNAL.search(source.read()))
        viewed += viewer
        own = normalise(wine_path(path))
        beside = b"".join(texts.get(os.path.dirname(path), []))
        for kind, command in runs(lane, path, scratch, viewer):
            counted += 1
            for name in sorted({normalise(n) for n in opened(command)} - baseline[kind]):
                if name == own or name.startswith(normalise(wine_path(scratch))) or HOST_FOLDER.search(name):
                    continue
                if FONT.search(name) or name.rstrip("\\").endswith("\\fonts"):
                    fonts.add(name)
                    continue
                if linked_by(beside, name):
                    linked.add(name)
                    continue
                network = name.startswith(("unc\\", "\\\\")) or "://" in name
                findings.append((path, kind, name, "network" if network else "file"))

    with open(report, "w") as out:
        out.write(f"files\t{len(files)}\nruns\t{counted}\nviewer_runs\t{viewed}\n")
        out.write(f"font_files_opened\t{len(fonts)}\nlinked_files_opened\t{len(linked)}\n"
                  f"other_opens\t{len(findings)}\n")
        for finding in findings:
            out.write("\t".join(finding) + "\n")
        for font in sorted(fonts):
            out.write(f"font\t{font}\n")
        for name in sorted(linked):
            out.write(f"linked\t{name}\n")
    print(f"{len(files)} files, {counted} runs ({viewed} with a viewer window): {len(fonts)} font files, "
          f"{len(linked)} linked local files, {len(findings)} other files opened beyond what an empty drawing opens")
    for finding in findings:
        print("  " + "\t".join(finding))
    return 1 if findings else 0


if __name__ == "__main__":
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("report")
    parser.add_argument("folders", nargs="+")
    add_lane_arguments(parser)
    args = parser.parse_args()
    sys.exit(main(args.folders, args.report, lane_of(args)))
