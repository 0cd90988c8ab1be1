"""What a case works with: the session (desktop, helper, paths), its own windows, and the
Halvane processes it started; all of them ended by tear_down()."""

import json
import os
import shutil
import subprocess
import time

import win32
from desktop import windows_path
from halvane import MAIN_CLASS, HalvaneRun, ProcessOf
from helper_client import Helper, HelperError
from osd import box_rows
from runner import CaseFailure, wait_until

PROBE_PLACE = "at=1580,880,300,150"
POINTER_CLEARANCE = 8  # pixels between the pointer and the OSD's box, above or below it
SETTINGS_KEY = r"HKEY_CURRENT_USER\Software\Halvane"
FIRST_RUN_FLAG = "Welcomed"  # the value in SETTINGS_KEY
# A first start in a fresh prefix on a loaded machine has been seen to take over 10 s; the waits
# end as soon as the program is there, so only a start that fails pays for the margin.
START_TIMEOUT = 30.0


class Session:
    """Lives for the whole run: one desktop, one serving helper, the probe window."""

    def __init__(self, desktop, helper_exe, halvane_exe, artifacts=None, probe_place=PROBE_PLACE):
        self.desktop = desktop
        self.helper_exe = helper_exe
        self.halvane_exe = halvane_exe
        self.artifacts = artifacts
        self.probe_place = probe_place
        self.helper = None
        self.probe = None
        self.cases_started = 0

    def start(self):
        self.desktop.start()
        self.helper = Helper(self.desktop, self.helper_exe)
        if self.probe_place:
            # The window that start-up readiness is proven on; kept out of every case's way.
            answer = self.helper.call("open", "E2E probe", self.probe_place, "fill=808080")
            self.probe = TestWindow(self, "E2E probe", answer)
            self.probe.wait_visible()
        # Every start is a later one, unless a case says otherwise: a first run's balloon would
        # lie over the tray icon for seconds.
        self.desktop.reg("add", SETTINGS_KEY, "/v", FIRST_RUN_FLAG, "/t", "REG_DWORD", "/d", "1", "/f")

    def stop(self):
        if self.helper:
            self.helper.close()
        self.desktop.stop()


class TestWindow:
    """A window of the helper that plays a foreign application."""

    def __init__(self, session, title, answer):
        self.session = session
        self.title = title
        self.hwnd = answer["hwnd"]
        self.edit = answer.get("edit")
        self.button = answer.get("button")
        self.x_window = None

    @property
    def target(self):
        return f"#{self.hwnd}"

    def wait_visible(self, timeout=10.0):
        # FindWindowW sees a window a moment before X maps it; X input sent in between is lost.
        self.x_window = wait_until(lambda: self.session.desktop.visible_x_window(self.title),
                                   f"X to map '{self.title}'", timeout)

    def state(self, child=None):
        return self.session.helper.state(f"#{child}" if child else self.target)

    def counts(self, child=None):
        return self.state(child)["counts"]

    def look(self, child=None):
        """What Halvane changes on a window, flat, for wait_for_state; alpha and flags are
        None while the layered attributes can't be read."""
        state = self.state(child)
        attrs = state["attrs"]
        return {"exStyle": state["exStyle"], "layered": state["layered"], "transparent": state["transparent"],
                "topmost": state["topmost"], "alpha": attrs.get("alpha"), "flags": attrs.get("flags"),
                "key": attrs.get("key")}

    def _on_screen(self, rect):
        width, height = self.session.desktop.screen
        left, top, right, bottom = rect
        return max(left, 0), max(top, 0), min(right, width), min(bottom, height)

    def center(self, child=None):
        """The centre of the part of the client area that lies on the screen."""
        left, top, right, bottom = self._on_screen(self.state(child)["client"])
        return (left + right) // 2, (top + bottom) // 2

    def aim(self, child=None):
        """Where the hands point: a child's centre, or the middle of the taller stretch of the
        window's client area on the screen above or below the OSD's box. Under Wine a window
        shown or raised under the pointer is sent the keys held then, and they are written over
        the keyboard state when its thread reads them: a combination typed in between would lose
        a modifier, and nothing shows when Halvane's thread has read them."""
        if child:
            return self.center(child)
        state = self.state()
        left, top, right, bottom = self._on_screen(state["client"])
        box_top, box_bottom = box_rows(state["rect"], self.session.desktop.screen)
        above = (top, min(bottom, box_top - POINTER_CLEARANCE))
        below = (max(top, box_bottom + POINTER_CLEARANCE), bottom)
        first, last = max(above, below, key=lambda stretch: stretch[1] - stretch[0])
        if last <= first:
            raise CaseFailure(f"no part of the client area of '{self.title}' lies clear of the OSD's box")
        return (left + right) // 2, (first + last) // 2

    def move(self, x, y, width, height):
        self.session.helper.call("move", self.target, x, y, width, height)

    def click(self, child=None):
        """A left click on the client area: it makes the window the foreground and focus window."""
        self.session.desktop.focus(self.x_window)
        self.session.desktop.click(*self.aim(child))

    def wheel(self, notches, keys=(), horizontal=False, child=None):
        x, y = self.aim(child)
        self.session.desktop.wheel(x, y, notches, keys, horizontal)

    def wheel_input(self, deltas, keys):
        """Wheel turns of any delta, as a high-resolution wheel sends them, through SendInput from
        the helper; the keys (which must include Ctrl and Shift) are held with xdotool meanwhile."""
        x, y = self.aim()
        desktop = self.session.desktop
        desktop.xdotool("mousemove", x, y, *[word for key in keys for word in ("keydown", key)])
        try:
            self.session.helper.call("wheelinput", *deltas)
        finally:
            desktop.xdotool(*[word for key in reversed(keys) for word in ("keyup", key)])


