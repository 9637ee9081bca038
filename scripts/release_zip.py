#!/usr/bin/env python3
"""Writes the release zip that a Total Commander user installs: both plugin DLLs, pluginst.inf
(so that Total Commander offers to install the plugin when the zip is opened), readme.txt, the
project's licence, and the licence texts of the third-party code compiled into the DLLs. The
licence texts are taken from the downloaded library sources and the toolchain's documentation
when the zip is made. Every text goes in as UTF-8 with CRLF line ends, which every Windows
editor reads. No settings file is shipped, so that an update never replaces the user's choices.

    release_zip.py --dist DIR --sources LUNASVG_SOURCE_DIR --harfbuzz HARFBUZZ_SOURCE_DIR [--out FILE.zip]

The version comes from the VERSION file, which also feeds the DLLs' version block.
"""

import argparse
import os
import re
import shutil
import subprocess
import sys
import time
import zipfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
PACKAGING = os.path.join(ROOT, "packaging")
# Debian's record of the mingw-w64 licences, in its machine-readable copyright format.
MINGW_COPYRIGHT = "/usr/share/doc/mingw-w64-common/copyright"
# The paragraphs of that record, named by their first Files line, that cover what the linker
# takes into the DLLs (found with -Wl,-Map on both builds): from libmingw32 the start-up code
# (crt/); from libmingwex and libmsvcrt string, wide-character, stdio and math functions (misc/,
# stdio/, math/, the last two partly under the default licence), mingw_pformat and
# mingw_vsnprintf (Keith Marshall), and the number conversions of gdtoa (Lucent, David M. Gay);
# and winpthreads. Headers, tools and the other libraries of mingw-w64 are not in the DLLs.
MINGW_LINKED = (
    "*",
    "mingw-w64-crt/crt/*",
    "mingw-w64-crt/gdtoa/*",
    "mingw-w64-crt/gdtoa/qnan.c",
    "mingw-w64-crt/misc/basename.c",
    "mingw-w64-libraries/winpthreads/*",
    "mingw-w64-libraries/winpthreads/include/pthread.h",
)
STB_HEADERS = ("plutovg-stb-image.h", "plutovg-stb-image-write.h", "plutovg-stb-truetype.h")


def read_version():
    with open(os.path.join(ROOT, "VERSION")) as f:
        return f.readline().strip()


def read_bytes(path):
    with open(path, "rb") as f:
        return f.read()


def crlf(text):
    return text.replace("\r\n", "\n").replace("\n", "\r\n")


def windows_text(text):
    """UTF-8 bytes with CRLF line ends: Notepad before Windows 10 1809 runs LF-only lines together."""
    if "\ufffd" in text:
        sys.exit("a licence text holds U+FFFD, a character lost to a wrong decoding")
    return crlf(text).encode("utf-8")


def read_text(path):
    """A licence text as its authors wrote it: UTF-8, or else the Latin-1 superset Windows-1252
    that older texts (FreeType's among them) were written in."""
    raw = read_bytes(path)
    try:
        return raw.decode("utf-8")
    except UnicodeDecodeError:
        return raw.decode("cp1252")


def freetype_licence(path):
    """FreeType's licence. The copy in pillow-lunasvg 0.1.1 holds U+FFFD (bytes EF BF BD, in the
    archive as published) where FreeType's text has the copyright sign, the mark of a Latin-1 text
    read as UTF-8 before the archive was made: the sign's byte is gone, so no decoding brings it
    back. The sign is put back at that one place, which FreeType's text defines; any other
    replacement character stops the release."""
    text = read_text(path)
    lost = "copyright \ufffd <year>"
    if text.count(lost) == 1:
        text = text.replace(lost, "copyright \u00a9 <year>")
    return text


