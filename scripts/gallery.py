#!/usr/bin/env python3
"""Makes the README's pictures with the stand-in host: viewer windows of the 64-bit plugin showing
the bundled samples (light, dark, checkerboard, the animation notice, "SVG unavailable", a zoomed
view, the zoom label in both themes at 96 and 192 DPI) and a grid of thumbnails. Run by
scripts/gallery inside a virtual display; the 192 DPI pictures in the prefix it names.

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

# Name, sample, window size, colour theme (1 light, 2 dark), checkerboard, script steps, DPI.
VIEWS = [
    ("light", "lumetra-sample.svg", "480x320", 1, 1, None, 96),
    ("dark", "lumetra-sample.svg", "480x320", 2, 1, None, 96),
    ("checkerboard", "glass-tiles.svg", "480x320", 1, 1, None, 96),
    ("animated", "orbit.svg", "480x320", 2, 1, None, 96),
    ("unavailable", "broken.svg", "480x200", 1, 1, None, 96),
    # Five wheel notches in about the lamp, then a drag that pulls the drawing down a little.
    ("zoomed", "lighthouse.svg", "480x320", 1, 1, "wheel 600 240 86; drag 240 160 250 200", 96),
    # The zoom label a moment after two notches in, over the checkerboard's corner of a drawing with
    # transparent parts; at 192 DPI in a window of twice the size, where everything is twice as large.
    ("label-light", "glass-tiles.svg", "480x320", 1, 1, "wheel 240 240 160", 96),
    ("label-dark", "glass-tiles.svg", "480x320", 2, 1, "wheel 240 240 160", 96),
    ("label-light-192dpi", "glass-tiles.svg", "960x640", 1, 1, "wheel 240 480 320", 192),
    ("label-dark-192dpi", "glass-tiles.svg", "960x640", 2, 1, "wheel 240 480 320", 192),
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
    for option in ("work", "out", "prefix-192dpi"):
        parser.add_argument("--" + option, required=True)
    args = parser.parse_args()

    shutil.rmtree(args.work, ignore_errors=True)
    plugin_dir = os.path.join(args.work, "plugin")
    os.makedirs(plugin_dir)
    os.makedirs(args.out, exist_ok=True)
    plugin = os.path.join(plugin_dir, os.path.basename(args.plugin))
    shutil.copy(args.plugin, plugin)
    written = []

    def host(*words, environment=None):
        result = subprocess.run([args.runner, wine_path(args.host)] + list(words),
                                capture_output=True, text=True, timeout=120, env=environment)
        if result.returncode != 0:
            sys.exit("lumetra-host %s exited %d: %s%s" % (" ".join(words), result.returncode,
                                                          result.stdout, result.stderr))
        return result.stdout

    high_dpi = dict(os.environ, LUMETRA_WINEPREFIX=args.prefix_192dpi)
    for name, sample, size, theme, checkerboard, script, dpi in VIEWS:
        # The plugin reads its settings once per load; every host run is a new load.
        with open(os.path.join(plugin_dir, "lumetra.ini"), "w", newline="\r\n") as f:
            f.write("[Display]\ncolorTheme=%d\nCheckerboard=%d\n" % (theme, checkerboard))
        shot = os.path.join(args.out, name + ".png")
        words = ["view", wine_path(plugin), wine_path(os.path.join(SAMPLES, sample)), "--size", size]
        if script:
            words += ["--script", script]
        host(*words, "--shot", wine_path(shot), environment=high_dpi if dpi == 192 else None)
        written.append(shot)
    # The other prefix's server, which its first program started, goes with the pictures.
    subprocess.run([args.runner, "wineserver", "-k"], env=high_dpi, capture_output=True, timeout=60)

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
