#!/usr/bin/env python3
"""scripts/check-layers on small trees of its own: each case one include, which the check must let
through or report, in subfolders too."""

import os
import subprocess
import sys
import tempfile

CHECK = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts", "check-layers")

# (file, include line, reported)
CASES = [
    ("render/raster.cpp", '#include "base/paths.h"', False),
    ("host/exports.cpp", '#include "viewer/viewer_window.h"', False),
    ("base/module.h", '#include "render/fit.h"', True),
    ("settings/settings.cpp", '#include "render/fit.h"', True),
    # renderer/ is the lowest layer, and its subfolders are checked too.
    ("renderer/fonts/font_tables.c", '#include "renderer/ascii_case.h"', False),
    ("renderer/filters/filter_engine.cpp", '#include "base/paths.h"', True),
    # The renderer is reached through render/ alone.
    ("render/picture.cpp", "#include <lunasvg.h>", False),
    ("render/drawing.cpp", '#include "renderer/filters/filter_engine.h"', False),
    ("export/export_image.h", "#include <lunasvg.h>", True),
    ("export/export_image.cpp", "#include <plutovg.h>", True),
    ("viewer/viewer_paint.cpp", '#include "renderer/filters/filter_engine.h"', True),
]


def main():
    failures = 0
    for path, line, reported in CASES:
        with tempfile.TemporaryDirectory() as root:
            os.makedirs(os.path.join(root, os.path.dirname(path)))
            with open(os.path.join(root, path), "w") as source:
                source.write(f"// {path}\n{line}\n")
            result = subprocess.run([sys.executable, CHECK, "--root", root], capture_output=True, text=True)
            found = result.returncode == 1 and f"{path}:2:" in result.stdout
            if found != reported or result.returncode not in (0, 1):
                failures += 1
                print(f"FAIL {path}: {line}: {'not ' if reported else ''}reported\n{result.stdout}{result.stderr}")
    print(f"check-layers: {len(CASES) - failures} of {len(CASES)} cases as expected")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
