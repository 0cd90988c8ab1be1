"""Administrator rights: the copy without them offers "Restart as administrator", and a restart
leaves every window as it was and one copy running. Every process `wine` starts is elevated, so
the copy without the rights is started with the limited token (helper.exe runlimited); `runas`
starts the new copy at once, with no prompt to decline."""

import os
import shutil

import win32
from cases_opacity import see_through
from cases_registry import balloon_text
from cases_tray import see_through_and_ghost
from desktop import windows_path
from helper_client import read_ppm
from runner import case, check, check_equal, wait_for_state, wait_until
from texts import TEXT

ALREADY_RUNNING = TEXT["TEXT_ALREADY_RUNNING"]
RESTART_FAILED = TEXT["TEXT_RESTART_FAILED"]
ELEVATED, LIMITED = 2, 3  # TOKEN_ELEVATION_TYPE


def elevation(t, run):
    return t.helper.call("process", run.pid)["elevationType"]


def ended(t, run):
    check_equal(run.wait_exit(), 0, "the exit code")
    wait_until(lambda: not run.own_windows("HalvaneMain"), "its main window to go")


def menu_look(t, run):
    """The open menu's height, and how many of its pixels are the shield's red and yellow (nothing
    else in the menu has colour)."""
    left, top, right, bottom = run.open_menu()["rect"]
    shot = os.path.join(t.desktop.workdir, "menu.ppm")
    t.helper.call("capture", left, top, right - left, bottom - top, windows_path(shot))
    run.close_menu()
    _, _, rows = read_ppm(shot)
    return bottom - top, sum(1 for row in rows for r, g, b in row if r > 150 and b < 100)


@case(needs_halvane=False)
def the_restart_item_shows_only_without_admin_rights(t):
    full = t.start_halvane()
    check_equal(elevation(t, full), ELEVATED, "the token of a copy that wine started")
    full_height, full_shield = menu_look(t, full)
    full.send(win32.WM_CLOSE)
    ended(t, full)
    limited = t.start_halvane(limited=True)
    check_equal(elevation(t, limited), LIMITED, "the token of the copy started with the linked token")
    height, shield = menu_look(t, limited)
    text_row = t.helper.call("menutext", TEXT["TEXT_MENU_RESTART_AS_ADMIN"])["height"] + 4
    # Wine makes the row of an item with a bitmap the small icon's height and 2.
    check(height - full_height >= text_row, f"one row more than the elevated copy's {full_height} px: {height} px")
    check_equal(full_shield, 0, "shield pixels in the elevated copy's menu")
    check(shield > 20, f"the shield beside the item ({shield} pixels of its colours)")


def change_two_windows(t):
    return see_through_and_ghost(t, "at=200,150,400,300", "at=700,150,400,300")


@case(needs_halvane=False)
def restart_as_administrator_ends_this_copy_and_starts_one_that_works(t):
    old = t.start_halvane(limited=True)
    plain, ghosted, before = change_two_windows(t)
    known = t.halvane_pids()
    old.open_menu()
    old.choose("restart_as_admin")
    ended(t, old)
    for window in (plain, ghosted):
        check_equal(window.look(), before[window.title], f"'{window.title}' afterwards")
    new = t.adopt_halvane(known, limited=True)  # its hotkeys answer the start-up probe
    wait_until(new.tray_shown, "the new copy's icon in the tray")
    new.open_menu()
    new.close_menu()
    plain.click()
    t.desktop.key("ctrl+alt+Next")
    wait_for_state(plain.look, see_through(95), "the new copy acting on a hotkey")


@case(needs_halvane=False)
def a_restart_that_cannot_start_leaves_this_copy_running_as_before(t):
    folder = os.path.join(t.desktop.prefix, "drive_c", "Halvane Restart")
    os.makedirs(folder, exist_ok=True)
    exe = os.path.join(folder, "Halvane.exe")
    with open(t.session.halvane_exe, "rb") as source, open(exe, "wb") as copy:
        copy.write(source.read())
    t.on_tear_down(lambda: shutil.rmtree(folder, ignore_errors=True))
    old = t.start_halvane(exe=r"C:\Halvane Restart\Halvane.exe", limited=True)
    plain, ghosted, before = change_two_windows(t)
    os.rename(exe, os.path.join(folder, "Halvane.moved"))  # the start with runas finds no file
    wait_until(lambda: not balloon_text(t), "no balloon on the screen before the restart")
    old.open_menu()
    old.choose("restart_as_admin")
    check_equal(wait_until(lambda: balloon_text(t), "a balloon", 8.0), RESTART_FAILED, "the balloon")
    check(old.running(), "the copy runs on")
    for window in (plain, ghosted):
        check_equal(window.look(), before[window.title], f"'{window.title}' afterwards")
    check(old.tray_shown(), "its icon back in the tray")
    old.open_menu()
    old.close_menu()
    plain.click()
    t.desktop.key("ctrl+alt+Next")
    wait_for_state(plain.look, see_through(95), "a hotkey acting again")
    second = t.start_halvane(ready=False)

    def the_box():
        boxes = [w for w in t.helper.windows("#32770") if w["visible"] and w["pid"] != old.pid]
        return boxes[0] if boxes else None

    box = wait_until(the_box, "the second copy's message box: the lock is held again", 10.0)
    check_equal(box["text"], ALREADY_RUNNING, "the box's text")
    t.helper.call("post", f"#{box['hwnd']}", win32.WM_COMMAND, win32.IDOK, 0)
    check_equal(second.wait_exit(), 0, "the second copy's exit code")


BARRIER = "The helper's own balloon"


@case(needs_halvane=False, rows=[{"id": "without_admin_rights", "limited": True, "balloon": TEXT["TEXT_ADMIN_HINT"]},
                                 {"id": "elevated", "limited": False, "balloon": BARRIER}])
def a_window_that_cannot_be_changed_tells_how_to_reach_it(t, row):
    wait_until(lambda: not balloon_text(t), "no balloon on the screen before the start")
    t.halvane = t.start_halvane(limited=row["limited"])
    window = t.open("Higher rights", "at=300,200,600,400", "refuse")
    window.click()
    t.desktop.key("ctrl+alt+Next")
    wait_until(lambda: (t.halvane.osd() or {}).get("visible"), "the refusal's OSD")
    # The tray shows one balloon at a time, Halvane's first: the helper's shows only when Halvane
    # asked for none.
    t.on_tear_down(lambda: t.helper.call("unballoon", 7103))
    t.helper.call("balloon", 7103, BARRIER)
    check_equal(wait_until(lambda: balloon_text(t), "a balloon", 8.0), row["balloon"], "the first balloon")
