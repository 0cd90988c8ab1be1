#!/usr/bin/env python3
"""Halvane's main road on a virtual display with a compositor, one numbered PNG per step.

    demo.py --halvane build/windows/Halvane.exe --helper build/e2e/helper/helper.exe --out out/demo

Wine's notepad, registry editor and minesweeper play the user's programs; xdotool plays the
user. It reuses the end-to-end driver (tests/e2e) for the display, Wine and the windows.
"""

import argparse
import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests", "e2e"))

from desktop import Desktop  # noqa: E402
from runner import wait_until  # noqa: E402
from scene import Scene, Session  # noqa: E402

SCREEN = (1280, 800)
CTRL_SHIFT = ("ctrl", "shift")
NOTES = ("Halvane makes other programs' windows see-through.\n\n"
         "Hold Ctrl+Shift and turn the mouse wheel over any window:\n"
         "down for more see-through, up for more solid, 5% per notch.\n\n"
         "Ctrl+Alt+End puts the active window into ghost mode: on top of\n"
         "everything, and clicks go straight through it.\n")


class Demo:
    def __init__(self, scene, out):
        self.scene = scene
        self.out = out
        self.number = 0

    def shot(self, name, what):
        """Saves the screen as it is now (the compositor's picture, transparency included)."""
        self.number += 1
        path = os.path.join(self.out, f"{self.number:02d}-{name}.png")
        subprocess.run(["import", "-window", "root", path], env=self.scene.desktop.env, check=True, timeout=60)
        print(f"{path}: {what}", flush=True)

    def osd_shown(self):
        return (self.scene.halvane.osd() or {}).get("visible")

    def wait_osd_hidden(self):
        wait_until(lambda: not self.osd_shown(), "the OSD to hide", 5.0)

    def wait_osd_shown(self):
        wait_until(self.osd_shown, "the OSD", 5.0)
        time.sleep(0.3)  # the compositor's next frame


def open_windows(scene):
    """The user's programs, opened before Halvane so that its OSD lies above them on the screen."""
    regedit = scene.start_program(["regedit"], "RegEdit_RegEdit", "Registry Editor")
    regedit.move(60, 70, 760, 520)
    mines = scene.start_program(["winemine"], "WineMine", "WineMine")
    mines.move(1070, 380, 160, 226)
    notepad = scene.start_program(["notepad"], "Notepad", "Untitled - Notepad")
    notepad.move(400, 250, 640, 400)
    notepad.click()
    scene.desktop.xdotool("type", "--delay", 5, NOTES)
    return regedit, mines, notepad


def play(scene, demo):
    regedit, mines, notepad = open_windows(scene)
    scene.halvane = scene.start_halvane(probe=notepad)
    demo.wait_osd_hidden()
    demo.shot("desktop", "three programs, and Halvane's icon in the tray at the top left")

    notepad.wheel(-6, CTRL_SHIFT)
    demo.wait_osd_shown()
    demo.shot("wheel", "Ctrl+Shift and six notches down over notepad: 70%, the registry editor shows through")
    demo.wait_osd_hidden()

    # A click on its face, clear of notepad, brings it to the top without starting a game.
    left, top, right, _ = mines.state()["client"]
    scene.desktop.focus(mines.x_window)
    scene.desktop.click((left + right) // 2, top + 15)
    mines.move(640, 290, 160, 226)  # over notepad's text
    scene.desktop.key("ctrl+alt+End")
    demo.wait_osd_shown()
    demo.shot("ghost", "Ctrl+Alt+End on minesweeper: ghost mode, on top and click-through, at 60%")
    demo.wait_osd_hidden()

    scene.halvane.open_menu()
    time.sleep(0.3)
    demo.shot("tray-menu", "the tray menu lists both windows; 'Exit' puts them back")
    scene.halvane.choose("exit")
    scene.halvane.wait_exit()
    time.sleep(0.3)
    demo.shot("exit", "after Exit: every window as it was, the icon gone")


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--halvane", required=True)
    parser.add_argument("--helper", required=True)
    parser.add_argument("--out", required=True, help="folder for the numbered PNG files")
    arguments = parser.parse_args()
    os.makedirs(arguments.out, exist_ok=True)
    for old in os.listdir(arguments.out):
        if old.endswith(".png"):
            os.remove(os.path.join(arguments.out, old))
    session = Session(Desktop(screen=SCREEN, compositor=True), os.path.abspath(arguments.helper),
                      os.path.abspath(arguments.halvane), probe_place=None)
    scene = Scene(session, None)
    try:
        session.start()
        play(scene, Demo(scene, arguments.out))
    finally:
        scene.tear_down()
        session.stop()
    return 0


if __name__ == "__main__":
    sys.exit(main())
