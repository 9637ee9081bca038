#!/usr/bin/env python3
"""Hostile and degenerate SVG files, and how the plugin copes with them.

    hostile.py generate DIR                                   writes the generated cases into DIR
    hostile.py run DIR REPORT_BASE --lane L --runner R --host H --plugin P
                                                              runs every file of DIR through the
                                                              stand-in host of the lane

Each file goes through the thumbnail path (256x256) and a viewer window (1024x768, one zoom step
in by the wheel, one screenshot), each in a process of its own with a 1 MB main stack, as the file
manager's threads have. For each run the report gives the result, wall time, CPU time and the peak
resident memory of the process. REPORT_BASE.tsv and REPORT_BASE.md are written.

The lane comes as scripts/lanes.py has it; scripts/hostile gives it.
"""

import argparse
import base64
import gzip
import os
import random
import struct
import subprocess
import sys
import time
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from lanes import add_lane_arguments, lane_of  # noqa: E402
from wine_paths import wine_path  # noqa: E402

SVG = '<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink"'


def svg(attributes, body):
    return f"{SVG} {attributes}>{body}</svg>"


def nested(depth):
    return svg('width="10" height="10"', "<g>" * depth + '<rect width="10" height="10"/>' + "</g>" * depth)


def laughs():
    entities = ['<!ENTITY l0 "lol">'] + [f'<!ENTITY l{i} "{f"&l{i - 1};" * 10}">' for i in range(1, 10)]
    return ('<?xml version="1.0"?><!DOCTYPE svg [' + "".join(entities) + "]>"
            + svg('width="100" height="100"', f"<text y='20' {FONT}>&l9;</text>"))


def use_fanout(levels, width, leaf='<rect id="g0" width="1" height="1"/>'):
    groups = "".join(f'<g id="g{i}">' + f'<use href="#g{i - 1}"/>' * width + "</g>" for i in range(1, levels + 1))
    return svg('width="100" height="100"', f"<defs>{leaf}{groups}</defs><use href=\"#g{levels}\"/>")


def use_chain(length):
    groups = "".join(f'<g id="g{i}"><use href="#g{i - 1}"/></g>' for i in range(1, length + 1))
    return svg('width="100" height="100"',
               f'<defs><rect id="g0" width="10" height="10"/>{groups}</defs><use href="#g{length}"/>')


def filtered(primitives, region=""):
    return svg('width="1000" height="1000"', f'<filter id="f" {region}>{primitives}</filter>'
               '<rect x="100" y="100" width="800" height="800" fill="#080" filter="url(#f)"/>')


def filtered_use_fanout(levels, width):
    """Every level a group with a blur and a shadow, holding width uses of the level below."""
    groups = "".join(f'<g id="g{i}" filter="url(#f)">' + f'<use href="#g{i - 1}" x="{i}"/>' * width + "</g>"
                     for i in range(1, levels + 1))
    return svg('width="1000" height="1000"',
               '<filter id="f"><feGaussianBlur stdDeviation="3"/><feOffset dx="2" dy="2"/>'
               '<feMerge><feMergeNode/><feMergeNode in="SourceGraphic"/></feMerge></filter>'
               f'<defs><rect id="g0" width="900" height="900" fill="#080" filter="url(#f)"/>{groups}</defs>'
               f'<use href="#g{levels}"/>')


def png(width, height, row_byte=0):
    """A grey PNG of the given size; all-equal rows compress about a thousand to one."""
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    compressor = zlib.compressobj(9)
    row = b"\0" + bytes([row_byte]) * width
    data = b"".join(compressor.compress(row) for _ in range(height)) + compressor.flush()
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 0, 0, 0, 0))
            + chunk(b"IDAT", data) + chunk(b"IEND", b""))


def image(data, width=100, height=100):
    encoded = base64.b64encode(data).decode()
    return svg(f'width="{width}" height="{height}"',
               f'<image width="{width}" height="{height}" href="data:image/png;base64,{encoded}"/>')


def chain(count, link, last, start=""):
    """start, then count links, the ith naming the one before it, then what draws the last."""
    return svg('width="100" height="100"', start + "".join(link(i) for i in range(1, count + 1)) + last(count))


