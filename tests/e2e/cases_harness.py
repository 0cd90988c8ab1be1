"""The harness itself, without Halvane: the facts of Wine, X input and the helper that every
Halvane case stands on. When one of these fails, the Halvane cases' failures mean nothing."""

import os

import win32
from desktop import windows_path
from helper_client import read_ppm
from runner import case, check, check_equal, wait_for_state, wait_until
from texts import formatted

WHEEL_ROWS = [
    {"id": "down", "notches": -1, "keys": (), "horizontal": False, "wheel": 1, "hwheel": 0, "delta": -120, "mk": 0},
    {"id": "up", "notches": 1, "keys": (), "horizontal": False, "wheel": 1, "hwheel": 0, "delta": 120, "mk": 0},
    {"id": "three_down", "notches": -3, "keys": (), "horizontal": False, "wheel": 3, "hwheel": 0, "delta": -120,
     "mk": 0},
    {"id": "ctrl_shift", "notches": -1, "keys": ("ctrl", "shift"), "horizontal": False, "wheel": 1, "hwheel": 0,
     "delta": -120, "mk": win32.MK_CONTROL | win32.MK_SHIFT},
    {"id": "horizontal", "notches": 1, "keys": (), "horizontal": True, "wheel": 0, "hwheel": 1, "delta": 120, "mk": 0},
]


@case(needs_halvane=False, rows=WHEEL_ROWS)
def wheel_reaches_the_focused_window(t, row):
    window = t.open("Wheel")
    window.click()
    window.wheel(row["notches"], row["keys"], row["horizontal"])
    wait_for_state(window.counts, {"wheel": row["wheel"], "hwheel": row["hwheel"], "lastDelta": row["delta"],
                                   "lastKeys": row["mk"], "clicks": 1}, "the wheel to reach the window")


STYLE_ROWS = [
    {"id": "plain", "options": (), "exStyle": 0, "attrs": {"read": False}},
    {"id": "alpha", "options": ("alpha=200",), "exStyle": win32.WS_EX_LAYERED,
     "attrs": {"read": True, "alpha": 200, "flags": win32.LWA_ALPHA, "key": 0}},
    # A colour key alone reads back with alpha 0.
    {"id": "colorkey", "options": ("colorkey=00FF00",), "exStyle": win32.WS_EX_LAYERED,
     "attrs": {"read": True, "alpha": 0, "flags": win32.LWA_COLORKEY, "key": 0x00FF00}},
    {"id": "colorkey_and_alpha", "options": ("colorkey=0000FF", "alpha=100"), "exStyle": win32.WS_EX_LAYERED,
     "attrs": {"read": True, "alpha": 100, "flags": win32.LWA_COLORKEY | win32.LWA_ALPHA, "key": 0xFF0000}},
    # Per-pixel alpha: layered, but its attributes cannot be read.
    {"id": "update_layered", "options": ("ulw",), "exStyle": win32.WS_EX_LAYERED,
     "attrs": {"read": False, "lastError": win32.ERROR_INVALID_WINDOW_HANDLE}},
    {"id": "topmost", "options": ("topmost",), "exStyle": win32.WS_EX_TOPMOST, "attrs": {"read": False}},
    {"id": "click_through", "options": ("transparent", "alpha=255"),
     "exStyle": win32.WS_EX_LAYERED | win32.WS_EX_TRANSPARENT, "attrs": {"read": True, "alpha": 255}},
]


@case(needs_halvane=False, rows=STYLE_ROWS)
def window_kinds_read_back_from_outside(t, row):
    state = t.open("Kind", *row["options"]).state()
    mask = win32.WS_EX_LAYERED | win32.WS_EX_TRANSPARENT | win32.WS_EX_TOPMOST
    check_equal(state["exStyle"] & mask, row["exStyle"], "extended style bits")
    for key, value in row["attrs"].items():
        check_equal(state["attrs"].get(key), value, f"layered attribute {key}")


@case(needs_halvane=False, rows=[{"id": "refusing", "options": ("refuse",), "takes": False},
                                 {"id": "ordinary", "options": (), "takes": True}])
