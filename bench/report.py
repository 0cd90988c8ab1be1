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
    values = {}
    for key, value in read_pairs(path):
        program, metric, number = key, *value.split(" ")
        values.setdefault((program, metric), []).append(int(number))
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

    def median(program, metric):
        return statistics.median(wine[(program, metric)])

    def count(program, metric):
        return len(wine[(program, metric)])

    move = cg["hook-move"]["own"]
    targets = [
        f"| mouse move: own instructions before CallNextHookEx | at most {HOOK_OWN_LIMIT} | {fmt(move)} | "
        + verdict(move <= HOOK_OWN_LIMIT, f"by {fmt(move - HOOK_OWN_LIMIT)}, {move / HOOK_OWN_LIMIT:.1f}x") + " |",
        f"| Halvane.exe, stripped, with its icons | at most 96 KiB | {exe_size / 1024:.1f} KiB ({fmt(exe_size)} bytes) | "
        + verdict(exe_size <= EXE_LIMIT, f"by {(exe_size - EXE_LIMIT) / 1024:.1f} KiB") + " |",
        f"| imports | system DLLs only | {', '.join(imports)} | "
        + verdict(not foreign, "also " + ", ".join(foreign)) + " |",
    ]
    wine_rows = ["| under Wine | Halvane, median | reference, median | ratio | samples each | target 1.1x |",
                 "|---|---:|---:|---:|---:|---|"]
    for metric, label, unit, scale in (
            ("rss_kb", "resident memory after start-up (VmRSS)", "KiB", 1),
            ("anon_kb", "of which private (RssAnon), for comparison", "KiB", 1),
            ("launch_us", "launch to main window existing", "ms", 1000),
            ("idle_us", "launch to waiting for input, for comparison", "ms", 1000),
            ("notch_us", "Ctrl+Shift+wheel notch to the target's alpha changed", "ms", 1000)):
        h, r = median("halvane", metric), median("reference", metric)
        ratio = h / r
        judged = metric in ("rss_kb", "launch_us", "notch_us")
        ok = ratio <= WINE_RATIO_LIMIT
        cell = verdict(ok, points(ratio)) if judged else "not a target"
        digits = 0 if scale == 1 else 2
        wine_rows.append(f"| {label} | {fmt(h / scale, digits)} {unit} | {fmt(r / scale, digits)} {unit} | "
                         f"{ratio:.2f}x | {count('halvane', metric)} | {cell} |")
        if judged:
            targets.append(f"| Wine: {label} | within 1.1x of the reference | {ratio:.2f}x | "
                           + verdict(ok, points(ratio)) + " |")

    notches = int(meta["wine_notches"])
    h, r = (median(p, "style_messages") / notches for p in ("halvane", "reference"))
    wine_rows.append(f"| style messages (WM_STYLECHANGING, WM_STYLECHANGED) the target received per notch | "
                     f"{h:g} | {r:g} | | {count('halvane', 'style_messages')} rounds | not a target |")

    lines = [
        "# Performance",
        "",
        "Written by `tools/bench.sh` (the figures below are from one run of it; run it again to refresh).",
        f"Run {meta['date']} at commit {meta['commit']}; machine: {meta['cpu']}, {meta['cores']} cores, "
        f"{meta['memory']} memory, {meta['os']}, kernel {meta['kernel']}; {meta['wine']}, {meta['valgrind']}, "
        f"{meta['gxx']}, {meta['mingw']}, Google Benchmark {meta['benchmark']}.",
        "The machine is shared and noisy: every figure is a median, and every ratio compares figures",
        "measured in the same run.",
        "",
        "```sh",
        "tools/bench.sh          # installs what it needs, builds, measures, rewrites this file",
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
        "(self cost of functions under `app/`, `engine/`, `feedback/`, `input/`); *C library* is what the",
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
        "## 3. Under Wine, beside the reference program",
        "",
        "The reference (`bench/wine/reference.cpp`) is the least a program can do for the same job: one",
        "hidden window, a low-level mouse hook that posts Ctrl+Shift+wheel to it, and a handler that",
        "sets the window's alpha; no table, no OSD, no tray icon. Both run in one fresh prefix on a",
        f"display of their own, {meta['wine_rounds']} rounds each after one warm-up start, alternating",
        "which goes first. `bench/wine/probe.cpp`, a separate process that installs no hook, starts the",
        "program with `CreateProcessW` and polls `FindWindowW` for its main window class (1 ms steps);",
        "the resident memory is `/proc/PID/status` of the program's Unix process 0.5 s after it waits",
        f"for input. For the latency the probe opens a window of its own, injects {meta['wine_notches']}",
        "notches per round with `SendInput` (Ctrl and Shift held, the cursor over its window) and",
        "polls `GetLayeredWindowAttributes` on that window until the alpha differs, timing with",
        "`QueryPerformanceCounter`; that is more exact than reading `_NET_WM_WINDOW_OPACITY` with",
        "`xprop`, which needs a process per reading. The window is first stepped down to 50 percent;",
        "the measured notches alternate up and down around it, so each is one alpha change.",
        "",
        *wine_rows,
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
