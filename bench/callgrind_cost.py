#!/usr/bin/env python3
"""Cost of one measured call from two callgrind runs of bench_driver that differ only in N.

Splits the instructions collected under --toggle-collect into the program's own code (functions
defined under app/, engine/, feedback/, input/, settings/, shared/), the C and C++ libraries that it calls, and the
simulated platform (calls into simwin/, everything they do included). The difference of the two
runs, divided by the difference of N, cancels the set-up and every one-time cost.

usage: callgrind_cost.py REPO FEW.out N_FEW MANY.out N_MANY   -> one JSON object on stdout
"""
import json
import os
import re
import sys

PROGRAM_DIRS = ("app", "engine", "feedback", "input", "settings", "shared")


def kind_of(path, repo):
    path = os.path.normpath(path or "")
    if any(path.startswith(os.path.join(repo, d) + os.sep) for d in PROGRAM_DIRS):
        return "program"
    if path.startswith(os.path.join(repo, "simwin") + os.sep):
        return "platform"
    return "library"


def records(out_file):
    """(key, value) per line, with callgrind's "(id) name" compression undone."""
    names = {}
    with open(out_file) as f:
        for line in f:
            line = line.rstrip("\n")
            key, sep, value = line.partition("=")
            if sep and key in ("fl", "fi", "fe", "cfi", "cfl", "fn", "cfn", "ob", "cob"):
                space = "fn" if key in ("fn", "cfn") else "fl"
                m = re.match(r"\((\d+)\)(?: (.*))?$", value)
                if m:
                    if m.group(2) is not None:
                        names[(space, m.group(1))] = m.group(2)
                    value = names[(space, m.group(1))]
                yield key, value
            elif line and (line[0].isdigit() or line[0] in "+-*"):
                fields = line.split()
                yield "cost", int(fields[1]) if len(fields) > 1 else 0
            elif sep and key == "calls":
                yield key, int(value.split()[0])
            elif line.startswith("totals:"):
                yield "totals", int(line.split()[1])


def parse(out_file, repo):
    file_of = {}  # function -> the file its code lies in
    current_file = None
    for key, value in records(out_file):
        if key == "fl":
            current_file = value
        elif key == "fn":
            file_of.setdefault(value, current_file)

    sums = {"own": 0, "library": 0, "platform": 0, "total": 0}
    platform_calls = {}
    caller_kind = callee = None
    call_count = None
    for key, value in records(out_file):
        if key == "fn":
            caller_kind = kind_of(file_of.get(value), repo)
        elif key == "cfn":
            callee = value
        elif key == "calls":
            call_count = value
        elif key == "totals":
            sums["total"] = value
        elif key == "cost":
            if call_count is None:
                if caller_kind == "program":
                    sums["own"] += value
                continue
            if caller_kind == "program":
                callee_kind = kind_of(file_of.get(callee), repo)
                if callee_kind == "platform":
                    sums["platform"] += value
                    short = callee.split("(")[0]
                    platform_calls[short] = platform_calls.get(short, 0) + call_count
                elif callee_kind == "library":
                    sums["library"] += value
            call_count = None
    sums["platform_calls"] = platform_calls
    return sums


def main():
    repo = os.path.realpath(sys.argv[1])
    few, n_few, many, n_many = sys.argv[2], int(sys.argv[3]), sys.argv[4], int(sys.argv[5])
    a, b = parse(few, repo), parse(many, repo)
    calls = n_many - n_few
    result = {k: (b[k] - a[k]) / calls for k in ("own", "library", "platform", "total")}
    per_call = {k: (v - a["platform_calls"].get(k, 0)) / calls for k, v in sorted(b["platform_calls"].items())}
    result["platform_calls"] = {k: v for k, v in per_call.items() if v}
    # Nonzero only if simwin called back into the program, which the cases avoid.
    result["unaccounted"] = result["total"] - result["own"] - result["library"] - result["platform"]
    print(json.dumps(result))


if __name__ == "__main__":
    main()
