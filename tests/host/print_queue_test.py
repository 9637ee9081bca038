#!/usr/bin/env python3
"""Lister's Print command on a real print queue: a private CUPS server whose PDF printers
(scripts/print_queue.py) Wine lists as its own in a prefix made for this test. The stand-in host
prints drawings through the plugin as Lister would; each PDF that comes out is rasterized at the
printer's 600 dpi with poppler (pdftocairo for the drawing's place, pdftoppm for the whole page)
and compared with the drawing rendered at that size by the plugin's thumbnail path, and its page
is checked to be white outside the drawing's place: the whole drawing, fitted into the page less
the 10 mm margins the host passes, centred. A printer
that refuses jobs (64-bit lane) and the print tests of the test program (cancel, the 8-bit entry,
an unknown printer, a file without a picture) run against the same queue."""

import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile

SCRIPTS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts")
sys.path.insert(0, SCRIPTS)
from pngio import read_png  # noqa: E402
from print_queue import PRINTER, REFUSING_PRINTER, LETTER_PRINTER, PrintQueue  # noqa: E402
from wine_paths import wine_path  # noqa: E402
from wine_prefix import derive  # noqa: E402

DPI = 600
# The host's margins, 10 mm, in device pixels at 600 dpi (236.2, rounded).
MARGIN = 236
# The sheets as Wine's PostScript driver reports them for the printers' PPD at 600 dpi: A4's
# 595 x 842 points come to 4958.3 x 7016.7 pixels, of which it keeps the whole ones; Letter's
# 612 x 792 points are 5100 x 6600 exactly.
SHEETS = {"A4": (4958, 7016), "Letter": (5100, 6600)}
# A pixel differs when a channel differs by more than 32, as the host's --reference counts it. The
# drawing's place is rasterized with pdftocairo, poppler's cairo rasterizer, which lays an image
# that lies on the device grid pixel for pixel; pdftoppm's own (Splash) resamples it even there,
# blending each row with its neighbours (0.8 % of the wide drawing's pixels differed), so it serves
# for the whole page only. On Letter every pixel of the
# PDF lies on the 600-dpi grid, and the drawing came out identical. On A4 the page is two thirds of
# a pixel taller than Wine's, the drawing lands between rows and is resampled: 0.185 % of the tall
# drawing's pixels differ then, along its level edges. Without the row each band draws beyond its
# own, pdftocairo showed a pale seam between the bands there (0.23 %).
ALLOWED_DIFFERING = {"A4": 0.002, "Letter": 0.0001}


def placement(sheet, drawing_width, drawing_height):
    """Where the drawing goes: fitted into the sheet less the margins by one factor, centred."""
    page_width, page_height = SHEETS[sheet]
    area_width, area_height = page_width - 2 * MARGIN, page_height - 2 * MARGIN
    if drawing_width * area_height > area_width * drawing_height:
        width, height = area_width, int(area_width * drawing_height / drawing_width + 0.5)
    else:
        width, height = int(area_height * drawing_width / drawing_height + 0.5), area_height
    return MARGIN + (area_width - width) // 2, MARGIN + (area_height - height) // 2, width, height


