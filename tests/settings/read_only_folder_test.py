#!/usr/bin/env python3
"""Settings when the plugin's folder takes no files, as under Program Files: the plugin and a copy
of the test program are placed in a folder that is then mounted read-only, in a mount namespace of
the test's own, and the host's settings file lies in a writable folder.

- The test program's ReadOnlyPluginFolder tests: without the host's folder nothing can be saved;
  with it the settings go there.
- The stand-in host with --ini: the settings step saves lumetra.ini beside the host's settings file,
  and a second viewer window shows the theme saved.

Wine's server opens files for its programs, so the runs use a prefix of their own (made from the
lane's own) whose server starts inside the namespace and sees the folder read-only. Read-only mounts
need root (or sudo without a password); without them the test fails, saying so."""

import argparse
import os
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts"))
from pngio import read_png  # noqa: E402
from wine_prefix import derive  # noqa: E402
from wine_paths import wine_path  # noqa: E402

# Runs the rest of its arguments with the folder in $1 bound read-only over itself.
READ_ONLY = 'mount --bind "$1" "$1" && mount -o remount,bind,ro "$1" "$1" && shift && exec "$@"'
DRAWING = '<svg xmlns="http://www.w3.org/2000/svg" width="20" height="10"><rect width="10" height="10"/></svg>'


def prepare(args):
    """The folders, then this script again inside a namespace with the plugin's folder read-only."""
    shutil.rmtree(args.work, ignore_errors=True)
    plugin_folder = os.path.join(args.work, "plugin")
    os.makedirs(plugin_folder)
    os.makedirs(os.path.join(args.work, "host"))
    shutil.copy(args.plugin, plugin_folder)
    shutil.copy(args.tests, os.path.join(plugin_folder, "lumetra.exe"))
    with open(os.path.join(args.work, "drawing.svg"), "w") as f:
        f.write(DRAWING)
    prefix = [] if os.geteuid() == 0 else ["sudo", "-n", "--preserve-env"]
    command = prefix + ["unshare", "--mount", "--propagation", "private", "--", "sh", "-c", READ_ONLY, "sh",
                        plugin_folder, sys.executable, os.path.abspath(__file__), "--inside"] + sys.argv[1:]
    result = subprocess.run(command)
    if result.returncode == 2:
        print("read-only folder: could not mount the plugin's folder read-only (needs root or sudo)")
    return result.returncode


def inside(args):
    plugin_folder = os.path.join(args.work, "plugin")
    host_folder = os.path.join(args.work, "host")
    plugin = os.path.join(plugin_folder, os.path.basename(args.plugin))
    drawing = os.path.join(args.work, "drawing.svg")
    environment = dict(os.environ, LUMETRA_WINEPREFIX=args.prefix, LUMETRA_HOST_SETTINGS=wine_path(host_folder))
    failures = []

    def check(condition, message):
        if not condition:
            failures.append(message)

    def run(command, quiet=False):
        output = subprocess.DEVNULL if quiet else subprocess.PIPE
        result = subprocess.run([args.runner] + command, stdout=output, stderr=subprocess.STDOUT, text=True,
                                timeout=180, env=environment)
        return result.returncode, result.stdout or ""

    if os.access(plugin_folder, os.W_OK) and not os.statvfs(plugin_folder).f_flag & os.ST_RDONLY:
        print("read-only folder: the plugin's folder is writable")
        return 1
    derive(args.runner, args.base_prefix, args.prefix)
    # This prefix's server starts here, in the namespace, writing nowhere.
    run(["wineserver", "-p"], quiet=True)
    run(["cmd.exe", "/c", "exit"], quiet=True)
    try:
        code, output = run([wine_path(os.path.join(plugin_folder, "lumetra.exe")),
                            "--gtest_filter=ReadOnlyPluginFolder.*"])
        check(code == 0 and "[  PASSED  ] 1 test." in output and "SKIPPED" not in output,
              "ReadOnlyPluginFolder in the read-only folder:\n" + output)

        # The whole path through the stand-in host and the dialog.
        saved = os.path.join(host_folder, "lumetra.ini")
        if os.path.exists(saved):
            os.remove(saved)
        ini = os.path.join(host_folder, "wincmd.ini")
        code, output = run([wine_path(args.host), "view", wine_path(plugin), wine_path(drawing), "--size", "200x100",
                            "--ini", wine_path(ini), "--script", "settings 2 0"])
        check(code == 0, "settings step exited %d: %s" % (code, output))
        contents = open(saved).read().split() if os.path.exists(saved) else []
        check(contents == ["[Display]", "colorTheme=2", "Checkerboard=0"], "the host's folder holds %r" % contents)
        check(not os.path.exists(os.path.join(plugin_folder, "lumetra.ini")), "a settings file beside the plugin")
        shot = os.path.join(args.work, "second.png")
        code, output = run([wine_path(args.host), "view", wine_path(plugin), wine_path(drawing), "--size",
                            "200x100", "--ini", wine_path(ini), "--shot", wine_path(shot)])
        if os.path.exists(shot):
            _, _, rows = read_png(shot)
            check(tuple(rows[95][15:18]) == (0x24, 0x24, 0x24),
                  "the second viewer is not dark: %r" % (tuple(rows[95][15:18]),))
        else:
            check(False, "no screenshot of the second viewer: %s" % output)
    finally:
        run(["wineserver", "-k"], quiet=True)

    for failure in failures:
        print("FAIL", failure)
    print("read-only folder: %d checks failed" % len(failures))
    return 1 if failures else 0


def main():
    parser = argparse.ArgumentParser()
    for option in ("runner", "host", "plugin", "tests", "work", "base-prefix", "prefix"):
        parser.add_argument("--" + option, required=True)
    parser.add_argument("--inside", action="store_true")
    args = parser.parse_args()
    return inside(args) if args.inside else prepare(args)


if __name__ == "__main__":
    sys.exit(main())
