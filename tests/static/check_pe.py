#!/usr/bin/env python3
"""Static checks of a built plugin DLL, read from its PE file: the machine it is built for,
the exact export names, imports only from Windows' own DLLs, the version block, the
manifest and the settings dialog's template. Used for both builds; the 32-bit one cannot be
run on the build machines."""

import os
import struct
import sys

VERSION_FILE = os.path.join(os.path.dirname(__file__), "..", "..", "VERSION")

EXPECTED_EXPORTS = {
    "ListLoad",
    "ListLoadW",
    "ListLoadNext",
    "ListLoadNextW",
    "ListSendCommand",
    "ListCloseWindow",
    "ListGetDetectString",
    "ListGetPreviewBitmapW",
    "ListSetDefaultParams",
    "ListPrint",
    "ListPrintW",
}

# Windows system DLLs a plugin may import; anything else would have to ship beside it.
ALLOWED_IMPORTS = {
    "advapi32.dll", "comctl32.dll", "comdlg32.dll", "gdi32.dll", "kernel32.dll", "msvcrt.dll",
    "ole32.dll", "shell32.dll", "shlwapi.dll", "user32.dll", "uxtheme.dll",
}

MACHINES = {".wlx64": (0x8664, 0x20B), ".wlx": (0x14C, 0x10B)}

# The version block's fixed strings; the version and the file name are added per DLL.
VERSION_STRINGS = {
    "CompanyName": "lumetra authors",
    "FileDescription": "SVG viewer plugin for Lister",
    "InternalName": "lumetra",
    "LegalCopyright": "Copyright (c) 2026 the lumetra authors, MIT licence",
    "ProductName": "Vistrel Lister Plugin",
}

RT_VERSION = 16
RT_MANIFEST = 24
RT_DIALOG = 5

# The settings dialog, English (United States): header, then its controls in tab order.
SETTINGS_DIALOG_ID = 103
LANG_ENGLISH_US = 0x0409
WS_POPUP, WS_CHILD, WS_VISIBLE = 0x80000000, 0x40000000, 0x10000000
WS_CAPTION, WS_VSCROLL, WS_SYSMENU = 0x00C00000, 0x00200000, 0x00080000
WS_GROUP, WS_TABSTOP = 0x00020000, 0x00010000
DS_SETFONT, DS_MODALFRAME, DS_CENTER = 0x40, 0x80, 0x800
SS_LEFT, CBS_DROPDOWNLIST = 0x0, 0x3
BS_PUSHBUTTON, BS_DEFPUSHBUTTON, BS_AUTOCHECKBOX = 0x0, 0x1, 0x3
SETTINGS_DIALOG = {
    "version": 1, "signature": 0xFFFF, "help_id": 0, "ex_style": 0,
    "style": WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT | DS_CENTER,
    "rect": (0, 0, 206, 80), "menu": "", "class": "", "title": "Vistrel Settings",
    "font": (9, 0, 0, 1, "Segoe UI"),  # points, weight, italic, DEFAULT_CHARSET, typeface
}
BUTTON, STATIC, COMBOBOX = "#128", "#130", "#133"  # the predefined classes' ordinals
CHILD = WS_CHILD | WS_VISIBLE
SETTINGS_CONTROLS = [
    # id, class, text, style, rectangle
    (-1, STATIC, "&Color theme", CHILD | WS_GROUP | SS_LEFT, (10, 13, 61, 10)),
    (1001, COMBOBOX, "", CHILD | WS_VSCROLL | WS_TABSTOP | CBS_DROPDOWNLIST, (74, 10, 122, 70)),
    (1002, BUTTON, "Show &checkerboard behind transparent areas", CHILD | WS_TABSTOP | BS_AUTOCHECKBOX,
     (10, 32, 186, 12)),
    (1, BUTTON, "OK", CHILD | WS_TABSTOP | BS_DEFPUSHBUTTON, (86, 56, 52, 14)),
    (2, BUTTON, "Cancel", CHILD | WS_TABSTOP | BS_PUSHBUTTON, (144, 56, 52, 14)),
]


