"""How Halvane ends: putting every window back, its exit code, and the second copy."""

import win32
from cases_opacity import CTRL_SHIFT, alpha_of, ghost, see_through
from halvane import MAIN_CLASS
from runner import case, check, check_equal, wait_for_state, wait_until
from texts import TEXT

ALREADY_RUNNING = TEXT["TEXT_ALREADY_RUNNING"]
SS_TYPEMASK, SS_ICON = 0x1F, 0x3


EXIT_ROWS = [
    {"id": "wm_close_from_another_program", "how": "wm_close", "ends": True},
    {"id": "menu_exit", "how": "menu", "ends": True},
    # Closed from outside while its own menu loop runs: the process must still end.
    {"id": "wm_close_while_the_menu_is_open", "how": "wm_close_in_menu", "ends": True},
    # Logoff: every window put back, the answer TRUE, and Halvane runs on if the logoff is cancelled.
    {"id": "query_end_session", "how": "query_end_session", "ends": False},
]


@case(rows=EXIT_ROWS)
def every_way_out_puts_every_window_back(t, row):
    plain = t.open("Plain", "at=200,150,400,300")
    own_alpha = t.open("Own alpha", "at=700,150,400,300", "alpha=200")
    ghosted = t.open("Ghosted", "at=200,550,400,300")
    topmost = t.open("Was topmost", "at=700,550,400,300", "topmost")
    before = {window.title: window.look() for window in (plain, own_alpha, ghosted, topmost)}

    plain.click()
    plain.wheel(-1, CTRL_SHIFT)
    wait_for_state(plain.look, see_through(95), "the plain window at 95%")
    own_alpha.wheel(-1, CTRL_SHIFT)  # captured at 78%
    wait_for_state(own_alpha.look, {"alpha": alpha_of(73)}, "the layered window at 73%")
    for window in (ghosted, topmost):
        window.click()
        t.desktop.key("ctrl+alt+End")
        wait_for_state(window.look, ghost(60), f"ghost mode on '{window.title}'")

    if row["how"] == "wm_close":
        check(t.halvane.send(win32.WM_CLOSE)["sent"], "WM_CLOSE was answered")
    elif row["how"] == "wm_close_in_menu":
        t.halvane.open_menu()
        check(t.halvane.send(win32.WM_CLOSE)["sent"], "WM_CLOSE was answered")
    elif row["how"] == "menu":
        t.halvane.open_menu()
        t.halvane.choose("exit")
    else:
        answer = t.halvane.send(win32.WM_QUERYENDSESSION)
        check_equal((answer["sent"], answer["result"]), (True, 1), "the answer to WM_QUERYENDSESSION")
    if row["ends"]:
        check_equal(t.halvane.wait_exit(), 0, "the exit code")
        check_equal(t.helper.windows(MAIN_CLASS), [], "main windows left")
        wait_until(lambda: not t.halvane.tray_shown(), "the icon to leave the tray")
    for window in (plain, own_alpha, ghosted, topmost):
        check_equal(window.look(), before[window.title], f"'{window.title}' afterwards")
    if not row["ends"]:
        check(t.halvane.running(), "Halvane still runs")
        check(t.halvane.tray_shown(), "the icon stays in the tray")
        plain.click()
        t.desktop.key("ctrl+alt+Next")
        wait_for_state(plain.look, see_through(95), "a hotkey still acting")
        own_alpha.wheel(-1, CTRL_SHIFT)
        wait_for_state(own_alpha.look, {"alpha": alpha_of(73)}, "the wheel still acting")


@case()
def second_start_shows_the_box_and_exits_0(t):
    first = t.halvane
    second = t.start_halvane(ready=False)

    def the_box():
        boxes = [w for w in t.helper.windows("#32770") if w["visible"] and w["pid"] != first.pid]
        return boxes[0] if boxes else None

    box = wait_until(the_box, "the second copy's message box", 10.0)
    check_equal(box["title"], TEXT["TEXT_PRODUCT_NAME"], "the caption")
    check_equal(box["text"], ALREADY_RUNNING, "the text")
    children = t.helper.state(f"#{box['hwnd']}")["children"]
    # Wine's box holds every kind of button and hides the ones not asked for.
    shown = [c for c in children if c["style"] & win32.WS_VISIBLE]
    buttons = [c for c in shown if c["class"].lower() == "button"]
    check_equal([(b["id"], b["text"]) for b in buttons], [(win32.IDOK, "OK")], "the box's visible buttons")
    check(any(c["class"].lower() == "static" and c["style"] & SS_TYPEMASK == SS_ICON for c in shown),
          "the box shows an icon")
    t.helper.call("post", f"#{box['hwnd']}", win32.WM_COMMAND, win32.IDOK, 0)
    check_equal(second.wait_exit(), 0, "the second copy's exit code")

    check(first.running(), "the first copy still runs")
    check_equal([w["hwnd"] for w in first.own_windows(MAIN_CLASS)], [first.main], "the first copy's main window")
    window = t.open("After", "at=300,200,600,400")
    window.click()
    t.desktop.key("ctrl+alt+Next")
    wait_for_state(window.look, see_through(95), "the first copy still acting on a hotkey")
