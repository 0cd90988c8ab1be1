"""The tray icon and its real menu: clicks that open it, the commands chosen from it, and the
icon coming back when the taskbar is created again."""

import os

import win32

from cases_opacity import CTRL_SHIFT, ghost, see_through
from desktop import windows_path
from halvane import FROM_BOTTOM
from helper_client import read_ppm
from runner import case, check, check_equal, wait_for_state, wait_until
from texts import TEXT, formatted


def check_icon_drawn(t):
    x, y = t.halvane.icon_point()
    shot = os.path.join(t.desktop.workdir, "icon.ppm")
    t.helper.call("capture", x - 8, y - 8, 16, 16, windows_path(shot))
    _, _, rows = read_ppm(shot)
    check(len({pixel for row in rows for pixel in row}) >= 3, f"an icon drawn in the tray's first slot at {x}, {y}")


@case(rows=[{"id": "right_button", "button": 3}, {"id": "left_button", "button": 1}])
def a_click_on_the_tray_icon_opens_the_menu(t, row):
    x, y = t.halvane.icon_point()
    menu = t.halvane.open_menu(row["button"])
    left, top, right, bottom = menu["rect"]
    # Opened at the cursor: its left edge there, its bottom edge too unless the screen's top moved it.
    check_equal(left, x, "the menu's left edge")
    check(bottom - top > 0 and (bottom == y or top == 0), f"the menu {menu['rect']} ends at the cursor's height {y}")
    t.halvane.close_menu()
    check(t.halvane.running(), "Halvane runs on after the menu closed")


def see_through_and_ghost(t, first_place, second_place):
    """Two windows, the first turned to 95% by the wheel and the second to ghost mode; returns them
    and their looks before."""
    first = t.open("First", first_place)
    second = t.open("Second", second_place)
    before = {window.title: window.look() for window in (first, second)}
    first.click()
    first.wheel(-1, CTRL_SHIFT)
    wait_for_state(first.look, see_through(95), "the first window at 95%")
    second.click()
    t.desktop.key("ctrl+alt+End")
    wait_for_state(second.look, ghost(60), "the second window in ghost mode")
    return first, second, before


@case()
def menu_items_reset_one_window_and_then_all(t):
    empty = t.halvane.menu_height()
    first, second, before = see_through_and_ghost(t, "at=200,150,500,350", "at=800,150,500,350")
    check(t.halvane.menu_height() > empty, "the menu lists the changed windows")

    t.halvane.open_menu()
    t.halvane.choose(window=0)  # the first window took the first slot
    wait_for_state(first.look, before[first.title], "the first window put back by its menu item")
    wait_for_state(second.look, ghost(60), "the second window still in ghost mode")

    t.halvane.open_menu()
    t.halvane.choose("reset_all")
    wait_for_state(second.look, before[second.title], "the second window put back by 'Reset all windows'")
    check_equal(first.look(), before[first.title], "the first window")
    check_equal(t.halvane.menu_height(), empty, "the menu without windows")
    check(t.halvane.running(), "Halvane runs on")


@case()
def taskbar_created_adds_the_icon_again(t):
    check_icon_drawn(t)
    # The notification area loses every icon when the taskbar restarts.
    check(t.helper.call("trayremove", f"#{t.halvane.main}", 1)["removed"], "the icon taken off the tray")
    wait_until(lambda: not t.halvane.tray_shown(), "the empty tray to hide")
    t.helper.call("broadcast", "TaskbarCreated")
    wait_until(t.halvane.tray_shown, "the icon back in the tray")
    check_icon_drawn(t)
    t.halvane.open_menu()  # and it is Halvane's
    t.halvane.close_menu()



EXIT_LABEL = TEXT["TEXT_MENU_EXIT"]  # the widest fixed item
REFERENCE_TITLE = "A plain title, wider than every fixed item"


def label(title):
    """The item of a window at 95% whose title is plain (nothing right-to-left in it)."""
    return formatted("TEXT_WINDOW_ITEM", title, 95, "")


def text_width(t, text):
    return t.helper.call("menutext", text)["width"]