class Pe:
    def __init__(self, data):
        self.data = data
        if data[:2] != b"MZ":
            raise ValueError("no MZ header")
        pe = struct.unpack_from("<I", data, 0x3C)[0]
        if data[pe:pe + 4] != b"PE\0\0":
            raise ValueError("no PE signature")
        (self.machine, sections, _, _, _, optional_size,
         self.characteristics) = struct.unpack_from("<HHIIIHH", data, pe + 4)
        optional = pe + 24
        self.magic = struct.unpack_from("<H", data, optional)[0]
        directories = optional + (96 if self.magic == 0x10B else 112)
        count = struct.unpack_from("<I", data, directories - 4)[0]
        self.directories = [struct.unpack_from("<II", data, directories + 8 * i) for i in range(count)]
        self.sections = []
        table = optional + optional_size
        for i in range(sections):
            _, vsize, vaddr, rsize, raw = struct.unpack_from("<8sIIII", data, table + 40 * i)
            self.sections.append((vaddr, max(vsize, rsize), raw))

    def offset(self, rva):
        for vaddr, size, raw in self.sections:
            if vaddr <= rva < vaddr + size:
                return raw + rva - vaddr
        raise ValueError("RVA %#x lies in no section" % rva)

    def cstring(self, rva):
        start = self.offset(rva)
        return self.data[start:self.data.index(b"\0", start)].decode("ascii")

    def exports(self):
        rva, size = self.directories[0]
        if not size:
            return []
        base = self.offset(rva)
        names, name_table = struct.unpack_from("<II", self.data, base + 24)[0], struct.unpack_from("<I", self.data, base + 32)[0]
        return [self.cstring(struct.unpack_from("<I", self.data, self.offset(name_table) + 4 * i)[0])
                for i in range(names)]

    def imports(self):
        rva, size = self.directories[1]
        found = []
        entry = self.offset(rva) if size else None
        while entry is not None:
            fields = struct.unpack_from("<IIIII", self.data, entry)
            if not any(fields):
                break
            found.append(self.cstring(fields[3]))
            entry += 20
        return found

    def resources(self, type_id):
        """The data of every resource of one type, in directory order."""
        rva, size = self.directories[2]
        if not size:
            return []
        root = self.offset(rva)

        def entries(directory):
            named, ids = struct.unpack_from("<HH", self.data, directory + 12)
            for i in range(named + ids):
                yield struct.unpack_from("<II", self.data, directory + 16 + 8 * i)

        def leaves(target):
            if target & 0x80000000:
                for _, child in entries(root + (target & 0x7FFFFFFF)):
                    yield from leaves(child)
            else:
                data_rva, data_size = struct.unpack_from("<II", self.data, root + target)
                start = self.offset(data_rva)
                yield self.data[start:start + data_size]

        for name, target in entries(root):
            if name == type_id:
                return list(leaves(target))
        return []

    def resource_languages(self, type_id, name_id):
        """{language: data} of one resource given by type and numeric name."""
        rva, size = self.directories[2]
        if not size:
            return {}
        root = self.offset(rva)

        def entries(directory):
            named, ids = struct.unpack_from("<HH", self.data, directory + 12)
            for i in range(named + ids):
                yield struct.unpack_from("<II", self.data, directory + 16 + 8 * i)

        def subdirectory(directory, wanted):
            for name, target in entries(directory):
                if name == wanted and target & 0x80000000:
                    return root + (target & 0x7FFFFFFF)
            return None

        names = subdirectory(root, type_id)
        languages = subdirectory(names, name_id) if names is not None else None
        found = {}
        for language, target in (entries(languages) if languages is not None else []):
            if not target & 0x80000000:
                data_rva, data_size = struct.unpack_from("<II", self.data, root + target)
                start = self.offset(data_rva)
                found[language] = self.data[start:start + data_size]
        return found


def parse_dialog_ex(block):
    """An extended dialog template (DLGTEMPLATEEX and its items) as a dict; ordinals as "#n"."""
    at = 0

    def take(fmt):
        nonlocal at
        values = struct.unpack_from(fmt, block, at)
        at += struct.calcsize(fmt)
        return values

    def string():
        nonlocal at
        end = at
        while block[end:end + 2] != b"\0\0":
            end += 2
        text = block[at:end].decode("utf-16-le")
        at = end + 2
        return text

    def name_or_ordinal():
        if block[at:at + 2] == b"\xff\xff":
            return "#%d" % take("<2xH")[0]
        return string()

    version, signature, help_id, ex_style, style, count, x, y, cx, cy = take("<HHIIIHhhhh")
    dialog = {"version": version, "signature": signature, "help_id": help_id, "ex_style": ex_style,
              "style": style, "rect": (x, y, cx, cy)}
    dialog["menu"] = name_or_ordinal()
    dialog["class"] = name_or_ordinal()
    dialog["title"] = string()
    if style & DS_SETFONT:
        points, weight, italic, charset = take("<HHBB")
        dialog["font"] = (points, weight, italic, charset, string())
    items = []
    for _ in range(count):
        at = (at + 3) & ~3
        item_help, item_ex, item_style, ix, iy, icx, icy, item_id = take("<IIIhhhhi")
        window_class = name_or_ordinal()
        text = name_or_ordinal()
        extra = take("<H")[0]
        at += extra
        items.append({"help_id": item_help, "ex_style": item_ex, "style": item_style, "rect": (ix, iy, icx, icy),
                      "id": item_id, "class": window_class, "text": text, "extra": extra})
    dialog["items"] = items
    dialog["trailing"] = len(block) - at
    return dialog


