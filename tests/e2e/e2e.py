#!/usr/bin/env python3
"""Halvane.exe end to end under Wine: one private desktop per run, one case after another.

    e2e.py --halvane build/windows/Halvane.exe --helper build/e2e/helper/helper.exe [-k PATTERN]...

Prints one line per case and closes with "N passed, N failed"; exits non-zero on any failure.
"""

import argparse
import os
import signal
import sys
import time

import cases_harness  # noqa: F401  (the cases register themselves)
import cases_hung  # noqa: F401
import cases_lifetime  # noqa: F401
import cases_memory  # noqa: F401
import cases_opacity  # noqa: F401
import cases_osd  # noqa: F401
import cases_refusals  # noqa: F401
import cases_registry  # noqa: F401
import cases_rights  # noqa: F401
import cases_stamps  # noqa: F401
import cases_tray  # noqa: F401
from desktop import Desktop
from runner import CASES, run_cases, select
from scene import Scene, Session


def parse_arguments():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--halvane", required=True, help="path of Halvane.exe")
    parser.add_argument("--helper", required=True, help="path of the e2e helper.exe")
    parser.add_argument("--artifacts", help="folder for screenshots of failed cases")
    parser.add_argument("-k", dest="patterns", action="append", default=[],
                        help="run only cases whose name contains this text or matches this glob")
    parser.add_argument("--list", action="store_true", help="list the cases and stop")
    parser.add_argument("--screen", default="1920x1080", help="the size of the private display, WIDTHxHEIGHT")
    return parser.parse_args()


def main():
    arguments = parse_arguments()
    cases = select(CASES, arguments.patterns)
    if arguments.list:
        for each in cases:
            print(each.name)
        return 0
    if not cases:
        print("no case matches")
        return 2
    for path in (arguments.halvane, arguments.helper):
        if not os.path.isfile(path):
            print(f"missing: {path}")
            return 2
    # A terminating signal unwinds through the finally below, so the desktop is cleaned up.
    signal.signal(signal.SIGTERM, lambda number, frame: sys.exit(128 + number))
    started = time.monotonic()
    screen = tuple(int(n) for n in arguments.screen.split("x"))
    # The probe window in the bottom right corner, clear of the tray at the top left.
    probe = f"at={screen[0] - 340},{screen[1] - 200},300,150"
    session = Session(Desktop(screen=screen), os.path.abspath(arguments.helper), os.path.abspath(arguments.halvane),
                      arguments.artifacts and os.path.abspath(arguments.artifacts), probe_place=probe)
    try:
        session.start()
        passed, failed = run_cases(cases, lambda each: Scene(session, each))
    finally:
        session.stop()
    print(f"e2e took {time.monotonic() - started:.1f} s")
    if failed:
        print("failed: " + " ".join(failed))
    print(f"{passed} passed, {len(failed)} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
