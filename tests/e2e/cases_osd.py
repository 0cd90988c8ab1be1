"""The on-screen display: its text over the window, its place in the work area, its size at
144 dpi, and when it goes. Cases that compare pixels open their windows before Halvane starts:
under Wine without a window manager, a window mapped later covers the OSD on the screen."""

import time

from cases_opacity import CTRL_SHIFT, see_through
from cases_refusals import REFUSED
from osd import check_osd_over, check_osd_shows, shown_osd, wait_osd_at
from runner import case, check, check_equal, wait_for_state, wait_until
from texts import TEXT, formatted

LOG_PIXELS_KEY = r"HKEY_CURRENT_USER\Control Panel\Desktop"
SCREEN_WORK_AREA = [0, 0, 1920, 1080]  # no taskbar on Wine's X11 desktop

TEXT_ROWS = [
    {"id": "wheel_step", "before": (), "last": "wheel", "text": formatted("TEXT_OPACITY", 95)},
    {"id": "back_to_solid", "before": (), "last": "ctrl+alt+Home", "text": formatted("TEXT_OPACITY", 100)},
    {"id": "ghost_on", "before": (), "last": "ctrl+alt+End", "text": formatted("TEXT_GHOST_ON", 60)},
    {"id": "ghost_stepped_to_100", "before": ("ctrl+alt+End",) + ("ctrl+alt+Prior",) * 7, "last": "ctrl+alt+Prior",
     "text": formatted("TEXT_OPACITY_GHOST", 100)},
    {"id": "ghost_off", "before": ("ctrl+alt+End",), "last": "ctrl+alt+End", "text": TEXT["TEXT_GHOST_OFF"]},
]


def act_on(t, window, action):
    """A Ctrl+Shift notch down over the window ("wheel"), or a key combination."""
    if action == "wheel":
        window.wheel(-1, CTRL_SHIFT)
    else:
        t.desktop.key(action)


@case(needs_halvane=False, rows=TEXT_ROWS)
def osd_shows_the_text_over_the_window(t, row):
    window = t.open("Editor", "at=300,200,600,400")
    t.halvane = t.start_halvane()
    window.click()
    for action in row["before"]:
        act_on(t, window, action)
    check_osd_shows(t, window, row["text"], lambda: act_on(t, window, row["last"]))


def z_order(t, *hwnds):
    """The places of these windows in the z-order, the top being 0."""
    order = [w["hwnd"] for w in t.helper.windows()]
    return [order.index(hwnd) for hwnd in hwnds]


@case(needs_halvane=False)
def osd_shows_above_a_ghost_whose_thread_takes_its_move_late(t):
    # The move into the topmost band is posted to the window's thread, which is busy for 300 ms
    # after the style write and so takes it after the OSD came up.
    window = t.open("Late", "at=300,200,600,400", "thread")
    t.halvane = t.start_halvane()
    window.click()
    t.helper.call("busyafterstyle", window.target, 300)

    def turn_ghost_on_and_wait_for_the_move():
        t.desktop.key("ctrl+alt+End")
        wait_for_state(window.look, {"topmost": True}, "the window to take its move into the band")
        time.sleep(0.1)

    check_osd_shows(t, window, formatted("TEXT_GHOST_ON", 60), turn_ghost_on_and_wait_for_the_move)
    osd_place, window_place = z_order(t, t.halvane.osd()["hwnd"], window.hwnd)
    check(osd_place < window_place, f"the OSD ({osd_place}) above the ghost ({window_place}) in the z-order")


@case(needs_halvane=False)
def osd_hides_1_1_s_after_the_latest_change(t):
    window = t.open("Editor", "at=300,200,600,400")
    t.halvane = t.start_halvane()
    window.click()
    t.wait_osd_hidden()
    first = time.monotonic()
    t.desktop.key("ctrl+alt+Next")
    check_osd_over(t, window)
    time.sleep(max(0.0, first + 0.6 - time.monotonic()))  # the second change comes while it shows
    second = time.monotonic()
    t.desktop.key("ctrl+alt+Next")
    wait_for_state(window.look, see_through(90), "the second step")
    hidden = wait_until(lambda: not shown_osd(t) and time.monotonic(), "the OSD to hide", 5.0)
    # Timers fire no earlier than asked (a millisecond of rounding aside); the late bound is loose.
    check(hidden - second >= 1.09, f"the OSD hid {hidden - second:.2f} s after the latest change, not 1.1 s")
    check(hidden - second <= 3.0, f"the OSD still showed {hidden - second:.2f} s after the latest change")
    check_equal(shown_osd(t), None, "the OSD once hidden")


PLACE_ROWS = [
    {"id": "partly_off_right_and_bottom", "at": "at=1800,900,600,400", "osd": [1700, 1034, 1920, 1080]},
    {"id": "partly_off_left_and_top", "at": "at=-500,-200,600,400", "osd": [0, 0, 220, 46]},
    {"id": "partly_off_bottom", "at": "at=600,900,600,400", "osd": [790, 1034, 1010, 1080]},
]


@case(rows=PLACE_ROWS)
def osd_stays_inside_the_work_area(t, row):
    check_equal(t.helper.call("monitor", 960, 540)["work"], SCREEN_WORK_AREA, "the work area")
    window = t.open("Off screen", row["at"])
    window.click()  # on the part that is on the screen
    t.desktop.key("ctrl+alt+Next")
    wait_for_state(window.look, see_through(95), "the step")
    wait_osd_at(t, row["osd"], f"for '{window.title}' at {window.state()['rect']}")


@case(needs_halvane=False)
def osd_is_sized_for_144_dpi(t):
    t.on_tear_down(lambda: t.desktop.reg("delete", LOG_PIXELS_KEY, "/v", "LogPixels", "/f"))
    check(t.desktop.reg("add", LOG_PIXELS_KEY, "/v", "LogPixels", "/t", "REG_DWORD", "/d", "144", "/f"),
          "LogPixels written")
    check_equal(t.helper_once("monitor", 0, 0)["dpi"], 144, "LOGPIXELSY of a program started now")
    window = t.open("Editor", "at=300,200,600,400")
    corner = t.open("Corner", "at=-300,900,600,400")
    refuses = t.open("Refuses", "at=1200,200,600,400", "refuse")
    t.halvane = t.start_halvane()
    window.click()
    check_osd_shows(t, window, formatted("TEXT_OPACITY", 95), lambda: t.desktop.key("ctrl+alt+Next"), dpi=144)
    corner.click()
    t.desktop.key("ctrl+alt+Next")
    # 330 x 69: half the height is 34, so the box ends one pixel below the work area.
    wait_osd_at(t, [0, 1012, 330, 1081], "in the corner at 144 dpi")
    refuses.click()
    check_osd_shows(t, refuses, REFUSED, lambda: t.desktop.key("ctrl+alt+End"), dpi=144)
