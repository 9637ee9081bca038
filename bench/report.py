#!/usr/bin/env python3
"""Turns the records of lumetra-bench and the peer's times into out/bench.md (tables),
out/bench-summary.tsv (the headline figures) and the data that bench/plot.gp draws."""

import argparse
import collections
import statistics

THUMB_CASES = ("thumb96", "thumb256")
VIEW_CASE = "view1080"


def median(values):
    return statistics.median(values) if values else float("nan")


def read_records(path):
    records = collections.defaultdict(list)
    with open(path, encoding="utf-8") as f:
        for line in f:
            fields = line.rstrip("\n").split("\t")
            if fields and fields[0]:
                records[fields[0]].append(fields[1:])
    return records


def fmt(value, digits=2):
    return "n/a" if value != value else f"{value:.{digits}f}"


def table(header, rows):
    lines = ["| " + " | ".join(header) + " |", "|" + "---|" * len(header)]
    lines += ["| " + " | ".join(str(cell) for cell in row) + " |" for row in rows]
    return "\n".join(lines) + "\n"


class Paths:
    """Per file and case: fitted size, ours and the floor in milliseconds, and the step profile."""

    def __init__(self, records):
        self.rows = []
        for category, name, size, case, width, height, ours, floor, rounds in records["path"]:
            self.rows.append(dict(category=category, name=name, bytes=int(size), case=case, width=int(width),
                                  height=int(height), ours=float(ours), floor=float(floor), rounds=int(rounds)))
        self.stage_names = records["stage-names"][0] if records["stage-names"] else []
        self.stages = {}
        for category, name, case, *values in records["stages"]:
            self.stages[(name, case)] = [float(v) for v in values]
        self.failed = len(records["path-none"])

    def of(self, cases):
        return [r for r in self.rows if r["case"] in cases]

    def ratios(self, cases):
        return [r["ours"] / r["floor"] for r in self.of(cases) if r["floor"] > 0]


def overhead_section(paths, cases, title):
    rows = []
    categories = sorted({r["category"] for r in paths.of(cases)})
    for case in cases:
        for category in categories + ["all"]:
            chosen = [r for r in paths.of((case,)) if category in ("all", r["category"])]
            if not chosen:
                continue
            ratios = [r["ours"] / r["floor"] for r in chosen if r["floor"] > 0]
            rows.append([case, category, len(chosen), fmt(median([r["ours"] for r in chosen]), 3),
                         fmt(median([r["floor"] for r in chosen]), 3), fmt(median(ratios), 3),
                         fmt(max(ratios) if ratios else float("nan"), 2)])
    text = f"### {title}\n\n"
    text += table(["case", "category", "files", "ours ms (median)", "lunasvg floor ms (median)",
                   "ours/floor (median)", "ours/floor (max)"], rows)
    return text


def profile_section(paths):
    """Where our time goes beside lunasvg: every step of RenderToDisplayBitmap taken apart."""
    names = paths.stage_names
    if not names:
        return ""
    rows = []
    for case in THUMB_CASES + (VIEW_CASE,):
        per_stage = collections.defaultdict(list)
        for r in paths.of((case,)):
            values = paths.stages.get((r["name"], case))
            if values:
                for stage, value in zip(names, values):
                    per_stage[stage].append(value)
        if per_stage:
            ratios, cpu_ratios = [], []
            for r in paths.of((case,)):
                values = dict(zip(names, paths.stages.get((r["name"], case), [])))
                floor = values.get("parse", 0) + values.get("render", 0)
                if floor > 0:
                    ratios.append(sum(values.values()) / floor)
                    cpu_ratios.append((sum(values.values()) - values["read"] - values["dib"]) / floor)
            rows.append([case] + [fmt(median(per_stage[s]), 4) for s in names] +
                        [fmt(median(ratios), 3), fmt(median(cpu_ratios), 3)])
    text = "### Where the time goes (median ms of each step over the files)\n\n"
    text += ("`parse` and `render` are lunasvg's work (the floor); the other steps are ours. "
             "`read` (open, size, read, close) and "
             "`dib` (screen DC, DIB section) are mostly round trips to the Wine server. The last two columns are "
             "the median over the files of (all steps) / (parse + render), and the same without `read` and "
             "`dib`: what our own code costs beside the system calls.\n\n")
    return text + table(["case"] + names + ["steps/floor", "steps/floor without read and dib"], rows)