def main():
    parser = argparse.ArgumentParser()
    for option in ("lane", "runner", "host", "plugin", "tests", "fixtures", "work", "base-prefix", "prefix"):
        parser.add_argument("--" + option, required=True)
    args = parser.parse_args()
    for tool in ("/usr/sbin/cupsd", "/usr/lib/cups/backend/cups-pdf", shutil.which("pdftoppm") or "pdftoppm",
                 shutil.which("pdftocairo") or "pdftocairo"):
        if not os.path.exists(tool):
            print("missing %s: scripts/lib.sh installs cups, printer-driver-cups-pdf and poppler-utils" % tool)
            return 1
    shutil.rmtree(args.work, ignore_errors=True)
    os.makedirs(args.work)
    failures = []

    def check(condition, message):
        if not condition:
            failures.append(message)
            print("FAIL: " + message)

    # A fresh prefix each run: Wine lists a server's printers on the first start in a prefix.
    shutil.rmtree(args.prefix, ignore_errors=True)
    derive(args.runner, args.base_prefix, args.prefix)

    queue = PrintQueue(tempfile.mkdtemp(prefix="lumetra-cups-"))
    try:
        queue.start()
        environment = queue.environment(dict(os.environ, LUMETRA_WINEPREFIX=args.prefix))
        seen = set()

        def run(program, *arguments, timeout=240):
            result = subprocess.run([args.runner, wine_path(program)] + list(arguments), capture_output=True,
                                    text=True, timeout=timeout, env=environment)
            return result.returncode, result.stdout

        def new_pdfs():
            """The PDFs the queue wrote since the last call, once it has no job left."""
            check(queue.wait_for_jobs(), "the queue still holds jobs after two minutes")
            files = [name for name in queue.pdf_files() if name not in seen]
            seen.update(files)
            return files

        def title(pdf):
            info = subprocess.run(["pdfinfo", pdf], capture_output=True, text=True).stdout
            found = re.search(r"^Title:\s*\(?(.*?)\)?\s*$", info, re.M)
            size = re.search(r"^Page size:\s*([\d.]+) x ([\d.]+) pts", info, re.M)
            return (found.group(1) if found else None), (size.groups() if size else None)

        def print_drawing(name, size, sheet, printer=None):
            drawing = os.path.join(args.fixtures, name)
            code, out = run(args.host, "view", wine_path(args.plugin), wine_path(drawing), "--script",
                            "print" + (" " + printer if printer else ""))
            check(code == 0 and "print 0" in out and "message" not in out,
                  "printing %s on %s: exit %d, %r" % (name, printer or "the default printer", code, out))
            pdfs = new_pdfs()
            check(len(pdfs) == 1, "%s: %d PDF files for one job" % (name, len(pdfs)))
            if len(pdfs) != 1:
                return
            pdf = os.path.join(args.work, os.path.splitext(name)[0] + ".pdf")
            shutil.copy(pdfs[0], pdf)
            job, page = title(pdf)
            check(job == name, "%s: the job is named %r" % (name, job))
            expected_page = {"A4": ("595", "842"), "Letter": ("612", "792")}[sheet]
            check(page == expected_page, "%s: the page is %s points" % (name, page))

            # The drawing's place, rasterized at the printer's resolution, against the drawing
            # rendered at that size.
            left, top, width, height = placement(sheet, *size)
            crop = os.path.join(args.work, os.path.splitext(name)[0] + "-printed")
            subprocess.run(["pdftocairo", "-r", str(DPI), "-x", str(left), "-y", str(top), "-W", str(width), "-H",
                            str(height), "-singlefile", "-png", pdf, crop], check=True)
            reference = os.path.join(args.work, os.path.splitext(name)[0] + "-drawing.png")
            code, out = run(args.host, "thumb", wine_path(args.plugin), wine_path(drawing), str(width), str(height),
                            wine_path(reference), "--reference", wine_path(crop + ".png"))
            found = re.search(r"differing: (\d+) of (\d+)", out)
            check(code == 0 and "bitmap: %dx%d" % (width, height) in out and found,
                  "%s: no reference at %dx%d: %r" % (name, width, height, out))
            if found:
                differing, total = int(found.group(1)), int(found.group(2))
                print("%s on %s: %d of %d pixels differ" % (name, sheet, differing, total))
                check(differing <= ALLOWED_DIFFERING[sheet] * total,
                      "%s: %d of %d pixels differ from the drawing at %dx%d" % (name, differing, total, width, height))

            # Nothing outside the drawing's place: the whole sheet at a tenth of the resolution, the
            # drawing's place widened by a pixel there for the rows and columns it shares.
            low = os.path.join(args.work, os.path.splitext(name)[0] + "-page")
            subprocess.run(["pdftoppm", "-r", str(DPI // 10), "-singlefile", "-png", pdf, low], check=True)
            page_width, page_height, rows = read_png(low + ".png")
            stray = 0
            for y in range(page_height):
                for x in range(page_width):
                    inside = (left // 10 - 1 <= x <= (left + width) // 10 + 1 and
                              top // 10 - 1 <= y <= (top + height) // 10 + 1)
                    if not inside and rows[y][x * 3:x * 3 + 3] != b"\xff\xff\xff":
                        stray += 1
            check(stray == 0, "%s: %d pixels outside the drawing's place are not white" % (name, stray))

        # A wide drawing of fine lines on the named Letter printer, a tall one on the default A4.
        print_drawing("print-wide.svg", (200, 100), "Letter", LETTER_PRINTER)
        print_drawing("print-tall.svg", (100, 200), "A4")

        # A printer that refuses every job. Wine 8 (the 64-bit lane) hands the job to CUPS when the
        # document ends and reports the refusal at once, which the plugin tells the user. Wine 10's
        # PostScript print processor (the 32-bit lane) also reports it from EndDoc, but only after it
        # has retried the refused write for every byte that follows, each a round trip to the
        # server: 13 s for a 100 x 100 image and 55 s for 200 x 200 in a minimal program, hours for a
        # page at 600 dpi. That lane cannot wait for it; its failure path is tested without a queue
        # (PrintDrawing.RefusedJobsFail) and with one (PrintExports.DrawingWithoutPictureFails).
        if args.lane == "x64":
            code, out = run(args.host, "view", wine_path(args.plugin),
                            wine_path(os.path.join(args.fixtures, "print-tall.svg")), "--script",
                            "print " + REFUSING_PRINTER)
            check(code == 0 and "message Could not print the drawing." in out and "print 1" in out,
                  "the refusing printer: exit %d, %r" % (code, out))
            check(new_pdfs() == [], "the refusing printer printed")
        else:
            print("the refusing printer: not under Wine 10, which retries the refused job byte by byte")

        # The test program's print tests on the same queue: only the two that print leave a PDF.
        test_environment = dict(environment, LUMETRA_TEST_PRINTER=PRINTER)
        result = subprocess.run([args.runner, wine_path(args.tests), "--gtest_filter=PrintExports.*"],
                                capture_output=True, text=True, timeout=400, env=test_environment)
        print(result.stdout[-4000:])
        check(result.returncode == 0 and "SKIPPED" not in result.stdout and "[  PASSED  ] 5 tests" in result.stdout,
              "the test program's print tests failed or skipped")
        titles = sorted(title(pdf)[0] for pdf in new_pdfs())
        check(titles == ["ansi-entry.svg", "unknown-printer.svg"], "the test program's jobs: %r" % titles)
    finally:
        queue.stop()
        for name in ("error_log", "page_log"):
            source = os.path.join(queue.log, name)
            if os.path.exists(source):
                subprocess.run(["cp", source, os.path.join(args.work, "cups-" + name)])
        queue.remove()

    if failures:
        print("%d failure(s)" % len(failures))
        return 1
    print("print queue: all checks passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
