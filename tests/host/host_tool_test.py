#!/usr/bin/env python3
"""The stand-in host end to end. `lumetra-host thumb` loads the plugin, prints the detection
string and the bitmap size, writes the thumbnail as PNG, and reports by its exit code;
`lumetra-host view` hosts a viewer window, prints fit notifications, runs script steps and
saves a screenshot."""

import argparse
import os
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts"))
from pngio import read_png  # noqa: E402
from wine_paths import wine_path  # noqa: E402


def decode_png(path):
    """Width, height and rows of (r, g, b) tuples."""
    width, height, rows = read_png(path)
    return width, height, [[tuple(row[x * 3:x * 3 + 3]) for x in range(width)] for row in rows]


def main():
    parser = argparse.ArgumentParser()
    for option in ("runner", "host", "plugin", "fixtures", "work", "lane", "cdecl-plugin"):
        parser.add_argument("--" + option, required=True)
    args = parser.parse_args()
    shutil.rmtree(args.work, ignore_errors=True)
    os.makedirs(args.work)
    failures = []

    def check(condition, message):
        if not condition:
            failures.append(message)

    def run_full(*tool_args):
        result = subprocess.run([args.runner, wine_path(args.host)] + list(tool_args),
                                capture_output=True, text=True, timeout=120)
        return result.returncode, result.stdout, result.stderr

    def run(*tool_args):
        return run_full(*tool_args)[:2]

    # A drawing fitted into the box on white.
    out = os.path.join(args.work, "thumb.png")
    code, stdout = run("thumb", wine_path(args.plugin), wine_path(os.path.join(args.fixtures, "thumb-300x150.svg")),
                       "96", "96", wine_path(out))
    check(code == 0, "thumb exited %d" % code)
    check('detect: EXT="SVG" | EXT="SVGZ"' in stdout, "no detection string in %r" % stdout)
    check("bitmap: 96x48" in stdout, "no bitmap size in %r" % stdout)
    if os.path.exists(out):
        width, height, rows = decode_png(out)
        check((width, height) == (96, 48), "PNG is %dx%d" % (width, height))
        check(rows[24][10] == (255, 0, 0), "left half is %s, not red" % (rows[24][10],))
        check(rows[24][80] == (255, 255, 255), "transparent half is %s, not white" % (rows[24][80],))
    else:
        check(False, "no PNG written")

    # No picture: exit 1 and no file.
    bad = os.path.join(args.work, "bad.svg")
    with open(bad, "w") as f:
        f.write("<html/>")
    none_out = os.path.join(args.work, "none.png")
    code, stdout = run("thumb", wine_path(args.plugin), wine_path(bad), "96", "96", wine_path(none_out))
    check(code == 1, "thumb of a bad file exited %d" % code)
    check("bitmap: none" in stdout, "no 'bitmap: none' in %r" % stdout)
    check(not os.path.exists(none_out), "a PNG was written for a bad file")

    # Viewer mode: the window fills the stand-in's client area, fit notifications are printed,
    # script steps run in order, and the client area is saved.
    shot = os.path.join(args.work, "view.png")
    fixture = wine_path(os.path.join(args.fixtures, "thumb-300x150.svg"))
    code, stdout = run("view", wine_path(args.plugin), fixture, "--size", "400x300",
                       "--script", "cmd 2 2; size 600 300; next %s; cmd 3 2" % wine_path(bad),
                       "--shot", wine_path(shot))
    check(code == 0, "view exited %d" % code)
    check(stdout.splitlines() == ["load window", "fit 1", "fit 1", "next 1", "fit 1"],
          "view printed %r" % stdout)
    if os.path.exists(shot):
        width, height, rows = decode_png(shot)
        check((width, height) == (600, 300), "screenshot is %dx%d" % (width, height))
        # The bad file shows the placeholder, centred, on white.
        check(rows[5][5] == (255, 255, 255), "background is %s" % (rows[5][5],))
        check(any(pixel != (255, 255, 255) for row in rows[140:160] for pixel in row[250:350]),
              "no placeholder text in the screenshot")
    else:
        check(False, "no screenshot written")

    shot = os.path.join(args.work, "view-fit.png")
    code, stdout = run("view", wine_path(args.plugin), fixture, "--size", "400x300", "--script", "cmd 2 2",
                       "--shot", wine_path(shot))
    if os.path.exists(shot):
        width, height, rows = decode_png(shot)
        # Fitted with enlargement: 400 x 200 centred, the left half red.
        check(rows[150][10] == (255, 0, 0) and rows[49][10] != (255, 0, 0) and rows[50][10] == (255, 0, 0),
              "fitted drawing not where expected")
    else:
        check(False, "no fitted screenshot written")

    # Input steps: the wheel zooms, Save writes the file through the Save dialog, Settings saves
    # beside the plugin (a copy here, so the build's own folder gets no settings file).
    plugin_copy = os.path.join(args.work, "plugin", os.path.basename(args.plugin))
    os.makedirs(os.path.dirname(plugin_copy))
    shutil.copy(args.plugin, plugin_copy)
    saved = os.path.join(args.work, "saved.png")
    shot = os.path.join(args.work, "input.png")
    code, stdout = run("view", wine_path(plugin_copy), fixture, "--size", "400x300",
                       "--script", "wheel 120 200 150; key 0x6D; rclick 20 200 0; save %s; settings 2 0"
                       % wine_path(saved), "--shot", wine_path(shot))
    check(code == 0, "input script exited %d" % code)
    check(stdout.splitlines() == ["load window", "fit 1", "fit 0", "fit 0"], "input script printed %r" % stdout)
    if os.path.exists(saved):
        width, height, _ = decode_png(saved)
        # 300 x 150 in 400 x 300 unenlarged, one step in and one out: back at natural size.
        check((width, height) == (300, 150), "saved image is %dx%d" % (width, height))
    else:
        check(False, "the save step wrote nothing")
    ini = os.path.join(os.path.dirname(plugin_copy), "lumetra.ini")
    settings = open(ini).read().split() if os.path.exists(ini) else []
    check(settings == ["[Display]", "colorTheme=2", "Checkerboard=0"], "settings file holds %r" % settings)
    if os.path.exists(shot):
        _, _, rows = decode_png(shot)
        check(rows[250][10] == (0x24, 0x24, 0x24), "dark background not shown after the settings step")

    # A burst: fifteen notches posted at once are one step with one render and one fit
    # notification; a burst of one is a step of its own, and a half notch renders nothing.
    code, stdout = run("view", wine_path(args.plugin), fixture, "--size", "400x300",
                       "--script", "burst 15 120 200 150; burst 1 -120 200 150; burst 1 60 200 150")
    lines = stdout.splitlines()
    check(code == 0, "burst script exited %d" % code)
    check([line for line in lines if line.startswith("fit")] == ["fit 1", "fit 0", "fit 0"],
          "burst script printed %r" % stdout)
    check([line.split()[1] for line in lines if line.startswith("burst")] == ["1", "1", "0"],
          "burst renders: %r" % stdout)

    # Actual size, panning and the label: Ctrl+0 shows the natural pixels, which are the pixels Save
    # Image As writes at that size (compared where the export is opaque); the label shows after a
    # zoom step, a fit or actual size and is gone two seconds later. The drawing is 300 x 150 in a
    # 400 x 300 window, at 100 % already: Ctrl+0 renders it again, centred at (50, 75).
    actual = os.path.join(args.work, "actual.png")
    shot = os.path.join(args.work, "actual-shot.png")
    code, stdout = run("view", wine_path(args.plugin), fixture, "--size", "400x300",
                       "--script", "key 0x30 ctrl; save %s; wait 2000" % wine_path(actual), "--shot", wine_path(shot))
    check(code == 0 and stdout.splitlines() == ["load window", "fit 1", "fit 0"],
          "actual size script: exit %d, %r" % (code, stdout))
    if os.path.exists(actual) and os.path.exists(shot):
        width, height, exported = read_png(actual, alpha=True)
        _, _, rows = decode_png(shot)
        check((width, height) == (300, 150), "exported at actual size: %dx%d" % (width, height))
        differing = sum(1 for y in range(height) for x in range(width)
                        if exported[y][x * 4 + 3] == 255
                        and tuple(exported[y][x * 4:x * 4 + 3]) != rows[75 + y][50 + x])
        check(differing == 0, "%d opaque pixels of the export differ from the window at 100 %%" % differing)
    else:
        check(False, "no export or screenshot at actual size")
    code, stdout = run("view", wine_path(args.plugin), fixture, "--size", "400x300", "--script",
                       "repeat 8 0x30 ctrl; repeat 10 0x46; repeat 12 0x27; wheel -120 200 150 shift; "
                       "hwheel 120 200 150; wheel 120 200 150 ctrl; move 60 80; rclick 200 150 A; rclick 200 150 F")
    lines = stdout.splitlines()
    check(code == 0, "pan and view script exited %d" % code)
    check([line.split()[1] for line in lines if line.startswith("repeat")] == ["1", "1", "0"],
          "held Ctrl+0, F and arrow rendered %r" % stdout)
    check([line for line in lines if line.startswith("fit")] == ["fit 1", "fit 0", "fit 1", "fit 0", "fit 0", "fit 1"],
          "pan and view script printed %r" % stdout)
    with_label = os.path.join(args.work, "label.png")
    without_label = os.path.join(args.work, "no-label.png")
    for script, shot in (("key 0x46", with_label), ("key 0x46; wait 2000", without_label)):
        code, _ = run("view", wine_path(args.plugin), fixture, "--size", "400x300", "--script", script,
                      "--shot", wine_path(shot))
        check(code == 0, "label script %r exited %d" % (script, code))
    if os.path.exists(with_label) and os.path.exists(without_label):
        _, _, shown = decode_png(with_label)
        _, _, gone = decode_png(without_label)
        # The fitted drawing fills the window from row 50 to 249; the label sits above row 292.
        corner = [(x, y) for y in range(250, 292) for x in range(8, 120)]
        check(any(shown[y][x] == (0xF0, 0xF0, 0xF0) for x, y in corner), "no label after a fit")
        check(all(gone[y][x] == (255, 255, 255) for x, y in corner), "the label is still there after two seconds")
        check(all(shown[y] == gone[y] for y in range(0, 240)), "the label changed more than its corner")

    # Copy: the host's copy command puts the rendering on the clipboard; its PNG keeps the
    # transparency (the right half of the fixture is transparent).
    clip = os.path.join(args.work, "clip.png")
    code, stdout = run("view", wine_path(args.plugin), fixture, "--size", "400x300",
                       "--script", "copy; clip %s" % wine_path(clip))
    check(code == 0 and "copy 0" in stdout, "copy step: exit %d, %r" % (code, stdout))
    if os.path.exists(clip):
        width, height, rows = read_png(clip, alpha=True)
        check((width, height) == (300, 150), "copied image is %dx%d" % (width, height))
        check(tuple(rows[75][40:44]) == (255, 0, 0, 255), "copied left half is %r" % (tuple(rows[75][40:44]),))
        check(rows[75][250 * 4 + 3] == 0, "copied right half is not transparent")
    else:
        check(False, "the clip step wrote nothing")

    # Bad usage and a missing plugin: exit 2.
    code, _ = run("thumb", wine_path(args.plugin))
    check(code == 2, "incomplete command line exited %d" % code)
    code, _ = run("thumb", wine_path(os.path.join(args.work, "nope.wlx64")), wine_path(bad), "96", "96",
                  wine_path(none_out))
    check(code == 2, "missing plugin exited %d" % code)

    # Exports of the wrong calling convention: in 32-bit code the first call moves the stack pointer
    # and the host stops with exit code 3, naming it; on x64 there is only one convention.
    code, stdout, stderr = run_full("thumb", wine_path(args.cdecl_plugin), wine_path(bad), "96", "96",
                                    wine_path(none_out))
    if args.lane == "x86":
        check(code == 3, "a cdecl plugin in the 32-bit host exited %d" % code)
        check("ListGetDetectString broke the calling convention: the stack pointer moved by -8 bytes" in stderr,
              "no convention message in %r" % stderr)
    else:
        check(code == 1, "a cdecl plugin in the 64-bit host exited %d" % code)
        print("host tool: the calling-convention check applies to 32-bit code only; here the call went through")

    for failure in failures:
        print("FAIL", failure)
    print("host tool: %d checks failed" % len(failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
