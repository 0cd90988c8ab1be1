#!/usr/bin/env python3
"""Writes docs/PERFORMANCE.md from the results of one tools/bench.sh run.

usage: report.py RESULTS_DIR OUTPUT.md
RESULTS_DIR holds machine.txt, callgrind.txt, micro_bench.json, exe.txt and wine.txt.
"""
import json
import os
import statistics
import sys

HOOK_OWN_LIMIT = 10          # instructions of the program's own for a non-wheel event
EXE_LIMIT = 96 * 1024        # bytes, stripped, icons included
WINE_RATIO_LIMIT = 1.10      # against the reference program
SYSTEM_DLLS = {"kernel32.dll", "user32.dll", "gdi32.dll", "advapi32.dll", "shell32.dll",
               "msvcrt.dll", "ucrtbase.dll"}


def read_pairs(path):
    pairs = []
    with open(path) as f:
        for line in f:
            key, _, value = line.rstrip("\n").partition(" ")
            if key:
                pairs.append((key, value))
    return pairs


def read_callgrind(path):
    cases = {}
    with open(path) as f:
        for line in f:
            name, _, data = line.rstrip("\n").partition("\t")
            cases[name] = json.loads(data)
    return cases


def read_micro(path):
    """Median nanoseconds per measured call, by case."""
    with open(path) as f:
        data = json.load(f)
    result = {}
    for b in data["benchmarks"]:
        if b.get("aggregate_name") == "median":
            result[b["run_name"]] = 1e9 / b["items_per_second"]
    return result


def read_wine(path):
    """Samples by (program, round, metric)."""
    values = {}
    for key, value in read_pairs(path):
        program, (round_, metric, number) = key, value.split(" ")
        values.setdefault((program, int(round_), metric), []).append(int(number))
    return values


def points(ratio):
    n = round((ratio - WINE_RATIO_LIMIT) * 100)
    return f"by {n} point{'' if n == 1 else 's'} of the ratio"


def verdict(ok, miss_text):
    return "met" if ok else "**missed** (" + miss_text + ")"


def fmt(n, digits=0):
    return f"{n:,.{digits}f}"


def calls_text(calls):
    return ", ".join(f"{name} {count:g}" for name, count in calls.items()) or "none"


def hook_section(cg, micro, labels):
    rows = ["| event | own instructions | C library | platform calls per event | Google Benchmark, ns per call (simulated platform included) |",
            "|---|---:|---:|---|---:|"]
    for name, c in cg.items():
        if not name.startswith("hook-"):
            continue
        rows.append(f"| {labels[name]} | {fmt(c['own'])} | {fmt(c['library'])} | "
                    f"{calls_text(c['platform_calls'])} | {fmt(micro.get(name, float('nan')), 1)} |")
    return rows


def table_section(cg, micro, labels):
    rows = ["| work | own instructions | C library | platform calls | Google Benchmark, µs per call (simulated platform included) |",
            "|---|---:|---:|---|---:|"]
    for name, c in cg.items():
        if name.startswith("hook-"):
            continue
        rows.append(f"| {labels[name]} | {fmt(c['own'])} | {fmt(c['library'])} | "
                    f"{calls_text(c['platform_calls'])} | {fmt(micro.get(name, float('nan')) / 1000, 2)} |")
    return rows