def system_section(records):
    """The Wine system calls under `read` and `dib`, and the first write into a new DIB section."""
    if not records["system"]:
        return ""
    sides = sorted({int(r[1]) for r in records["system"]})
    calls, values = [], {}
    for name, side, call, micros in records["system"]:
        if call not in calls:
            calls.append(call)
        values[(call, int(side))] = micros
    text = ("### Under `read` and `dib`: the system calls (µs, median of repeated calls)\n\n"
            f"Reading {records['system'][0][0]} and making a DIB section of side × side pixels the way the "
            "rasterizer does, with the clock read between the calls. `first write` fills the new DIB once "
            "(every page faults in), `second write` fills it again: the difference is what the compositor "
            "pays beside its own arithmetic.\n\n")
    rows = [[call] + [values.get((call, side), "") for side in sides] for call in calls]
    return text + table(["call"] + [f"side {side}" for side in sides], rows)


def compositor_section(records):
    text = "## 3. Compositors alone (ns per pixel; memcpy copies the same source bytes)\n\n"
    text += ("`straight`: CompositeToDisplay over R, G, B, A after Bitmap::convertToRGBA. `premultiplied`: "
             "CompositePremultipliedToDisplay over lunasvg's own B, G, R, A, straightening on the way, which is "
             "what the rasterizer runs. Real renders are corpus files rendered at exactly that many pixels "
             "(stretched); the worst case has random colour and alpha in every pixel.\n\n")
    figures = {}
    rows = []
    for label, source, width, height, clear, solid, copy, *times in records["composite"]:
        copy = float(copy)
        ratios = [float(t) / copy for t in times]
        names = ["straight colour", "straight checker", "premultiplied colour", "premultiplied checker"][:len(times)]
        rows.append([label, source, f"{width}x{height}", clear, solid, fmt(copy, 3)] +
                    [f"{fmt(float(t), 3)} ({fmt(r)})" for t, r in zip(times, ratios)] +
                    [""] * (4 - len(times)))
        kinds = figures.setdefault(label, {"real": collections.defaultdict(list),
                                           "random": collections.defaultdict(list)})
        kind = "random" if source == "random alpha" else "real"
        for name, ratio in zip(names, ratios):
            kinds[kind][name].append(ratio)
    text += table(["size", "source", "pixels", "transparent share", "opaque share", "memcpy",
                   "straight, colour (/memcpy)", "straight, checker", "premultiplied, colour",
                   "premultiplied, checker"],
                  rows)
    summary = {}
    rows = []
    for label, kinds in figures.items():
        medians = {name: median(values) for name, values in kinds["real"].items()}
        worst = {name: max(values) for name, values in kinds["random"].items()}
        summary[label] = max(medians.values())
        rows.append([label, len(kinds["real"]["straight colour"])] +
                    [fmt(medians.get(n, float("nan"))) for n in sorted(medians)] +
                    [fmt(worst.get(n, float("nan"))) for n in sorted(medians)])
        order = sorted(medians)
    text += "\n" + table(["size", "real renders"] + [f"{n} (median)" for n in order] +
                          [f"{n}, random alpha" for n in order], rows)
    text += "\nThe headline figure is the largest of the medians over real renders.\n"
    return text, summary


def zoom_section(records):
    rows, steps = [], []
    for category, name, size, view_w, view_h, fit_w, fit_h, load, step, slowest, count in records["zoom"]:
        rows.append([name, size, f"{view_w}x{view_h}", f"{fit_w}x{fit_h}", load, step, slowest, count])
        steps.append(float(step))
    text = "## 4. Zoom step in a 1920x1080 window (ms, from ApplyZoom to the picture)\n\n"
    if records["zoom-none"]:
        text += "No picture (nothing to zoom): " + ", ".join(r[1] for r in records["zoom-none"]) + ".\n\n"
    text += table(["file", "bytes", "view area", "fitted bitmap", "load ms (to the picture)", "step ms (median)", "step ms (max)",
                   "steps"], rows)
    return text, max(steps) if steps else float("nan")


