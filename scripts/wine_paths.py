#!/usr/bin/env python3
"""Unix paths in the spelling Wine programs use: drive Z: is this machine's root, in both lanes.

    wine_paths.py host-args ARGUMENTS...   prints the stand-in host's arguments, one per line
                                           (NUL-separated with -0), with the paths among them
                                           turned into Wine's spelling

Which arguments are paths: the plugin, the drawing and the thumbnail's output file by their place,
the values of --shot, --ini and --reference by their option, and any other argument that is an absolute path,
names something that exists, or holds a '/' and names something in a folder that exists. The text
of --script is left alone: paths inside it are the caller's business.
"""

import os
import sys

# Places (after the mode word) that always hold paths, and options whose value is a path.
PATH_PLACES = {"thumb": (1, 2, 5), "view": (1, 2)}
PATH_OPTIONS = ("--shot", "--ini", "--reference")
LITERAL_OPTIONS = ("--script", "--size")


def wine_path(path):
    """Z:\\... for a Unix path, absolute or relative to the working folder."""
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def looks_like_path(argument):
    if not argument or argument.startswith("-"):
        return False
    if argument.startswith("/") or os.path.exists(argument):
        return True
    return "/" in argument and os.path.isdir(os.path.dirname(argument) or ".")


def host_arguments(arguments):
    """The stand-in host's command line with its paths in Wine's spelling."""
    if not arguments:
        return []
    mode, rest = arguments[0], list(arguments[1:])
    places = PATH_PLACES.get(mode, ())
    out = [mode]
    i = 0
    while i < len(rest):
        argument = rest[i]
        if argument in PATH_OPTIONS + LITERAL_OPTIONS and i + 1 < len(rest):
            value = rest[i + 1]
            out += [argument, wine_path(value) if argument in PATH_OPTIONS else value]
            i += 2
            continue
        positional = i + 1
        out.append(wine_path(argument) if positional in places or looks_like_path(argument) else argument)
        i += 1
    return out


def main(argv):
    if len(argv) < 2 or argv[1] != "host-args":
        sys.exit("usage: wine_paths.py host-args [-0] ARGUMENTS...")
    arguments = argv[2:]
    separator = "\n"
    if arguments and arguments[0] == "-0":
        separator, arguments = "\0", arguments[1:]
    sys.stdout.write("".join(a + separator for a in host_arguments(arguments)))


if __name__ == "__main__":
    main(sys.argv)