# Figures under Wine: key, label, unit, divisor, digits, higher is better, judged against the
# complete reference, measured for the build of today.
WINE_FIGURES = (
    ("rss_kb", "resident memory after start-up (VmRSS)", "KiB", 1, 0, False, True, True),
    ("anon_kb", "of which private (RssAnon)", "KiB", 1, 0, False, False, True),
    ("launch_us", "launch to main window existing", "ms", 1000, 1, False, True, True),
    ("idle_us", "launch to waiting for input", "ms", 1000, 1, False, False, True),
    ("wakeups_per_s", "idle wake-ups: context switches of all threads", "/s", 1, 2, False, True, True),
    ("notch_us", "notch to the alpha read back inside Wine (SendInput)", "ms", 1000, 2, False, True, False),
    ("visible_us", "notch to the opacity change seen by the X server (XTest)", "ms", 1000, 2, False, True,
     False),
    ("rate1024", "highest sustained notch rate: 1,024 notches at once, per second until the last change",
     "/s", 1, 0, True, True, False),
    ("flood1024_us", "1,024-notch flood: first notch sent to last change seen", "ms", 1000, 0, False, True,
     False),
    ("flood4096_us", "4,096-notch flood: first notch sent to last change seen", "ms", 1000, 0, False, True,
     False),
    ("flood1024_tail_us", "1,024-notch flood: last notch taken by the X server to last change", "ms", 1000,
     0, False, False, False),
    ("flood4096_tail_us", "4,096-notch flood: last notch taken by the X server to last change", "ms", 1000,
     0, False, False, False),
    ("flood4096_first_us", "4,096-notch flood: first notch sent to first change seen", "ms", 1000, 0,
     False, False, False),
    ("flood1024_changes", "1,024-notch flood: opacity changes the X server saw", "", 1, 0, False, False,
     False),
    ("flood4096_changes", "4,096-notch flood: opacity changes the X server saw", "", 1, 0, False, False,
     False),
    ("style_per_notch", "style messages (WM_STYLECHANGING, WM_STYLECHANGED) the target received per notch",
     "", 1, 0, False, False, False),
)
PROGRAMS = ("halvane", "minimal", "complete", "today")


def round_values(wine, program, metric, meta):
    """One value per round: the median of its samples, or the figure made from them."""
    source = {"rate1024": "flood1024_us", "wakeups_per_s": "wakeups",
              "style_per_notch": "style_messages"}.get(metric, metric)
    values = {}
    for (p, r, m), samples in wine.items():
        if p != program or m != source or r == 0:
            continue
        good = [v for v in samples if v >= 0]
        if not good:
            continue
        v = statistics.median(good)
        if metric == "rate1024":
            v = 1024e6 / v if v > 0 else None
        elif metric == "wakeups_per_s":
            v /= float(meta["idle_seconds"])
        elif metric == "style_per_notch":
            v /= int(meta["wine_notches"])
        if v is not None:
            values[r] = v
    return values


def round_ratios(a, b):
    """Halvane's figure over the other program's, round by round; a round where both are 0 is 1."""
    ratios = []
    for r in sorted(a):
        if r not in b:
            continue
        if b[r] > 0:
            ratios.append(a[r] / b[r])
        elif a[r] == 0:
            ratios.append(1.0)
        else:
            ratios.append(float("inf"))
    return ratios


def spread_text(ratios):
    if not ratios:
        return ""
    med = statistics.median(ratios)
    if med == float("inf"):
        return "none for the other"
    return f"{med:.2f}x ({min(ratios):.2f} to {max(ratios):.2f})"


def wine_analysis(wine, meta):
    """The Wine table's rows, and the per-round ratios by (figure, other program)."""
    rows = ["| under Wine, median of the rounds | Halvane | minimal | complete | today | "
            "Halvane / minimal | Halvane / complete | Halvane / today |",
            "|---|---:|---:|---:|---:|---:|---:|---:|"]
    ratios = {}
    for key, label, unit, scale, digits, _, _, _ in WINE_FIGURES:
        per_program = {p: round_values(wine, p, key, meta) for p in PROGRAMS}
        cells = []
        for p in PROGRAMS:
            v = per_program[p]
            cells.append(f"{fmt(statistics.median(v.values()) / scale, digits)} {unit}".strip() if v else "")
        ratio_cells = []
        for other in PROGRAMS[1:]:
            rs = round_ratios(per_program["halvane"], per_program[other])
            ratios[(key, other)] = rs
            ratio_cells.append(spread_text(rs))
        rows.append(f"| {label} | " + " | ".join(cells + ratio_cells) + " |")
    for n in (1024, 4096):
        ok = []
        for p in PROGRAMS[:3]:
            flags = [v[0] for (q, r, m), v in wine.items() if q == p and m == f"flood{n}_ok" and r > 0]
            ok.append(f"{sum(flags)} of {len(flags)}")
        rows.append(f"| {n:,}-notch flood: rounds whose final opacity is the one the notches give | "
                    + " | ".join(ok) + " | | | | |")
    failed = [sum(1 for (q, r, m) in wine if q == p and r > 0 and m in ("wheel_failed", "xserver_failed"))
              for p in PROGRAMS[:3]]
    if any(failed):
        rows.append("| rounds where a probe saw no change within its deadline (their figures left out) | "
                    + " | ".join(str(n) for n in failed) + " | | | | |")
    return rows, ratios


