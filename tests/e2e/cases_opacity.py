"""Ctrl+Shift+wheel and the four Ctrl+Alt hotkeys against real foreign windows."""

import win32
from osd import check_osd_over, check_osd_shows
from runner import case, check, check_equal, wait_for_state, wait_until
from texts import formatted

CTRL_SHIFT = ("ctrl", "shift")


def alpha_of(percent):
    return (percent * 255 + 50) // 100


def see_through(percent):
    return {"layered": True, "transparent": False, "topmost": False, "alpha": alpha_of(percent),
            "flags": win32.LWA_ALPHA}


SOLID = {"layered": False, "transparent": False, "topmost": False}


def ghost(percent):
    return {"layered": True, "transparent": True, "topmost": True, "alpha": alpha_of(percent),
            "flags": win32.LWA_ALPHA}


def check_no_wheel_message(window, child=None):
    """Input arrives in order: when an ordinary notch sent now is the first wheel message the
    window ever got, the turns before it were swallowed."""
    window.wheel(1, child=child)
    wait_for_state(lambda: window.counts(child), {"wheel": 1, "lastKeys": 0, "lastDelta": 120},
                   "the ordinary notch to be the window's first wheel message")


def step_sentinel(sentinel):
    """A barrier: the hook posts wheel requests in order, so once this one has changed the
    sentinel, every request posted before it has been handled."""
    before = sentinel.look()["alpha"]
    sentinel.wheel(-1, CTRL_SHIFT)
    wait_until(lambda: sentinel.look()["alpha"] != before, "the sentinel window to change")


WHEEL_STEP_ROWS = [
    {"id": "one_notch_down", "notches": -1, "expected": see_through(95)},
    {"id": "two_notches_down", "notches": -2, "expected": see_through(90)},
    # Taken, put back and freed in the same command: still solid, and the OSD shows 100%.
    {"id": "one_notch_up_on_untouched", "notches": 1, "expected": SOLID},
]


@case(rows=WHEEL_STEP_ROWS)
def ctrl_shift_wheel_steps_the_window_and_swallows_the_turn(t, row):
    window = t.open("Editor", "at=300,200,600,400")
    window.click()
    window.wheel(row["notches"], CTRL_SHIFT)
    check_osd_over(t, window)
    wait_for_state(window.look, row["expected"], "the window's new opacity")
    check_no_wheel_message(window)


@case()
def partial_wheel_turns_add_up_to_a_notch(t):
    window = t.open("Editor", "at=300,200,600,400")
    window.click()
    t.wait_osd_hidden()
    before = window.look()
    window.wheel_input([-60], CTRL_SHIFT)
    check_no_wheel_message(window)
    t.halvane.barrier()
    check_equal(window.look(), before, "the window after half a notch")
    check(not t.halvane.osd()["visible"], "no OSD for half a notch")
    # The half carried and two quarters make one notch.
    check_osd_shows(t, window, formatted("TEXT_OPACITY", 95), lambda: window.wheel_input([-30, -30], CTRL_SHIFT))
    wait_for_state(window.look, see_through(95), "the window one notch down")
    check_equal(window.counts()["wheel"], 1, "wheel messages the window got (the ordinary notch only)")


PASS_ON_ROWS = [
    {"id": "ctrl_shift_alt", "keys": ("ctrl", "shift", "alt"), "horizontal": False,
     "mk": win32.MK_CONTROL | win32.MK_SHIFT},
    {"id": "ctrl_only", "keys": ("ctrl",), "horizontal": False, "mk": win32.MK_CONTROL},
    {"id": "shift_only", "keys": ("shift",), "horizontal": False, "mk": win32.MK_SHIFT},
    {"id": "ctrl_shift_horizontal", "keys": CTRL_SHIFT, "horizontal": True, "mk": win32.MK_CONTROL | win32.MK_SHIFT},
]


@case(rows=PASS_ON_ROWS)
def other_wheel_turns_reach_the_window_unchanged(t, row):
    sentinel = t.open("Sentinel", "at=1100,200,400,300")
    window = t.open("Editor", "at=300,200,600,400")
    before = window.look()
    window.click()
    t.wait_osd_hidden()
    window.wheel(-1, row["keys"], row["horizontal"])
    kind = "hwheel" if row["horizontal"] else "wheel"
    wait_for_state(window.counts, {kind: 1, "lastKeys": row["mk"], "lastDelta": -120}, "the turn to reach the window")
    step_sentinel(sentinel)
    check_equal(window.look(), before, "the window after the turn")
    check_osd_over(t, sentinel)