def reference_chains(count):
    """Shallow elements each referring to the next: the library recurses once a step."""
    rect = '<rect width="100" height="100"'
    yield "clip-path-chain", chain(count, lambda i: f'<clipPath id="c{i}" clip-path="url(#c{i - 1})">{rect}/></clipPath>',
                                   lambda n: f'{rect} clip-path="url(#c{n})"/>', f'<clipPath id="c0">{rect}/></clipPath>')
    yield "clip-path-child-chain", chain(
        count, lambda i: f'<clipPath id="c{i}">{rect} clip-path="url(#c{i - 1})"/></clipPath>',
        lambda n: f'{rect} clip-path="url(#c{n})"/>', f'<clipPath id="c0">{rect}/></clipPath>')
    yield "mask-chain", chain(count, lambda i: f'<mask id="m{i}" mask="url(#m{i - 1})">{rect} fill="white"/></mask>',
                              lambda n: f'{rect} mask="url(#m{n})"/>', f'<mask id="m0">{rect} fill="white"/></mask>')
    yield "marker-chain", chain(
        count, lambda i: f'<marker id="k{i}"><path d="M0 0L2 2" stroke="black" marker-start="url(#k{i - 1})"/></marker>',
        lambda n: f'<path d="M5 5L90 90" stroke="black" marker-start="url(#k{n})"/>',
        '<marker id="k0"><path d="M0 0L2 2" stroke="black"/></marker>')
    yield "pattern-chain", chain(
        count, lambda i: f'<pattern id="p{i}" width="8" height="8" patternUnits="userSpaceOnUse">'
                         f'<rect width="8" height="8" fill="url(#p{i - 1})"/></pattern>',
        lambda n: f'{rect} fill="url(#p{n})"/>',
        '<pattern id="p0" width="8" height="8" patternUnits="userSpaceOnUse"><rect width="4" height="4"/></pattern>')
    yield "use-group-chain", chain(count, lambda i: f'<g id="u{i}"><use href="#u{i - 1}"/></g>',
                                   lambda n: f'</defs><use href="#u{n}"/>', f'<defs>{rect} id="u0"/>')
    yield "use-symbol-chain", chain(count, lambda i: f'<symbol id="s{i}"><use href="#s{i - 1}"/></symbol>',
                                    lambda n: f'</defs><use href="#s{n}"/>', f'<defs>{rect} id="s0"/>')
    yield "not-selector-nested", svg('width="100" height="100"', "<style>rect" + ":not(" * (5 * count) + ".a"
                                     + ")" * (5 * count) + " { fill: red }</style>" + f"{rect}/>")
    yield "filter-groups-nested", svg('width="100" height="100"', '<filter id="f"><feOffset dx="1"/></filter>'
                                      + '<g filter="url(#f)">' * count + f"{rect}/>" + "</g>" * count)
    yield "tspan-nested", svg('width="100" height="100"', f'<text y="50" {FONT}>' + "<tspan>a" * count
                              + "</tspan>" * count + "</text>")
    inner = svg('width="100" height="100"', "<g>" * count + f"{rect}/>" + "</g>" * count)
    yield "svg-image-nested", svg('width="100" height="100"', '<image width="100" height="100" href="data:image/svg+xml;base64,'
                                  + base64.b64encode(inner.encode()).decode() + '"/>')
    # Each level asked for the viewport around it twice: the time doubled a level.
    yield "svg-percent-nested-40", svg('width="100" height="100"', '<svg width="100%" height="100%">' * 40
                                       + f"{rect}/>" + "</svg>" * 40)


def disagreeing_markup(depth):
    """Markup that a reading of the text other than the parser's could take wrongly: quoted '>' and
    comment openers in a DOCTYPE's internal subset, tags hidden in comments, CDATA, processing
    instructions and quoted values, then a drawing nested depth deep."""
    deep = "<g>" * depth + '<rect width="10" height="10"/>' + "</g>" * depth
    for name, subset in (("gt-comment", '<!ENTITY a "> <!-- ">'), ("pi", '<!ENTITY a "> <?">'),
                         ("single-quoted-comment", "<!ENTITY a '> <!--'>")):
        yield f"doctype-subset-{name}", f"<!DOCTYPE svg [ {subset} ]>" + svg('width="10" height="10"', deep) + "<!-- -->"
    hidden = "<!-- </g></g> --><![CDATA[</g></g>]]><?pi </g></g> ?><g a=\"</g>\" b='</g>'>"
    yield "markup-hiding-tags", svg('width="10" height="10"', hidden + deep + "</g>")
    yield "markup-faking-tags", svg('width="10" height="10"', '<!-- <g> --><![CDATA[<g>]]><?pi <g> ?>' * depth + deep)


