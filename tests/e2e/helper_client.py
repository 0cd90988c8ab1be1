"""The driver's side of `helper.exe serve`: one command per line, one JSON answer per line."""

import json
import os
import re
import selectors
import subprocess
import time


def read_ppm(path):
    """(width, height, rows of (r, g, b)) of a binary PPM written by the helper."""
    with open(path, "rb") as file:
        data = file.read()
    # Exactly one white-space byte ends the header: the first pixel may start with 0x20.
    header = re.match(rb"P6\s+(\d+)\s+(\d+)\s+255\s", data)
    if not header:
        raise ValueError(f"{path} is not an 8-bit binary PPM")
    width, height = int(header.group(1)), int(header.group(2))
    pixels = data[header.end():]
    rows = [[tuple(pixels[(y * width + x) * 3:(y * width + x) * 3 + 3]) for x in range(width)]
            for y in range(height)]
    return width, height, rows


class HelperError(RuntimeError):
    pass


class Helper:
    def __init__(self, desktop, exe):
        self._process = desktop.wine([exe, "serve"], stdin=subprocess.PIPE, stdout=subprocess.PIPE)
        self._pending = b""
        self._selector = selectors.DefaultSelector()
        self._selector.register(self._process.stdout, selectors.EVENT_READ)

    def call(self, *words, timeout=15.0):
        """Runs one command; raises HelperError when the helper answers ok: false."""
        answer = self.try_call(*words, timeout=timeout)
        if not answer.get("ok"):
            raise HelperError(f"helper {' '.join(map(str, words))}: {answer.get('error')}")
        return answer

    def try_call(self, *words, timeout=15.0):
        line = "\t".join(str(word) for word in words) + "\n"
        self._process.stdin.write(line.encode("utf-8"))
        self._process.stdin.flush()
        return json.loads(self._read_line(time.monotonic() + timeout))

    def _read_line(self, deadline):
        while b"\n" not in self._pending:
            left = deadline - time.monotonic()
            if left <= 0 or not self._selector.select(left):
                raise HelperError("the helper did not answer in time")
            chunk = os.read(self._process.stdout.fileno(), 65536)
            if not chunk:
                raise HelperError(f"the helper ended (exit code {self._process.wait()})")
            self._pending += chunk
        line, self._pending = self._pending.split(b"\n", 1)
        return line.decode("utf-8")

    def close(self):
        if self._process.poll() is None:
            try:
                self._process.stdin.write(b"quit\n")
                self._process.stdin.close()
                self._process.wait(timeout=10)
            except (OSError, subprocess.TimeoutExpired):
                self._process.kill()
        self._selector.close()

    # ---- shorthands ----------------------------------------------------------------------

    def state(self, target):
        return self.call("state", target)

    def windows(self, class_name=""):
        return self.call("windows", class_name)["windows"] if class_name else self.call("windows")["windows"]
