"""One start of Halvane.exe as a case sees it: its windows, its tray icon and menu, its end."""

import subprocess

import win32
from runner import CaseFailure, wait_until

MAIN_CLASS = "HalvaneMain"  # the window classes of the program's two windows
OSD_CLASS = "HalvaneOSD"

TRAY_CLASS = "__winex11_standalone_tray"  # Wine's notification area when there is no taskbar

# Tray menu items as VK_UP reaches them when nothing is selected (separators are skipped).
FROM_BOTTOM = {"exit": 1, "how_to_use": 2, "autostart": 3, "remember": 4, "reset_all": 5}
# A copy without administrator rights has "Restart as administrator" below "Start with Windows".
FROM_BOTTOM_LIMITED = {"exit": 1, "how_to_use": 2, "restart_as_admin": 3, "autostart": 4, "remember": 5,
                       "reset_all": 6}


class ProcessOf:
    """A process the case did not start itself (a copy that Halvane started), seen through the
    helper, with the calls of subprocess.Popen that a HalvaneRun makes."""

    def __init__(self, scene, pid):
        self.scene = scene
        self.pid = pid

    def poll(self):
        info = self.scene.helper.call("process", self.pid)
        return None if info["running"] else info["exitCode"]

    def wait(self, timeout):
        try:
            wait_until(lambda: self.poll() is not None, f"process {self.pid} to end", timeout)
        except CaseFailure:
            raise subprocess.TimeoutExpired(f"process {self.pid}", timeout)
        return self.poll()

    def kill(self):
        self.scene.desktop.wine_run(["taskkill", "/f", "/pid", str(self.pid)])


class HalvaneRun:
    def __init__(self, scene, process, limited=False):
        self.scene = scene
        self.process = process
        self.limited = limited  # started without administrator rights
        self.pid = None
        self.main = None

    @property
    def helper(self):
        return self.scene.session.helper

    @property
    def desktop(self):
        return self.scene.session.desktop

    def own_windows(self, class_name):
        return [w for w in self.helper.windows(class_name) if w["pid"] == self.pid]

    def osd(self):
        windows = self.own_windows(OSD_CLASS)
        return windows[0] if windows else None

    def running(self):
        return self.process.poll() is None

    def wait_exit(self, timeout=10.0):
        """The exit code, which `wine` passes on."""
        try:
            return self.process.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            raise CaseFailure(f"Halvane (pid {self.pid}) still runs {timeout:.0f} s after it was asked to end")

    def send(self, message, wparam=0, lparam=0, timeout_ms=5000):
        return self.helper.call("send", f"#{self.main}", message, wparam, lparam, timeout_ms)

    def post(self, message, wparam=0, lparam=0):
        return self.helper.call("post", f"#{self.main}", message, wparam, lparam)

    # ---- the tray icon and its menu ----------------------------------------------------------

    def tray(self):
        windows = self.helper.windows(TRAY_CLASS)
        return windows[0] if windows else None

    def tray_shown(self):
        return bool((self.tray() or {}).get("visible"))

    def icon_point(self):
        """The centre of the first icon: square slots from the left of the tray's client area."""
        wait_until(self.tray_shown, "Wine's tray to show", 10.0)
        left, top, _, bottom = self.tray()["client"]
        return left + (bottom - top) // 2, (top + bottom) // 2

    def menu(self):
        """Halvane's open popup menu, or None."""
        menus = [w for w in self.own_windows("#32768") if w["visible"]]
        return menus[0] if menus else None

    def open_menu(self, button=3):
        """Clicks the tray icon (3 the right button, 1 the left) and waits for the menu."""
        self.desktop.click(*self.icon_point(), button=button)
        menu = wait_until(self.menu, f"the tray menu after a click with button {button}")
        # The pointer sits on the menu's edge: away from it, no item is selected by hovering.
        self.desktop.xdotool("mousemove", self.desktop.screen[0] - 1, self.desktop.screen[1] - 1)
        return menu

    def _press_in_menu(self, *keys):
        for key in keys:
            self.helper.call("post", "class=#32768", win32.WM_KEYDOWN, key, 0)

    def choose(self, item=None, window=None):
        """Chooses a fixed item (a FROM_BOTTOM name) or the per-window item with this index (0 the
        first listed window) in the open menu, and waits for the menu to close."""
        if item:
            keys = [win32.VK_UP] * (FROM_BOTTOM_LIMITED if self.limited else FROM_BOTTOM)[item]
        else:
            keys = [win32.VK_DOWN] * (2 + window)  # past the grayed title
        self._press_in_menu(*keys)
        # Enter as its character: once a posted Escape has closed a menu, a posted Return key-down
        # no longer chooses in the next one under Wine.
        self.helper.call("post", "class=#32768", win32.WM_CHAR, ord("\r"), 0)
        wait_until(lambda: not self.menu(), "the menu to close after the choice")

    def close_menu(self):
        self._press_in_menu(win32.VK_ESCAPE)
        wait_until(lambda: not self.menu(), "the menu to close")

    def menu_height(self):
        """The menu's height, which grows by an item and a separator with the first listed window."""
        menu = self.open_menu()
        self.close_menu()
        return menu["rect"][3] - menu["rect"][1]

    def barrier(self):
        """Returns once Halvane has handled every message posted to it before: a menu opened
        by a posted tray callback comes after them in its queue."""
        self.post(win32.WM_TRAY_CALLBACK, 1, win32.WM_RBUTTONUP)
        wait_until(self.menu, "the menu opened by a posted tray callback")
        self.close_menu()