def burst_section(records):
    rows = [[name, size, notches, renders, ms, f"{w}x{h}"]
            for category, name, size, notches, renders, ms, w, h in records["burst"]]
    text = "### A burst of wheel notches posted at once to an 1800x1000 window\n\n"
    text += table(["file", "bytes", "notches", "renders", "ms until the picture", "bitmap after"], rows)
    renders = max((int(r[3]) for r in rows), default=float("nan"))
    slowest = max((float(r[4]) for r in rows), default=float("nan"))
    return text, renders, slowest


def anim_section(records):
    """Animated drawings: frame times at the viewer's size, frames dropped over 5 s, CPU share."""
    rows = [[name, size, median_ms, p95_ms, frames, dropped, cpu]
            for category, name, size, median_ms, p95_ms, frames, dropped, cpu in records.get("anim", [])]
    text = "### Animated drawings at 1920x1080: frames, and 5 s of playback in a window\n\n"
    text += table(["file", "bytes", "frame ms (median)", "frame ms (p95)", "frames asked", "frames dropped",
                   "CPU share"], rows)
    worst = lambda i: max((float(r[i]) for r in rows), default=float("nan"))
    return text, worst(2), worst(3), worst(5), worst(6)


def ui_section(records):
    """The window thread's longest calls, the time until each picture, and closing while rendering."""
    rows, longest, opens = [], [], {}
    for category, name, size, stage, block, what, to_picture, renders, w, h in records["ui"]:
        rows.append([name, stage, block, what, to_picture, renders, f"{w}x{h}"])
        longest.append(float(block))
        if stage == "open":
            opens[name.rsplit("/", 1)[-1].rsplit(".", 1)[0]] = float(to_picture)
    close_rows, closes, cancels = [], [], []
    for category, name, size, block, what, close_ms, cancel_ms in records["ui-close"]:
        close_rows.append([name, block, what, close_ms, cancel_ms])
        longest.append(float(block))
        closes.append(float(close_ms))
        if cancel_ms != "-":
            cancels.append(float(cancel_ms))
    text = "### The window thread: longest call into the plugin, and time until the picture (ms)\n\n"
    text += ("Per large file at 1920x1080 (open, one zoom step, 15 notches, 20 resize steps to 1200x800, fit, "
             "back to 1920x1080) and at the size cap (25 notches, a step out, 20 resize steps, fit, 25 notches "
             "again).\n\n")
    if records["ui-none"]:
        text += "No picture: " + ", ".join(r[1] for r in records["ui-none"]) + ".\n\n"
    text += table(["file", "stage", "longest call", "which", "until the picture", "renders", "bitmap"], rows)
    text += ("\nClosed 200 ms into a render at the cap: the window thread's longest call, the time from the "
             "request to the window gone, and from the close to the last render thread ended.\n\n")
    text += table(["file", "longest call", "which", "close ms", "cancel ms"], close_rows)
    return (text, max(longest) if longest else float("nan"), opens,
            max(cancels) if cancels else float("nan"), max(closes) if closes else float("nan"))


def parallel_section(records):
    rows, ratios, est4, est8, differing = [], [], [], [], set()
    for category, name, size, w, h, threads, bands, serial, parallel, diff, four, eight in records["parallel"]:
        ratio = float(parallel) / float(serial) if float(serial) > 0 else float("nan")
        ratios.append(ratio)
        if four:
            est4.append(float(four) / float(serial))
            est8.append(float(eight) / float(serial))
        if int(diff):
            differing.add(name)
        rows.append([name, size, f"{w}x{h}", threads, bands, serial, parallel, fmt(ratio, 3), diff,
                     four or "", eight or ""])
    same_checked = 0
    for category, name, size, w, h, diff in records["parallel-same"]:
        same_checked += 1
        if int(diff):
            differing.add(name)
    text = "## Large renders in bands on all processors\n\n"
    text += table(["file", "size", "picture", "threads", "bands", "one thread ms", "bands ms", "bands/one",
                   "differing renders", "4 threads ms (est.)", "8 threads ms (est.)"], rows)
    text += (f"\n{same_checked} more files rendered whole and in bands of 37 and 101 rows at the viewer's size; "
             f"files whose banded picture differs anywhere: {len(differing)}"
             + (" (" + ", ".join(sorted(differing)) + ")" if differing else "") + ".\n"
             "The estimates for 4 and 8 threads schedule the bands' own times on one thread as the shared "
             "counter hands them out.\n")
    return text, median(ratios), float(len(differing)) if rows or same_checked else float("nan"), \
        median(est4), median(est8)


