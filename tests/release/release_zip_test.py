#!/usr/bin/env python3
"""The release zip as Total Commander and Windows read it: exactly the expected files at its
root, pluginst.inf naming the plugin so that Total Commander offers to install it, both DLLs the
ones just built (each for its processor, with the licence in its version block), every text in
UTF-8 with CRLF line ends, the project's licence and those of the third-party code, and
readme.txt with the FreeType credit line and where the settings live."""

import argparse
import configparser
import os
import re
import struct
import sys
import zipfile

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(ROOT, "tests", "static"))
import check_pe  # noqa: E402

EXPECTED = {
    "pluginst.inf", "readme.txt", "lumetra.wlx", "lumetra.wlx64", "LICENSE.txt",
    "LICENSE-lunasvg.txt", "LICENSE-plutovg.txt", "LICENSE-FreeType.txt", "LICENSE-stb.txt",
    "LICENSE-mingw-w64.txt", "LICENSE-zlib.txt", "LICENSE-HarfBuzz.txt",
}
MACHINES = {"lumetra.wlx": 0x014C, "lumetra.wlx64": 0x8664}
# Paragraphs of Debian's mingw-w64 copyright file, by their first Files line, for the parts
# linked into the DLLs: the default licence, the start-up code, gdtoa (two), the printf family
# and winpthreads with its header.
MINGW_LINKED = ("*", "mingw-w64-crt/crt/*", "mingw-w64-crt/gdtoa/*", "mingw-w64-crt/gdtoa/qnan.c",
                "mingw-w64-crt/misc/basename.c", "mingw-w64-libraries/winpthreads/*",
                "mingw-w64-libraries/winpthreads/include/pthread.h")


def pe_machine(data):
    (pe_offset,) = struct.unpack_from("<I", data, 0x3C)
    if data[:2] != b"MZ" or data[pe_offset:pe_offset + 4] != b"PE\0\0":
        return None
    return struct.unpack_from("<H", data, pe_offset + 4)[0]


def normalised(text):
    return re.sub(r"\s+", " ", text.replace("\r\n", "\n")).strip()


def text_failures(name, raw):
    """What makes a text unreadable in Notepad: a line end other than CRLF, bytes that are not
    UTF-8, or a character already lost to a wrong decoding (U+FFFD)."""
    failures = []
    bare = len(re.findall(rb"\r(?!\n)|(?<!\r)\n", raw))
    if bare:
        failures.append("%s has %d line ends other than CRLF" % (name, bare))
    if not raw.endswith(b"\r\n"):
        failures.append("%s does not end with CRLF" % name)
    try:
        text = raw.decode("utf-8-sig" if name == "readme.txt" else "utf-8")
    except UnicodeDecodeError as error:
        return failures + ["%s is not UTF-8: %s" % (name, error)]
    if "\ufeff" in text:
        failures.append("%s has a byte order mark where none belongs" % name)
    if "\ufffd" in text:
        failures.append("%s holds U+FFFD at line %d" % (name, text[:text.index("\ufffd")].count("\n") + 1))
    return failures


def read_text(path):
    with open(path, "rb") as f:
        return f.read().decode("utf-8").replace("\r\n", "\n")


