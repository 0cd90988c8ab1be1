#!/usr/bin/env python3
"""Wine server requests that a program's thread makes per wheel notch, from a `wineserver -d1` trace.

usage: requests_per_notch.py TRACE
The thread is the one that takes the posted wheel requests (WM_APP + 2) from its queue; a notch is
everything that thread asks of the server from one request taken to the next, the hook call of the
next notch included. Prints medians over the notches after the first few, as "metric value":
requests, before_alpha (requests up to and including the alpha write), waits_before_alpha
(`select` calls among those: each a wait for another thread or for the server) and
display_refreshes (`enum_key` calls: Wine re-reads its display devices on monitor queries).
"""
import re
import statistics
import sys

REQUEST = re.compile(r"([0-9a-f]{4}): (\w+)\( ")  # the request; its answer reads "name() = "
TAKEN = re.compile(r"([0-9a-f]{4}): get_message\(\) = 0 \{[^}]*msg=00008002")


def main():
    with open(sys.argv[1], errors="replace") as f:
        lines = f.read().splitlines()
    taken = [(i, m.group(1)) for i, l in enumerate(lines) for m in [TAKEN.match(l)] if m]
    thread = taken[-1][1]
    starts = [i for i, t in taken if t == thread]
    figures = {"requests": [], "before_alpha": [], "waits_before_alpha": [], "display_refreshes": []}
    # The first steps bring the window to 50 percent and load what a first change needs.
    for a, b in zip(starts[len(starts) // 2:], starts[len(starts) // 2 + 1:]):
        calls = [m.group(2) for l in lines[a + 1:b] for m in [REQUEST.match(l)] if m and m.group(1) == thread]
        alpha = calls.index("set_window_layered_info") + 1 if "set_window_layered_info" in calls else 0
        figures["requests"].append(len(calls))
        figures["before_alpha"].append(alpha)
        figures["waits_before_alpha"].append(calls[:alpha].count("select"))
        figures["display_refreshes"].append(calls.count("enum_key"))
    for key, values in figures.items():
        print(key, f"{statistics.median(values):g}" if values else -1)


if __name__ == "__main__":
    main()
