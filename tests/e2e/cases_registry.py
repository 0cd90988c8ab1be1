"""Halvane's two registry values: the first-run flag with the start-up balloon it decides, and
the autostart entry that the menu's "Start with Windows" writes and removes."""

import os
import shutil

import win32
from cases_opacity import see_through
from runner import case, check, check_equal, wait_for_state, wait_until
from scene import FIRST_RUN_FLAG, SETTINGS_KEY
from texts import TEXT

RUN_KEY = r"HKEY_CURRENT_USER\Software\Microsoft\Windows\CurrentVersion\Run"
AUTOSTART_ENTRY = "Halvane"  # the value in RUN_KEY
WELCOME = TEXT["TEXT_WELCOME"]
# Ctrl+Alt+End named, as the rows below take it.
CONFLICT = TEXT["TEXT_KEY_GHOST"] + TEXT["TEXT_TAKEN_ONE"] + TEXT["TEXT_OTHERS_WORK"]
BARRIER = "The helper's own balloon"


def balloon_text(t):
    """The text of the balloon on the screen: Wine shows it as a tooltip, which answers
    WM_GETTEXT with the text it shows."""
    for tip in t.helper.windows("tooltips_class32"):
        text = tip["visible"] and t.helper.call("gettext", f"#{tip['hwnd']}")["text"]
        if text:
            return text
    return None


STARTUP_ROWS = [
    {"id": "later_run", "welcomed": 1, "take_end": False, "balloon": None},
    {"id": "first_run", "welcomed": None, "take_end": False, "balloon": WELCOME},
    {"id": "welcomed_0_is_a_first_run", "welcomed": 0, "take_end": False, "balloon": WELCOME},
    # A first start names it in the welcome balloon.
    {"id": "first_run_with_a_taken_hotkey", "welcomed": None, "take_end": True, "balloon": WELCOME + " " + CONFLICT},
    {"id": "later_run_with_a_taken_hotkey", "welcomed": 1, "take_end": True, "balloon": CONFLICT},
]


@case(needs_halvane=False, rows=STARTUP_ROWS)
def start_up_balloon_and_first_run_flag(t, row):
    t.on_tear_down(lambda: t.desktop.reg("add", SETTINGS_KEY, "/v", FIRST_RUN_FLAG, "/t", "REG_DWORD", "/d", "1", "/f"))
    if row["welcomed"] is None:
        t.desktop.reg("delete", SETTINGS_KEY, "/f")
    else:
        t.desktop.reg("add", SETTINGS_KEY, "/v", FIRST_RUN_FLAG, "/t", "REG_DWORD", "/d", str(row["welcomed"]), "/f")
    if row["take_end"]:
        taken = t.helper.call("hotkey", 7101, win32.MOD_CONTROL | win32.MOD_ALT, win32.VK_END)
        t.on_tear_down(lambda: t.helper.call("unhotkey", 7101))
        check(taken["registered"], "the helper took Ctrl+Alt+End first")
    wait_until(lambda: not balloon_text(t), "no balloon on the screen before the start")
    t.halvane = t.start_halvane()  # ready: its start-up notice has been sent
    # The tray shows one balloon at a time, in the order of the icons: Halvane's comes first,
    # and the helper's only when Halvane asked for none.
    t.on_tear_down(lambda: t.helper.call("unballoon", 7102))
    t.helper.call("balloon", 7102, BARRIER)
    check_equal(wait_until(lambda: balloon_text(t), "a balloon", 8.0), row["balloon"] or BARRIER, "the first balloon")
    check_equal(t.desktop.registry_values(SETTINGS_KEY), {FIRST_RUN_FLAG: 1}, "the settings key")
    if row["take_end"]:
        window = t.open("Still works", "at=300,200,600,400")
        window.click()
        t.desktop.key("ctrl+alt+Next")
        wait_for_state(window.look, see_through(95), "Ctrl+Alt+Page Down with Ctrl+Alt+End taken")


@case(needs_halvane=False)
def start_with_windows_writes_the_quoted_path_and_removes_it(t):
    folder = os.path.join(t.desktop.prefix, "drive_c", "Program Files", "Halvane Test")
    os.makedirs(folder, exist_ok=True)
    shutil.copy(t.session.halvane_exe, folder)
    t.on_tear_down(lambda: shutil.rmtree(folder, ignore_errors=True))
    t.on_tear_down(lambda: t.desktop.reg("delete", RUN_KEY, "/v", AUTOSTART_ENTRY, "/f"))
    exe = r"C:\Program Files\Halvane Test\Halvane.exe"
    t.halvane = t.start_halvane(exe=exe)
    check(AUTOSTART_ENTRY not in t.desktop.registry_values(RUN_KEY), "no autostart entry at first")

    t.halvane.open_menu()
    t.halvane.choose("autostart")
    wait_until(lambda: t.desktop.registry_values(RUN_KEY).get(AUTOSTART_ENTRY) == f'"{exe}"',
               f"the entry \"{exe}\" in the Run key")
    t.halvane.open_menu()
    t.halvane.choose("autostart")
    wait_until(lambda: AUTOSTART_ENTRY not in t.desktop.registry_values(RUN_KEY), "the entry to go")


APPROVED_KEY = r"HKEY_CURRENT_USER\Software\Microsoft\Windows\CurrentVersion\Explorer\StartupApproved\Run"


@case()
def start_with_windows_turned_off_by_windows_is_turned_on_for_real(t):
    # As Task Manager's Startup tab leaves it: the Run entry kept, 0x03 and the time beside it.
    t.on_tear_down(lambda: t.desktop.reg("delete", RUN_KEY, "/v", AUTOSTART_ENTRY, "/f"))
    t.on_tear_down(lambda: t.desktop.reg("delete", APPROVED_KEY, "/f"))
    t.desktop.reg("add", RUN_KEY, "/v", AUTOSTART_ENTRY, "/t", "REG_SZ", "/d", r'"C:\old\Halvane.exe"', "/f")
    t.desktop.reg("add", APPROVED_KEY, "/v", AUTOSTART_ENTRY, "/t", "REG_BINARY", "/d", "030000001122334455667788",
                  "/f")
    t.halvane.open_menu()
    t.halvane.choose("autostart")  # shown off, so the choice turns it on
    wait_until(lambda: AUTOSTART_ENTRY not in (t.desktop.registry_values(APPROVED_KEY) or {}),
               "Windows' 'turned off' value to go")
    entry = t.desktop.registry_values(RUN_KEY).get(AUTOSTART_ENTRY, "")
    check(entry.endswith('Halvane.exe"') and entry != r'"C:\old\Halvane.exe"', f"the entry {entry!r} names this copy")
    t.halvane.open_menu()
    t.halvane.choose("autostart")  # now on: the choice turns it off
    wait_until(lambda: AUTOSTART_ENTRY not in t.desktop.registry_values(RUN_KEY), "the entry to go")