def main():
    parser = argparse.ArgumentParser()
    for option in ("zip", "dist", "sources", "harfbuzz", "mingw-copyright"):
        parser.add_argument("--" + option, required=True)
    args = parser.parse_args()
    failures = []

    def check(condition, message):
        if not condition:
            failures.append(message)

    archive = zipfile.ZipFile(args.zip)
    check(archive.testzip() is None, "an entry of the zip is damaged")
    names = archive.namelist()
    check(len(names) == len(set(names)), "names listed twice: %r" % names)
    check(set(names) == EXPECTED, "the zip holds %r; missing %r, unexpected %r"
          % (sorted(names), sorted(EXPECTED - set(names)), sorted(set(names) - EXPECTED)))
    present = set(names)

    # pluginst.inf: read as the Windows profile functions do; no byte order mark may come before
    # the section header, or Total Commander does not find the section.
    if "pluginst.inf" in present:
        raw = archive.read("pluginst.inf")
        check(raw.startswith(b"[plugininstall]"), "pluginst.inf does not start with [plugininstall]: %r" % raw[:20])
        inf = configparser.ConfigParser(interpolation=None)
        try:
            inf.read_string(raw.decode("ascii"))
        except (UnicodeDecodeError, configparser.Error) as error:
            check(False, "pluginst.inf cannot be read: %s" % error)
        section = inf["plugininstall"] if inf.has_section("plugininstall") else {}
        check(section.get("type") == "wlx", "type is %r" % section.get("type"))
        check(section.get("file") == "lumetra.wlx", "file is %r" % section.get("file"))
        check(section.get("defaultdir") == "lumetra", "defaultdir is %r" % section.get("defaultdir"))
        check(len(section.get("description", "").strip()) > 10, "no description: %r" % section.get("description"))
        # Total Commander installs the file it names and, for its 64-bit build, that name with 64.
        plugin = section.get("file", "")
        check(plugin in present and plugin + "64" in present, "%r or its 64-bit sibling is not in the zip" % plugin)

    # The DLLs are byte for byte the ones in the dist folder, and each is for its processor.
    for name, machine in MACHINES.items():
        if name not in present:
            continue
        packed = archive.read(name)
        with open(os.path.join(args.dist, name), "rb") as f:
            built = f.read()
        check(packed == built, "%s in the zip (%d bytes) differs from the built one (%d bytes)"
              % (name, len(packed), len(built)))
        check(pe_machine(packed) == machine, "%s has machine %r" % (name, pe_machine(packed)))

        # What Explorer shows under Properties > Details, the licence included.
        for failure in check_pe.check_version_block(check_pe.Pe(packed), name):
            check(False, "%s in the zip: %s" % (name, failure))

    # Every text as older Notepad reads it.
    for name in sorted(present - set(MACHINES)):
        for failure in text_failures(name, archive.read(name)):
            check(False, failure)

    def shipped(name):
        return archive.read(name).decode("utf-8").replace("\r\n", "\n")

    # Licence texts as the project, the library sources and the toolchain carry them.
    plutovg = os.path.join(args.sources, "plutovg")
    verbatim = {
        "LICENSE.txt": os.path.join(ROOT, "LICENSE"),
        "LICENSE-lunasvg.txt": os.path.join(args.sources, "LICENSE"),
        "LICENSE-plutovg.txt": os.path.join(plutovg, "LICENSE"),
        "LICENSE-HarfBuzz.txt": os.path.join(args.harfbuzz, "COPYING"),
    }
    for name, source in verbatim.items():
        if name in present:
            check(shipped(name) == read_text(source), "%s is not the text of %s" % (name, source))
    if "LICENSE.txt" in present:
        check("MIT License" in shipped("LICENSE.txt") and "Copyright (c) 2026 the lumetra authors"
              in shipped("LICENSE.txt"), "LICENSE.txt is not the MIT licence of the lumetra authors")
    if "LICENSE-FreeType.txt" in present:
        # The source lost its copyright sign (U+FFFD in the archive); apart from the sign, the texts
        # are the same.
        ftl = shipped("LICENSE-FreeType.txt")
        check("Portions of this software are copyright \u00a9 <year> The FreeType" in ftl,
              "LICENSE-FreeType.txt lacks the credit line with its copyright sign")
        source = read_text(os.path.join(plutovg, "source", "FTL.TXT"))
        check(ftl.replace("\u00a9", "") == source.replace("\u00a9", "").replace("\ufffd", ""),
              "LICENSE-FreeType.txt is not the text of FTL.TXT")
    if "LICENSE-mingw-w64.txt" in present:
        mingw = shipped("LICENSE-mingw-w64.txt")
        paragraphs = read_text(args.mingw_copyright).split("\n\n")
        for first in MINGW_LINKED:
            paragraph = [p.strip("\n") for p in paragraphs if p.startswith("Files: %s\n" % first)]
            check(len(paragraph) == 1 and paragraph[0] in mingw,
                  "LICENSE-mingw-w64.txt lacks Debian's paragraph for %s" % first)
        for licence in ("expat", "public-domain"):
            spelled = [p.strip("\n") for p in paragraphs if p.startswith("License: %s\n" % licence)]
            check(len(spelled) == 1 and spelled[0] in mingw, "LICENSE-mingw-w64.txt lacks the %s text" % licence)
        # Headers, tools and test programs, under the GPL and LGPL, are not linked.
        check(not re.search(r"^License: (L?GPL|Cygwin)", mingw, re.MULTILINE),
              "LICENSE-mingw-w64.txt names licences of parts that are not linked")
    if "LICENSE-zlib.txt" in present:
        zlib_text = shipped("LICENSE-zlib.txt")
        check("Jean-loup Gailly and Mark Adler" in zlib_text and "3. This notice may not be removed" in zlib_text,
              "LICENSE-zlib.txt is not zlib's licence")
    if "LICENSE-stb.txt" in present:
        shipped = normalised(archive.read("LICENSE-stb.txt").decode("utf-8"))
        for header in ("plutovg-stb-image.h", "plutovg-stb-image-write.h", "plutovg-stb-truetype.h"):
            with open(os.path.join(plutovg, "source", header), encoding="utf-8") as f:
                text = f.read()
            licence = text[text.rfind("ALTERNATIVE A - MIT License"):text.rfind("*/")]
            check("Copyright (c)" in licence and "ALTERNATIVE B - Public Domain" in licence,
                  "no licence found at the end of %s" % header)
            check(normalised(licence) in shipped, "LICENSE-stb.txt lacks the licence of %s" % header)
            check(header in shipped, "LICENSE-stb.txt does not name %s" % header)

    # readme.txt: the credit line that the FreeType licence asks for, every licence text, the
    # settings file, and the settings dialog by the title it shows (check_pe holds the DLLs to it).
    if "readme.txt" in present:
        readme = archive.read("readme.txt").decode("utf-8-sig")
        check(re.search(r"Portions of this software are copyright © (19|20)\d\d The FreeType Project "
                        r"\(www\.freetype\.org\)\. All rights reserved\.", readme),
              "readme.txt lacks the FreeType credit line")
        licences = sorted(n for n in present if n.startswith("LICENSE"))
        for text in licences + ["lumetra.ini", "[Display]", "colorTheme=", "Checkerboard=",
                                '"%s"' % check_pe.SETTINGS_DIALOG["title"]]:
            check(text in readme, "readme.txt does not mention %s" % text)
        check(not re.search(r"@[A-Z_]+@", readme), "readme.txt has an unfilled placeholder")

    for failure in failures:
        print("FAIL", failure)
    print("release zip %s: %d checks failed" % (os.path.basename(args.zip), len(failures)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