def requests_section(results):
    """Server requests per notch by program, where the run traced them."""
    folder = os.path.join(results, "requests")
    rows = ["| program | requests per notch | up to the alpha write | waits up to the alpha write | "
            "display-device re-reads |", "|---|---:|---:|---:|---:|"]
    for program in PROGRAMS:
        path = os.path.join(folder, program + ".txt")
        if os.path.exists(path):
            f = dict(read_pairs(path))
            rows.append(f"| {program} | {f['requests']} | {f['before_alpha']} | {f['waits_before_alpha']} | "
                        f"{f['display_refreshes']} |")
    return rows if len(rows) > 2 else ["Not traced in this run."]


def ratio_verdict(rs, limit, higher_better):
    if not rs:
        return "not measured"
    med = statistics.median(rs)
    ok = med >= limit if higher_better else med <= limit
    if med == float("inf"):
        return verdict(False, "Halvane has some, the other none")
    return verdict(ok, f"{'short of' if higher_better else 'over'} {limit:.2f}x by "
                   f"{abs(med - limit) * 100:.0f} points")


def today_verdict(rs):
    """No worse than the build of today: the median ratio at most 1, or within the run's spread."""
    if not rs:
        return "not measured"
    med = statistics.median(rs)
    if med <= 1.0:
        return "met"
    if med <= 1.05 and min(rs) <= 1.0:
        return "met within the spread of the rounds"
    return verdict(False, f"{(med - 1) * 100:.0f} % worse")


def wine_targets(ratios):
    label = {f[0]: f[1] for f in WINE_FIGURES}
    rows = []
    for key, limit, higher in (("rate1024", 0.9, True), ("flood4096_us", 1.1, False),
                               ("visible_us", 1.1, False), ("notch_us", 1.1, False)):
        rs = ratios[(key, "minimal")]
        rows.append(f"| Wine, against the minimal reference: {label[key]} | "
                    f"{'at least' if higher else 'at most'} {limit:g}x | {spread_text(rs)} | "
                    + ratio_verdict(rs, limit, higher) + " |")
    for key, _, _, _, _, higher, judged, _ in WINE_FIGURES:
        if judged:
            rs = ratios[(key, "complete")]
            limit = 1 / WINE_RATIO_LIMIT if higher else WINE_RATIO_LIMIT
            rows.append(f"| Wine, against the complete reference: {label[key]} | "
                        f"{'at least' if higher else 'at most'} {limit:.2f}x | {spread_text(rs)} | "
                        + ratio_verdict(rs, limit, higher) + " |")
    for key in ("rss_kb", "launch_us", "wakeups_per_s"):
        rs = ratios[(key, "today")]
        rows.append(f"| Wine, against the build of today: {label[key]} | no worse | {spread_text(rs)} | "
                    + today_verdict(rs) + " |")
    return rows