class Scene:
    """The context of one case."""

    def __init__(self, session, case):
        self.session = session
        self.case = case
        session.cases_started += 1
        self.tag = f"c{session.cases_started:02d}"
        self.windows = []
        self.programs = []
        self.runs = []
        self.undo = []
        self.halvane = None

    @property
    def helper(self):
        return self.session.helper

    @property
    def desktop(self):
        return self.session.desktop

    def helper_once(self, *words):
        """One command in a helper process of its own, which ends with it."""
        done = self.desktop.wine_run([self.session.helper_exe, *map(str, words)])
        return json.loads(done.stdout.decode("utf-8").splitlines()[0])

    def set_up(self):
        if self.case.needs_halvane:
            self.halvane = self.start_halvane()

    # ---- foreign windows -----------------------------------------------------------------

    def open(self, name, *options):
        """Opens a helper window titled '<tag> <name>' (options: see helper.exe help)."""
        title = f"{self.tag} {name}"
        window = TestWindow(self.session, title, self.helper.call("open", title, *options))
        self.windows.append(window)
        window.wait_visible()
        return window

    def start_program(self, args, class_name, title):
        """Starts another Windows program (Wine's notepad) and returns its new window of this
        class and title, once mapped; the window is closed and the program ended at tear-down."""
        known = {w["hwnd"] for w in self.helper.windows(class_name)}
        process = self.desktop.wine(args)
        found = wait_until(lambda: [w for w in self.helper.windows(class_name)
                                    if w["hwnd"] not in known and w["title"] == title],
                           f"a window '{title}' of class {class_name}", 10.0)[0]
        window = TestWindow(self.session, title, found)
        self.programs.append((process, window))
        window.wait_visible()
        return window

    def on_tear_down(self, undo):
        """Runs undo() at the end of the case, also after a failure (last registered first)."""
        self.undo.append(undo)

    # ---- Halvane ---------------------------------------------------------------------------

    def start_halvane(self, ready=True, probe_key="ctrl+alt+Home", exe=None, probe=None, limited=False):
        """Starts Halvane.exe (or the copy at exe), with the limited token if limited (every process
        `wine` starts is elevated); with ready, returns once its hotkeys and hook are working, as a
        hotkey on the probe window (the session's unless given) shows."""
        known = self.halvane_pids()
        exe = exe or self.session.halvane_exe
        path = exe if exe[1:3] == ":\\" else windows_path(exe)
        args = [self.session.helper_exe, "runlimited", path] if limited else [exe]
        run = HalvaneRun(self, self.desktop.wine(args), limited)
        self.runs.append(run)
        if ready:
            self._attach(run, known, probe_key, probe)
        return run

    def halvane_pids(self):
        return {w["pid"] for w in self.helper.windows(MAIN_CLASS)}

    def adopt_halvane(self, known, limited, probe_key="ctrl+alt+Home", probe=None):
        """The copy that another one started, once its hotkeys and hook work; ended with the case."""
        run = HalvaneRun(self, None, limited)
        self._attach(run, known, probe_key, probe)
        run.process = ProcessOf(self, run.pid)
        self.runs.append(run)
        return run

    def _attach(self, run, known, probe_key, probe):
        main = wait_until(lambda: [w for w in self.helper.windows(MAIN_CLASS) if w["pid"] not in known],
                          "Halvane's main window", START_TIMEOUT)[0]
        run.pid, run.main = main["pid"], main["hwnd"]
        self.helper.call("process", run.pid)  # keeps the exit code readable
        self._prove_ready(run, probe_key, probe or self.session.probe)

    def _prove_ready(self, run, probe_key, probe):
        # WM_HOTKEY is posted, so Halvane handles it only in its message loop, which starts after
        # the hook is installed: the OSD it shows proves the hotkeys, the hook and the loop. A
        # press before the hotkeys exist just goes to the probe window, and is tried again.
        # ResetToSolid on an untouched window changes nothing and takes no slot.
        deadline = time.monotonic() + START_TIMEOUT
        while True:
            probe.click()
            self.desktop.key(probe_key)
            try:
                wait_until(lambda: (run.osd() or {}).get("visible"), "the start-up probe's OSD", 0.5)
                return
            except CaseFailure:
                if time.monotonic() > deadline:
                    raise CaseFailure(f"Halvane did not answer the start-up probe hotkey within {START_TIMEOUT:.0f} s")

    def wait_osd_hidden(self, run=None, timeout=3.0):
        run = run or self.halvane
        wait_until(lambda: not (run.osd() or {}).get("visible"), "the OSD to hide", timeout)

    # ---- end of the case -------------------------------------------------------------------

    def keep_picture(self, ppm, name):
        """A screenshot the case took, kept as NAME.png in the artifacts folder to be looked at."""
        if self.session.artifacts and shutil.which("convert"):
            os.makedirs(self.session.artifacts, exist_ok=True)
            subprocess.run(["convert", ppm, os.path.join(self.session.artifacts, name + ".png")], check=False,
                           timeout=60)

    def keep_evidence(self):
        """A screenshot and the window list of a failed case, under the artifacts folder."""
        if not self.session.artifacts:
            return
        try:
            os.makedirs(self.session.artifacts, exist_ok=True)
            base = os.path.join(self.session.artifacts, self.case.name.replace("/", "_"))
            ppm = os.path.join(self.desktop.workdir, "evidence.ppm")
            self.helper.call("capture", 0, 0, *self.desktop.screen, windows_path(ppm))
            if shutil.which("convert"):
                subprocess.run(["convert", ppm, base + ".png"], check=False, timeout=60)
            with open(base + ".windows.json", "w") as file:
                json.dump([w for w in self.helper.windows() if w["visible"] or w["class"].startswith("Halvane")],
                          file, indent=1)
        except (HelperError, OSError, subprocess.SubprocessError) as error:
            print(f"     (no evidence kept: {error})")

    def tear_down(self):
        """Ends what the case started; returns a text when something would not end."""
        problems = []
        for run in self.runs:
            if run.running() and run.main:
                # Under Wine a menu loop swallows the WM_QUIT of a close while the menu is open.
                for menu in run.own_windows("#32768"):
                    self.helper.try_call("post", f"#{menu['hwnd']}", win32.WM_KEYDOWN, win32.VK_ESCAPE, 0)
                for box in run.own_windows("#32770"):
                    self.helper.try_call("post", f"#{box['hwnd']}", win32.WM_COMMAND, win32.IDOK, 0)
                try:
                    wait_until(lambda: not run.own_windows("#32768") and not run.own_windows("#32770"),
                               "Halvane's menu and boxes to close")
                except CaseFailure as failure:
                    problems.append(str(failure))
                self.helper.try_call("send", f"#{run.main}", win32.WM_CLOSE, 0, 0, 3000)
            elif run.running():
                run.process.kill()  # a start that never got a main window, such as a second copy
            try:
                run.wait_exit(10.0)
            except CaseFailure as failure:
                problems.append(str(failure))
                run.process.kill()
                run.process.wait(timeout=10)
        for window in self.windows:
            self.helper.try_call("close", window.target)
        for process, window in self.programs:
            if process.poll() is None:
                self.helper.try_call("post", window.target, win32.WM_CLOSE, 0, 0)
            try:
                process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                problems.append(f"'{window.title}' still runs 10 s after WM_CLOSE")
                process.kill()
                process.wait(timeout=10)
        for undo in reversed(self.undo):
            try:
                undo()
            except (HelperError, OSError, subprocess.SubprocessError) as error:
                problems.append(f"undoing the case's set-up: {error}")
        return "; ".join(problems)
