#!/usr/bin/env python3
"""Compares frames of animated drawings with a browser's frames at the same moments: the stand-in
host pauses each drawing at t (its seek step) and saves the frame as PNG at the size the viewer
shows it; Debian's chromium, headless, draws the same drawing at that size with its animations
paused at t (SMIL through pauseAnimations and setCurrentTime, CSS through the Web Animations API).
Both are laid on white and compared as the conformance suite is: a frame matches when at most 1 %
of its pixels differ by more than 32 in a channel. Run by hand (scripts/anim-compare), not by the
tests.

    scripts/anim_compare.py <wine-run> <host.exe> <plugin> <out-folder> <file.svg>... [--times 0,0.25,...]
"""
import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from pngio import read_png  # noqa: E402
from wine_paths import wine_path  # noqa: E402

DEFAULT_TIMES = (0.0, 0.35, 0.8, 1.3, 2.1)
WINDOW = (420, 440)


def browser_page(svg_text, width, height, t):
    """The drawing made to fill width x height, with a script at its end that pauses it at t."""
    match = re.search(r"<svg\b[^>]*>", svg_text)
    if not match:
        return None
    tag = match.group(0)
    attributes = dict(re.findall(r'\s([\w:-]+)\s*=\s*["\']([^"\']*)["\']', tag))
    new_tag = tag
    if "viewBox" not in attributes:
        w = re.match(r"[\d.]+", attributes.get("width", "") or "")
        h = re.match(r"[\d.]+", attributes.get("height", "") or "")
        if w and h:
            new_tag = new_tag[:-1].rstrip("/") + f' viewBox="0 0 {w.group(0)} {h.group(0)}">'
    new_tag = re.sub(r'\s(width|height)\s*=\s*["\'][^"\']*["\']', "", new_tag)
    new_tag = new_tag[:4] + f' width="{width}" height="{height}"' + new_tag[4:]
    script = (
        "<script><![CDATA[(function(){var t=%r;function pause(){var s=document.documentElement;"
        "if(s.pauseAnimations){s.pauseAnimations();s.setCurrentTime(t);}"
        "if(document.getAnimations){document.getAnimations().forEach(function(a){a.pause();a.currentTime=t*1000;});}}"
        "pause();window.addEventListener('load',pause);})();]]></script>" % t
    )
    text = svg_text[: match.start()] + new_tag + svg_text[match.end():]
    end = text.rfind("</svg>")
    if end < 0 or 'xmlns="http://www.w3.org/2000/svg"' not in new_tag and "xmlns='http://www.w3.org/2000/svg'" not in new_tag:
        if end < 0:
            return None
    return text[:end] + script + text[end:]


def browser_frame(chromium, svg_text, width, height, t, out, scratch):
    page = browser_page(svg_text, width, height, t)
    if page is None:
        return False
    path = os.path.join(scratch, "page.svg")
    with open(path, "w", encoding="utf-8") as f:
        f.write(page)
    command = [chromium, "--headless=new", "--no-sandbox", "--disable-gpu", "--hide-scrollbars",
               "--force-device-scale-factor=1", f"--window-size={width},{height}",
               "--default-background-color=ffffffff", f"--screenshot={out}", "file://" + path]
    subprocess.run(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=60)
    return os.path.exists(out)


def on_white(path):
    width, height, rows = read_png(path, alpha=True)
    pixels = []
    for row in rows:
        line = []
        for x in range(width):
            r, g, b, a = row[4 * x:4 * x + 4]
            line.append(tuple((c * a + 255 * (255 - a) + 127) // 255 for c in (r, g, b)))
        pixels.append(line)
    return width, height, pixels


def mismatch(ours, theirs):
    """The share of pixels off by more than 32 in a channel, over our picture's size."""
    w, h, a = ours
    w2, h2, b = theirs
    bad = 0
    for y in range(h):
        for x in range(w):
            p = a[y][x]
            q = b[y][x] if y < h2 and x < w2 else (255, 255, 255)
            if max(abs(p[i] - q[i]) for i in range(3)) > 32:
                bad += 1
    return bad / float(w * h)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("wine_run")
    parser.add_argument("host")
    parser.add_argument("plugin")
    parser.add_argument("out")
    parser.add_argument("files", nargs="+")
    parser.add_argument("--times", default=",".join(str(t) for t in DEFAULT_TIMES))
    args = parser.parse_args()
    times = [float(t) for t in args.times.split(",")]
    chromium = shutil.which("chromium")
    if not chromium:
        sys.exit("anim_compare: Debian's chromium is needed (apt-get install chromium)")
    os.makedirs(args.out, exist_ok=True)
    rows = []
    with tempfile.TemporaryDirectory() as scratch:
        for file in args.files:
            name = os.path.splitext(os.path.basename(file))[0]
            ours = [os.path.join(args.out, f"{name}-{t:g}-ours.png") for t in times]
            # Fitted to the window, small drawings enlarged (Lister's fit command), as a spinner is
            # looked at.
            steps = "cmd 2 2; " + "; ".join(f"seek {t:g}; save {wine_path(path)}" for t, path in zip(times, ours))
            for path in ours:
                if os.path.exists(path):
                    os.remove(path)
            subprocess.run([args.wine_run, args.host, "view", wine_path(args.plugin), wine_path(file), "--size",
                            f"{WINDOW[0]}x{WINDOW[1]}", "--script", steps], stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL, timeout=600)
            with open(file, encoding="utf-8", errors="replace") as f:
                text = f.read()
            for t, path in zip(times, ours):
                if not os.path.exists(path):
                    rows.append((name, t, None))
                    continue
                picture = on_white(path)
                theirs_path = os.path.join(args.out, f"{name}-{t:g}-browser.png")
                if not browser_frame(chromium, text, picture[0], picture[1], t, theirs_path, scratch):
                    rows.append((name, t, None))
                    continue
                rows.append((name, t, mismatch(picture, on_white(theirs_path))))
    matched = sum(1 for row in rows if row[2] is not None and row[2] <= 0.01)
    report = os.path.join(args.out, "anim-compare.md")
    with open(report, "w") as f:
        f.write("| file | t (s) | pixels off by more than 32 | match |\n|---|---|---|---|\n")
        for name, t, share in rows:
            if share is None:
                f.write(f"| {name} | {t:g} | no frame | no |\n")
            else:
                f.write(f"| {name} | {t:g} | {share * 100:.2f} % | {'yes' if share <= 0.01 else 'no'} |\n")
        f.write(f"\n{matched} of {len(rows)} frames match.\n")
    print(f"{matched} of {len(rows)} frames match ({report})")


if __name__ == "__main__":
    main()
