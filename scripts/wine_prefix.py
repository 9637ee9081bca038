#!/usr/bin/env python3
"""Wine prefixes made from a lane's own prefix instead of from nothing:

    wine_prefix.py derive RUNNER BASE TARGET [-- COMMAND...]
        makes TARGET from BASE unless TARGET has a registry; COMMAND (a Windows program and its
        arguments, such as reg add ...) runs in the new prefix before it takes its name

A prefix holds a copy of every Windows DLL of its Wine (0.7 GB for the 64-bit lane, 1.4 GB for the
32-bit lane, which has both sets), and wineboot takes half a minute or more to write one. A derived
prefix shares those files with its base through hard links, so it costs a few megabytes and a
second. Wine never writes its installed DLLs back while the Wine that installed them stays the
same; everything it does write (the registry, whose server replaces its files whole, the users'
folders, the update stamp) is copied, not linked, so nothing done in one prefix shows in the other.
Where links cannot be made (another file system), files are copied."""

import os
import shutil
import subprocess
import sys

# Only large files below drive_c/windows are shared; below this size a copy costs next to nothing.
LINK_FROM_BYTES = 64 * 1024


def has_registry(prefix):
    return os.path.exists(os.path.join(prefix, "system.reg"))


def run_in(runner, prefix, commands):
    """Each command under the lane's runner in the prefix, then waits for its server to have
    written the registry out."""
    environment = dict(os.environ, LUMETRA_WINEPREFIX=prefix)
    for command in commands + [["wineserver", "-w"]]:
        subprocess.run([runner] + command, env=environment, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                       timeout=600)


def shareable(relative, size):
    parts = relative.split(os.sep)
    return len(parts) > 2 and parts[0] == "drive_c" and parts[1] == "windows" and size >= LINK_FROM_BYTES


def copy_tree(base, partial):
    """Folders and symbolic links recreated, large Windows files linked, the rest copied."""
    for folder, folders, files in os.walk(base):
        relative_folder = os.path.relpath(folder, base)
        destination = os.path.normpath(os.path.join(partial, relative_folder))
        os.makedirs(destination, exist_ok=True)
        for name in folders + files:
            source = os.path.join(folder, name)
            copy = os.path.join(destination, name)
            if os.path.islink(source):
                os.symlink(os.readlink(source), copy)
                if name in folders:
                    folders.remove(name)  # not walked: the link points elsewhere
            elif name in files:
                if shareable(os.path.join(relative_folder, name), os.path.getsize(source)):
                    try:
                        os.link(source, copy)
                        continue
                    except OSError:
                        pass
                shutil.copy2(source, copy)


def derive(runner, base, target, command=None):
    if has_registry(target):
        return
    if not has_registry(base):
        run_in(runner, base, [["wineboot", "-i"]])
    if not has_registry(base):
        raise RuntimeError("could not make the Wine prefix %s" % base)
    partial = target + ".partial"
    shutil.rmtree(partial, ignore_errors=True)
    copy_tree(base, partial)
    if command:
        run_in(runner, partial, [command])
    # Only a finished prefix takes the target's name, so an interrupted one is never mistaken for it.
    shutil.rmtree(target, ignore_errors=True)
    os.rename(partial, target)


def main(argv):
    command = None
    if "--" in argv:
        command = argv[argv.index("--") + 1:]
        argv = argv[:argv.index("--")]
    if len(argv) != 5 or argv[1] != "derive" or command == []:
        sys.stderr.write(__doc__)
        return 2
    derive(*argv[2:], command=command)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