def refusing_window_keeps_its_style(t, row):
    window = t.open("Refusal", *row["options"])
    before = window.state()["exStyle"]
    # From another process, as Halvane does it.
    answer = t.helper_once("exstyle", window.target, before | win32.WS_EX_LAYERED | win32.WS_EX_TRANSPARENT)
    check_equal(answer["previous"], before, "SetWindowLongW's answer (the old style: success)")
    added = win32.WS_EX_LAYERED | win32.WS_EX_TRANSPARENT if row["takes"] else 0
    check_equal(answer["exStyle"], before | added, "the style read back")


@case(needs_halvane=False)
def click_through_window_lets_clicks_reach_the_window_beneath(t):
    beneath = t.open("Beneath", "at=400,300,500,300")
    above = t.open("Above", "at=400,300,500,300", "topmost", "transparent", "alpha=128")
    x, y = beneath.center()
    check_equal(t.helper.call("point", x, y)["root"], beneath.hwnd, "WindowFromPoint under the click-through window")
    t.desktop.click(x, y)
    wait_for_state(beneath.counts, {"clicks": 1}, "the click to reach the window beneath")
    check_equal(above.counts()["clicks"], 0, "clicks on the click-through window")


@case(needs_halvane=False)
def child_control_takes_focus_and_wheel(t):
    dialog = t.open("Dialog", "controls")
    dialog.click(child=dialog.edit)
    wait_until(lambda: t.helper.call("foreground")["focus"] == dialog.edit, "the edit control to take the focus")
    dialog.wheel(-1, child=dialog.edit)
    wait_for_state(lambda: dialog.counts(dialog.edit), {"wheel": 1, "lastDelta": -120}, "the edit's wheel message")


@case(needs_halvane=False)
def screen_pixels_and_reference_text(t):
    window = t.open("Pixels", "at=500,300,400,300", "popup", "fill=3366CC")
    x, y = window.center()

    def screen_colour():
        pixel = t.helper.call("pixel", x, y)
        return pixel["r"], pixel["g"], pixel["b"]

    wait_until(lambda: screen_colour() == (0x33, 0x66, 0xCC), "the window's fill colour on the screen")
    shot = os.path.join(t.desktop.workdir, "pixels.ppm")
    t.helper.call("capture", 500, 300, 400, 300, windows_path(shot))
    width, height, rows = read_ppm(shot)
    check_equal((width, height), (400, 300), "captured size")
    check_equal({pixel for row in rows for pixel in row}, {(0x33, 0x66, 0xCC)}, "colours of the captured window")

    text = os.path.join(t.desktop.workdir, "text.ppm")
    t.helper.call("drawtext", 220, 46, 96, windows_path(text), formatted("TEXT_OPACITY", 95))
    _, _, rows = read_ppm(text)
    colours = {pixel for row in rows for pixel in row}
    check_equal(rows[0][0], (32, 36, 44), "the OSD background in the corner")
    check((255, 255, 255) in colours, "white text pixels in the reference drawing")
    check_equal(rows[2], [(32, 36, 44)] * 220, "a row above the text")


@case(needs_halvane=False)
def taken_hotkey_refuses_a_second_registration(t):
    combination = (win32.MOD_CONTROL | win32.MOD_ALT, win32.VK_END)
    first = t.helper.call("hotkey", 7001, *combination)
    try:
        check(first["registered"], "the helper takes Ctrl+Alt+End")
        second = t.helper.call("hotkey", 7002, *combination)
        check(not second["registered"], "a second registration of Ctrl+Alt+End fails")
        check_equal(second["lastError"], win32.ERROR_HOTKEY_ALREADY_REGISTERED, "the error of the second registration")
        t.open("Hotkey target").click()
        counts = lambda: t.helper.state(f"#{first['hwnd']}")["counts"]  # noqa: E731
        pressed = counts()["hotkeys"]
        t.desktop.key("ctrl+alt+End")
        wait_for_state(counts, {"hotkeys": pressed + 1}, "WM_HOTKEY")
    finally:
        t.helper.call("unhotkey", 7001)
