"""A private X display with a fresh Wine prefix, and the user's hands on it (xdotool).

Everything started here is ended by stop(), also after a failure: Xvfb, the compositor, every
Wine process of the prefix (wineserver -k), and the prefix itself.
"""

import ctypes
import os
import re
import shutil
import signal
import subprocess
import tempfile
import time

SCREEN = (1920, 1080)


class DesktopError(RuntimeError):
    pass


def _die_with_parent():
    # If the driver is killed outright, Xvfb goes too, and the Wine processes lose their display.
    libc = ctypes.CDLL("libc.so.6", use_errno=True)
    libc.prctl(1, signal.SIGTERM)  # PR_SET_PDEATHSIG


def _set_x_focus_to_pointer_root(display):
    # Keys reach Wine only while the X focus is on a Wine window or PointerRoot.
    x11 = ctypes.CDLL("libX11.so.6")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    connection = x11.XOpenDisplay(display.encode())
    if not connection:
        raise DesktopError(f"cannot open X display {display}")
    x11.XSetInputFocus(ctypes.c_void_p(connection), 1, 1, 0)  # PointerRoot, RevertToPointerRoot, CurrentTime
    x11.XFlush(ctypes.c_void_p(connection))
    x11.XCloseDisplay(ctypes.c_void_p(connection))


def windows_path(path):
    """The path of a Linux file as Wine programs see it (drive Z: is /)."""
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def _unescape(text):
    return re.sub(r'\\(.)', r'\1', text)


def parse_reg_export(text, key):
    """The values of one key (full root name: HKEY_CURRENT_USER\\...) in a `reg export` file:
    {name: str for REG_SZ, int for REG_DWORD, the raw text otherwise}; subkeys are left out."""
    values, inside = {}, False
    for line in text.splitlines():
        if line.startswith("["):
            inside = line[1:-1].lower() == key.lower()
            continue
        found = re.match(r'^"((?:[^"\\]|\\.)*)"=(.*)$', line) if inside else None
        if found:
            name, data = _unescape(found.group(1)), found.group(2)
            if data.startswith('"'):
                values[name] = _unescape(data[1:-1])
            elif data.startswith("dword:"):
                values[name] = int(data[6:], 16)
            else:
                values[name] = data
    return values


