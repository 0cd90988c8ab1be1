"""What the cases expect of Halvane's OSD: where it goes, its size at a dpi, and the pixels of
its text, which without a compositor equal the helper's drawing in the same font and colours."""

import os

from desktop import windows_path
from helper_client import read_ppm
from runner import CaseFailure, check, check_equal, wait_until

BOX = (220, 46)  # at 96 dpi
CORNER = 12  # the rounding ellipse's width and height at 96 dpi
MARGIN = 16  # each side of a text wider than the box, at 96 dpi
BACKGROUND = (32, 36, 44)


def scale(length, dpi):
    """MulDiv(length, dpi, 96) for positive lengths: rounded, halves up."""
    return (length * dpi + 48) // 96


def _halve(value):
    return int(value / 2)  # C's division: towards zero, for negative coordinates too


def box_width(t, text, work, dpi=96):
    """The plain box, or wide enough for the text (as the helper measures it) and its margins,
    widened no further than the work area."""
    plain = scale(BOX[0], dpi)
    if text is None:
        return plain
    wanted = t.helper.call("textwidth", dpi, text)["width"] + 2 * scale(MARGIN, dpi)
    return max(plain, min(wanted, work[2] - work[0]))


def centred_rect(window_rect, work, dpi=96, width=None):
    """The box centred on the window, moved only as far as it takes to lie in the work area."""
    width, height = width or scale(BOX[0], dpi), scale(BOX[1], dpi)
    half_width, half_height = width // 2, height // 2
    left, top, right, bottom = window_rect
    x = min(max(_halve(left + right), work[0] + half_width), work[2] - half_width) - half_width
    y = min(max(_halve(top + bottom), work[1] + half_height), work[3] - half_height) - half_height
    return [x, y, x + width, y + height]


def box_rows(window_rect, screen):
    """The box's top row over a window with this rectangle and the row just below it, at either
    dpi a case gives (the work area of Wine's X11 desktop is the whole screen)."""
    boxes = [centred_rect(window_rect, [0, 0, *screen], dpi) for dpi in (96, 144)]
    return min(box[1] for box in boxes), max(box[3] for box in boxes)


def shown_osd(t):
    osd = t.halvane.osd() or {}
    return osd if osd.get("visible") else None


def wait_osd_at(t, rect, what):
    wait_until(lambda: (shown_osd(t) or {}).get("rect") == rect, f"the OSD at {rect} {what}")
    return rect


def window_work_area(t, window):
    rect = window.state()["rect"]
    return rect, t.helper.call("monitor", (rect[0] + rect[2]) // 2, (rect[1] + rect[3]) // 2)["work"]


def check_osd_over(t, window, dpi=96, width=None):
    """Waits for the OSD over the window's centre, inside its monitor's work area; returns where."""
    rect, work = window_work_area(t, window)
    return wait_osd_at(t, centred_rect(rect, work, dpi, width), f"over '{window.title}'")


def _in_corner(x, y, width, height, corner):
    return (x < corner or x >= width - corner) and (y < corner or y >= height - corner)


def check_osd_shows(t, window, text, act, dpi=96):
    """Runs act() once the OSD is hidden, then waits until the OSD over the window shows exactly
    the pixels of text as the helper draws it (the rounded corners, where the window beneath
    shows, are left out)."""
    width, height = box_width(t, text, window_work_area(t, window)[1], dpi), scale(BOX[1], dpi)
    reference = os.path.join(t.desktop.workdir, "osd-reference.ppm")
    t.helper.call("drawtext", width, height, dpi, windows_path(reference), text)
    _, _, expected = read_ppm(reference)
    ink = [x for x in range(width) if any(expected[y][x] != BACKGROUND for y in range(height))]
    check(ink and ink[0] > 0 and ink[-1] < width - 1, f"{text!r} drawn whole inside {width} pixels (ink at "
          f"{ink[:1]}..{ink[-1:]})")
    # Shown from hidden, the OSD is raised on the screen too; kept shown, it would stay under a
    # window clicked since (under Wine without a window manager only).
    t.wait_osd_hidden()
    act()
    rect = check_osd_over(t, window, dpi, width)
    corner = scale(CORNER, dpi)
    shot = os.path.join(t.desktop.workdir, "osd-shot.ppm")
    differing = []

    def matches():
        nonlocal differing
        t.helper.call("capture", rect[0], rect[1], width, height, windows_path(shot))
        _, _, rows = read_ppm(shot)
        differing = [(x, y) for y in range(height) for x in range(width)
                     if not _in_corner(x, y, width, height, corner) and rows[y][x] != expected[y][x]]
        return not differing

    try:
        wait_until(matches, f"the OSD to show {text!r}", 1.0)
    except CaseFailure:
        raise CaseFailure(f"the OSD at {rect} differs from {text!r} drawn by the helper in {len(differing)} "
                          f"pixels, first at {differing[:5]}") from None
    # The capture was of the OSD: it was still there, in the same place, afterwards.
    check_equal((shown_osd(t) or {}).get("rect"), rect, "the OSD after its capture")