# Arial is what Windows has; the test machines' Wine prefix has Liberation fonts instead.
FONT = 'font-family="Arial, Liberation Sans"'


def cases():
    rng = random.Random(1)
    yield "entity-laughs", laughs()
    yield "use-cycle", svg('width="100" height="100"',
                           '<g id="a"><use href="#b"/></g><g id="b"><use href="#a"/></g><use href="#a"/>')
    yield "use-fanout-2x10", use_fanout(10, 2)
    yield "use-fanout-10x10", use_fanout(10, 10)
    yield "use-fanout-bigpath", use_fanout(
        20, 2, '<path id="g0" stroke="red" d="M0 0 '
        + " ".join(f"L{rng.randint(0, 100)} {rng.randint(0, 100)}" for _ in range(20000)) + '"/>')
    yield "use-fanout-bigtext", use_fanout(20, 2, f'<text id="g0" y="50" {FONT}>' + "x" * 100000 + "</text>")
    yield "use-chain-3000", use_chain(3000)
    for depth in (300, 10**4, 10**5, 10**6):
        yield f"nesting-{depth}", nested(depth)
    yield from disagreeing_markup(3000)
    yield from reference_chains(20000)
    for name, value in (("1e9", "1e9"), ("1e38", "1e38"), ("inf", "inf"), ("NaN", "NaN"), ("negative", "-5"),
                        ("zero", "0")):
        yield f"size-{name}", svg(f'width="{value}" height="{value}"', '<rect width="5" height="5"/>')
    yield "viewbox-zero", svg('viewBox="0 0 0 0"', '<rect width="5" height="5"/>')
    yield "path-1e6-commands", svg('width="100" height="100"', '<path d="M0 0 '
                                   + " ".join(f"L{i % 100} {(i * 7) % 100}" for i in range(10**6)) + '"/>')
    stops = "".join(f'<stop offset="{i / 10**5:.6f}" stop-color="#{(i * 97) & 0xFFFFFF:06x}"/>' for i in range(10**5))
    yield "gradient-1e5-stops", svg('width="100" height="100"',
                                    f'<linearGradient id="g">{stops}</linearGradient>'
                                    '<rect width="100" height="100" fill="url(#g)"/>')
    yield "dash-0.001-long-path", svg('width="1000" height="1000"',
                                      '<path d="M0 0 L100000 100000" stroke="black" stroke-dasharray="0.001"/>')
    yield "dash-0.15-long-path", svg('width="1000" height="1000"',
                                     '<path d="M0 0 L100000 100000" stroke="black" stroke-dasharray="0.15"/>')
    yield "arc-to-3e38", svg('width="100" height="100"', '<path d="M.7 0A.8.7 0 0 0 3e38.1" stroke="black"/>')
    yield "curve-to-8e6", svg('width="256" height="269"', '<path d="M100 100C0 0 0 0 8147597 62Z" fill="red"/>')
    yield "text-1e6-chars", svg('width="1000" height="1000"', f'<text y="20" {FONT}>' + "a" * 10**6 + "</text>")
    # A thousand trefs of a text of 100,000 characters, and a text path a million characters long.
    yield "tref-fanout", svg('width="100" height="100"',
                             f'<defs><text id="t">{"x" * 100000}</text></defs><text y="50" {FONT}>'
                             + '<tref href="#t"/>' * 1000 + "</text>")
    yield "textpath-1e6-chars", svg('width="1000" height="1000"',
                                    '<path id="p" d="M0 500 C 250 0 750 1000 1000 500"/>'
                                    f'<text {FONT}><textPath href="#p">' + "AV" * 500000 + "</textPath></text>")
    # Shaping: a million switches between directions and between faces (Arabic, which the
    # Liberation fonts lack, asks for a fallback face each time), ten thousand scripts in one line,
    # and a million Arabic letters joined into one word.
    yield "text-1e6-bidi-switches", svg('width="1000" height="1000"', f'<text y="20" {FONT}>' + "a\u05d0" * 500000 + "</text>")
    yield "text-1e6-fallback-switches", svg('width="1000" height="1000"', f'<text y="20" {FONT}>' + "a\u0628" * 500000 + "</text>")
    yield "text-10000-scripts", svg('width="1000" height="1000"', f'<text y="20" {FONT}>' + "".join(
        chr(start + i % 16) for i in range(10000) for start in
        (0x41, 0x391, 0x410, 0x5D0, 0x628, 0x915, 0xE01, 0x10D0, 0x3041, 0x4E00, 0xAC00, 0x1200, 0xD05, 0x1780)[i % 14:i % 14 + 1])
        + "</text>")
    yield "text-1e6-arabic", svg('width="1000" height="1000"', f'<text y="20" direction="rtl" {FONT}>'
                                 + "\u0628\u0650" * 500000 + "</text>")
    # Font features: a million axis settings in one declaration, and ten thousand texts each at
    # other axis values and style.
    yield "text-1e6-variation-settings", svg('width="1000" height="1000"', f'<text y="20" {FONT} style="font-variation-settings: '
                                             + ", ".join(f"'w{i % 1000:03d}' {i}" for i in range(10**6)) + '">Bold</text>')
    yield "text-10000-variations", svg('width="1000" height="1000"', "".join(
        f'<text y="{i % 1000}" {FONT} font-style="{("normal", "italic", "oblique")[i % 3]}" '
        f'style="font-variation-settings: \'wght\' {100 + i % 900}, \'wdth\' {25 + i // 900}">Bold</text>' for i in range(10000)))
    # Text layout: a million characters down a vertical line, upright and sideways by turns (a
    # run each), a million bidi controls, overrides nested as deep as elements may nest, and a
    # million characters under an override.
    yield "text-vertical-1e6-switches", svg('width="1000" height="1000"', f'<text x="500" writing-mode="tb" {FONT}>'
                                            + "a\u65e5" * 500000 + "</text>")
    yield "text-1e6-bidi-controls", svg('width="1000" height="1000"', f'<text y="20" {FONT}>'
                                        + "\u202e\u05d0\u202a\u2067a\u2069\u202c" * 166667 + "</text>")
    yield "text-override-nested-250", svg('width="1000" height="1000"', f'<text y="20" {FONT}>' + "".join(
        f'<tspan direction="{("rtl", "ltr")[i % 2]}" unicode-bidi="bidi-override">a\u05d0' for i in range(250))
        + "</tspan>" * 250 + "</text>")
    yield "text-1e6-override", svg('width="1000" height="1000"', f'<text y="20" direction="rtl" unicode-bidi="bidi-override" {FONT}>'
                                   + "a\u0628" * 500000 + "</text>")
    yield "pattern-tiny-tile", svg('width="1000" height="1000"',
                                   '<pattern id="p" width="0.01" height="0.01" patternUnits="userSpaceOnUse">'
                                   '<rect width="0.005" height="0.005"/></pattern>'
                                   '<rect width="1000" height="1000" fill="url(#p)"/>')
    # Filters and blend modes: box blurs whatever the deviation, layers kept to what can be seen, and a
    # budget of layer pixels times steps for each rendering.
    yield "filter-stddeviation-1e9", filtered('<feGaussianBlur stdDeviation="1e9"/>')
    yield "filter-region-1e6-wide", filtered('<feGaussianBlur stdDeviation="20"/>',
                                             'filterUnits="userSpaceOnUse" x="-500000" y="0" width="1000000" height="1000"')
    yield "filter-chain-10000", filtered('<feGaussianBlur stdDeviation="2"/>' * 10000)
    yield "filter-morphology-radius-1e9", filtered('<feMorphology operator="dilate" radius="1e9"/>')
    yield "filter-nested-use-6x6", filtered_use_fanout(6, 6)
    yield "filter-10000-elements", svg('width="1000" height="1000"', "".join(
        f'<circle cx="{(i % 100) * 10 + 5}" cy="{(i // 100) * 10 + 5}" r="4" filter="blur(2px) drop-shadow(1px 1px 1px)"/>'
        for i in range(10000)))
    # Lighting, turbulence, convolution, displacement and feImage: each step's work counts on the budget, and
    # octaves, kernels and the pictures feImage places are capped.
    lit = '<feDiffuseLighting surfaceScale="1e9"><fePointLight x="500" y="500" z="1e9"/></feDiffuseLighting>'
    yield "filter-lighting-huge-surface", filtered(
        lit, 'filterUnits="userSpaceOnUse" x="-500000" y="-500000" width="1000000" height="1000000"')
    yield "filter-lighting-chain-1000", filtered(lit * 1000)
    yield "filter-turbulence-1e9-octaves", filtered('<feTurbulence baseFrequency="0.05" numOctaves="1000000000"/>')
    yield "filter-turbulence-stitched-1e30", filtered(
        '<feTurbulence baseFrequency="1e30" numOctaves="24" stitchTiles="stitch" type="fractalNoise"/>')
    yield "filter-convolve-order-10000", filtered('<feConvolveMatrix order="10000" kernelMatrix="1"/>')
    yield "filter-convolve-64-wrap", filtered(
        f'<feConvolveMatrix order="64" edgeMode="wrap" kernelMatrix="{" ".join(["1"] * 4096)}"/>' * 10)
    yield "filter-displacement-scale-1e9", filtered(
        '<feTurbulence baseFrequency="0.05" result="t"/>'
        '<feDisplacementMap in="SourceGraphic" in2="t" scale="1e9" xChannelSelector="R" yChannelSelector="G"/>')
    yield "filter-feimage-loop", svg('width="1000" height="1000"',
                                     '<filter id="a"><feImage href="#b"/></filter><filter id="b"><feImage href="#a1"/>'
                                     '</filter><rect id="a1" width="900" height="900" filter="url(#a)"/>'
                                     '<rect id="b" width="900" height="900" filter="url(#b)"/>')
    images = "".join(f'<g id="g{i}" filter="url(#f{i})"><rect width="900" height="900" fill="#080"/></g>'
                     f'<filter id="f{i + 1}">' + f'<feImage href="#g{i}"/>' * 10 + "</filter>" for i in range(8))
    yield "filter-feimage-fanout-10x8", svg('width="1000" height="1000"',
                                            f'<filter id="f0"><feOffset/></filter><defs>{images}</defs>'
                                            '<rect width="900" height="900" filter="url(#f8)"/>')
    drawn = '<rect width="900" height="900" fill="#080"/>'
    for _ in range(6):
        inner = base64.b64encode(svg('width="900" height="900"', drawn).encode()).decode()
        drawn = (f'<filter id="n"><feImage href="data:image/svg+xml;base64,{inner}"/></filter>'
                 '<g id="c"><rect width="900" height="900" filter="url(#n)"/></g>' + '<use href="#c"/>' * 10)
    yield "filter-feimage-svg-data-url-6-deep", svg('width="1000" height="1000"', drawn)
    yield "blend-10000-layers", svg('width="1000" height="1000"', "".join(
        f'<rect width="1000" height="1000" fill="#{(i * 7919) & 0xFFFFFF:06x}" style="mix-blend-mode:'
        f'{("multiply", "hue", "soft-light")[i % 3]}"/>' for i in range(10000)))
    yield "image-50mb-garbage", image(rng.randbytes(50 * 1024 * 1024 * 3 // 4))
    yield "image-50mb-png", image(png(4096, 3072)[:8] + rng.randbytes(50 * 1024 * 1024 * 3 // 4))
    yield "image-bomb-20000x20000", image(png(20000, 20000))
    whole = nested(50)
    yield "truncated", whole[: len(whole) // 2]
    yield "random-bytes", rng.randbytes(100000)
    yield "nul-bytes", b"\0" * 1000 + svg('width="100" height="100"', '<rect width="5" height="5"/>').encode()
    yield "utf16", b"\xff\xfe" + svg('width="100" height="100"', '<rect width="5" height="5"/>').encode("utf-16-le")
    # Compressed drawings (.svgz): a bomb of a gigabyte in about a megabyte, one compressed twice,
    # streams damaged or cut short, and ten thousand members.
    yield "svgz-bomb-1gb", gzip_bomb(1 << 30)
    # Plain text is capped as inflated text is: a drawing of a gigabyte is refused before it is read.
    yield "plain-1gb", lambda out: plain_drawing(out, 1 << 30)
    small = svg('width="100" height="100"', '<rect width="50" height="50" fill="red"/>').encode()
    yield "svgz-nested", gzip.compress(gzip.compress(small))
    damaged = bytearray(gzip.compress(svg('width="100" height="100"', "<rect width='5' height='5'/>" * 200).encode()))
    damaged[len(damaged) // 2] ^= 0xFF
    yield "svgz-corrupt", bytes(damaged)
    yield "svgz-truncated", gzip.compress(small)[:-20]
    yield "svgz-10000-members", gzip.compress(small[:-6]) + b"".join(gzip.compress(b"<!---->") for _ in range(10000)) \
        + gzip.compress(b"</svg>")
    yield from linked_images()


def linked_images():
    """Drawings that link image files beside them (companions keep their own names): loops, fan-outs,
    files beyond the size caps, and names of network paths and devices, none of which is opened."""
    tile = '<image width="100" height="100" href="{}"/>'
    yield "linked-loop-a.svg", svg('width="100" height="100"', tile.format("linked-loop-b.svg"))
    yield "linked-loop-b.svg", svg('width="100" height="100"', '<rect width="50" height="50" fill="red"/>'
                                   + tile.format("linked-loop-a.svg") + tile.format("linked-loop-b.svg"))
    # Ten thousand images of the looping drawings, and of a decompression bomb.
    yield "linked-fanout.svg", svg('width="100" height="100"', tile.format("linked-loop-b.svg") * 10000)
    yield "linked-bomb-fanout.svg", svg('width="100" height="100"', tile.format("linked-bomb.png") * 10000)
    yield "linked-bomb.png", png(20000, 20000)
    yield "linked-huge.svg", svg('width="100" height="100"', tile.format("linked-huge.png"))
    yield "linked-huge.png", lambda out: out.write(png(16, 16)[:8] + b"\0" * (40 << 20))
    names = ["\\\\server\\share\\a.png", "//server/share/a.png", "file://server/share/a.png",
             "file:////server/share/a.png", "%5C%5Cserver%5Cshare%5Ca.png", "\\\\.\\PhysicalDrive0",
             "\\\\?\\C:\\Windows\\win.ini", "//./pipe/x", "CON", "nul.png", "COM1", "LPT1.svg",
             "http://127.0.0.1:9/a.png", "smb://server/share/a.png", "C:a.png"]
    yield "linked-network-and-devices.svg", svg('width="100" height="100"', "".join(tile.format(n) for n in names))


    # Animations: ten thousand of them repeating every microsecond, a values list of a million entries
    # (paced, so that its distances are computed), a chain of ten thousand sync bases, and CSS
    # keyframes of a hundred thousand steps on ten thousand elements.
    yield "anim-10000-1us", svg('width="1000" height="1000"', "".join(
        f'<rect x="{(i % 100) * 10}" y="{(i // 100) * 10}" width="8" height="8"><animate attributeName="fill" '
        f'values="red;blue;green" dur="1us" repeatCount="indefinite"/><animateTransform attributeName="transform" '
        f'type="rotate" from="0" to="360" dur="0.000001s" repeatCount="indefinite"/></rect>' for i in range(10000)))
    yield "anim-values-1e6", svg('width="100" height="100"',
                                 '<rect width="10" height="10"><animate attributeName="x" calcMode="paced" values="'
                                 + ";".join(str(i % 90) for i in range(10**6))
                                 + '" dur="10s" repeatCount="indefinite"/></rect>')
    yield "anim-sync-chain-10000", svg('width="100" height="100"', '<rect width="10" height="10">' + "".join(
        f'<animate id="a{i}" attributeName="x" from="0" to="90" dur="1ms" begin="a{i + 1}.end"/>'
        for i in range(10000)) + '<animate id="a10000" attributeName="y" to="50" dur="1ms"/></rect>')
    yield "anim-css-1e5-keyframes", svg('width="1000" height="1000"',
                                        "<style>rect{animation:k 1s steps(1000) infinite}@keyframes k{"
                                        + "".join(f"{i / 1000:.3f}%{{opacity:{(i % 10) / 10}}}" for i in range(10**5))
                                        + "}</style>" + '<rect width="5" height="5"/>' * 10000)


def plain_drawing(out, size):
    """A drawing of small squares, size bytes of text, written a piece at a time."""
    out.write(f'{SVG} width="1000" height="1000">'.encode())
    piece = "".join(f'<rect x="{i % 1000}" y="{i // 1000}" width="1" height="1"/>' for i in range(20000)).encode()
    written = out.tell()
    while written + len(piece) + 6 < size:
        out.write(piece)
        written += len(piece)
    out.write(b" " * (size - written - 6) + b"</svg>")


def gzip_bomb(size):
    """A gzip stream of size bytes of one letter, made a piece at a time."""
    compressor = zlib.compressobj(9, zlib.DEFLATED, 31)
    piece = b"a" * (16 << 20)
    return b"".join(compressor.compress(piece) for _ in range(size // len(piece))) + compressor.flush()


def generate(folder):
    os.makedirs(folder, exist_ok=True)
    for name, content in cases():
        if not name.endswith((".svg", ".png")):
            name += ".svgz" if name.startswith("svgz-") else ".svg"
        path = os.path.join(folder, name)
        with open(path, "wb") as out:
            if callable(content):
                content(out)
            else:
                out.write(content if isinstance(content, bytes) else content.encode())
        print(f"{name}: {os.path.getsize(path)} bytes")



def sample_processes(marker, seen):
    """Records in seen (pid: [peak kB, CPU seconds]) every process whose command line holds marker.
    Wine may start the program as a process that is not a child of ours (WoW64 starts it through
    start.exe), so its memory and time never reach wait4."""
    needle = marker.encode()
    tick = os.sysconf("SC_CLK_TCK")
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/cmdline", "rb") as f:
                if needle not in f.read():
                    continue
            with open(f"/proc/{entry}/status") as f:
                peak = next((int(line.split()[1]) for line in f if line.startswith("VmHWM:")), 0)
            with open(f"/proc/{entry}/stat") as f:
                fields = f.read().rsplit(")", 1)[1].split()
            cpu = (int(fields[11]) + int(fields[12])) / tick
        except (OSError, ValueError, IndexError):
            continue
        record = seen.setdefault(int(entry), [0, 0.0])
        record[0] = max(record[0], peak)
        record[1] = max(record[1], cpu)


def measure(command, timeout, log, marker):
    """Output, exit code, whether it was killed, wall seconds, CPU seconds and peak resident MB of
    one process (with its own children, and the processes whose command line holds marker)."""
    seen = {}
    with open(log, "wb") as out:
        start = time.monotonic()
        process = subprocess.Popen(command, stdout=out, stderr=subprocess.STDOUT)
        killed = False
        while True:
            sample_processes(marker, seen)
            pid, status, usage = os.wait4(process.pid, os.WNOHANG)
            if pid:
                break
            if time.monotonic() - start > timeout:
                process.kill()
                for other in seen:
                    try:
                        os.kill(other, 9)
                    except OSError:
                        pass
                killed = True
                pid, status, usage = os.wait4(process.pid, 0)
                break
            time.sleep(0.01)
        wall = time.monotonic() - start
    process.returncode = os.waitstatus_to_exitcode(status)
    with open(log, "rb") as out:
        output = out.read().decode(errors="replace")
    cpu = max(usage.ru_utime + usage.ru_stime, sum(record[1] for record in seen.values()))
    peak_kb = max([usage.ru_maxrss] + [record[0] for record in seen.values()])
    return output, process.returncode, killed, wall, cpu, peak_kb / 1024


def run(folder, report_base, lane):
    wine_run, host, plugin = lane.runner, lane.host, lane.plugin
    timeout = float(os.environ.get("LUMETRA_HOSTILE_TIMEOUT", "120"))
    scratch = os.path.join(os.path.dirname(report_base) or ".", "hostile-scratch")
    os.makedirs(scratch, exist_ok=True)
    # An ordinary small drawing first: what each kind of run costs anyway (starting Wine, and for
    # the viewer creating and showing a window), so that the cost of a file can be told apart.
    ordinary = os.path.join(scratch, "ordinary.svg")
    with open(ordinary, "w") as out:
        out.write(SVG + ' width="100" height="100"><rect width="50" height="50" fill="red"/></svg>')
    baseline = {}
    for kind, command in commands(wine_run, host, plugin, wine_path(ordinary), scratch).items():
        baseline[kind] = measure(command, timeout, os.path.join(scratch, f"ordinary.{kind.split()[0]}.txt"),
                                 wine_path(ordinary))[3]
    rows = []
    files = sorted(f for f in os.listdir(folder) if os.path.isfile(os.path.join(folder, f)))
    for name in files:
        path = wine_path(os.path.join(folder, name))
        size = os.path.getsize(os.path.join(folder, name))
        for kind, command in commands(wine_run, host, plugin, path, scratch).items():
            # A file of its own for each run: Wine's helper processes may outlive a run and still
            # hold the previous file open.
            log = os.path.join(scratch, f"{name}.{kind.split()[0]}.txt")
            output, code, killed, wall, cpu, peak_mb = measure(command, timeout, log, path)
            if killed:
                result = f"killed after {timeout:.0f} s"
            elif kind.startswith("thumb"):
                result = next((line.split(": ", 1)[1] for line in output.splitlines() if line.startswith("bitmap: ")),
                              f"exit {code}")
            else:
                result = next((line for line in output.splitlines() if line.startswith("load ")), "no load")
                if code != 0:
                    result += f", exit {code}"
            rows.append((name, size, kind, result, wall, wall - baseline[kind], cpu, peak_mb, code))
            print(f"{name}\t{kind}\t{result}\t{wall:.2f} s\t{cpu:.2f} s CPU\t{peak_mb:.0f} MB", flush=True)
    write_reports(rows, baseline, report_base)


def commands(wine_run, host, plugin, path, scratch):
    """The runs of one file: both, or only those named in LUMETRA_HOSTILE_RUNS ("thumb", "view")."""
    wanted = os.environ.get("LUMETRA_HOSTILE_RUNS", "thumb view").split()
    return {kind: command for kind, command in all_commands(wine_run, host, plugin, path, scratch).items()
            if kind.split()[0] in wanted}


def all_commands(wine_run, host, plugin, path, scratch):
    return {
        "thumb 256x256": [wine_run, host, "thumb", wine_path(plugin), path, "256", "256",
                          wine_path(os.path.join(scratch, "thumb.png"))],
        "view 1024x768": [wine_run, host, "view", wine_path(plugin), path, "--size", "1024x768",
                          "--script", "wheel 120 512 384", "--shot", wine_path(os.path.join(scratch, "view.png"))],
    }


def write_reports(rows, baseline, report_base):
    with open(report_base + ".tsv", "w") as tsv:
        tsv.write("file\tbytes\trun\tresult\twall_s\tbeyond_ordinary_s\tcpu_s\tpeak_mb\texit\n")
        for name, size, kind, result, wall, extra, cpu, peak, code in rows:
            tsv.write(f"{name}\t{size}\t{kind}\t{result}\t{wall:.2f}\t{extra:.2f}\t{cpu:.2f}\t{peak:.0f}\t{code}\n")
    with open(report_base + ".md", "w") as md:
        md.write("| file | bytes | run | result | wall s | beyond ordinary s | CPU s | peak MB |\n"
                 "|---|---:|---|---|---:|---:|---:|---:|\n")
        for name, size, kind, result, wall, extra, cpu, peak, code in rows:
            flag = " **(over 2 s or 1 GB)**" if extra > 2 or peak > 1024 else ""
            md.write(f"| {name} | {size} | {kind} | {result}{flag} | {wall:.2f} | {extra:.2f} | {cpu:.2f} | {peak:.0f} |\n")
        ordinary = ", ".join(f"{kind} {wall:.2f} s" for kind, wall in baseline.items())
        md.write(f"\nWall and CPU time include starting Wine and, for the viewer, creating and showing its window. "
                 f"An ordinary 100x100 drawing takes {ordinary}; \"beyond ordinary\" is the wall time less that, "
                 "and a run is marked when it exceeds 2 s or its peak passes 1 GB. Peak MB is the resident peak "
                 "of the Wine process.\n")


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    commands = parser.add_subparsers(dest="command", required=True)
    commands.add_parser("generate").add_argument("folder")
    runner = commands.add_parser("run")
    runner.add_argument("folder")
    runner.add_argument("report_base")
    add_lane_arguments(runner)
    args = parser.parse_args()
    if args.command == "generate":
        generate(args.folder)
    else:
        run(args.folder, args.report_base, lane_of(args))


if __name__ == "__main__":
    main()