def throughput_section(records):
    rows, rates = [], {}
    for threads, files, total, made, rate in records["throughput"]:
        rows.append([threads, files, total, made, rate])
        rates[threads] = float(rate)
    text = "## 5. Thumbnails per second (96x96, icons and logos, through ListGetPreviewBitmapW)\n\n"
    text += table(["threads", "files", "thumbnails a run", "made", "thumbnails/s (median of runs)"], rows)
    return text, rates


def filter_section(records):
    if not records["filter"]:
        return "", float("nan")
    rows, blur = [], float("nan")
    for case, width, height, filtered, plain, rounds in records["filter"]:
        own = float(filtered) - float(plain)
        rows.append([case, f"{width}x{height}", fmt(float(filtered)), fmt(float(plain)), fmt(own)])
        if case == "blur 10":
            blur = own
    text = ("## Filters\n\nA drawing of a full-size background and twelve circles, rendered with lunasvg at "
            "1920x1080 with a filter on the group that holds them all, and without it; the difference is the "
            "filter's own cost: its layer, the conversions to and from linearRGB and the primitive.\n\n")
    return text + table(["filter", "size", "with ms", "without ms", "filter ms"], rows), blur


def peak_section(records):
    if not records["peak"]:
        return "## 6. Peak memory\n\nnot measured\n", float("nan")
    category, name, size, width, height, baseline, peak_before, peak_after = records["peak"][0]
    pixels = int(width) * int(height)
    used = int(peak_after) - int(baseline)
    per_pixel = used / pixels
    minimum = 7 + int(size) / pixels
    text = "## 6. Peak memory of one render at the cap\n\n"
    text += ("Peak working set (the kernel's high-water mark of resident memory, which is what Wine reports) "
             "of a fresh process, less its working set just before the render.\n\n")
    text += table(["file", "bytes", "bitmap", "peak - before (MB)", "bytes a pixel", "minimum bytes a pixel",
                   "peak before the render (MB)"],
                  [[name, size, f"{width}x{height}", fmt(used / 2**20, 1), fmt(per_pixel, 3), fmt(minimum, 3),
                    fmt(int(peak_before) / 2**20, 1)]])
    return text, per_pixel


def copy_section(records):
    """Copying to the clipboard, with the render and the PNG encoding alone; ms by size."""
    rows, times = [], {}
    for size, name, width, height, total, render, encode, png in records["copy"]:
        times[size] = float(total)
        rows.append([size, name, f"{width}x{height}", total, render, encode, png])
    text = "### Copy to the clipboard\n\n"
    text += table(["size", "file", "pixels", "whole copy ms", "render ms", "PNG encoding ms", "PNG bytes"], rows)
    return text, times


def read_peer(path):
    startup, times, whole = float("nan"), {}, {}
    failed = unmeasurable = 0
    with open(path, encoding="utf-8") as f:
        for line in f:
            fields = line.rstrip("\n").split("\t")
            if fields[0] == "startup":
                startup = float(fields[1])
            elif fields[0] == "peer":
                times[(fields[1], fields[2])] = (float(fields[5]), float(fields[6]))
                whole[(fields[1], fields[2])] = float(fields[5])
            elif fields[0] == "peer-none":
                failed += 1
            elif fields[0] == "peer-unmeasurable":
                unmeasurable += 1
                whole[(fields[1], fields[2])] = float(fields[3])
    return startup, times, whole, failed, unmeasurable


