#!/usr/bin/env python3
"""Makes the README's pictures with the stand-in host: viewer windows of the 64-bit plugin showing
the bundled samples (light, dark, checkerboard, the animation notice, "SVG unavailable", a zoomed
view) and a grid of thumbnails. Run by scripts/gallery inside a virtual display.

The settings come from a lumetra.ini beside a copy of the plugin in the work folder, so the
build's own folder never gets a settings file. The pictures are squeezed with optipng."""

import argparse
import os
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from lanes import add_lane_arguments  # noqa: E402
from pngio import read_png, write_png  # noqa: E402
from wine_paths import wine_path  # noqa: E402

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SAMPLES = os.path.join(ROOT, "samples")

# Name, sample, window size, colour theme (1 light, 2 dark), checkerboard, script steps.
VIEWS = [
    ("light", "lumetra-sample.svg", "480x320", 1, 1, None),
    ("dark", "lumetra-sample.svg", "480x320", 2, 1, None),
    ("checkerboard", "glass-tiles.svg", "480x320", 1, 1, None),
    ("animated", "orbit.svg", "480x320", 2, 1, None),
    ("unavailable", "broken.svg", "480x200", 1, 1, None),
    # Five wheel notches in about the lamp, then a drag that pulls the drawing down a little.
    ("zoomed", "lighthouse.svg", "480x320", 1, 1, "wheel 600 240 86; drag 240 160 250 200"),
]
THUMBNAILS = ["lumetra-sample.svg", "glass-tiles.svg", "orbit.svg", "hills.svg",
              "bars.svg", "badge.svg", "lighthouse.svg", "snowflake.svg"]
THUMB_BOX = 96
CELL = 108
GAP = 8
COLUMNS = 4
GRID_BACKGROUND = (0xE4, 0xE7, 0xEB)
CELL_BACKGROUND = (0xFF, 0xFF, 0xFF)


def main():
    parser = argparse.ArgumentParser()
    add_lane_arguments(parser)
    for option in ("work", "out"):
        parser.add_argument("--" + option, required=True)
    args = parser.parse_args()

    shutil.rmtree(args.work, ignore_errors=True)
    plugin_dir = os.path.join(args.work, "plugin")
    os.makedirs(plugin_dir)
    os.makedirs(args.out, exist_ok=True)
    plugin = os.path.join(plugin_dir, os.path.basename(args.plugin))
    shutil.copy(args.plugin, plugin)
    written = []

    def host(*words):
        result = subprocess.run([args.runner, wine_path(args.host)] + list(words),
                                capture_output=True, text=True, timeout=120)
        if result.returncode != 0:
            sys.exit("lumetra-host %s exited %d: %s%s" % (" ".join(words), result.returncode,
                                                          result.stdout, result.stderr))
        return result.stdout

    for name, sample, size, theme, checkerboard, script in VIEWS:
        # The plugin reads its settings once per load; every host run is a new load.
        with open(os.path.join(plugin_dir, "lumetra.ini"), "w", newline="\r\n") as f:
            f.write("[Display]\ncolorTheme=%d\nCheckerboard=%d\n" % (theme, checkerboard))
        shot = os.path.join(args.out, name + ".png")
        words = ["view", wine_path(plugin), wine_path(os.path.join(SAMPLES, sample)), "--size", size]
        if script:
            words += ["--script", script]
        host(*words, "--shot", wine_path(shot))
        written.append(shot)

    # Thumbnails as the file manager asks for them, laid out in a grid.
    thumbs = []
    for sample in THUMBNAILS:
        out = os.path.join(args.work, os.path.splitext(sample)[0] + "-thumb.png")
        host("thumb", wine_path(plugin), wine_path(os.path.join(SAMPLES, sample)),
             str(THUMB_BOX), str(THUMB_BOX), wine_path(out))
        thumbs.append(read_png(out))
    grid_rows = (len(thumbs) + COLUMNS - 1) // COLUMNS
    width = COLUMNS * CELL + (COLUMNS + 1) * GAP
    height = grid_rows * CELL + (grid_rows + 1) * GAP
    canvas = [bytearray(bytes(GRID_BACKGROUND) * width) for _ in range(height)]
    for index, (w, h, rows) in enumerate(thumbs):
        left = GAP + (index % COLUMNS) * (CELL + GAP)
        top = GAP + (index // COLUMNS) * (CELL + GAP)
        for y in range(CELL):
            canvas[top + y][left * 3:(left + CELL) * 3] = bytes(CELL_BACKGROUND) * CELL
        x0, y0 = left + (CELL - w) // 2, top + (CELL - h) // 2
        for y, row in enumerate(rows):
            canvas[y0 + y][x0 * 3:(x0 + w) * 3] = row
    grid = os.path.join(args.out, "thumbnails.png")
    write_png(grid, width, height, canvas)
    written.append(grid)

    if shutil.which("optipng"):
        subprocess.run(["optipng", "-quiet", "-o5", "-strip", "all"] + written, check=True)
    total = 0
    for path in written:
        total += os.path.getsize(path)
        print("%7d  %s" % (os.path.getsize(path), os.path.relpath(path, ROOT)))
    print("%7d  in all" % total)
    return 0


if __name__ == "__main__":
    sys.exit(main())
