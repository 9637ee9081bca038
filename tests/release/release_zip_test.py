#!/usr/bin/env python3
"""The release zip as Total Commander reads it: exactly the expected files at its root,
pluginst.inf naming the plugin so that Total Commander offers to install it, both DLLs the
ones just built (and each for its processor), the licence texts of the third-party code, and
readme.txt with the FreeType credit line and where the settings live."""

import argparse
import configparser
import os
import re
import struct
import sys
import zipfile

EXPECTED = {
    "pluginst.inf", "readme.txt", "lumetra.wlx", "lumetra.wlx64",
    "LICENSE-lunasvg.txt", "LICENSE-plutovg.txt", "LICENSE-FreeType.txt", "LICENSE-stb.txt",
    "LICENSE-mingw-w64.txt",
}
MACHINES = {"lumetra.wlx": 0x014C, "lumetra.wlx64": 0x8664}


def pe_machine(data):
    (pe_offset,) = struct.unpack_from("<I", data, 0x3C)
    if data[:2] != b"MZ" or data[pe_offset:pe_offset + 4] != b"PE\0\0":
        return None
    return struct.unpack_from("<H", data, pe_offset + 4)[0]


def normalised(text):
    return re.sub(r"\s+", " ", text.replace("\r\n", "\n")).strip()


def main():
    parser = argparse.ArgumentParser()
    for option in ("zip", "dist", "sources", "mingw-copyright"):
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

    # Licence texts as the library sources and the toolchain carry them.
    plutovg = os.path.join(args.sources, "plutovg")
    verbatim = {
        "LICENSE-lunasvg.txt": os.path.join(args.sources, "LICENSE"),
        "LICENSE-plutovg.txt": os.path.join(plutovg, "LICENSE"),
        "LICENSE-FreeType.txt": os.path.join(plutovg, "source", "FTL.TXT"),
        "LICENSE-mingw-w64.txt": args.mingw_copyright,
    }
    for name, source in verbatim.items():
        if name in present:
            with open(source, "rb") as f:
                check(archive.read(name) == f.read(), "%s is not the text of %s" % (name, source))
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

    # readme.txt: the credit line that the FreeType licence asks for, and the settings file.
    if "readme.txt" in present:
        readme = archive.read("readme.txt").decode("utf-8-sig")
        check(re.search(r"Portions of this software are copyright © (19|20)\d\d The FreeType Project "
                        r"\(www\.freetype\.org\)\. All rights reserved\.", readme),
              "readme.txt lacks the FreeType credit line")
        for text in ("lumetra.ini", "[Display]", "colorTheme=", "Checkerboard="):
            check(text in readme, "readme.txt does not mention %s" % text)
        check(not re.search(r"@[A-Z_]+@", readme), "readme.txt has an unfilled placeholder")

    for failure in failures:
        print("FAIL", failure)
    print("release zip %s: %d checks failed" % (os.path.basename(args.zip), len(failures)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