def peer_section(paths, peer_path):
    startup, times, whole, failed, unmeasurable = read_peer(peer_path)
    rows, ratios = [], []
    by_category = collections.defaultdict(list)
    per_file = collections.defaultdict(dict)
    for r in paths.of(("thumb256", VIEW_CASE)):
        key = (r["name"], r["case"])
        if key not in times:
            continue
        ratio = r["ours"] / times[key][1]
        ratios.append(ratio)
        by_category[r["category"]].append(ratio)
        per_file[r["name"]][r["case"]] = (r["ours"], times[key][1], ratio)
    text = "## 7. Peer: rsvg-convert\n\n"
    text += (f"**rsvg-convert runs natively on Linux; ours runs under Wine.** Its wall time per run less its "
             f"start-up ({fmt(startup, 1)} ms, the median of runs on a 1x1 drawing taken between the files); "
             f"it still includes PNG encoding. "
             f"Same files, same fitted sizes (256x256 thumbnail and 1920x1080 viewer fit). "
             f"{failed} file-and-size pairs that rsvg-convert refused and {unmeasurable} where it took less than "
             f"1 ms beyond its start-up (too little to tell from the start-up's jitter) are left out.\n\n")
    cat_rows = [[c, len(v), fmt(median(v))] for c, v in sorted(by_category.items())]
    cat_rows.append(["all", len(ratios), fmt(median(ratios))])
    text += table(["category", "pairs", "ours/peer (median)"], cat_rows)
    # The other bound: the peer's whole wall time, start-up included, over every pair it rendered.
    bound = [r["ours"] / whole[(r["name"], r["case"])] for r in paths.of(("thumb256", VIEW_CASE))
             if (r["name"], r["case"]) in whole]
    text += (f"\nAgainst the peer's whole wall time, start-up included, over all {len(bound)} pairs it rendered: "
             f"ours/peer median {fmt(median(bound), 3)}.\n")
    text += "\n<details><summary>per file</summary>\n\n"
    for name, cases in sorted(per_file.items()):
        thumb = cases.get("thumb256")
        view = cases.get(VIEW_CASE)
        rows.append([name] + [f"{fmt(c[0], 2)} / {fmt(c[1], 2)} = {fmt(c[2])}" if c else "" for c in (thumb, view)])
    text += table(["file", "256x256: ours / peer ms", "1920x1080 fit: ours / peer ms"], rows)
    text += "\n</details>\n"
    return text, median(ratios), times