def check_settings_dialog(pe):
    """Failures of the settings dialog's template against what the dialog code expects."""
    languages = pe.resource_languages(RT_DIALOG, SETTINGS_DIALOG_ID)
    if set(languages) != {LANG_ENGLISH_US}:
        return ["dialog %d in languages %s, expected only 0x0409" % (SETTINGS_DIALOG_ID,
                                                                     sorted(map(hex, languages)))]
    try:
        dialog = parse_dialog_ex(languages[LANG_ENGLISH_US])
    except (struct.error, UnicodeDecodeError) as error:
        return ["dialog %d cannot be read: %s" % (SETTINGS_DIALOG_ID, error)]
    failures = []
    for key, expected in SETTINGS_DIALOG.items():
        if dialog.get(key) != expected:
            failures.append("dialog %s is %r, expected %r" % (key, dialog.get(key), expected))
    if not 0 <= dialog["trailing"] < 4:
        failures.append("dialog has %d bytes after its last control" % dialog["trailing"])
    if len(dialog["items"]) != len(SETTINGS_CONTROLS):
        failures.append("dialog has %d controls, expected %d" % (len(dialog["items"]), len(SETTINGS_CONTROLS)))
    for number, (item, (item_id, window_class, text, style, rect)) in enumerate(
            zip(dialog["items"], SETTINGS_CONTROLS), 1):
        expected = {"id": item_id, "class": window_class, "text": text, "style": style, "rect": rect,
                    "ex_style": 0, "help_id": 0, "extra": 0}
        for key, value in expected.items():
            if item[key] != value:
                shown = (hex(item[key]), hex(value)) if key == "style" else (repr(item[key]), repr(value))
                failures.append("dialog control %d %s is %s, expected %s" % ((number, key) + shown))
    return failures


def version_strings(block):
    """FileVersion numbers and the string table of a VS_VERSIONINFO block."""
    strings = {}
    fixed = block.find(struct.pack("<I", 0xFEEF04BD))
    ms, ls = struct.unpack_from("<II", block, fixed + 8)
    numbers = (ms >> 16, ms & 0xFFFF, ls >> 16, ls & 0xFFFF)

    def walk(start, end, depth):
        while start + 6 <= end:
            length, value_length, kind = struct.unpack_from("<HHH", block, start)
            if length == 0:
                break
            key_end = start + 6
            while block[key_end:key_end + 2] != b"\0\0":
                key_end += 2
            key = block[start + 6:key_end].decode("utf-16-le")
            value_start = (key_end + 2 + 3) & ~3
            if depth == 3 and kind == 1:
                raw = block[value_start:value_start + 2 * value_length].decode("utf-16-le")
                strings[key] = raw.rstrip("\0")
            elif depth < 3 and key != "VarFileInfo":
                children = value_start + (value_length if depth == 0 else 0)
                walk((children + 3) & ~3, start + length, depth + 1)
            start = (start + length + 3) & ~3

    walk(0, len(block), 0)
    return numbers, strings


def check_version_block(pe, name):
    """What Explorer shows under Properties > Details: the version, the names and the licence.
    The release zip's test runs it over the DLLs in the zip too."""
    with open(VERSION_FILE) as f:
        version = f.readline().strip()
    blocks = pe.resources(RT_VERSION)
    if len(blocks) != 1:
        return ["%d version resources" % len(blocks)]
    failures = []
    numbers, strings = version_strings(blocks[0])
    expected = dict(VERSION_STRINGS, FileVersion=version, ProductVersion=version, OriginalFilename=name)
    if ".".join(map(str, numbers)) != version:
        failures.append("fixed file version %s, expected %s" % (numbers, version))
    for key, value in expected.items():
        if strings.get(key) != value:
            failures.append("version string %s is %r, expected %r" % (key, strings.get(key), value))
    return failures


def main(path):
    failures = []
    name = os.path.basename(path)
    suffix = os.path.splitext(name)[1]
    with open(path, "rb") as f:
        pe = Pe(f.read())

    machine, magic = MACHINES[suffix]
    if (pe.machine, pe.magic) != (machine, magic):
        failures.append("machine %#x / optional header %#x, expected %#x / %#x" % (pe.machine, pe.magic, machine, magic))
    if not pe.characteristics & 0x2000:
        failures.append("not marked as a DLL")

    exports = pe.exports()
    if set(exports) != EXPECTED_EXPORTS or len(exports) != len(EXPECTED_EXPORTS):
        failures.append("exports %s, expected %s" % (sorted(exports), sorted(EXPECTED_EXPORTS)))

    imports = [dll.lower() for dll in pe.imports()]
    foreign = sorted(set(imports) - ALLOWED_IMPORTS)
    if foreign:
        failures.append("imports DLLs that Windows does not provide: %s" % foreign)

    failures += check_version_block(pe, name)

    manifests = pe.resources(RT_MANIFEST)
    text = manifests[0].decode("utf-8", "replace") if manifests else ""
    if 'level="asInvoker"' not in text or 'uiAccess="false"' not in text:
        failures.append("no manifest requesting asInvoker without UI access")

    failures += check_settings_dialog(pe)

    print("%s: machine %#x, exports %s, imports %s" % (name, pe.machine, sorted(exports), sorted(set(imports))))
    for failure in failures:
        print("FAIL %s: %s" % (name, failure))
    return 1 if failures else 0


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit("usage: check_pe.py <plugin.wlx|plugin.wlx64>")
    if not os.path.exists(sys.argv[1]):
        sys.exit("%s does not exist: build both targets first" % sys.argv[1])
    sys.exit(main(sys.argv[1]))
