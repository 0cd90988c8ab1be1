"""Values another program writes under the names of Halvane's stamps, with SetPropW on its own
windows (the helper's), before Halvane starts and while it runs: Halvane acts on a stamp only
where the window is as Halvane could have left it from that stamp, and otherwise removes the
stamp and leaves the window as it is."""

import win32
from cases_opacity import ghost, see_through
from runner import case, check, check_equal, wait_for_state, wait_until

STATE = "Halvane.SavedState"
COLOR_KEY = "Halvane.SavedColorKey"
KEY_PRESENT = 0x1000000
ALL_BITS = -1

# The window's options, what is written (None: that value is not), and the child it goes on.
FOUND_AT_START_ROWS = [
    # Layered at alpha 0 and click-through: invisible, and clicks would fall through it.
    {"id": "layered_click_through_alpha_0_on_a_plain_window", "options": [], "state": 0x10023},
    {"id": "every_bit_set", "options": ["alpha=200", "transparent", "topmost"], "state": ALL_BITS,
     "key": ALL_BITS},
    {"id": "ghost_bit_alone_on_a_topmost_window_at_200", "options": ["alpha=200", "topmost"], "state": 0x10008},
    {"id": "state_alone_on_a_colour_keyed_window", "options": ["colorkey=FF00FF"], "state": 0x1FF11},
    {"id": "was_topmost_on_a_window_that_never_was", "options": ["alpha=200"], "state": 0x1FF04,
     "key": KEY_PRESENT},
    {"id": "on_a_child_control", "options": ["controls"], "child": "edit", "state": 0x1C823, "key": KEY_PRESENT},
    {"id": "on_the_taskbar", "options": ["class=Shell_TrayWnd", "alpha=200"], "state": 0x1FF00,
     "key": KEY_PRESENT, "refused": True},
]


def forge(t, hwnd, row):
    for name, value in ((STATE, row.get("state")), (COLOR_KEY, row.get("key"))):
        if value is not None:
            check(t.helper.call("setprop", f"#{hwnd}", name, value)["set"], f"SetPropW {name} on {hwnd}")


def stamped(t, hwnd):
    return t.helper.state(f"#{hwnd}")["halvaneStamp"]


def shown(look):
    """The look without an alpha the system ignores: Wine keeps the last one written without
    LWA_ALPHA, as the alpha of a colour key alone."""
    return {key: value for key, value in look.items()
            if key != "alpha" or (look.get("flags") or 0) & win32.LWA_ALPHA}


def check_ghost_mode_and_reset_lead_back(t, window, before, what):
    """Ghost mode on and off keeps the window's own topmost state, and Ctrl+Alt+Home puts it back
    exactly as it was before anything was written on it."""
    window.click()
    t.desktop.key("ctrl+alt+End")
    wait_for_state(window.look, {"transparent": True, "topmost": True}, f"{what}: ghost mode on")
    t.desktop.key("ctrl+alt+End")
    wait_for_state(window.look, {"transparent": before["transparent"], "topmost": before["topmost"]},
                   f"{what}: ghost mode off, topmost as it was")
    t.desktop.key("ctrl+alt+Home")
    wait_for_state(window.look, shown(before), f"{what}: Ctrl+Alt+Home, exactly as it was")
    check(not stamped(t, window.hwnd), f"{what}: no stamp left")


@case(needs_halvane=False, rows=FOUND_AT_START_ROWS)
def a_forged_stamp_found_at_the_start_is_removed_and_the_window_left_as_it_is(t, row):
    window = t.open("Forged", "at=300,200,600,400", *row["options"])
    child = getattr(window, row["child"]) if row.get("child") else None
    hwnd = child or window.hwnd
    before = window.look(child)
    forge(t, hwnd, row)
    t.halvane = t.start_halvane()
    wait_until(lambda: not stamped(t, hwnd), "the forged stamp to be removed at the start")
    check_equal(window.look(child), before, "the window, left as it is")
    if not row.get("child") and not row.get("refused"):
        check_ghost_mode_and_reset_lead_back(t, window, before, "afterwards")
    t.halvane.post(win32.WM_CLOSE)
    check_equal(t.halvane.wait_exit(), 0, "the exit code")
    check_equal(shown(window.look(child)), shown(before), "the window after the exit")


# The first touch, and what it leaves: captured as the window is now, or a reset that finds
# nothing to put back (None).
WHILE_RUNNING_ROWS = [
    {"id": "then_a_step", "options": [], "state": 0x10023, "key": KEY_PRESENT, "first": "ctrl+alt+Next",
     "expected": see_through(95)},
    {"id": "then_ctrl_alt_home", "options": ["alpha=200"], "state": 0x1FF04, "key": KEY_PRESENT,
     "first": "ctrl+alt+Home", "expected": None},
    # 78% of its own lowered to 60%, and topmost as it was.
    {"id": "then_ghost_mode", "options": ["alpha=200", "topmost"], "state": 0x10008, "first": "ctrl+alt+End",
     "expected": ghost(60)},
]


@case(needs_halvane=False, rows=WHILE_RUNNING_ROWS)
def a_forged_stamp_written_while_halvane_runs_is_removed_at_the_first_touch(t, row):
    t.halvane = t.start_halvane()
    window = t.open("Forged", "at=300,200,600,400", *row["options"])
    before = window.look()
    forge(t, window.hwnd, row)
    window.click()
    t.desktop.key(row["first"])
    if row["expected"]:
        wait_for_state(window.look, row["expected"], "the window captured as it is now")
    else:
        wait_until(lambda: not stamped(t, window.hwnd), "the forged stamp to be removed")
        check_equal(window.look(), before, "the window after Ctrl+Alt+Home")
    t.desktop.key("ctrl+alt+Home")
    wait_for_state(window.look, before, "Ctrl+Alt+Home: the window exactly as it was")
    check(not stamped(t, window.hwnd), "no stamp left")
    check_ghost_mode_and_reset_lead_back(t, window, before, "afterwards")