def write_plot_data(paths, peer_times, path):
    with open(path, "w", encoding="utf-8") as f:
        f.write("# case pixels bytes ours_ms floor_ms peer_ms\n")
        for r in paths.rows:
            peer = peer_times.get((r["name"], r["case"]))
            f.write(f"{r['case']}\t{r['width'] * r['height']}\t{r['bytes']}\t{r['ours']}\t{r['floor']}\t"
                    f"{peer[1] if peer else 'NaN'}\n")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--raw", required=True)
    parser.add_argument("--peer", required=True)
    parser.add_argument("--machine", required=True, help="a Markdown list describing the machine")
    parser.add_argument("--md", required=True)
    parser.add_argument("--summary", required=True)
    parser.add_argument("--plot-data", required=True)
    args = parser.parse_args()

    records = read_records(args.raw)
    paths = Paths(records)
    comp_text, comp = compositor_section(records)
    zoom_text, zoom_max = zoom_section(records)
    burst_text, burst_renders, burst_ms = burst_section(records)
    anim_text, anim_median, anim_p95, anim_dropped, anim_cpu = anim_section(records)
    ui_text, ui_block, open_times, cancel_ms, close_ms = ui_section(records)
    parallel_text, parallel_ratio, parallel_differing, est4, est8 = parallel_section(records)
    tput_text, rates = throughput_section(records)
    peak_text, per_pixel = peak_section(records)
    filter_text, blur_ms = filter_section(records)
    copy_text, copy_times = copy_section(records)
    peer_text, vs_peer, peer_times = peer_section(paths, args.peer)

    summary = [
        ("thumb_overhead_median", median(paths.ratios(THUMB_CASES)), "at most 1.05"),
        ("view_overhead_median", median(paths.ratios((VIEW_CASE,))), "at most 1.05"),
        ("composite_vs_memcpy_1080p", comp.get("1080p", float("nan")), "at most 1.5"),
        ("composite_vs_memcpy_8k", comp.get("8k", float("nan")), "at most 1.5"),
        ("overhead_median_heavy", median([r["ours"] / r["floor"] for r in paths.rows if r["floor"] >= 1.0]),
         "at most 1.05; files where lunasvg alone needs 1 ms or more"),
        ("zoom_step_ms_max", zoom_max, ""),
        ("render_parallel_vs_serial_large", parallel_ratio,
         "at most 0.6 on 2 processors; median over the large files at the viewer's size and at 8192"),
        ("render_parallel_identical", parallel_differing, "must be 0: files whose banded picture differs"),
        ("render_parallel_est_4t", est4, "estimated from the bands' times, viewer size"),
        ("render_parallel_est_8t", est8, "estimated from the bands' times, viewer size"),
        ("wheel_burst_renders", burst_renders, "at most 2 (15 notches at once, most of any large file)"),
        ("wheel_burst_ms", burst_ms, "wall time of that burst, slowest file"),
        ("ui_block_ms_max", ui_block, "at most 30: the longest call on the window thread, large files"),
    ] + [
        (f"open_to_picture_ms:{name}", ms, "at most the synchronous render + 10 %")
        for name, ms in sorted(open_times.items())
    ] + [
        ("cancel_ms_max", cancel_ms, "at most 50: from the close to the render thread ended, at the cap"),
        ("close_ms_max", close_ms, "at most 60: from the close request to the window gone, mid-render"),
        ("thumbs_per_s_1t", rates.get("1", float("nan")), ""),
        ("thumbs_per_s_2t", rates.get("2", float("nan")), ""),
        ("peak_bytes_per_pixel", per_pixel, "minimum 7 + file bytes a pixel"),
        ("blur_10_1080p_ms", blur_ms, "a few tens of ms"),
        ("vs_rsvg_median", vs_peer, "ours under Wine, peer native"),
        ("copy_ms_1080p", copy_times.get("1080p", float("nan")), "well under 1000"),
        ("copy_ms_8k", copy_times.get("8k", float("nan")), ""),
        ("anim_frame_ms_median", anim_median, "slowest animated file's median frame at 1920x1080"),
        ("anim_frame_ms_p95", anim_p95, "slowest animated file's 95th percentile"),
        ("anim_dropped_frames", anim_dropped, "most frames one file dropped over 5 s of playback"),
        ("anim_cpu_share", anim_cpu, "CPU time over wall time while playing, highest file"),
    ]
    with open(args.summary, "w", encoding="utf-8") as f:
        for name, value, _ in summary:
            f.write(f"{name}\t{fmt(value, 3)}\n")

    with open(args.machine, encoding="utf-8") as f:
        machine = f.read()
    text = "# lumetra benchmark\n\n" + machine + "\n"
    text += ("Every time is the median of repeated runs in one process, ours and the floor taken by turns. "
             "Ours runs under Wine; the floor is the same lunasvg code in the same process "
             "(`loadFromData` of bytes already in memory, `width`/`height`, `renderToBitmap` at the fitted "
             "size), so the ratios compare like with like.\n\n")
    text += "## Headline figures\n\n" + table(["figure", "value", "target or reference"],
                                               [[n, fmt(v, 3), t] for n, v, t in summary])
    text += (f"\n## 1. Thumbnail path: RenderToDisplayBitmap against lunasvg alone\n\n"
             f"{paths.failed} files that lunasvg does not parse or that have no size are left out.\n\n")
    text += overhead_section(paths, THUMB_CASES, "Thumbnails (white, enlarged to fill the box)")
    text += "\n## 2. Viewer path: 1920x1080, fitted without enlarging, over the checkerboard\n\n"
    text += overhead_section(paths, (VIEW_CASE,), "Viewer")
    text += "\n" + profile_section(paths)
    text += "\n" + system_section(records)
    text += "\n" + comp_text + "\n" + zoom_text + "\n" + burst_text + "\n" + anim_text + "\n" + ui_text + "\n" + parallel_text
    text += "\n" + tput_text
    text += "\n" + filter_text + "\n" + peak_text + "\n" + copy_text
    text += "\n" + peer_text
    text += "\n![time against pixel count and file size](bench.png)\n"
    with open(args.md, "w", encoding="utf-8") as f:
        f.write(text)
    write_plot_data(paths, peer_times, args.plot_data)


if __name__ == "__main__":
    main()