@case()
def ctrl_shift_wheel_over_a_child_control_changes_its_root_window(t):
    dialog = t.open("Dialog", "at=300,200,700,400", "controls")
    edit_before = dialog.look(dialog.edit)
    dialog.click(child=dialog.edit)
    dialog.wheel(-1, CTRL_SHIFT, child=dialog.edit)
    wait_for_state(dialog.look, see_through(95), "the dialog's new opacity")
    check_equal(dialog.look(dialog.edit), edit_before, "the edit control")
    check_no_wheel_message(dialog, child=dialog.edit)
    check_equal(dialog.counts()["wheel"], 0, "wheel messages of the dialog itself")


def topmost(look):
    return dict(look, topmost=True)


HOTKEY_ROWS = [
    {"id": "page_down", "steps": [("ctrl+alt+Next", see_through(95))]},
    {"id": "page_down_then_page_up_puts_back", "steps": [("ctrl+alt+Next", see_through(95)),
                                                         ("ctrl+alt+Prior", SOLID)]},
    {"id": "home_after_two_steps_puts_back", "steps": [("ctrl+alt+Next", see_through(95)),
                                                       ("ctrl+alt+Next", see_through(90)),
                                                       ("ctrl+alt+Home", SOLID)]},
    {"id": "end_ghost_on_then_off", "steps": [("ctrl+alt+End", ghost(60)), ("ctrl+alt+End", see_through(60))]},
    {"id": "ghost_window_steps_and_stays_ghost", "steps": [("ctrl+alt+Next", see_through(95)),
                                                           ("ctrl+alt+End", ghost(60)),
                                                           ("ctrl+alt+Prior", ghost(65))]},
    # Ghost mode off and the reset leave a window that was topmost before in the topmost band.
    {"id": "was_topmost_stays_topmost", "options": ("topmost",),
     "steps": [("ctrl+alt+End", ghost(60)), ("ctrl+alt+End", topmost(see_through(60))),
               ("ctrl+alt+End", ghost(60)), ("ctrl+alt+Home", topmost(SOLID))]},
]


@case(rows=HOTKEY_ROWS)
def hotkeys_act_on_the_foreground_window(t, row):
    window = t.open("Notes", "at=300,200,600,400", *row.get("options", ()))
    window.click()
    wait_until(lambda: t.helper.call("foreground")["hwnd"] == window.hwnd, "the window to be in the foreground")
    for number, (combination, expected) in enumerate(row["steps"], 1):
        t.desktop.key(combination)
        wait_for_state(window.look, expected, f"step {number}, {combination}")
    check_osd_over(t, window)


@case()
def ghost_window_lets_a_click_reach_the_window_beneath(t):
    beneath = t.open("Beneath", "at=300,200,600,400")
    window = t.open("Ghost", "at=300,200,600,400")
    window.click()
    t.desktop.key("ctrl+alt+End")
    wait_for_state(window.look, ghost(60), "ghost mode")
    x, y = window.center()
    check_equal(t.helper.call("point", x, y)["root"], beneath.hwnd, "the window under the ghost's centre")
    t.desktop.click(x, y)
    wait_for_state(beneath.counts, {"clicks": 1}, "the click to reach the window beneath")
    check_equal(window.counts()["clicks"], 1, "clicks on the ghost window (only the one before ghost mode)")
    check(t.helper.call("foreground")["hwnd"] == beneath.hwnd, "the window beneath is in the foreground")


@case()
def wines_notepad_is_changed_and_put_back(t):
    notepad = t.start_program(["notepad"], "Notepad", "Untitled - Notepad")
    notepad.move(300, 200, 700, 450)
    before = notepad.look()
    notepad.click()  # on its edit control, which fills the client area
    notepad.wheel(-2, CTRL_SHIFT)
    wait_for_state(notepad.look, see_through(90), "notepad at 90%")
    check_osd_over(t, notepad)
    notepad.wheel(2, CTRL_SHIFT)
    wait_for_state(notepad.look, before, "notepad as it was")
