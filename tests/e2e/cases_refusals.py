"""Windows that Halvane cannot change, and windows it must leave alone: what it says, and that
nothing changes and nothing stays in its table."""

from cases_opacity import CTRL_SHIFT, check_no_wheel_message
from osd import check_osd_shows
from runner import check, case, check_equal, wait_until
from texts import TEXT

PER_PIXEL = TEXT["TEXT_DRAWS_OWN_TRANSPARENCY"]
REFUSED = TEXT["TEXT_CANT_CHANGE"]


REFUSAL_ROWS = [
    {"id": "per_pixel_alpha_wheel", "options": ("ulw",), "act": "wheel", "text": PER_PIXEL},
    {"id": "per_pixel_alpha_ghost", "options": ("ulw",), "act": "ctrl+alt+End", "text": PER_PIXEL},
    # A window of a program with higher rights: its style does not change, though the call succeeds.
    {"id": "style_refused_wheel", "options": ("refuse",), "act": "wheel", "text": REFUSED},
    {"id": "style_refused_ghost", "options": ("refuse",), "act": "ctrl+alt+End", "text": REFUSED},
]


@case(needs_halvane=False, rows=REFUSAL_ROWS)
def a_window_that_cannot_change_is_left_alone_with_a_message(t, row):
    window = t.open("Refuses", "at=300,200,600,400", *row["options"])
    t.halvane = t.start_halvane()
    before, height = window.look(), t.halvane.menu_height()
    window.click()
    act = (lambda: window.wheel(-1, CTRL_SHIFT)) if row["act"] == "wheel" else (lambda: t.desktop.key(row["act"]))
    check_osd_shows(t, window, row["text"], act)
    check_equal(window.look(), before, "the window (styles, topmost, layered attributes)")
    check_equal(t.halvane.menu_height(), height, "the tray menu's height (no window listed)")


@case(rows=[{"id": "progman", "class": "Progman"}, {"id": "workerw", "class": "WorkerW"},
            {"id": "taskbar", "class": "Shell_TrayWnd"}, {"id": "second_taskbar", "class": "Shell_SecondaryTrayWnd"},
            {"id": "tray_overflow", "class": "NotifyIconOverflowWindow"},
            {"id": "tray_overflow_xaml", "class": "TopLevelWindowForOverflowXamlIsland"}])
def the_desktop_and_the_taskbars_are_never_changed(t, row):
    # Windows of the classes that make up the desktop background, the taskbars and the tray's
    # overflow flyouts, in another process.
    desktop = t.open("Desktop", "at=300,200,600,400", f"class={row['class']}")
    before, osd_before = desktop.look(), t.halvane.osd()["rect"]
    desktop.click()
    t.desktop.key("ctrl+alt+End")
    desktop.wheel(-1, CTRL_SHIFT)
    # Key and wheel reach Halvane in order: once the plain notch arrives, both requests are queued.
    check_no_wheel_message(desktop)
    t.halvane.barrier()
    check_equal(desktop.look(), before, "the desktop window")
    check_equal(t.halvane.osd()["rect"], osd_before, "the OSD's place (no OSD shown since the start)")


@case()
def hotkeys_leave_halvanes_own_help_box_alone(t):
    t.halvane.open_menu()
    t.halvane.choose("how_to_use")
    box = wait_until(lambda: [w for w in t.halvane.own_windows("#32770") if w["visible"]], "the help box")[0]
    check_equal(box["title"], TEXT["TEXT_HELP_CAPTION"], "the help box's caption")
    check(box["text"].startswith(TEXT["TEXT_HELP_WHEEL"]) and box["text"].endswith(TEXT["TEXT_HELP_GHOST"]),
          f"the help box's text {box['text']!r}")
    osd_before = t.halvane.osd()["rect"]
    t.desktop.focus(wait_until(lambda: t.desktop.visible_x_window(TEXT["TEXT_HELP_CAPTION"]), "the box on the screen"))
    wait_until(lambda: t.helper.call("foreground")["hwnd"] == box["hwnd"], "the help box in the foreground")
    t.desktop.key("ctrl+alt+Next")
    t.desktop.key("ctrl+alt+End")
    # Posted messages come before input: by the time Return closes the box, both hotkeys are handled.
    t.desktop.key("Return")
    wait_until(lambda: not t.halvane.own_windows("#32770"), "the help box to close")
    check_equal(t.halvane.osd()["rect"], osd_before, "the OSD's place (no OSD shown since the start)")