def width_listing(t, title, where):
    """The menu's width while it lists one window, of this title, at 95%."""
    window = t.open(title, where)
    window.click()
    window.wheel(-1, CTRL_SHIFT)
    wait_for_state(window.look, see_through(95), f"'{title}' at 95%")
    menu = t.halvane.open_menu()
    width = menu["rect"][2] - menu["rect"][0]
    t.halvane.choose("reset_all")
    return width


@case(rows=[{"id": "ampersands", "title": "Fish & Chips & Salt & Vinegar & Mushy Peas",
             "shown": "Fish && Chips && Salt && Vinegar && Mushy Peas"}])
def a_title_shows_in_the_menu_as_written(t, row):
    # A menu is as wide as its widest label plus margins that every item shares, so between two
    # menus that differ only in one label wider than the fixed items, the widths differ as those
    # labels do ('&' prefixes measured as a menu takes them).
    reference = width_listing(t, REFERENCE_TITLE, "at=100,100,400,300")
    width = width_listing(t, row["title"], "at=200,150,500,350")
    shown, raw = (text_width(t, label(row[key])) for key in ("shown", "title"))
    check(min(shown, text_width(t, label(REFERENCE_TITLE))) > text_width(t, EXIT_LABEL), "the labels set the width")
    check(shown != raw, "the width tells the label as written from the raw title")
    check_equal(width - reference, shown - text_width(t, label(REFERENCE_TITLE)),
                "the menu's width beside the reference label's")



@case()
def only_a_right_to_left_title_is_isolated(t):
    # Wine's menu font has no glyph for U+2068/U+2069 and draws each as a box wider than DrawTextW
    # measures it. Two titles that differ only in their last letter: the Hebrew one is isolated and
    # the plain one is not, so the menus differ by the letters and the marks the plain one lacks.
    plain, hebrew = REFERENCE_TITLE + " x", REFERENCE_TITLE + " \u05d0"
    width_plain = width_listing(t, plain, "at=100,100,400,300")
    width_hebrew = width_listing(t, hebrew, "at=200,150,500,350")
    letters = text_width(t, label(hebrew)) - text_width(t, label(plain))
    marks = width_hebrew - width_plain - letters
    check(marks > 0, f"the isolated label wider by its marks than the plain one ({marks} px beyond the letters)")


@case(rows=[{"id": "menu_closed", "choice": None}, {"id": "reset_all", "choice": "reset_all"}])
def a_hotkey_right_after_the_menu_acts_on_the_users_window(t, row):
    changed = t.open("Changed", "at=800,150,500,350")
    before = changed.look()
    changed.click()
    changed.wheel(-1, CTRL_SHIFT)
    wait_for_state(changed.look, see_through(95), "the changed window at 95%")
    user = t.open("User", "at=200,150,500,350")
    user.click()
    # The click on the icon makes Wine's tray window the foreground, as the taskbar on Windows.
    t.halvane.open_menu()
    if row["choice"]:
        t.halvane.choose(row["choice"])
        wait_for_state(changed.look, before, "the changed window put back")
    else:
        t.halvane.close_menu()
    t.desktop.key("ctrl+alt+Next")  # no click between
    wait_for_state(user.look, see_through(95), "the user's window at 95% by Ctrl+Alt+Page Down")


def dark(pixel):
    return sum(pixel) < 3 * 110


def text_lines(rows, left):
    """The rows of text right of `left`: (top, bottom) of each band of rows with dark pixels."""
    bands, top = [], None
    for y, row in enumerate(rows):
        inked = any(dark(p) for p in row[left:])
        if inked and top is None:
            top = y
        elif not inked and top is not None:
            bands.append((top, y))
            top = None
    return bands


def description_edge(rows, band, left):
    """Where the description starts on a line of the key table: the first ink after the widest gap."""
    columns = [x for x in range(left, len(rows[0])) if any(dark(rows[y][x]) for y in range(*band))]
    gaps = [(columns[i + 1] - columns[i], columns[i + 1]) for i in range(len(columns) - 1)]
    return max(gaps)[1]