def mingw_licence(copyright_path):
    """The paragraphs of Debian's mingw-w64 copyright file that cover what is linked into the
    DLLs, with the stand-alone licence texts they name, under a heading that says so."""
    paragraphs = [p for p in read_text(copyright_path).split("\n\n") if p.strip()]
    chosen = []
    for first in MINGW_LINKED:
        found = [p for p in paragraphs if p.startswith("Files: %s\n" % first)]
        if len(found) != 1:
            sys.exit("%s has %d paragraphs for Files: %s" % (copyright_path, len(found), first))
        chosen.append(found[0].strip("\n"))
        # A licence given by its short name alone is spelled out in a paragraph of its own.
        named = re.search(r"^License: (\S+)$", found[0], re.MULTILINE)
        if named:
            for text in (p.strip("\n") for p in paragraphs):
                if text.startswith("License: %s\n" % named.group(1)) and text not in chosen:
                    chosen.append(text)
    package = subprocess.run(["dpkg-query", "-W", "-f", "${Package} ${Version}", "mingw-w64-common"],
                             capture_output=True, text=True).stdout if shutil.which("dpkg-query") else ""
    heading = ("mingw-w64: the parts linked into lumetra.wlx and lumetra.wlx64\n\n"
               "Both plugin files contain, linked statically, the mingw-w64 C run-time start-up code,\n"
               "the run-time functions the plugin calls (string, stdio, math and number conversion\n"
               "code of mingw-w64-crt) and the winpthreads threads library. Their licences follow as\n"
               "Debian records them in %s%s:\n"
               "the paragraphs of that file for these parts. Headers, tools and the other libraries of\n"
               "mingw-w64 are not in the plugin.\n\n" % (copyright_path, " (%s)" % package if package else ""))
    return heading + "\n\n".join(chosen) + "\n"


# The zlib that both DLLs link statically, from Debian's mingw-w64 package of it.
ZLIB_HEADER = "/usr/x86_64-w64-mingw32/include/zlib.h"


def zlib_licence(header):
    """zlib's licence as its authors ship it: the comment that opens zlib.h, up to the paragraph
    after the authors' names."""
    text = read_text(header)
    start, end = text.find("/* zlib.h"), text.find("*/")
    if start != 0 or end < 0 or "Permission is granted" not in text[:end]:
        sys.exit("no licence comment at the top of %s" % header)
    body = text[3:end]
    cut = body.find("  The data format")
    return (body[:cut] if cut > 0 else body).rstrip() + "\n"


def stb_licence(plutovg_source):
    """One text naming the three stb libraries, with the licence found at the end of each."""
    names, blocks = [], []
    for header in STB_HEADERS:
        with open(os.path.join(plutovg_source, header), encoding="utf-8") as f:
            text = f.read()
        # The first line reads like "stb_image - v2.30 - public domain ...".
        library, release = text.splitlines()[0].strip("/* ").split(" - ")[:2]
        names.append("  %-16s %-6s (%s)" % (library.replace(".h", ""), release.lstrip("v"), header))
        start = text.rfind("This software is available under 2 licenses")
        end = text.find("*/", start)
        if start < 0 or end < 0:
            sys.exit("no licence block at the end of %s" % header)
        # The dashed rule above the first line belongs to the block.
        start = text.rfind("\n", 0, text.rfind("\n", 0, start)) + 1
        block = text[start:end].rstrip() + "\n"
        if block not in blocks:
            blocks.append(block)
    intro = ("stb single-file libraries by Sean Barrett and contributors (http://nothings.org/stb),\n"
             "compiled into the plugin as part of plutovg:\n\n" + "\n".join(names) + "\n\n")
    intro += ("Each of them ends with this licence:\n\n" if len(blocks) == 1
              else "They end with these licences:\n\n")
    return intro + "\n".join(blocks)


