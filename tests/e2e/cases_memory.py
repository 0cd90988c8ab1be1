"""Each program's opacity remembered across starts: Wine's notepad turned see-through, Halvane
ended and started again; the option turned on with a remembered program's window open; bad
values planted with `reg add`."""

from cases_opacity import CTRL_SHIFT, SOLID, see_through
from runner import case, check, check_equal, wait_for_state, wait_until
from scene import SETTINGS_KEY

PROGRAMS_KEY = SETTINGS_KEY + r"\Programs"
REMEMBER_OPTION = "RememberPrograms"


def open_notepad(t):
    notepad = t.start_program(["notepad"], "Notepad", "Untitled - Notepad")
    notepad.move(300, 200, 700, 450)
    return notepad


def look_of(window, like):
    """The window's state in the keys of `like`."""
    look = window.look()
    return {key: look.get(key) for key in like}


def image_path(t, window):
    return t.helper.call("process", window.state()["pid"])["path"]


def forget_afterwards(t):
    t.on_tear_down(lambda: t.desktop.reg("delete", PROGRAMS_KEY, "/f"))
    t.on_tear_down(lambda: t.desktop.reg("delete", SETTINGS_KEY, "/v", REMEMBER_OPTION, "/f"))


def turn_option_on(t):
    t.desktop.reg("add", SETTINGS_KEY, "/v", REMEMBER_OPTION, "/t", "REG_DWORD", "/d", "1", "/f")


@case(needs_halvane=False)
def a_remembered_percent_comes_back_at_the_next_start(t):
    forget_afterwards(t)
    turn_option_on(t)
    notepad = open_notepad(t)
    first = t.start_halvane()
    notepad.click()
    notepad.wheel(-6, CTRL_SHIFT)
    wait_for_state(notepad.look, see_through(70), "notepad at 70%")
    path = image_path(t, notepad)
    wait_until(lambda: (t.desktop.registry_values(PROGRAMS_KEY) or {}).get(path) == 70,
               f"70 kept for {path}")
    first.open_menu()
    first.choose("exit")
    check_equal(first.wait_exit(), 0, "the exit code")
    wait_for_state(notepad.look, SOLID, "notepad put back at the exit")
    t.start_halvane()
    wait_for_state(notepad.look, see_through(70), "notepad at 70% again after the next start")


@case(needs_halvane=False)
def turned_on_from_the_menu_with_a_remembered_programs_window_open(t):
    forget_afterwards(t)
    notepad = open_notepad(t)
    path = image_path(t, notepad)
    t.desktop.reg("add", PROGRAMS_KEY, "/v", path, "/t", "REG_DWORD", "/d", "40", "/f")
    t.halvane = t.start_halvane()
    check_equal(look_of(notepad, SOLID), SOLID, "off: nothing applied")
    t.halvane.open_menu()
    t.halvane.choose("remember")
    wait_for_state(notepad.look, see_through(40), "notepad at 40% once turned on")
    check_equal(t.desktop.registry_values(SETTINGS_KEY).get(REMEMBER_OPTION), 1, "the option kept")
    t.halvane.open_menu()
    t.halvane.choose("remember")
    wait_until(lambda: t.desktop.registry_values(PROGRAMS_KEY) is None, "every program forgotten")
    check_equal(look_of(notepad, see_through(40)), see_through(40), "left as it is when turned off")


BAD_ROWS = [
    {"id": "string", "type": "REG_SZ", "data": "70"},
    {"id": "qword", "type": "REG_QWORD", "data": "70"},
    {"id": "binary", "type": "REG_BINARY", "data": "46000000"},
    {"id": "percent_4", "type": "REG_DWORD", "data": "4"},
    {"id": "percent_96", "type": "REG_DWORD", "data": "96"},
]


@case(needs_halvane=False, rows=BAD_ROWS)
def a_bad_value_planted_in_the_registry_is_ignored(t, row):
    forget_afterwards(t)
    turn_option_on(t)
    notepad = open_notepad(t)
    t.desktop.reg("add", PROGRAMS_KEY, "/v", image_path(t, notepad), "/t", row["type"], "/d", row["data"], "/f")
    t.halvane = t.start_halvane()  # ready: the open windows were given their percent before the loop ran
    check_equal(look_of(notepad, SOLID), SOLID, f"notepad with a {row['type']} {row['data']} planted")
    check(t.halvane.running(), "Halvane runs")