@case(needs_halvane=False, rows=[{"id": "all_free", "take_end": False}, {"id": "end_taken", "take_end": True}])
def the_help_box_lines_up_its_key_table_and_wraps_no_line(t, row):
    if row["take_end"]:
        taken = t.helper.call("hotkey", 7111, win32.MOD_CONTROL | win32.MOD_ALT, win32.VK_END)
        t.on_tear_down(lambda: t.helper.call("unhotkey", 7111))
        check(taken["registered"], "the helper took Ctrl+Alt+End first")
    t.halvane = t.start_halvane()
    t.halvane.open_menu()
    t.halvane.choose("how_to_use")
    box = wait_until(lambda: [w for w in t.halvane.own_windows("#32770") if w["visible"]], "the help box")[0]
    wait_until(lambda: t.desktop.visible_x_window(TEXT["TEXT_HELP_CAPTION"]), "the box on the screen")
    left, top, right, bottom = box["client"] if "client" in box else box["rect"]
    shot = os.path.join(t.desktop.workdir, "help.ppm")
    t.helper.call("capture", left, top, right - left, bottom - top, windows_path(shot))
    t.keep_picture(shot, f"help_box_{row['id']}")
    _, _, rows = read_ppm(shot)
    text_left = 60  # right of the icon
    lines = text_lines(rows, text_left)
    expected = [line for line in box["text"].split("\n") if line.strip()]
    # One band per line of the text and one for the button: no line was wrapped.
    check_equal(len(lines), len(expected) + 1, f"lines of text on the screen ({len(expected)} in the text)")
    first_key = next(i for i, line in enumerate(expected) if "\t" in line)
    edges = [description_edge(rows, lines[first_key + i], text_left) for i in range(4)]
    check(max(edges) - min(edges) <= 2, f"the descriptions start at one left edge: {edges}")
    t.helper.call("post", f"#{box['hwnd']}", win32.WM_COMMAND, 1, 0)
    wait_until(lambda: not [w for w in t.halvane.own_windows("#32770") if w["visible"]], "the help box to close")


def menus_shown(t):
    return [w for w in t.halvane.own_windows("#32768") if w["visible"]]


@case()
def every_window_in_reach_with_128_windows(t):
    width, height = t.desktop.screen
    columns = 8
    # Clear of the tray's window at the top left.
    windows = [t.open(f"W{i:03d}", f"at={(i % columns) * (width // columns)},{100 + (i // columns) * 30 % (height - 200)},"
                      f"{width // columns},60") for i in range(128)]
    # As the hook posts them: a notch towards the user over each window.
    for window in windows:
        t.halvane.post(win32.WM_WHEEL_REQUEST, window.hwnd, -120)
    for window in (windows[0], windows[-1]):
        wait_for_state(window.look, see_through(95), f"'{window.title}' at 95%")
    # The first menu is laid out by a guess; the rows it measured on the screen count from the next.
    t.halvane.open_menu()
    t.halvane.close_menu()
    opened = t.halvane.open_menu()
    menu = opened["rect"]
    check(menu[1] >= 0 and menu[3] <= height, f"the menu {menu} on the {width}x{height} screen")
    # "More windows" is the item above "Reset all windows".
    t.halvane._press_in_menu(*[win32.VK_UP] * (FROM_BOTTOM["reset_all"] + 1), win32.VK_RIGHT)
    shown = wait_until(lambda: menus_shown(t) if len(menus_shown(t)) == 2 else None, "'More windows' to open")
    more = next(m["rect"] for m in shown if m["rect"] != menu)
    shot = os.path.join(t.desktop.workdir, "long_menu.ppm")
    t.helper.call("capture", 0, 0, width, height, windows_path(shot))
    t.keep_picture(shot, f"long_menu_{width}x{height}")
    print(f"     menu {menu[3] - menu[1]} of {height} px high, 'More windows' {more}")
    check(more[0] >= 0 and more[1] >= 0 and more[2] <= width and more[3] <= height,
          f"'More windows' {more} on the {width}x{height} screen")
    check(menu[3] - menu[1] > height - 40, f"the menu {menu} holds as many windows as fit beside its fixed items")
    for _ in range(2):  # the submenu, then the menu
        t.helper.call("post", f"#{opened['hwnd']}", win32.WM_KEYDOWN, win32.VK_ESCAPE, 0)
    wait_until(lambda: not menus_shown(t), "the menus to close")
