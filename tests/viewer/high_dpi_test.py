#!/usr/bin/env python3
"""The viewer on screens scaled to 150 % and 200 %: the test program's HighDpiTest cases, run in a
Wine prefix of this lane's own for each DPI (LogPixels 144 and 192 under HKCU\\Control Panel\\Desktop),
made on the first run from the lane's own prefix and kept in the build tree. A skipped case fails
the run."""

import argparse
import os
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts"))
from wine_prefix import derive  # noqa: E402

DPIS = (144, 192)


def main():
    parser = argparse.ArgumentParser()
    for option in ("runner", "tests", "base-prefix", "prefix-base"):
        parser.add_argument("--" + option, required=True)
    args = parser.parse_args()
    failures = []
    for dpi in DPIS:
        prefix = "%s%d" % (args.prefix_base, dpi)
        environment = dict(os.environ, LUMETRA_WINEPREFIX=prefix, LUMETRA_TEST_DPI=str(dpi))

        def run(command, quiet=True):
            result = subprocess.run([args.runner] + command, env=environment, text=True, timeout=300,
                                    stdout=subprocess.DEVNULL if quiet else subprocess.PIPE, stderr=subprocess.STDOUT)
            return result.returncode, result.stdout or ""

        derive(args.runner, args.base_prefix, prefix,
               ["reg", "add", "HKCU\\Control Panel\\Desktop", "/v", "LogPixels", "/t", "REG_DWORD", "/d", str(dpi),
                "/f"])
        # Its own server, started writing nowhere so that no pipe stays open behind the run.
        run(["wineserver", "-p"])
        run(["cmd.exe", "/c", "exit"])
        try:
            code, output = run([args.tests, "--gtest_filter=HighDpiTest.*"], quiet=False)
        finally:
            run(["wineserver", "-k"])
        print("---- %d DPI ----\n%s" % (dpi, output))
        if code != 0 or "SKIPPED" in output or "[  PASSED  ] 3 tests." not in output:
            failures.append(dpi)
    print("high DPI: %s" % ("failed at %s" % failures if failures else "passed at %s DPI" % " and ".join(map(str, DPIS))))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
