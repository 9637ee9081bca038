"""How every Python runner takes the lanes it drives: for each lane its name, the build's wine-run,
the stand-in host and the plugin, as --lane NAME --runner WINE_RUN --host HOST --plugin PLUGIN
(scripts/lib.sh's lane_arguments writes them). A runner of several lanes takes the four once a
lane, in that order.
"""

import argparse
import collections

Lane = collections.namedtuple("Lane", "name runner host plugin")


def add_lane_arguments(parser, several=False):
    """The lane options; with several, each may be given once a lane."""
    action = "append" if several else "store"
    parser.add_argument("--lane", action=action, default=[] if several else "x64",
                        help="the lane's name: x64 or x86" + (" (once a lane)" if several else ""))
    for option, what in (("runner", "the lane's wine-run"), ("host", "the stand-in host"), ("plugin", "the plugin")):
        parser.add_argument("--" + option, action=action, required=True, help=what)


def lanes_of(args):
    """The lanes named by add_lane_arguments(several=True)."""
    counts = {len(args.lane), len(args.runner), len(args.host), len(args.plugin)}
    if len(counts) != 1:
        raise argparse.ArgumentTypeError("--lane, --runner, --host and --plugin go together, once a lane")
    return [Lane(*values) for values in zip(args.lane, args.runner, args.host, args.plugin)]


def lane_of(args):
    """The one lane named by add_lane_arguments()."""
    return Lane(args.lane, args.runner, args.host, args.plugin)