def freetype_year(plutovg_source):
    """The latest copyright year of the plutovg files that come under the FreeType licence."""
    years = []
    for name in sorted(os.listdir(plutovg_source)):
        path = os.path.join(plutovg_source, name)
        if not name.endswith((".c", ".h")):
            continue
        with open(path, encoding="utf-8", errors="replace") as f:
            head = f.read(2000)
        if "FTL.TXT" in head:
            for line in head.splitlines():
                if "Copyright" in line:
                    years += [int(y) for y in re.findall(r"\b(?:19|20)\d\d\b", line)]
    if not years:
        sys.exit("no FreeType-derived file found in %s" % plutovg_source)
    return max(years)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--dist", required=True, help="folder holding lumetra.wlx and lumetra.wlx64")
    parser.add_argument("--sources", required=True, help="the unpacked lunasvg sources (with plutovg inside)")
    parser.add_argument("--harfbuzz", required=True, help="the unpacked HarfBuzz sources (with COPYING)")
    parser.add_argument("--out", help="the zip to write (default: DIST/lumetra-<version>.zip)")
    parser.add_argument("--mingw-copyright", default=MINGW_COPYRIGHT, help="Debian's copyright file of mingw-w64")
    parser.add_argument("--zlib-header", default=ZLIB_HEADER, help="zlib.h of the zlib linked into the DLLs")
    args = parser.parse_args()

    version = read_version()
    out = args.out or os.path.join(args.dist, "lumetra-%s.zip" % version)
    plutovg = os.path.join(args.sources, "plutovg")
    plutovg_source = os.path.join(plutovg, "source")
    substitutions = {"@VERSION@": version, "@FREETYPE_YEAR@": str(freetype_year(plutovg_source))}

    def template(name):
        with open(os.path.join(PACKAGING, name), encoding="utf-8") as f:
            text = f.read()
        for key, value in substitutions.items():
            text = text.replace(key, value)
        if re.search(r"@[A-Z_]+@", text):
            sys.exit("unfilled placeholder in %s" % name)
        return crlf(text)

    # Name in the zip, then bytes or a file to copy.
    entries = [
        # Plain ASCII without a byte order mark: the section header must be the file's first bytes.
        ("pluginst.inf", template("pluginst.inf.in").encode("ascii")),
        # With a byte order mark, so that Lister and Notepad read the copyright sign as UTF-8.
        ("readme.txt", b"\xef\xbb\xbf" + template("readme.txt.in").encode("utf-8")),
        ("lumetra.wlx", os.path.join(args.dist, "lumetra.wlx")),
        ("lumetra.wlx64", os.path.join(args.dist, "lumetra.wlx64")),
        ("LICENSE.txt", windows_text(read_text(os.path.join(ROOT, "LICENSE")))),
        ("LICENSE-lunasvg.txt", windows_text(read_text(os.path.join(args.sources, "LICENSE")))),
        ("LICENSE-plutovg.txt", windows_text(read_text(os.path.join(plutovg, "LICENSE")))),
        ("LICENSE-FreeType.txt", windows_text(freetype_licence(os.path.join(plutovg_source, "FTL.TXT")))),
        ("LICENSE-stb.txt", windows_text(stb_licence(plutovg_source))),
        ("LICENSE-mingw-w64.txt", windows_text(mingw_licence(args.mingw_copyright))),
        ("LICENSE-zlib.txt", windows_text(zlib_licence(args.zlib_header))),
        ("LICENSE-HarfBuzz.txt", windows_text(read_text(os.path.join(args.harfbuzz, "COPYING")))),
    ]

    partial = out + ".partial"
    os.makedirs(os.path.dirname(os.path.abspath(out)), exist_ok=True)
    now = time.localtime()[:6]
    with zipfile.ZipFile(partial, "w", zipfile.ZIP_DEFLATED, compresslevel=9) as archive:
        for name, content in entries:
            if isinstance(content, bytes):
                info = zipfile.ZipInfo(name, now)
            else:
                info = zipfile.ZipInfo(name, time.localtime(os.path.getmtime(content))[:6])
                content = read_bytes(content)
            info.compress_type = zipfile.ZIP_DEFLATED
            info.external_attr = 0o644 << 16
            archive.writestr(info, content, compresslevel=9)
    os.replace(partial, out)
    print(out)
    return 0


if __name__ == "__main__":
    sys.exit(main())