class Desktop:
    def __init__(self, log=print, screen=SCREEN, compositor=False):
        self.log = log
        self.screen = screen
        self.compositor = compositor
        self.workdir = tempfile.mkdtemp(prefix="halvane-e2e-")
        self.prefix = os.path.join(self.workdir, "prefix")
        self.display = None
        self._xvfb = None
        self._xcompmgr = None
        self._wine_children = []

    # ---- set-up and clean-up -------------------------------------------------------------

    def start(self):
        started = time.monotonic()
        self._start_xvfb()
        if self.compositor:
            # Real transparency (and shadows) on the screen, for pictures; without it layered
            # pixels are exact.
            self._xcompmgr = subprocess.Popen(["xcompmgr", "-c"], env=self.env, stdout=subprocess.DEVNULL,
                                              stderr=subprocess.DEVNULL, preexec_fn=_die_with_parent)
        self._make_prefix()
        self.log(f"desktop {self.display} with a fresh prefix in {time.monotonic() - started:.1f} s")

    def _start_xvfb(self):
        read_end, write_end = os.pipe()
        self._xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "{}x{}x24".format(*self.screen), "-nolisten", "tcp"],
            pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
            preexec_fn=_die_with_parent)
        os.close(write_end)
        number = b""
        with os.fdopen(read_end, "rb") as pipe:
            while not number.endswith(b"\n"):
                chunk = pipe.read(1)
                if not chunk:
                    raise DesktopError("Xvfb ended before it named its display")
                number += chunk
        self.display = ":" + number.decode().strip()
        _set_x_focus_to_pointer_root(self.display)

    @property
    def env(self):
        env = dict(os.environ)
        env.update(DISPLAY=self.display, WINEPREFIX=self.prefix, WINEDEBUG="-all")
        return env

    def _make_prefix(self):
        env = dict(self.env, WINEDLLOVERRIDES="mscoree,mshtml=")  # no Mono or Gecko prompts
        subprocess.run(["wineboot", "-i"], env=env, check=True, timeout=120,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        # Without a window manager, Wine waits 2 s for one at every hide or destroy of a managed
        # window (exit, message boxes, the tray). Unmanaged windows don't wait; Win32 is the same.
        self.reg("add", r"HKCU\Software\Wine\X11 Driver", "/v", "Managed", "/t", "REG_SZ", "/d", "N", "/f")
        self.restart_wine()

    def restart_wine(self):
        """Ends every Wine process of the prefix; the next start reads the registry afresh."""
        subprocess.run(["wineserver", "-k"], env=self.env, timeout=30,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        subprocess.run(["wineserver", "-w"], env=self.env, timeout=30,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        # Keep the server up between programs, so each start takes ~50 ms. Its output must not
        # hold our pipes: it outlives this call.
        subprocess.Popen(["wineserver", "-p10"], env=self.env, stdin=subprocess.DEVNULL,
                         stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).wait(timeout=30)
        _set_x_focus_to_pointer_root(self.display)

    def stop(self):
        for child in self._wine_children:
            if child.poll() is None:
                child.kill()
        if self._xvfb:
            # Waits for the server's end too: a Wine process still running after the prefix is
            # removed would make a new one.
            for flag in ("-k", "-w"):
                subprocess.run(["wineserver", flag], env=self.env, timeout=30,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            for server in (self._xcompmgr, self._xvfb):
                if server:
                    server.terminate()
            if self._xcompmgr:
                self._xcompmgr.wait(timeout=10)
            try:
                self._xvfb.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self._xvfb.kill()
        for child in self._wine_children:
            try:
                child.wait(timeout=10)
            except subprocess.TimeoutExpired:
                pass
        shutil.rmtree(self.workdir, ignore_errors=True)

    # ---- Wine programs -------------------------------------------------------------------

    def wine(self, args, **popen_args):
        """Starts a Windows program; `wine` returns with the program's exit code."""
        popen_args.setdefault("stdin", subprocess.DEVNULL)
        popen_args.setdefault("stdout", subprocess.DEVNULL)
        popen_args.setdefault("stderr", subprocess.DEVNULL)
        child = subprocess.Popen(["wine", *args], env=self.env, **popen_args)
        self._wine_children.append(child)
        return child

    def wine_run(self, args, timeout=60):
        return subprocess.run(["wine", *args], env=self.env, timeout=timeout, check=True,
                              stdin=subprocess.DEVNULL, capture_output=True)

    def reg(self, *args):
        """`wine reg ARGS...` (add, delete, export); True when it succeeded. Its output goes to
        /dev/null: Wine's services, started with the first program, would hold a pipe for ~12 s."""
        return subprocess.run(["wine", "reg", *args], env=self.env, timeout=60, stdin=subprocess.DEVNULL,
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode == 0

    def registry_values(self, key):
        """The values of a key, read with `reg export` (exact UTF-16, where `reg query` mangles
        non-ASCII text); None when the key does not exist."""
        path = os.path.join(self.workdir, "export.reg")
        if not self.reg("export", key, windows_path(path), "/y"):
            return None
        with open(path, encoding="utf-16") as file:
            return parse_reg_export(file.read(), key)

    # ---- the user's hands ----------------------------------------------------------------

    def xdotool(self, *args):
        done = subprocess.run(["xdotool", *map(str, args)], env=self.env, capture_output=True, text=True,
                              timeout=30)
        if done.returncode != 0 and args[0] != "search":
            raise DesktopError(f"xdotool {' '.join(map(str, args))}: {done.stderr.strip()}")
        return done.stdout

    def visible_x_window(self, title):
        """The X window of a mapped Wine window with this title, or None."""
        pattern = "^" + re.sub(r"([][.*+?^$(){}|\\])", r"\\\1", title) + "$"
        found = self.xdotool("search", "--onlyvisible", "--name", pattern).split()
        return int(found[0]) if found else None

    def focus(self, x_window):
        self.xdotool("windowfocus", x_window)

    def click(self, x, y, button=1):
        self.xdotool("mousemove", x, y, "click", button)

    def wheel(self, x, y, notches, keys=(), horizontal=False):
        """Turns the wheel at x, y with keys held: notches < 0 towards the user (down or left)."""
        if horizontal:
            button = 6 if notches < 0 else 7
        else:
            button = 5 if notches < 0 else 4
        args = ["mousemove", x, y]
        for key in keys:
            args += ["keydown", key]
        args += ["click", "--repeat", abs(notches), "--delay", 30, button]
        for key in reversed(keys):
            args += ["keyup", key]
        self.xdotool(*args)

    def key(self, combination):
        """Presses and releases a combination such as ctrl+alt+Next (never held: Wine repeats)."""
        self.xdotool("key", combination)