def main():
    results, output = sys.argv[1], sys.argv[2]
    machine = read_pairs(os.path.join(results, "machine.txt"))
    meta = dict(machine)
    labels = dict(read_pairs(os.path.join(results, "labels.txt")))
    cg = read_callgrind(os.path.join(results, "callgrind.txt"))
    micro = read_micro(os.path.join(results, "micro_bench.json"))
    exe = read_pairs(os.path.join(results, "exe.txt"))
    exe_size = int(dict(exe)["size_bytes"])
    imports = [v for k, v in exe if k == "import"]
    foreign = [d for d in imports if d.lower() not in SYSTEM_DLLS and not d.lower().startswith("api-ms-win-")]
    wine = read_wine(os.path.join(results, "wine.txt"))

    move = cg["hook-move"]["own"]
    targets = [
        f"| mouse move: own instructions before CallNextHookEx | at most {HOOK_OWN_LIMIT} | {fmt(move)} | "
        + verdict(move <= HOOK_OWN_LIMIT, f"by {fmt(move - HOOK_OWN_LIMIT)}, {move / HOOK_OWN_LIMIT:.1f}x") + " |",
        f"| Halvane.exe, stripped, with its icons | at most 96 KiB | {exe_size / 1024:.1f} KiB ({fmt(exe_size)} bytes) | "
        + verdict(exe_size <= EXE_LIMIT, f"by {(exe_size - EXE_LIMIT) / 1024:.1f} KiB") + " |",
        f"| imports | system DLLs only | {', '.join(imports)} | "
        + verdict(not foreign, "also " + ", ".join(foreign)) + " |",
    ]
    wine_rows, ratios = wine_analysis(wine, meta)
    targets += wine_targets(ratios)

    lines = [
        "# Performance",
        "",
        "Written by `tools/bench.sh` (the figures below are from one run of it; run it again to refresh).",
        f"Run {meta['date']} at commit {meta['commit']}, built from `git archive` of it"
        f" (the program's last change: commit {meta['program_commit']}); machine: {meta['cpu']}, {meta['cores']} cores, "
        f"{meta['memory']} memory, {meta['os']}, kernel {meta['kernel']}; {meta['wine']}, {meta['valgrind']}, "
        f"{meta['gxx']}, {meta['mingw']}, Google Benchmark {meta['benchmark']}.",
        "The machine is shared and noisy: every figure is a median, and every ratio under Wine is",
        "taken round by round from the two programs' figures of the same round, then given as the",
        "median of the rounds with the lowest and highest in brackets.",
        "",
        "```sh",
        "tools/bench.sh [COMMIT] # installs what it needs, builds COMMIT (HEAD), measures, rewrites this file",
        "```",
        "",
        "## Targets",
        "",
        "| what | target | measured | |",
        "|---|---|---|---|",
        *targets,
        "",
        "## 1. Hook path, simulated build",
        "",
        "`MouseWheelHook` called directly with one event of each kind, counted with",
        "`valgrind --tool=callgrind --toggle-collect='MouseWheelHook(*'`. *Own* is the program's own code",
        "(self cost of functions under `app/`, `engine/`, `feedback/`, `input/`, `settings/`, `shared/`); *C library* is what the",
        "program calls in libc and libstdc++; calls into `simwin/` are the platform and are excluded, only",
        "counted. Two runs of 10 and 110 calls are subtracted, so set-up and one-time costs cancel: the",
        "counts are exact and repeat from run to run. Built as the shipped program is (`-O3`, g++ for",
        "x86-64 Linux; the Windows build uses the Win64 calling convention, so its counts can differ by",
        "a few). The Google Benchmark column is wall time per call in the simulated desktop, whose calls",
        "log and allocate: it says more about `simwin` than about Windows, and is there to show the",
        "order of the cases (Debian's libbenchmark warns that it was built for debugging, which",
        "touches its own timing loop, not the code measured).",
        "",
        *hook_section(cg, micro, labels),
        "",
        "## 2. The executable",
        "",
        f"`build/bench/windows/Halvane.exe` from `cmake --preset windows` (MinGW-w64, `-O3 -static -s`):",
        f"{fmt(exe_size)} bytes ({exe_size / 1024:.1f} KiB), {dict(exe)['icon_images']} icon images in "
        f"{dict(exe)['icon_groups']} icon group, symbol table: {dict(exe)['symbols']}.",
        f"Imports: {', '.join(imports)}.",
        "",
        "## 3. Under Wine, beside the reference programs",
        "",
        "Four programs run one at a time in one fresh prefix on a display of their own (`Xvfb`, no",
        "window manager, Wine's `Managed=N` as in the e2e suite), after one warm-up start of each:",
        f"first {meta['launch_rounds']} rounds in which each is only started, its memory read and closed,",
        f"then {meta['wine_rounds']} rounds of everything. The order turns round every other round.",
        "",
        "- *Halvane*: `Halvane.exe` of this commit.",
        "- *minimal*: `bench/wine/reference.cpp`, the least a program can do for one notch: a hidden",
        "  window, a low-level mouse hook that posts Ctrl+Shift+wheel to it, a handler that sets the",
        "  alpha; no table, no box, no tray icon.",
        "- *complete*: `bench/wine/complete.cpp`, the whole job done plainly: the hook and the four",
        "  hotkeys, a table of the windows changed that are put back on exit and at logoff, ghost",
        "  mode, a rounded box over the window that confirms each change (sized and shaped once,",
        "  painted through `WM_PAINT`), and a tray icon with a menu. Every request is handled on its",
        "  own.",
        f"- *today*: `Halvane.exe` built from commit {meta['today']}, whose figures were the ones to",
        "  keep; only started, left idle and closed.",
        "",
        "`bench/wine/probe.cpp`, a separate process that installs no hook, starts each program with",
        "`CreateProcessW` and polls `FindWindowW` for its main window class (1 ms steps). 0.5 s after",
        "the program waits for input, its resident memory is read from `/proc/PID/status`; then its",
        "context switches, summed over `/proc/PID/task/*/status`, are counted while it idles for",
        f"{meta['idle_seconds']} s. For the notch read back inside Wine, the probe opens a window,",
        f"injects {meta['wine_notches']} notches with `SendInput` (Ctrl and Shift held) and polls",
        "`GetLayeredWindowAttributes` until the alpha differs. For the view from outside, the probe",
        "holds a window open and `bench/xserver_probe.c`, a Linux program, drives it through XTest",
        "(the pointer on the window, clear of the box, Ctrl and Shift held in the X server) and",
        "waits for `PropertyNotify` of `_NET_WM_WINDOW_OPACITY` on the window's X window, which Wine",
        f"sets when the alpha changes: {meta['wine_notches']} single notches, each sent once the last",
        "has shown, then floods of 1,024 and 4,096 notches sent at once. Each window is first",
        "stepped to 50 percent; single notches go up and down around it; a flood goes six down, six",
        "up, over and over, and ends 20 points below where it began. A flood has drained when no",
        "change has come for 1.5 s; its final opacity is then checked against the one the notches",
        "give. Times are `CLOCK_MONOTONIC` in the Linux program and `QueryPerformanceCounter` in",
        "the probe.",
        "",
        *wine_rows,
        "",
        "Where a notch's time goes under Wine: the requests that the program's thread makes of the",
        "Wine server (each one a round trip to another process), from a trace of `wineserver -d1`",
        "over single notches, made after the rounds with the server restarted, each program alone",
        "(`bench/requests_per_notch.py`; medians of the later notches). A notch runs from one wheel",
        "request taken from the queue to the next, so the hook call of the next notch is in it. A",
        "wait is a `select`: the thread sleeps until another thread answers. Display-device re-reads",
        "(`enum_key`, with two more requests each) are what Wine 8 does on every monitor query, and",
        "inside `SetWindowPos` and painting.",
        "",
        *requests_section(results),
        "",
        "## 4. Table work",
        "",
        "Counted as in part 1, with `--toggle-collect` on `AcquireTrackedWindow` and on `ShowTrayMenu`",
        "(the whole menu: 128 labels formatted, the menu built, shown, dismissed by the script, destroyed).",
        "",
        *table_section(cg, micro, labels),
        "",
    ]
    findings = os.path.join(os.path.dirname(os.path.abspath(__file__)), "findings.md")
    if os.path.exists(findings):
        with open(findings) as f:
            lines += [f.read().rstrip("\n"), ""]
    with open(output, "w") as f:
        f.write("\n".join(lines))


if __name__ == "__main__":
    main()
