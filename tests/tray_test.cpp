// The tray icon, its start-up balloons, its popup menu and the menu's commands, through wWinMain.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "engine/tracked_windows.h"
#include "feedback/menu_label.h"
#include "shared/identifiers.h"
#include "tests/support/call_order.h"
#include "tests/support/program_texts.h"
#include "tests/support/registry_log.h"
#include "tests/support/scenario.h"
#include "tests/support/shown_texts.h"
#include "tests/support/table_state.h"
#include "tests/support/user_actions.h"
#include "tests/support/window_writes.h"

namespace {

// ---- Script pieces ------------------------------------------------------------------------------

using Action = std::function<void()>;

// Makes another program's window with a title. The alpha matters only when exStyle has
// WS_EX_LAYERED. The window has no slot yet: slots are given in the order in which the scripts
// first change the windows, which is how the tests know the numbers.
HWND Foreign(const std::wstring &title, LONG exStyle = 0, BYTE alpha = 255)
{
    sim::WindowSpec shape;
    shape.title = title;
    shape.exStyle = exStyle;
    shape.alpha = alpha;
    return sim::CreateForeignWindow(shape);
}

// One press takes five percent off: a plain window goes from 100 to 95, and 12 presses leave it at
// 40.
Action MoreTransparent(HWND w, int presses = 1) { return HotkeyOn(w, VK_NEXT, presses); }
// On a plain window this also lowers the opacity: the menu then lists it at 60 percent with the
// ghost mark.
Action ToggleGhost(HWND w) { return HotkeyOn(w, VK_END); }
// For a window that was plain before, this gives its slot back, which the tests of stale menu
// items rely on.
Action FullySolid(HWND w) { return HotkeyOn(w, VK_HOME); }

// Returns the action without clicking; the click happens when Play reaches it. What follows it in
// a script runs inside the menu's own loop until the menu closes.
Action OpenMenu() { return sim::act::ClickTrayIcon(sim::Button::Right); }

// Must run before the program starts, as the flag is what keeps the welcome balloon away. Without
// it a test that counts balloons or tray calls would see one more.
void WelcomedBefore() { sim::SetRegDword(kSettingsKey, kFirstRunFlag, 1); }

// The list keeps the closed menus too, so the last entry's own flag decides. The empty test comes
// first because back() needs an element.
bool MenuOpen() { return !sim::MenusShown().empty() && sim::MenusShown().back().open; }

// ---- Expected menus -----------------------------------------------------------------------------

std::wstring Describe(const sim::MenuItem &item)
{
    // Flags, id and text in one string let a whole menu be compared at once, with a readable
    // difference on failure.
    return L"flags=" + std::to_wstring(item.flags) + L" id=" + std::to_wstring(item.id) + L" \"" + item.text + L"\"";
}
std::vector<std::wstring> Describe(const std::vector<sim::MenuItem> &items)
{
    std::vector<std::wstring> out;
    for (const sim::MenuItem &item : items)
        out.push_back(Describe(item));
    return out;
}

// A per-window item's label of a plain title (no right-to-left letter, no direction control).
std::wstring Label(const std::wstring &title, int percent, bool ghost = false)
{
    // The title goes in unchanged, so a caller must pass one without an ampersand or control
    // characters, which the program would alter.
    return WindowItemText(title, percent, ghost);
}

// A window's line in the expected menu. The id comes from its slot, not from its position, so gaps
// in the ids are normal.
struct WindowItem {
    UINT id;
    std::wstring label;
};

// The fixed items around the per-window items, as the menu must show them.
// `listed`: windows were listed, though maybe none in the menu itself.
// `restartItem`: the program runs without administrator rights.
std::vector<std::wstring> ExpectedMenu(const std::vector<WindowItem> &windows, bool autostartChecked,
                                       std::optional<bool> listed = std::nullopt, bool restartItem = true)
{
    // `listed`, when given, overrides what the window list suggests; otherwise a menu with window
    // items counts as listed.
    bool any = listed.value_or(!windows.empty());
    // The title line is grayed and has id 0, so it can't be chosen as a command.
    std::vector<sim::MenuItem> items = {{MF_STRING | MF_GRAYED, 0, program_text::TEXT_PRODUCT_NAME}, {MF_SEPARATOR, 0, L""}};
    for (const WindowItem &w : windows)
        items.push_back({MF_STRING, w.id, w.label});
    // The separator below the windows is there only with windows above it; without them two
    // separators would meet.
    if (any)
        items.push_back({MF_SEPARATOR, 0, L""});
    // "Reset all" stays in place but is grayed when there is nothing to reset. MF_STRING is 0, so
    // 0u simply leaves the item enabled.
    items.push_back({MF_STRING | (any ? 0u : MF_GRAYED), IDM_RESET_ALL, program_text::TEXT_MENU_RESET_ALL});
    items.push_back({MF_STRING, IDM_REMEMBER_PROGRAMS, program_text::TEXT_MENU_REMEMBER});
    items.push_back({MF_STRING | (autostartChecked ? MF_CHECKED : 0u), IDM_AUTOSTART, program_text::TEXT_MENU_AUTOSTART});
    if (restartItem)
        items.push_back({MF_STRING, IDM_RESTART_AS_ADMIN, program_text::TEXT_MENU_RESTART_AS_ADMIN});
    items.push_back({MF_STRING, IDM_HOW_TO_USE, program_text::TEXT_MENU_HOW_TO_USE});
    items.push_back({MF_SEPARATOR, 0, L""});
    items.push_back({MF_STRING, IDM_EXIT, program_text::TEXT_MENU_EXIT});
    // Without windows this makes nine lines, two of them separators. One listed window adds two:
    // its item and a separator.
    return Describe(items);
}

bool AutostartChecked(const sim::MenuShown &menu)
{
    for (const sim::MenuItem &item : menu.items) {
        if (item.id == IDM_AUTOSTART)
            return (item.flags & MF_CHECKED) != 0;
    }
    // A missing item is reported as a failure of its own. The false returned after it would
    // otherwise pass for an item without a mark.
    ADD_FAILURE() << "no \"Start with Windows\" item";
    return false;
}

// A plain window as it was before the program touched it: not layered, not topmost, no click-through.
void ExpectUntouched(HWND w)
{
    // Fits only windows made without extended style bits, because it expects a style of exactly 0.
    sim::WindowView v = sim::Inspect(w);
    EXPECT_EQ(v.exStyle, 0);
    EXPECT_FALSE(v.topmost);
    EXPECT_FALSE(v.layeredSet);
}

void ExpectLayeredAt(HWND w, BYTE alpha)
{
    // Looks at the layered bit and the alpha alone, so it serves for ghosts and for windows with
    // other bits too.
    sim::WindowView v = sim::Inspect(w);
    EXPECT_TRUE(v.exStyle & WS_EX_LAYERED);
    EXPECT_TRUE(v.layeredSet);
    EXPECT_EQ(v.alpha, alpha);
}

// The number of calls that change `w` (any window when null) from log index `from` on.
int WindowChangesFrom(int from, HWND w) { return static_cast<int>(WritesOn(w, static_cast<size_t>(from)).size()); }

// The item of the window in slot `slot`.
UINT ItemOfSlot(int slot) { return IDM_RESET_WINDOW_BASE + static_cast<UINT>(slot); }

// Counts the positioning calls on the OSD window. Tests compare two counts to show that the OSD
// stayed quiet in between.
int OsdShows() { return sim::CountCalls("SetWindowPos", OsdWindow()); }

int TrayCalls(DWORD operation)
{
    // The first logged argument of Shell_NotifyIconW is the operation, such as NIM_ADD. Failed
    // calls count as well, since the log holds the attempts.
    return static_cast<int>(std::count_if(sim::CallLog().begin(), sim::CallLog().end(), [=](const sim::Call &c) {
        return c.name == "Shell_NotifyIconW" && !c.args.empty() && c.args[0] == operation;
    }));
}

class TrayTest : public SimTest {
protected:
    void SetUp() override
    {
        SimTest::SetUp();
        // A fixed path, set before the program starts, so that the registry entry it writes or
        // looks for can be compared with a known text.
        sim::SetModulePath(kModulePath);
    }
};

}  // namespace

// ---- The icon -----------------------------------------------------------------------------------

struct IconRow {
    std::string name;
    int dpi;
    // Given per row because it follows the dpi: 16 pixels at 96 dpi, 24 at 144.
    int smallIcon;  // what SM_CXSMICON and SM_CYSMICON report to the program
};

class TrayIconRecordTest : public SimTableTest<IconRow> {};

// Looks at the icon from two sides: the record the program handed to the shell, and the icon the
// simulated tray keeps. Both must agree on tip, callback message and image.
TEST_P(TrayIconRecordTest, IconIsAddedWithTheCallbackTipAndSmallIcon)
{
    const IconRow &row = GetParam();
    // Has to come before the start, since the program chooses the icon's size while it starts.
    sim::SetScreenDpi(row.dpi);
    WelcomedBefore();
    // The checks run as an action inside the program, because the icon is removed again when it
    // exits.
    Play({[&] {
        HWND main = MainWindow();
        std::optional<NOTIFYICONDATAW> added = sim::LastTrayRecord(NIM_ADD);
        // An ASSERT in a lambda leaves only the lambda, which is enough here to keep the lines
        // below from reading an empty optional.
        ASSERT_TRUE(added.has_value());
        EXPECT_EQ(added->cbSize, sizeof(NOTIFYICONDATAW));
        EXPECT_EQ(added->hWnd, main);
        // Later records must use the same window and id, since the shell finds the icon by that
        // pair.
        EXPECT_EQ(added->uID, 1u);
        // No NIF_INFO: the add itself must not show a balloon. A balloon goes out in a separate
        // NIM_MODIFY.
        EXPECT_EQ(added->uFlags, static_cast<UINT>(NIF_MESSAGE | NIF_ICON | NIF_TIP));
        EXPECT_EQ(added->uCallbackMessage, WM_TRAY_CALLBACK);
        EXPECT_NE(added->hIcon, nullptr);
        EXPECT_EQ(std::wstring(added->szTip), program_text::TEXT_PRODUCT_NAME);
        EXPECT_EQ(std::wstring(added->szInfo), L"");
        EXPECT_EQ(std::wstring(added->szInfoTitle), L"");
        EXPECT_EQ(added->dwInfoFlags, 0u);
        EXPECT_EQ(added->dwState, 0u);
        EXPECT_EQ(added->dwStateMask, 0u);
        EXPECT_EQ(added->uTimeout, 0u);
        EXPECT_EQ(added->hBalloonIcon, nullptr);
        // The icon is known by its window and id, so the GUID field must stay zero.
        const GUID zero = {};
        EXPECT_EQ(std::memcmp(&added->guidItem, &zero, sizeof zero), 0);

        std::optional<sim::TrayIconView> icon = sim::TrayIcon(main, 1);
        ASSERT_TRUE(icon.has_value());
        EXPECT_EQ(icon->tip, program_text::TEXT_PRODUCT_NAME);
        EXPECT_EQ(icon->callbackMessage, WM_TRAY_CALLBACK);
        EXPECT_EQ(icon->icon, added->hIcon);
        EXPECT_EQ(icon->version, 0u) << "the default callback convention";
        // Without NIM_SETVERSION the callback carries the plain mouse message in lParam, which is
        // what the menu's handler looks for.
        EXPECT_FALSE(sim::LastTrayRecord(NIM_SETVERSION).has_value());

        int load = FindCallWhere("LoadImageW");
        ASSERT_GE(load, 0);
        // The image is icon resource 1, asked for at exactly the small icon size, so the shell
        // need not scale it.
        EXPECT_EQ(sim::CallLog()[load].args,
                  (std::vector<long long>{Arg(sim::ProgramInstance()), 1, IMAGE_ICON, row.smallIcon, row.smallIcon,
                                          LR_DEFAULTCOLOR}));
        // The size has to be asked for and not assumed, for width and height separately.
        EXPECT_GE(FindCallWhere("GetSystemMetrics", ArgsBegin({SM_CXSMICON})), 0);
        EXPECT_GE(FindCallWhere("GetSystemMetrics", ArgsBegin({SM_CYSMICON})), 0);
    }});
}

// The second row is one and a half times the first: 144 dpi against 96, and 24 pixels against 16.
INSTANTIATE_TEST_SUITE_P(Dpi, TrayIconRecordTest,
                         ::testing::Values(IconRow{"dpi96", 96, 16}, IconRow{"dpi144", 144, 24}), RowName());

// ---- Start-up balloons --------------------------------------------------------------------------

struct ExpectedBalloon {
    std::wstring title, text;
};

// A row can start the program several times in the same simulated system, so what one start writes
// to the registry counts in the next.
struct BalloonRow {
    std::string name;
    std::function<void()> setUp;
    std::vector<std::optional<ExpectedBalloon>> starts;  // the balloon of each start in turn
};

class StartupBalloonTest : public SimTableTest<BalloonRow> {};

// Runs the program once per expected entry and compares the number of balloons, then the balloon
// itself, then the record it was sent with.
TEST_P(StartupBalloonTest, AtMostOneBalloonPerStart)
{
    const BalloonRow &row = GetParam();
    sim::SetModulePath(kModulePath);
    if (row.setUp)
        row.setUp();
    for (size_t start = 0; start < row.starts.size(); ++start) {
        SCOPED_TRACE("start " + std::to_string(start + 1));
        const std::optional<ExpectedBalloon> &expected = row.starts[start];
        // Balloons and calls add up over the starts, so each start is judged by the difference
        // from these counts.
        size_t balloonsBefore = sim::Balloons().size();
        int trayCallsBefore = sim::CountCalls("Shell_NotifyIconW");
        HWND main = nullptr;
        // The window is gone when Play returns, so its handle is taken while the program runs and
        // compared afterwards.
        sim::ProgramResult result = Play({[&] { main = MainWindow(); }});
        EXPECT_EQ(result.exitCode, 0);

        size_t shown = sim::Balloons().size() - balloonsBefore;
        // Asserted because the code below reads the last balloon, which would belong to an earlier
        // start if this one had shown none.
        ASSERT_EQ(shown, expected ? 1u : 0u);
        // NIM_ADD, then NIM_MODIFY for a balloon, then NIM_DELETE at exit.
        EXPECT_EQ(sim::CountCalls("Shell_NotifyIconW") - trayCallsBefore, expected ? 3 : 2);
        if (!expected)
            continue;
        const sim::Balloon &b = sim::Balloons().back();
        EXPECT_EQ(b.title, expected->title);
        EXPECT_EQ(b.text, expected->text);
        EXPECT_EQ(b.infoFlags, static_cast<DWORD>(NIIF_INFO));
        EXPECT_EQ(b.hwnd, main);
        EXPECT_EQ(b.id, 1u);

        // The record is the last NIM_MODIFY; a start sends at most one, as the count above has
        // shown.
        std::optional<NOTIFYICONDATAW> modify = sim::LastTrayRecord(NIM_MODIFY);
        ASSERT_TRUE(modify.has_value());
        EXPECT_EQ(modify->uFlags, static_cast<UINT>(NIF_INFO)) << "the balloon alone, nothing of the icon";
        EXPECT_EQ(modify->cbSize, sizeof(NOTIFYICONDATAW));
        EXPECT_EQ(modify->hWnd, main);
        EXPECT_EQ(modify->uID, 1u);
        EXPECT_EQ(std::wstring(modify->szInfoTitle), expected->title);
        EXPECT_EQ(std::wstring(modify->szInfo), expected->text);
        EXPECT_EQ(modify->dwInfoFlags, static_cast<DWORD>(NIIF_INFO));
        EXPECT_EQ(modify->uTimeout, 0u);
        // What the icon was added with stays in the record.
        EXPECT_EQ(std::wstring(modify->szTip), program_text::TEXT_PRODUCT_NAME);
        // Callback message and image are still in the record although the flags name only the
        // balloon: the same record is used again with other flags.
        EXPECT_EQ(modify->uCallbackMessage, WM_TRAY_CALLBACK);
        EXPECT_NE(modify->hIcon, nullptr);
    }
}

const ExpectedBalloon kWelcome = {program_text::TEXT_WELCOME_TITLE, program_text::TEXT_WELCOME};

// The shortcuts named in the balloon, as the program's pieces make the sentence.
namespace pt = program_text;
// One key taken: the singular wording, followed by the note that the others work.
const std::wstring kEndTaken = std::wstring(pt::TEXT_KEY_GHOST) + pt::TEXT_TAKEN_ONE + pt::TEXT_OTHERS_WORK;
const std::wstring kHomeTaken = std::wstring(pt::TEXT_KEY_FULLY_SOLID) + pt::TEXT_TAKEN_ONE + pt::TEXT_OTHERS_WORK;
const std::wstring kPageDownTaken =
    std::wstring(pt::TEXT_KEY_MORE_TRANSPARENT) + pt::TEXT_TAKEN_ONE + pt::TEXT_OTHERS_WORK;
// The keys appear in the program's fixed order, more transparent, more solid, fully solid, ghost,
// whatever order they were taken in. Two names are joined by "and" alone.
const std::wstring kUpAndEndTaken = std::wstring(pt::TEXT_KEY_MORE_SOLID) + pt::TEXT_LIST_AND + pt::TEXT_KEY_GHOST +
                                    pt::TEXT_TAKEN_MANY + pt::TEXT_OTHERS_WORK;
// With three taken a comma joins the first two, and the ending turns to the singular, as one
// shortcut is left.
const std::wstring kThreeTaken = std::wstring(pt::TEXT_KEY_MORE_TRANSPARENT) + pt::TEXT_LIST_COMMA +
                                 pt::TEXT_KEY_MORE_SOLID + pt::TEXT_LIST_AND + pt::TEXT_KEY_GHOST +
                                 pt::TEXT_TAKEN_MANY + pt::TEXT_OTHER_WORKS;
// With none left, the ending points to scrolling instead of to other shortcuts.
const std::wstring kAllTaken = std::wstring(pt::TEXT_KEY_MORE_TRANSPARENT) + pt::TEXT_LIST_COMMA +
                               pt::TEXT_KEY_MORE_SOLID + pt::TEXT_LIST_COMMA + pt::TEXT_KEY_FULLY_SOLID +
                               pt::TEXT_LIST_AND + pt::TEXT_KEY_GHOST + pt::TEXT_TAKEN_MANY + pt::TEXT_SCROLL_WORKS;

// After the first run the balloon about taken keys carries the product name as its title.
ExpectedBalloon Taken(const std::wstring &sentence) { return {pt::TEXT_PRODUCT_NAME, sentence}; }
// A first start names them in the welcome balloon.
ExpectedBalloon WelcomeAndTaken(const std::wstring &sentence)
{
    // The two messages share one balloon, joined by a space, which keeps to the limit of one
    // balloon per start.
    return {pt::TEXT_WELCOME_TITLE, std::wstring(pt::TEXT_WELCOME) + L" " + sentence};
}

// Gives back a set-up function instead of acting at once, because the table is built before any
// test runs. With `welcomed` false the first-run flag stays unset.
std::function<void()> TakenBefore(std::vector<UINT> keys, bool welcomed = true)
{
    return [=] {
        if (welcomed)
            WelcomedBefore();
        for (UINT vk : keys)
            sim::TakeHotkey(kCtrlAlt, vk);
    };
}

// A taken hotkey is reported at every start, the welcome only until its flag is stored. Where the
// settings key can't be created the flag is never stored, so the welcome returns each time, and
// with it the combined balloon.
INSTANTIATE_TEST_SUITE_P(
    Starts, StartupBalloonTest,
    ::testing::Values(
        BalloonRow{"first_run_then_quiet", nullptr, {kWelcome, std::nullopt, std::nullopt}},
        BalloonRow{"welcomed_all_hotkeys_registered", WelcomedBefore, {std::nullopt}},
        BalloonRow{"welcomed_one_hotkey_taken", TakenBefore({VK_HOME}), {Taken(kHomeTaken), Taken(kHomeTaken)}},
        BalloonRow{"welcomed_two_hotkeys_taken", TakenBefore({VK_END, VK_PRIOR}), {Taken(kUpAndEndTaken)}},
        BalloonRow{"welcomed_three_hotkeys_taken", TakenBefore({VK_END, VK_PRIOR, VK_NEXT}), {Taken(kThreeTaken)}},
        BalloonRow{"welcomed_all_hotkeys_taken", TakenBefore({VK_NEXT, VK_PRIOR, VK_HOME, VK_END}),
                   {Taken(kAllTaken)}},
        BalloonRow{"first_run_hotkey_taken", TakenBefore({VK_END}, false),
                   {WelcomeAndTaken(kEndTaken), Taken(kEndTaken)}},
        BalloonRow{"first_run_all_hotkeys_taken", TakenBefore({VK_NEXT, VK_PRIOR, VK_HOME, VK_END}, false),
                   {WelcomeAndTaken(kAllTaken)}},
        BalloonRow{"settings_key_not_creatable", [] { sim::FailCall("RegCreateKeyExW"); },
                   {kWelcome, kWelcome, kWelcome}},
        BalloonRow{"settings_key_not_creatable_hotkey_taken",
                   [] {
                       // The failure stays in force for both starts of this row, so the second one
                       // greets again.
                       sim::FailCall("RegCreateKeyExW");
                       sim::TakeHotkey(kCtrlAlt, VK_NEXT);
                   },
                   {WelcomeAndTaken(kPageDownTaken), WelcomeAndTaken(kPageDownTaken)}}),
    RowName());

// ---- What the menu lists ------------------------------------------------------------------------

struct MenuRow {
    std::string name;
    // Sets the desktop up before the start and returns what the user does before opening the menu.
    std::function<std::vector<Action>()> prepare;
    // The complete menu as text, from ExpectedMenu, so an item too many fails as surely as a
    // missing one.
    std::vector<std::wstring> expected;
};

class TrayMenuContentTest : public SimTableTest<MenuRow> {};

// Each row opens a single menu after its own preparation and compares it line by line.
TEST_P(TrayMenuContentTest, MenuListsTheChangedWindowsAndTheFixedItems)
{
    const MenuRow &row = GetParam();
    sim::SetModulePath(kModulePath);
    WelcomedBefore();
    // Runs before Play, so the windows and registry entries it makes are there when the program
    // starts. The actions it returns run inside the program.
    std::vector<Action> actions = row.prepare ? row.prepare() : std::vector<Action>{};
    actions.push_back(OpenMenu());
    actions.push_back(sim::act::DismissMenu());
    Play(actions);
    ASSERT_EQ(sim::MenusShown().size(), 1u);
    EXPECT_EQ(Describe(sim::MenusShown()[0].items), row.expected);
    // A menu that is not destroyed would stay alive in the simulation and be counted here.
    EXPECT_EQ(sim::LiveMenus(), 0);
}

// What a title becomes in its label is the title table's (MenuLabelOfATitle below).
std::vector<Action> SeveralWindows()
{
    // The slots follow the order of the actions below: this window gets 0, the vanishing one 1,
    // the ghost 2 and the plain one 3.
    HWND renamed = Foreign(L"Draft");
    HWND vanishing = Foreign(L"Gone soon");
    HWND ghost = Foreign(L"Paint");
    HWND plain = Foreign(L"Plain");
    return {
        MoreTransparent(renamed, 12),  // 40%
        MoreTransparent(vanishing),
        ToggleGhost(ghost),  // 60%, ghost
        MoreTransparent(plain, 2),
        [=] {
            sim::DestroyForeignWindow(vanishing);  // no sweep yet: its slot is still in use
            // Renamed after it was tracked and before the menu opens. The new title must be
            // listed, so the menu has to read titles when it opens.
            sim::SetTitleAsOwner(renamed, L"Notes - Editor");
        },
    };
}

// The slot is still in use, but no living window belongs to it. The menu must look as if nothing
// had been changed, with "Reset all" grayed too.
std::vector<Action> OnlyWindowVanished()
{
    HWND w = Foreign(L"Gone soon");
    return {MoreTransparent(w), [=] { sim::DestroyForeignWindow(w); }};
}

std::function<std::vector<Action>()> EntryOf(const std::wstring &text)
{
    return [=] {
        // Written before the start, so the mark has to come from the registry and not from a
        // choice made in the menu.
        sim::SetRegString(sim::kRunKey, kAutostartEntry, text);
        return std::vector<Action>{};
    };
}

// In "several_windows" the ids skip slot 1, whose window is gone, while the others keep the
// numbers of their own slots. Twelve steps of five give 40 percent, two give 90.
INSTANTIATE_TEST_SUITE_P(
    Menus, TrayMenuContentTest,
    ::testing::Values(
        MenuRow{"no_window_changed", nullptr, ExpectedMenu({}, false)},
        // Which entries count as present is the registry table's (registry_settings_test.cpp).
        MenuRow{"autostart_on", EntryOf(kQuotedPath), ExpectedMenu({}, true)},
        MenuRow{"several_windows",
                SeveralWindows,
                ExpectedMenu({{ItemOfSlot(0), Label(L"Notes - Editor", 40)},
                              {ItemOfSlot(2), Label(L"Paint", 60, true)},
                              {ItemOfSlot(3), Label(L"Plain", 90)}},
                             false)},
        MenuRow{"only_window_vanished", OnlyWindowVanished, ExpectedMenu({}, false)}),
    RowName());

// ---- A window's title in its item --------------------------------------------------------------

std::wstring Repeat(const std::wstring &piece, size_t length)
{
    // The length counts UTF-16 units, not pieces, and the last piece may be cut: "abc&" to 59
    // units ends in "abc", and a two-unit character to 58 units makes 29 characters. The piece
    // must not be empty, or the loop would not end.
    std::wstring text;
    while (text.size() < length)
        text += piece;
    return text.substr(0, length);
}

std::wstring Doubled(const std::wstring &title)
{
    // In a menu text a single ampersand marks the next letter as the access key; two of them show
    // as one.
    std::wstring text;
    for (wchar_t c : title)
        text += c == L'&' ? L"&&" : std::wstring(1, c);
    return text;
}

struct TitleRow {
    std::string name;
    std::wstring title;
    // The title part alone; WindowItemText puts the percent after it.
    std::wstring shown;  // in the label of the window at 95%
};

class MenuLabelOfATitle : public SimTableTest<TitleRow> {};

// Runs a title through the whole program: the window is changed, the menu opened and the label
// compared. Titles that look like format strings must come out unchanged.
TEST_P(MenuLabelOfATitle, IsTheTitleCutToFiftyNineUnitsAsWrittenAndNeverFormatted)
{
    const TitleRow &row = GetParam();
    WelcomedBefore();
    // A plain window, so that one press leaves it at 95 percent, and it takes slot 0 as the only
    // one.
    HWND window = Foreign(row.title);
    sim::ProgramResult result = Play({MoreTransparent(window), OpenMenu(), sim::act::DismissMenu()});
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_TRUE(sim::MessageBoxesShown().empty());
    ASSERT_EQ(sim::MenusShown().size(), 1u);
    // Labels are collected by id and compared as a list, so both a missing item and a second one
    // for the same slot fail.
    std::vector<std::wstring> labels;
    for (const sim::MenuItem &item : sim::MenusShown()[0].items) {
        if (item.id == ItemOfSlot(0))
            labels.push_back(item.text);
    }
    EXPECT_EQ(labels, std::vector<std::wstring>{WindowItemText(row.shown, 95)});
    // The one press drew one OSD text, and the odd title did not get into it.
    EXPECT_EQ(OsdTextsDrawn(), std::vector<std::wstring>{OpacityText(95)});
    // Play has returned, so the program has ended and put the window back on its way out.
    ExpectUntouched(window);
}

const std::wstring kSmile = L"\xD83D\xDE00";  // one character outside the BMP: a UTF-16 surrogate pair

// The cut comes before the doubling: 70 ampersands are cut to 59 and then become 118. Each control
// character becomes one space, so the five before " end" and the space already there make six.
INSTANTIATE_TEST_SUITE_P(
    Titles, MenuLabelOfATitle,
    ::testing::Values(
        TitleRow{"Empty", L"", program_text::TEXT_UNTITLED},
        TitleRow{"FiftyNine", Repeat(L"abc&", 59), Doubled(Repeat(L"abc&", 59))},
        TitleRow{"Sixty", Repeat(L"abc&", 60), Doubled(Repeat(L"abc&", 59))},
        TitleRow{"Thousand", Repeat(L"%ls%d%n&&%", 1000), Doubled(Repeat(L"%ls%d%n&&%", 59))},
        TitleRow{"AmpersandPercentAndFormats", L"Save & Exit 100% %ls %d %%", L"Save && Exit 100% %ls %d %%"},
        TitleRow{"FiftyNineAmpersands", std::wstring(70, L'&'), std::wstring(118, L'&')},
        TitleRow{"ControlCharacters", L"Name\tKey\r\nnext\x01\x1B\x7F\x85\x9F end", L"Name Key  next      end"},
        TitleRow{"SurrogatePairsWhole", Repeat(kSmile, 58), Repeat(kSmile, 58)},
        // The cut counts UTF-16 units, as GetWindowTextW does; a pair across the 59th unit goes whole.
        TitleRow{"SurrogatePairAcrossTheCut", Repeat(kSmile, 60), Repeat(kSmile, 58)},
        TitleRow{"SurrogatePairEndingAtTheCut", L"a" + Repeat(kSmile, 60), L"a" + Repeat(kSmile, 58)},
        TitleRow{"RightToLeftOverride", L"\x202E" L"evil.exe", Isolated(L"\x202E" L"evil.exe")},
        TitleRow{"BalancedIsolate", L"x \x2067y\x2069 z", Isolated(L"x \x2067y\x2069 z")},
        // An isolate the title does not close is closed for it; a closer it did not open would end ours.
        TitleRow{"UnclosedIsolates", L"\x2067" L"abc\x2066" L"d", Isolated(L"\x2067" L"abc\x2066" L"d\x2069\x2069")},
        TitleRow{"StrayIsolateCloser", L"a\x2069\x202E" L"b", Isolated(L"a\x202E" L"b")}),
    RowName());

// U+2068/U+2069 show as boxes where the menu font lacks them: only a title that could turn the
// label's suffix around is isolated.
TEST(MenuLabel, OnlyARightToLeftOrDirectionalTitleIsIsolated)
{
    // These rows call the label function directly, with no window or menu in between.
    struct Row {
        const char *name;
        std::wstring title, shown;
    };
    // Literals such as L"a\x200D" L"b" are split because a hex escape takes in any hex digit that
    // follows. The pair D802 DD00 is U+10900, so the test for a right-to-left letter must join
    // surrogates. In the last row the letter is the sixtieth unit, is cut off first and no longer
    // asks for isolation.
    const Row rows[] = {
        {"plain", L"Untitled - Notepad", L"Untitled - Notepad"},
        {"accents and CJK", L"Caf\x00E9 \x65E5\x672C \x0416", L"Caf\x00E9 \x65E5\x672C \x0416"},
        {"Armenian, just below Hebrew", L"\x058F", L"\x058F"},
        {"joiner is no direction control", L"a\x200D" L"b", L"a\x200D" L"b"},
        {"Hebrew", L"\x05E9\x05DC\x05D5\x05DD.txt", Isolated(L"\x05E9\x05DC\x05D5\x05DD.txt")},
        {"Arabic", L"\x0645\x0631\x062D\x0628\x0627", Isolated(L"\x0645\x0631\x062D\x0628\x0627")},
        {"Arabic Extended-A", L"x\x08FF", Isolated(L"x\x08FF")},
        {"Hebrew presentation form", L"\xFB1D", Isolated(L"\xFB1D")},
        {"Arabic presentation form B", L"\xFEFC", Isolated(L"\xFEFC")},
        {"right-to-left beyond the first plane", L"\xD802\xDD00", Isolated(L"\xD802\xDD00")},
        {"left-to-right mark", L"a\x200E", Isolated(L"a\x200E")},
        {"right-to-left mark", L"\x200F" L"a", Isolated(L"\x200F" L"a")},
        {"embedding", L"\x202A" L"a\x202C", Isolated(L"\x202A" L"a\x202C")},
        {"lone isolate closer", L"a\x2069" L"b", Isolated(L"ab")},
        {"right-to-left letter past the cut", std::wstring(59, L'a') + L"\x05D0", std::wstring(59, L'a')},
    };
    for (const Row &row : rows) {
        // Names the row in a failure, since many of these titles can't be told apart when printed.
        SCOPED_TRACE(row.name);
        wchar_t label[MENU_LABEL_LENGTH];
        // The title is passed as the window would give it; 95 and false stand for one step without
        // ghost mode.
        FormatMenuLabel(label, row.title.c_str(), 95, false);
        EXPECT_EQ(std::wstring(label), WindowItemText(row.shown, 95));
    }
}

// Every title unit can become two: "&&", or an isolate opener and the closer added for it.
TEST(MenuLabel, TheLongestLabelsFitTheBufferWhole)
{
    struct Row {
        std::wstring title, shown;
    };
    // The title parts come to 119, 120 and 120 units: 58 doubled ampersands, a letter and two
    // isolate marks; 59 openers with 59 closers and two marks; 60 units of ampersands, 29 openers,
    // 29 closers and two marks.
    const Row rows[] = {
        {std::wstring(58, L'&') + L"\x05D0", Isolated(std::wstring(116, L'&') + L"\x05D0")},
        {std::wstring(59, L'\x2066'), Isolated(std::wstring(59, L'\x2066') + std::wstring(59, L'\x2069'))},
        {std::wstring(30, L'&') + std::wstring(29, L'\x2067'), Isolated(std::wstring(60, L'&') + std::wstring(29, L'\x2067') +
                                                                 std::wstring(29, L'\x2069'))},
    };
    for (const Row &row : rows) {
        wchar_t label[MENU_LABEL_LENGTH];
        // 100 percent with the ghost mark gives the longest ending: three digits and the extra
        // text.
        FormatMenuLabel(label, row.title.c_str(), 100, true);
        std::wstring expected = WindowItemText(row.shown, 100, true);
        // Keeps the test honest about its size. The shortest row has 119 units before the ending,
        // so at least 22 must follow; a shorter ending would no longer try the buffer's limit.
        EXPECT_GE(expected.size(), 141u);
        // A label cut to fit the buffer would lack its end and differ here.
        EXPECT_EQ(std::wstring(label), expected);
    }
}

// ---- Menus taller than the screen --------------------------------------------------------------

struct TallMenuRow {
    // One screen, one number of changed windows, and how the menu must divide them between itself
    // and "More windows".
    std::string name;
    int dpi;
    std::vector<sim::Monitor> monitors;  // empty: the one 1920x1080 monitor, work area 1040 high
    POINT click;                         // where the tray icon is clicked
    int windows;
    int inMenuAtFirst;  // window items in the menu itself before any menu was measured
    int inMenu;         // once the first menu was measured on that monitor
    int columns;        // of "More windows" then; 0: none
    int row = 0, separator = 0, frame = 0;  // the menus' rows as drawn; 0: Wine's
    bool idleNamesOwner = false;            // WM_ENTERIDLE names the owner, not the menu's window
};

class TallMenuTest : public SimTableTest<TallMenuRow> {};

// The first menu is laid out by a guess that covers every theme (rows twice SM_CYMENU, a separator
// as one); once a menu has been on the screen its rows are known, and the menu holds as many
// windows as fit. Neither the menu nor a column of "More windows" is ever taller than the monitor.
TEST_P(TallMenuTest, EveryItemOnTheScreenAndEveryWindowListedOnce)
{
    // Opens the menu twice. The first is laid out before any row was measured, the second with the
    // measured rows. In between nothing changes, so the difference in the number of items comes
    // from the measuring alone.
    const TallMenuRow &row = GetParam();
    sim::SetModulePath(kModulePath);
    sim::SetScreenDpi(row.dpi);
    // Zero keeps the simulation's default rows.
    if (row.row)
        sim::SetMenuMetrics(row.row, row.separator, row.frame);
    sim::SetMenuIdleNamesOwner(row.idleNamesOwner);
    if (!row.monitors.empty())
        sim::SetMonitors(row.monitors);
    // The click point decides which monitor the menu must fit.
    sim::SetTrayClickPoint(row.click);
    WelcomedBefore();
    std::vector<Action> actions;
    std::vector<UINT> expected;
    HWND deepest = nullptr;
    for (int i = 0; i < row.windows; ++i) {
        // Window i is changed as the i-th and so gets slot i, which makes the expected list simply
        // ascending.
        HWND w = Foreign(L"Window " + std::to_wstring(i));
        actions.push_back(MoreTransparent(w));
        expected.push_back(ItemOfSlot(i));
        // After the loop this is the window in the last slot, the one most likely to sit in the
        // submenu.
        deepest = w;
    }
    // Repeats the default screen for the calculation when the row names no monitors.
    std::vector<sim::Monitor> monitors = row.monitors.empty() ? std::vector<sim::Monitor>{{{0, 0, 1920, 1080}, {0, 0, 1920, 1040}}}
                                                             : row.monitors;
    // Right and bottom edges are excluded, as in a RECT: x = 1920 belongs to the monitor on the
    // right. The result is used without a test, so a row's click must lie on one of its monitors.
    const sim::Monitor &clicked = *std::find_if(monitors.begin(), monitors.end(), [&](const sim::Monitor &m) {
        return row.click.x >= m.rcMonitor.left && row.click.x < m.rcMonitor.right && row.click.y >= m.rcMonitor.top &&
               row.click.y < m.rcMonitor.bottom;
    });
    // The work area leaves out the taskbar: 1040 of 1080 pixels on the default screen.
    const LONG workHeight = clicked.rcWork.bottom - clicked.rcWork.top;
    // While the menu shows, sized with the rows at the dpi the program sees.
    auto checkShown = [&](size_t opening) {
        SCOPED_TRACE("opening " + std::to_string(opening + 1));
        // Asserted because the next line takes the last menu. It leaves this lambda only, and the
        // script goes on.
        ASSERT_TRUE(MenuOpen());
        const sim::MenuShown &menu = sim::MenusShown().back();
        std::vector<UINT> listed;
        std::vector<sim::MenuItem> more;
        int inMenu = 0;
        for (const sim::MenuItem &item : menu.items) {
            // Looked at before the id, because a submenu's item is no window item whatever number
            // it has. Its id is the key to the submenu's own items.
            if (item.flags & MF_POPUP) {
                EXPECT_EQ(item.text, program_text::TEXT_MENU_MORE_WINDOWS);
                more = menu.submenus.at(item.id);
            } else if (item.id >= IDM_RESET_WINDOW_BASE) {
                // Relies on the fixed commands having ids below the base of the window items.
                listed.push_back(static_cast<UINT>(item.id));
                ++inMenu;
            }
        }
        // Added after the menu's own windows, so the joined list is in slot order only if the
        // submenu goes on where the menu stopped.
        for (const sim::MenuItem &item : more)
            listed.push_back(static_cast<UINT>(item.id));
        EXPECT_EQ(listed, expected) << "every window once, in slot order";
        EXPECT_EQ(inMenu, opening == 0 ? row.inMenuAtFirst : row.inMenu);
        sim::MenuSize size = sim::MenuSizeOf(menu.items);
        EXPECT_LE(size.height, workHeight) << "the menu on the work area, nothing scrolled";
        EXPECT_EQ(menu.rect.bottom - menu.rect.top, size.height);
        // The position is checked against the whole monitor, while the height has to fit the
        // smaller work area.
        EXPECT_TRUE(menu.rect.top >= clicked.rcMonitor.top && menu.rect.bottom <= clicked.rcMonitor.bottom);
        sim::MenuSize moreSize = sim::MenuSizeOf(more);
        EXPECT_LE(moreSize.height, workHeight) << "each column of More windows on the monitor";
        // The first layout rests on a guess, so neither its columns nor a full use of the height
        // is asked for.
        if (opening == 0)
            return;
        EXPECT_EQ(more.empty() ? 0 : moreSize.columns, row.columns);
        if (!more.empty()) {
            // The height of a menu with one row less that of an empty one: the frame cancels out
            // and one row is left.
            int rowHeight = sim::MenuSizeOf({{MF_STRING, 1, L"x"}}).height - sim::MenuSizeOf({}).height;
            // With 128 windows on the default screen the menu has 145 pixels of fixed items, 54
            // windows and the "More windows" row: 145 + 55 * 16 = 1025. One more row would make
            // 1041, above 1040.
            EXPECT_GT(size.height + rowHeight, workHeight) << "the menu holds as many windows as fit";
        }
    };
    actions.push_back(OpenMenu());
    actions.push_back([&] {
        checkShown(0);
        sim::DismissMenu();
    });
    actions.push_back(OpenMenu());
    actions.push_back([&] {
        checkShown(1);
        // Chosen by id, whether the item is in the menu or in its submenu. Both must lead to the
        // same command.
        sim::ChooseMenuItem(ItemOfSlot(row.windows - 1));  // the last, wherever it is
    });
    // A separate action, because the command runs only after the menu has closed.
    actions.push_back([&] { ExpectUntouched(deepest); });
    Play(actions);
    ASSERT_EQ(sim::MenusShown().size(), 2u);
    EXPECT_EQ(sim::LiveMenus(), 0) << "the submenu goes with the menu";
}

// The second monitor has no taskbar, so its work area is the whole 600 pixels, and it starts at x
// = 1920, where the first ends.
const std::vector<sim::Monitor> kPrimaryAndSmallRight = {{{0, 0, 1920, 1080}, {0, 0, 1920, 1040}},
                                                         {{1920, 0, 2944, 600}, {1920, 0, 2944, 600}}};
// 40 pixels of the 800 go to the taskbar, which leaves 760 for the menu.
const std::vector<sim::Monitor> k1280x800 = {{{0, 0, 1280, 800}, {0, 0, 1280, 760}}};

// Wine's rows at 96 dpi: 16, separators 9, frame 6; with windows listed the fixed items are seven
// rows (the simulated copy runs without administrator rights) and three separators, 145 pixels.
// The guess before: 40 a row, 10 fixed rows.
INSTANTIATE_TEST_SUITE_P(
    Screens, TallMenuTest,
    ::testing::Values(
        // (1040 - 145) / 16 = 55 windows fit.
        TallMenuRow{"fits_exactly_at_1920x1080", 96, {}, {1850, 1060}, 55, 15, 55, 0},
        TallMenuRow{"one_too_many_at_1920x1080", 96, {}, {1850, 1060}, 56, 15, 54, 1},
        // 74 in "More windows", 64 a column: (1040 - 6) / 16.
        TallMenuRow{"all_slots_at_1920x1080", 96, {}, {1850, 1060}, 128, 15, 54, 2},
        TallMenuRow{"idle_names_the_owner", 96, {}, {1850, 1060}, 128, 15, 54, 2, 0, 0, 0, true},
        // (760 - 145) / 16 = 38 rows; 91 in "More windows", 47 a column.
        TallMenuRow{"all_slots_at_1280x800", 96, k1280x800, {1250, 790}, 128, 8, 37, 2},
        // Themed rows: (1040 - 8 - 154 - 21) / 22 = 38; 46 a column.
        TallMenuRow{"all_slots_themed", 96, {}, {1850, 1060}, 128, 15, 37, 2, 22, 7, 8},
        // Wine's at 144 dpi, 24, 13 and 9: (1040 - 216) / 24 = 34; 42 a column.
        TallMenuRow{"all_slots_at_144_dpi", 144, {}, {1850, 1060}, 128, 6, 33, 3},
        // The monitor clicked on counts: (600 - 145) / 16 = 28; 37 a column.
        TallMenuRow{"small_second_monitor", 96, kPrimaryAndSmallRight, {2900, 590}, 128, 4, 27, 3},
        // (240 - 145) / 16 = 5; 14 a column.
        TallMenuRow{"tiny_screen", 96, {{{0, 0, 320, 240}, {0, 0, 320, 240}}}, {300, 230}, 20, 0, 4, 2}),
    RowName());

// ---- Which icon callbacks open the menu ---------------------------------------------------------

struct CallbackCase {
    // The message as the shell would post it to the program's window, and whether a menu must
    // follow.
    const char *name;
    WPARAM wParam;
    LPARAM lParam;
    bool opens;
};

// Posts each callback in turn and counts the menus it brings, then does the same with real clicks,
// which send both a down and an up message.
TEST_F(TrayTest, OnlyAButtonReleaseOnTheIconOpensTheMenu)
{
    WelcomedBefore();
    // Only the low word of lParam counts: the row with a set high word still opens the menu. The
    // icon id in wParam is not compared, as the row with 7 shows. Opening on the button's release
    // and not on its press is what keeps a click to one menu.
    const CallbackCase cases[] = {
        {"right button up", 1, WM_RBUTTONUP, true},
        {"left button up", 1, WM_LBUTTONUP, true},
        {"right button up, high word set", 1, MAKELPARAM(WM_RBUTTONUP, 1), true},
        {"left button up, another icon id in wParam", 7, WM_LBUTTONUP, true},
        {"mouse move", 1, WM_MOUSEMOVE, false},
        {"left button down", 1, WM_LBUTTONDOWN, false},
        {"right button down", 1, WM_RBUTTONDOWN, false},
        {"left double click", 1, WM_LBUTTONDBLCLK, false},
        {"right double click", 1, WM_RBUTTONDBLCLK, false},
        {"middle button up", 1, WM_MBUTTONUP, false},
        {"context menu", 1, WM_CONTEXTMENU, false},
        {"select", 1, NIN_SELECT, false},
        {"balloon clicked", 1, NIN_BALLOONUSERCLICK, false},
        {"balloon timed out", 1, NIN_BALLOONTIMEOUT, false},
    };
    std::vector<Action> actions;
    // Shared by the actions through a reference: one stores the count, the next compares. It lives
    // until Play has returned.
    size_t menusBefore = 0;
    for (const CallbackCase &c : cases) {
        actions.push_back([&c, &menusBefore] {
            menusBefore = sim::MenusShown().size();
            // Posted, as the shell does it, and not sent, so the program takes it from its queue.
            sim::PostFromOtherProcess(MainWindow(), WM_TRAY_CALLBACK, c.wParam, c.lParam);
        });
        // Runs in the menu's loop when the callback opened it, else once the queue is empty.
        actions.push_back([&c, &menusBefore] {
            SCOPED_TRACE(c.name);
            EXPECT_EQ(sim::MenusShown().size() - menusBefore, c.opens ? 1u : 0u);
            // A menu left open would keep its loop running and swallow the cases after it. Where
            // none opened there is nothing to dismiss.
            if (MenuOpen())
                sim::DismissMenu();
        });
    }
    // A real click sends the button's down and up messages: one menu each.
    for (sim::Button button : {sim::Button::Left, sim::Button::Right}) {
        actions.push_back([&menusBefore, button] {
            menusBefore = sim::MenusShown().size();
            // A click that finds no icon would bring no menu either, so it is checked on its own.
            EXPECT_TRUE(sim::ClickTrayIcon(button));
        });
        actions.push_back([&menusBefore] {
            EXPECT_EQ(sim::MenusShown().size() - menusBefore, 1u);
            if (MenuOpen())
                sim::DismissMenu();
        });
    }
    Play(actions);
    EXPECT_EQ(sim::LiveMenus(), 0);
}

// ---- How the menu is shown ----------------------------------------------------------------------

TEST_F(TrayTest, MenuOpensAtTheCursorFromTheForegroundAndIsDestroyedAfterwards)
{
    WelcomedBefore();
    // Gives the foreground to another program first, so that the program has to take it before it
    // shows the menu.
    HWND editor = Foreign(L"Editor");
    sim::SetTrayClickPoint({1811, 1063});
    int shownAt = -1;
    HWND main = nullptr;
    // Opens the menu twice, once dismissed and once ended by a command, because the steps after
    // the menu must be the same in both cases.
    Play({[&] { sim::SetForeground(editor); }, OpenMenu(),
         [&] {
             main = MainWindow();
             // The length of the log while the menu is open; any call the program makes after
             // closing it has this index or a higher one.
             shownAt = static_cast<int>(sim::CallLog().size());
             sim::DismissMenu();
         },
         OpenMenu(), sim::act::ChooseMenuItem(IDM_HOW_TO_USE), sim::act::CloseMessageBox()});
    ASSERT_EQ(sim::MenusShown().size(), 2u);
    for (const sim::MenuShown &m : sim::MenusShown()) {
        EXPECT_EQ(m.owner, main);
        // Windows closes a popup menu on a click elsewhere only if its owner is the foreground
        // window.
        EXPECT_TRUE(m.ownerWasForeground);
        EXPECT_EQ(m.x, 1811);
        EXPECT_EQ(m.y, 1063);
        // The menu grows upward from the cursor, and both buttons can choose an item.
        // TPM_RETURNCMD is absent, so a choice arrives as a WM_COMMAND message.
        EXPECT_EQ(m.flags, static_cast<UINT>(TPM_BOTTOMALIGN | TPM_RIGHTBUTTON));
    }
    long long menu = Arg(sim::MenusShown()[0].menu);
    // The cursor is read before the menu is built, so a pointer that moves on meanwhile does not
    // shift it. Posting WM_NULL after TrackPopupMenu is the known way to make the menu close
    // properly the next time.
    ASSERT_TRUE(CallsInOrder({
        {"GetCursorPos", nullptr},
        {"CreatePopupMenu", nullptr},
        {"AppendMenuW", ArgsBegin({menu})},
        {"SetForegroundWindow", OnWindow(main)},
        {"TrackPopupMenu", Both(OnWindow(main), ArgsBegin({menu, TPM_BOTTOMALIGN | TPM_RIGHTBUTTON, 1811, 1063, 0}))},
        {"PostMessageW", Both(OnWindow(main), ArgsBegin({WM_NULL, 0, 0}))},
        {"DestroyMenu", ArgsBegin({menu})},
    }));
    // Every item went into the menu that was shown, and the WM_NULL came once the menu had closed.
    int tracked = FindCallWhere("TrackPopupMenu");
    // Up to the first TrackPopupMenu only the first menu exists, so the comparison with its handle
    // holds for each append found.
    for (int i = 0; i < tracked; ++i) {
        if (sim::CallLog()[i].name == "AppendMenuW") {
            EXPECT_EQ(sim::CallLog()[i].args.at(0), menu);
        }
    }
    EXPECT_GT(FindCallWhere("PostMessageW", ArgsBegin({WM_NULL})), shownAt);
    // Two menus were made and two destroyed, one by each way of closing.
    EXPECT_EQ(sim::CountCalls("DestroyMenu"), 2);
    EXPECT_EQ(sim::LiveMenus(), 0);
}

// ---- The foreground after the menu --------------------------------------------------------------

enum class Foreground { User, HelpBox, Other, Main };
// The cases differ in what lies between the program and the user's window: nothing, the taskbar,
// or a tray window with another class name and no tool window bit.
enum class ClickFrom { User, Taskbar, TrayWindow };  // what the click on the icon made the foreground

// What happens while the menu is open, and who must have the foreground once it has closed.
struct ForegroundRow {
    std::string name;
    // What the user does with the menu open, given the window that was in the foreground and another.
    std::function<void(HWND user, HWND other)> inMenu;
    Foreground after;  // once the menu has closed and its command has run
    ClickFrom click = ClickFrom::Taskbar;
    bool ghostAbove = false;  // a window in ghost mode lies above the user's window
    LONG above = 0;           // else the extended style of a window opened above it, if any
};

class ForegroundAfterMenuTest : public SimTableTest<ForegroundRow> {};

// Builds a desktop with the user's window under the taskbar and perhaps under another window, then
// checks who has the foreground after the menu. A hotkey without a click proves that the result is
// of use to the user.
TEST_P(ForegroundAfterMenuTest, TheUsersWindowGetsTheForegroundBack)
{
    const ForegroundRow &row = GetParam();
    WelcomedBefore();
    const POINT icon = {1850, 1060};
    sim::SetTrayClickPoint(icon);
    sim::WindowSpec bar;  // where the icon sits: the taskbar, or under Wine a window of the tray's own
    // The class name and the tool window bit differ between the two kinds, so the program can't
    // rely on just one of these signs.
    bar.className = row.click == ClickFrom::TrayWindow ? L"WineSystemTray" : L"Shell_TrayWnd";
    bar.rect = {0, 1040, 1920, 1080};
    bar.style = WS_POPUP;
    bar.exStyle = WS_EX_TOPMOST | (row.click == ClickFrom::TrayWindow ? 0 : WS_EX_TOOLWINDOW);
    HWND taskbar = sim::CreateForeignWindow(bar);
    HWND changed = Foreign(L"Changed");
    HWND other = Foreign(L"Other");
    HWND ghost = Foreign(L"Ghost");
    HWND user = Foreign(L"User");
    // Gives the menu a window in slot 0, which the "reset_one" and "reset_all" rows need.
    std::vector<Action> actions = {MoreTransparent(changed)};
    if (row.ghostAbove)
        actions.push_back(ToggleGhost(ghost));
    actions.push_back([&] {
        // The order matters: the user's window becomes active, the other window opens above it,
        // the taskbar takes the foreground as a click there would, and only then comes the click
        // on the icon.
        sim::SetForeground(user);
        if (row.above)
            Foreign(L"Above", row.above);
        if (row.click != ClickFrom::User)
            sim::SetForeground(taskbar);
        sim::ClickTrayIcon(sim::Button::Right);
    });
    // Runs while the menu is open, as the click before it has opened one.
    actions.push_back([&] { row.inMenu(user, other); });
    actions.push_back([&] {
        HWND box = sim::MessageBoxesShown().empty() ? nullptr : sim::MessageBoxesShown().back().window;
        // Indexed by the Foreground value, so the order here must be that of the enum: User,
        // HelpBox, Other, Main. The box is null when none was shown.
        const HWND expected[] = {user, box, other, MainWindow()};
        EXPECT_EQ(GetForegroundWindow(), expected[static_cast<int>(row.after)]);
        // The box has done its part once the foreground was compared.
        if (box)
            sim::CloseMessageBox();
        // HotkeyOn would make the window active first and hide a wrong foreground, so the key is
        // pressed directly.
        if (row.after == Foreground::User)
            sim::PressHotkey(kCtrlAlt, VK_NEXT);  // no click between
    });
    actions.push_back([&] {
        if (row.after == Foreground::User) {
            // One step from 100. A hotkey that went elsewhere would leave the window without a
            // slot, and PercentOf would give -1.
            EXPECT_EQ(PercentOf(user), 95) << "the hotkey acts on the user's window";
        }
    });
    Play(actions);
}

// The rows cover three outcomes: the program gives the foreground back to the user's window,
// leaves it where a newer choice put it, or keeps it when the user's window is gone.
INSTANTIATE_TEST_SUITE_P(
    Choices, ForegroundAfterMenuTest,
    ::testing::Values(
        ForegroundRow{"dismissed", [](HWND, HWND) { sim::DismissMenu(); }, Foreground::User},
        ForegroundRow{"reset_one", [](HWND, HWND) { sim::ChooseMenuItem(ItemOfSlot(0)); }, Foreground::User},
        ForegroundRow{"reset_all", [](HWND, HWND) { sim::ChooseMenuItem(IDM_RESET_ALL); }, Foreground::User},
        ForegroundRow{"start_with_windows", [](HWND, HWND) { sim::ChooseMenuItem(IDM_AUTOSTART); },
                      Foreground::User},
        ForegroundRow{"clicked_on_the_trays_own_window", [](HWND, HWND) { sim::DismissMenu(); }, Foreground::User,
                      ClickFrom::TrayWindow},
        ForegroundRow{"user_window_kept_the_foreground", [](HWND, HWND) { sim::DismissMenu(); }, Foreground::User,
                      ClickFrom::User},
        ForegroundRow{"past_a_ghost_above_it", [](HWND, HWND) { sim::DismissMenu(); }, Foreground::User,
                      ClickFrom::Taskbar, true},
        // Tooltips, input panels and palettes: never the window the user was in.
        ForegroundRow{"past_a_window_that_never_activates", [](HWND, HWND) { sim::DismissMenu(); },
                      Foreground::User, ClickFrom::Taskbar, false, WS_EX_NOACTIVATE | WS_EX_TOPMOST},
        ForegroundRow{"past_a_tool_window", [](HWND, HWND) { sim::DismissMenu(); }, Foreground::User,
                      ClickFrom::Taskbar, false, WS_EX_TOOLWINDOW},
        // The help box takes the foreground for itself.
        ForegroundRow{"how_to_use", [](HWND, HWND) { sim::ChooseMenuItem(IDM_HOW_TO_USE); }, Foreground::HelpBox},
        ForegroundRow{"user_window_closed",
                      [](HWND user, HWND) {
                          // Destroyed with the menu open, so the handle the program may have noted
                          // is dead when the menu closes.
                          sim::DestroyForeignWindow(user);
                          sim::DismissMenu();
                      },
                      Foreground::Main},
        // A click on another window closes the menu and makes that window the foreground.
        ForegroundRow{"user_went_elsewhere",
                      [](HWND, HWND other) {
                          // The new foreground is set before the menu closes. Giving it back to
                          // the first window now would undo the user's own choice.
                          sim::SetForeground(other);
                          sim::DismissMenu();
                      },
                      Foreground::Other}),
    RowName());

// ---- Menu commands ------------------------------------------------------------------------------

TEST_F(TrayTest, PerWindowItemPutsBackThatWindowOnly)
{
    WelcomedBefore();
    // One step takes this window from 78 to 73 percent, but a reset must bring back alpha 200 and
    // not the 199 that 78 percent would give.
    HWND own = Foreign(L"Own alpha", WS_EX_LAYERED, 200);  // 78% of its own
    HWND plain = Foreign(L"Plain");
    HWND ghost = Foreign(L"Ghost");
    int osdShows = 0;
    Play({MoreTransparent(own), MoreTransparent(plain, 4), ToggleGhost(ghost), OpenMenu(),
         [&] {
             // Counted after the hotkeys, which do show the OSD, so a later difference could come
             // only from the menu's resets.
             osdShows = OsdShows();
             // The ghost was changed third and sits in slot 2.
             sim::ChooseMenuItem(ItemOfSlot(2));
         },
         [&] {
             SCOPED_TRACE("ghost window put back");
             ExpectUntouched(ghost);
             EXPECT_FALSE(g_trackedWindows[2].inUse);
             // The other two keep their changes: 80 percent is alpha 204, and 73 percent is 186.
             ExpectLayeredAt(plain, AlphaFromPercent(80));
             ExpectLayeredAt(own, AlphaFromPercent(73));
         },
         OpenMenu(), sim::act::ChooseMenuItem(ItemOfSlot(0)),
         [&] {
             SCOPED_TRACE("layered window back to its own alpha");
             ExpectLayeredAt(own, 200);
             EXPECT_EQ(sim::Inspect(own).layeredFlags, static_cast<DWORD>(LWA_ALPHA));
             EXPECT_FALSE(g_trackedWindows[0].inUse);
             // Freeing slots 0 and 2 leaves the slot between them alone.
             EXPECT_TRUE(g_trackedWindows[1].inUse);
             ExpectLayeredAt(plain, AlphaFromPercent(80));
             EXPECT_EQ(OsdShows(), osdShows) << "no OSD after a reset from the menu";
             EXPECT_TRUE(sim::MessageBoxesShown().empty());
         },
         OpenMenu(), sim::act::DismissMenu()});
    ASSERT_EQ(sim::MenusShown().size(), 3u);
    // The window left over keeps the id of slot 1 although it is now the first in the list.
    EXPECT_EQ(Describe(sim::MenusShown()[2].items), ExpectedMenu({{ItemOfSlot(1), Label(L"Plain", 80)}}, false));
}

// Describes a change of the slots between the menu's opening and the choice, the time in which an
// item's slot number can come to mean another window.
struct ItemTargetRow {
    std::string name;
    // What happens while the menu that listed `listed` in slot 0 is open; `later` is another window.
    std::function<std::vector<Action>(HWND listed, HWND later)> whileOpen;
    bool listedReset;  // the item puts `listed` back; else it changes no window
    int laterPercent;  // where `later` stays; 0: never changed
};

class ItemTargetTest : public SimTableTest<ItemTargetRow> {};

// The item must act on the window whose title it showed. The test picks the item of slot 0 after
// the row has moved things around, and looks at both windows.
TEST_P(ItemTargetTest, ItemActsOnlyOnTheWindowItShowed)
{
    const ItemTargetRow &row = GetParam();
    WelcomedBefore();
    HWND listed = Foreign(L"Listed");
    HWND later = Foreign(L"Later");
    int chosenAt = -1;
    // The first window to be changed, so it has slot 0 when the menu opens.
    std::vector<Action> actions = {MoreTransparent(listed), OpenMenu()};
    for (const Action &a : row.whileOpen(listed, later))
        actions.push_back(a);
    actions.push_back([&] {
        // The row's hotkeys run inside the menu's loop and must not have closed it, or there would
        // be nothing to choose from.
        ASSERT_TRUE(MenuOpen());
        // Marks the log after those hotkeys, so that their writes are not taken for the item's.
        chosenAt = static_cast<int>(sim::CallLog().size());
        sim::ChooseMenuItem(ItemOfSlot(0));
    });
    actions.push_back([&] {
        // Makes sure the command reached the program. Without this, the rows that expect no change
        // would pass even if the choice was lost.
        ASSERT_GE(FindCallWhere("DispatchMessageW", ArgsBegin({WM_COMMAND, ItemOfSlot(0)}), chosenAt), 0);
        EXPECT_EQ(WindowChangesFrom(chosenAt, later), 0);
        if (row.laterPercent)
            ExpectLayeredAt(later, AlphaFromPercent(row.laterPercent));
        else
            ExpectUntouched(later);
        // Compares both ways: writes are required where the item should act and forbidden where it
        // should not.
        EXPECT_EQ(WindowChangesFrom(chosenAt, listed) > 0, row.listedReset);
        if (row.listedReset) {
            ExpectUntouched(listed);
            EXPECT_EQ(FindTrackedWindow(listed), nullptr);
        }
    });
    Play(actions);
}

// In "slot_taken_by_another_window" slot 0 holds the later window at 90 percent and must be left
// alone. In "window_moved_to_another_slot" the listed window is now in slot 1, yet the item of
// slot 0 still puts it back, so the window decides and not the slot.
INSTANTIATE_TEST_SUITE_P(
    Items, ItemTargetTest,
    ::testing::Values(
        ItemTargetRow{"slot_freed", [](HWND listed, HWND) { return std::vector<Action>{FullySolid(listed)}; }, false,
                      0},
        ItemTargetRow{"slot_taken_by_another_window",
                      [](HWND listed, HWND later) {
                          return std::vector<Action>{FullySolid(listed), MoreTransparent(later, 2)};
                      },
                      false, 90},
        ItemTargetRow{"window_back_in_its_slot",
                      [](HWND listed, HWND) {
                          return std::vector<Action>{FullySolid(listed), MoreTransparent(listed, 3)};
                      },
                      true, 0},
        ItemTargetRow{"window_moved_to_another_slot",
                      [](HWND listed, HWND later) {
                          return std::vector<Action>{FullySolid(listed), MoreTransparent(later),
                                                     MoreTransparent(listed)};
                      },
                      true, 95},
        // The second click's menu can't open beside this one, so what this one listed holds.
        ItemTargetRow{"slot_taken_then_a_second_click",
                      [](HWND listed, HWND later) {
                          return std::vector<Action>{FullySolid(listed), MoreTransparent(later, 2),
                                                     sim::act::ClickTrayIcon(sim::Button::Left)};
                      },
                      false, 90}),
    RowName());

// The same question with the sweep as the cause: a timer that runs while the menu is open frees
// the slot behind the item.
TEST_F(TrayTest, FreedByTheSweepWhileTheMenuIsOpenTheItemDoesNothing)
{
    WelcomedBefore();
    HWND gone = Foreign(L"Gone");
    HWND other = Foreign(L"Other");
    int chosenAt = -1;
    Play({MoreTransparent(gone), OpenMenu(),
         [&] {
             sim::DestroyForeignWindow(gone);
             // Enough time for the sweep to come due. The next action checks that it ran, so a
             // longer period would show up there.
             sim::AdvanceClock(5000);
         },
         [&] {
             EXPECT_FALSE(g_trackedWindows[0].inUse) << "the sweep ran inside the menu";
             chosenAt = static_cast<int>(sim::CallLog().size());
             sim::ChooseMenuItem(ItemOfSlot(0));
         },
         [&] {
             // First proves that the command arrived, then that it did nothing, so the second
             // check is not an empty one.
             ASSERT_GE(FindCallWhere("DispatchMessageW", ArgsBegin({WM_COMMAND, ItemOfSlot(0)}), chosenAt), 0);
             // A null window means any window, so a write on a wrong one would be found too.
             EXPECT_EQ(WindowChangesFrom(chosenAt, nullptr), 0);
             ExpectUntouched(other);
         }});
}

// Resets four slots of different kinds at once: a stepped window, a ghost, one with its own alpha
// and one whose window is gone.
TEST_F(TrayTest, ResetAllPutsBackEveryWindowAndGraysItselfNextTime)
{
    WelcomedBefore();
    HWND plain = Foreign(L"Plain");
    HWND ghost = Foreign(L"Ghost");
    // Alpha 128 reads as 50 percent and is stepped to 45; the reset must bring back exactly 128.
    HWND own = Foreign(L"Own alpha", WS_EX_LAYERED, 128);
    HWND gone = Foreign(L"Gone");
    Play({MoreTransparent(plain, 3), ToggleGhost(ghost), MoreTransparent(own), MoreTransparent(gone),
         [=] { sim::DestroyForeignWindow(gone); }, OpenMenu(), sim::act::ChooseMenuItem(IDM_RESET_ALL),
         [&] {
             ExpectUntouched(plain);
             ExpectUntouched(ghost);
             ExpectLayeredAt(own, 128);
             // The slot of the destroyed window counts as well: it is freed although there was
             // nothing to put back.
             EXPECT_TRUE(TableEmpty());
         },
         OpenMenu(), sim::act::DismissMenu()});
    ASSERT_EQ(sim::MenusShown().size(), 2u);
    // With no window left, the window items and their separator are gone, and "Reset all" is
    // grayed.
    EXPECT_EQ(Describe(sim::MenusShown()[1].items), ExpectedMenu({}, false));
}

// ---- Start with Windows -------------------------------------------------------------------------

struct AutostartStep {
    // The mark as the menu shows it at this opening, before anything in whileOpen has happened.
    bool checkedAtOpening;
    std::function<void()> whileOpen;    // another program at work while the menu is open
    std::optional<std::wstring> after;  // the entry once "Start with Windows" was chosen
};

// One sequence of choices in a single run of the program, and the mark at one further opening.
struct AutostartRow {
    std::string name;
    std::function<void()> setUp;
    std::vector<AutostartStep> steps;
    bool checkedAtLastOpening;
};

class AutostartMenuTest : public SimTableTest<AutostartRow> {};

// Each step opens the menu, may change the registry behind its back, and chooses the item. The
// entry must then be what follows from the registry at the time of the choice, not from the mark
// on show.
TEST_P(AutostartMenuTest, StartWithWindowsActsOnTheRegistryAsItIsWhenChosen)
{
    const AutostartRow &row = GetParam();
    sim::SetModulePath(kModulePath);
    WelcomedBefore();
    if (row.setUp)
        row.setUp();
    std::vector<Action> actions;
    for (size_t i = 0; i < row.steps.size(); ++i) {
        const AutostartStep &step = row.steps[i];
        actions.push_back(OpenMenu());
        // The step is captured by reference, as the row outlives the run, and the counter by
        // value, since the loop is over when the action runs.
        actions.push_back([&step, i] {
            SCOPED_TRACE("opening " + std::to_string(i + 1));
            EXPECT_EQ(AutostartChecked(sim::MenusShown().back()), step.checkedAtOpening);
            // After the mark was read, so from here on the mark can be out of date.
            if (step.whileOpen)
                step.whileOpen();
            sim::ChooseMenuItem(IDM_AUTOSTART);
        });
        actions.push_back([&step, i] {
            SCOPED_TRACE("after choice " + std::to_string(i + 1));
            // An empty optional means that there must be no entry; otherwise the text has to match
            // exactly, quotes included.
            EXPECT_EQ(sim::GetRegString(sim::kRunKey, kAutostartEntry), step.after);
            // Counts registry keys left open after the command, on any of its paths.
            EXPECT_EQ(sim::OpenRegKeyCount(), 0);
        });
    }
    actions.push_back(OpenMenu());
    actions.push_back(sim::act::DismissMenu());
    Play(actions);
    // A last look without a choice, which shows that the final state is read back properly.
    EXPECT_EQ(AutostartChecked(sim::MenusShown().back()), row.checkedAtLastOpening);
    // Nothing but the Run key's entry was touched.
    const std::vector<std::wstring> allowed = {
        RegOpenText(sim::kRunKey, KEY_WRITE),
        RegSetText(sim::kRunKey, kAutostartEntry, REG_SZ, StringBytes(kQuotedPath.size())),
        RegDeleteText(sim::kRunKey, kAutostartEntry), RegOpenText(kApprovedKey, KEY_WRITE),
        RegDeleteText(kApprovedKey, kAutostartEntry)};
    // The list holds what may be changed, not what must be. A write to another key, or of another
    // type or length, fails here.
    for (const std::wstring &change : RegistryChanges())
        EXPECT_NE(std::find(allowed.begin(), allowed.end(), change), allowed.end()) << change;
}

// Play the other program in the rows below and run while the menu is open.
void RemoveEntryAsOtherProgram() { sim::DeleteRegValue(sim::kRunKey, kAutostartEntry); }
void AddEntryAsOtherProgram() { sim::SetRegString(sim::kRunKey, kAutostartEntry, kOtherPath); }

// Which entries count as present, and what choosing does to odd ones, is the registry table's.
INSTANTIATE_TEST_SUITE_P(
    Autostart, AutostartMenuTest,
    ::testing::Values(
        AutostartRow{"on_then_off", nullptr, {{false, nullptr, kQuotedPath}, {true, nullptr, std::nullopt}}, false},
        AutostartRow{"entry_naming_another_path",
                     AddEntryAsOtherProgram,
                     {{true, nullptr, std::nullopt}, {false, nullptr, kQuotedPath}},
                     true},
        AutostartRow{"removed_by_another_program_after_opening",
                     [] { sim::SetRegString(sim::kRunKey, kAutostartEntry, kQuotedPath); },
                     {{true, RemoveEntryAsOtherProgram, kQuotedPath}},
                     true},
        AutostartRow{"added_by_another_program_after_opening",
                     nullptr,
                     {{false, AddEntryAsOtherProgram, std::nullopt}},
                     false},
        // Turned off in Task Manager: no mark, and choosing the item turns it on for real.
        AutostartRow{"turned_off_by_windows",
                     [] {
                         // The entry is there, but Windows keeps a second value that turns it off.
                         // The program has to look at both to show no mark.
                         sim::SetRegString(sim::kRunKey, kAutostartEntry, kQuotedPath);
                         sim::SetRegValue(kApprovedKey, kAutostartEntry, ApprovedValue(0x03));
                     },
                     {{false, nullptr, kQuotedPath}},
                     true}),
    RowName());

TEST_F(TrayTest, APathTooLongForTheEntryIsRefusedWithABalloon)
{
    WelcomedBefore();
    // 3 characters for the drive, 385 for the folder and 12 for the backslash and file name make a
    // path of 400 characters, before any quotes.
    sim::SetModulePath(L"C:\\" + std::wstring(385, L'd') + L"\\Halvane.exe");
    Play({OpenMenu(), sim::act::ChooseMenuItem(IDM_AUTOSTART), OpenMenu(), sim::act::DismissMenu()});
    // No shortened entry may be written, since it would name a file that does not exist.
    EXPECT_FALSE(sim::GetRegValue(sim::kRunKey, kAutostartEntry).has_value());
    // The welcome was marked as shown beforehand, so the one balloon here is the refusal.
    ASSERT_EQ(sim::Balloons().size(), 1u);
    EXPECT_EQ(sim::Balloons()[0].title, program_text::TEXT_PRODUCT_NAME);
    EXPECT_EQ(sim::Balloons()[0].text, program_text::TEXT_PATH_TOO_LONG);
    EXPECT_FALSE(AutostartChecked(sim::MenusShown().back()));
}

// ---- How to use ---------------------------------------------------------------------------------

TEST_F(TrayTest, HowToUseShowsTheHelpWhileTheProgramKeepsWorking)
{
    WelcomedBefore();
    HWND editor = Foreign(L"Editor");
    Play({OpenMenu(), sim::act::ChooseMenuItem(IDM_HOW_TO_USE),
         [&] {
             ASSERT_EQ(sim::MessageBoxesShown().size(), 1u);
             EXPECT_TRUE(sim::MessageBoxesShown()[0].open);
             // The helper returns an action; the second pair of brackets runs it at once, inside
             // this one.
             MoreTransparent(editor)();  // the box has taken the foreground; the user clicks the editor
         },
         [&] {
             SCOPED_TRACE("hotkey with the help box open");
             EXPECT_TRUE(sim::MessageBoxesShown()[0].open);
             // One step from 100 percent, which shows that the hotkey was handled with the box
             // still open.
             ExpectLayeredAt(editor, AlphaFromPercent(95));
         },
         OpenMenu(), sim::act::ChooseMenuItem(IDM_HOW_TO_USE),
         [&] {
             SCOPED_TRACE("a second box beside the first");
             ASSERT_EQ(sim::MessageBoxesShown().size(), 2u);
             EXPECT_TRUE(sim::MessageBoxesShown()[0].open);
             EXPECT_TRUE(sim::MessageBoxesShown()[1].open);
             // Closes one of the two boxes; the next action closes the other, so that both are
             // closed at the end.
             sim::CloseMessageBox();
         },
         sim::act::CloseMessageBox()});

    ASSERT_EQ(sim::MessageBoxesShown().size(), 2u);
    for (const sim::MessageBoxShown &box : sim::MessageBoxesShown()) {
        // A box with an owner would disable that window while it is open, so it is shown without
        // one.
        EXPECT_EQ(box.owner, nullptr);
        // rfind with position 0 looks at the start of the text only, so 0 means that the help
        // begins with the wheel.
        EXPECT_EQ(box.text.rfind(program_text::TEXT_HELP_WHEEL, 0), 0u);
        EXPECT_NE(box.text.find(program_text::TEXT_HELP_GHOST), std::wstring::npos);
        // Lines must end in a bare line feed, which is also what Lines splits at.
        EXPECT_EQ(box.text.find(L'\r'), std::wstring::npos);
        EXPECT_EQ(box.caption, program_text::TEXT_HELP_CAPTION);
        EXPECT_EQ(box.type, static_cast<UINT>(MB_OK | MB_ICONINFORMATION));
        EXPECT_FALSE(box.open);
    }
}

// The key table of the help box, as the box lays it out: tabs expanded to stops eight average
// characters apart in the message font.
struct HelpRow {
    std::string name;
    int dpi;
    // The hotkeys that another program holds before the start, and which the box has to mark.
    std::vector<UINT> taken;
    bool measured = true;  // false: the message font can't be had, one tab each
};

class HelpTextTest : public SimTableTest<HelpRow> {};

// Splits at line feeds and keeps what comes after the last one, so even an empty text gives one
// line.
std::vector<std::wstring> Lines(const std::wstring &text)
{
    std::vector<std::wstring> lines;
    size_t start = 0;
    for (size_t end; (end = text.find(L'\n', start)) != std::wstring::npos; start = end + 1)
        lines.push_back(text.substr(start, end - start));
    lines.push_back(text.substr(start));
    return lines;
}

// Finds the line of each key, measures where its tabs lead in the box's font, and requires the
// same place for all four descriptions. A key marked as taken is longer and may need fewer tabs
// than its neighbours.
TEST_P(HelpTextTest, DescriptionsShareOneTabStopAndTakenKeysAreMarked)
{
    const HelpRow &row = GetParam();
    sim::SetScreenDpi(row.dpi);
    WelcomedBefore();
    for (UINT vk : row.taken)
        sim::TakeHotkey(kCtrlAlt, vk);
    // Without the message font the program can't measure the key names, and the fallback is a
    // single tab in each line.
    if (!row.measured)
        sim::FailCall("SystemParametersInfoW");
    Play({OpenMenu(), sim::act::ChooseMenuItem(IDM_HOW_TO_USE), sim::act::CloseMessageBox()});
    ASSERT_EQ(sim::MessageBoxesShown().size(), 1u);
    const std::wstring text = sim::MessageBoxesShown()[0].text;
    namespace pt = program_text;
    // The wanted pairs of key name and description. Looking lines up by these names makes the test
    // independent of their order in the box.
    const struct {
        UINT vk;
        const wchar_t *key, *does;
    } keys[] = {{VK_NEXT, pt::TEXT_KEY_MORE_TRANSPARENT, pt::TEXT_DOES_MORE_TRANSPARENT},
                {VK_PRIOR, pt::TEXT_KEY_MORE_SOLID, pt::TEXT_DOES_MORE_SOLID},
                {VK_HOME, pt::TEXT_KEY_FULLY_SOLID, pt::TEXT_DOES_FULLY_SOLID},
                {VK_END, pt::TEXT_KEY_GHOST, pt::TEXT_DOES_GHOST}};
    // Read after the dpi was set, so the widths below are those of the font at this row's dpi.
    const int height = sim::SystemFontHeight();
    const int tab = 8 * sim::AverageCharWidth(height);
    std::vector<int> starts;
    std::vector<std::wstring> lines = Lines(text);
    for (const auto &key : keys) {
        bool taken = std::find(row.taken.begin(), row.taken.end(), key.vk) != row.taken.end();
        std::wstring shown = key.key + std::wstring(taken ? pt::TEXT_HELP_TAKEN_MARK : L"");
        // The tab is part of the search, so a line with a mark it should not have, or without one
        // it should have, is not found.
        auto line = std::find_if(lines.begin(), lines.end(),
                                 [&](const std::wstring &l) { return l.rfind(shown + L"\t", 0) == 0; });
        ASSERT_NE(line, lines.end()) << "no line for " << testing::PrintToString(shown);
        // From the end of the name to just after the last tab. The comparison below fails if there
        // is anything but tabs in between.
        size_t tabs = line->find_last_of(L'\t') + 1 - shown.size();
        EXPECT_EQ(line->substr(shown.size()), std::wstring(tabs, L'\t') + key.does);
        int x = sim::TextWidth(shown, height);
        for (size_t t = 0; t < tabs; ++t)
            x = (x / tab + 1) * tab;
        // Where nothing could be measured, the number of tabs is compared instead of the pixels.
        starts.push_back(row.measured ? x : static_cast<int>(tabs));
        // Keeps a description from touching its key name: at least one average character of space,
        // or one pixel where nothing was measured.
        EXPECT_GE(x - sim::TextWidth(shown, height), row.measured ? sim::AverageCharWidth(height) : 1);
    }
    // A set drops equal values, so a size of 1 means that all the descriptions start at the same
    // place.
    EXPECT_EQ(std::set<int>(starts.begin(), starts.end()).size(), 1u)
        << "descriptions at " << testing::PrintToString(starts);
    // The note that explains the mark has to appear when a key is taken and must be absent
    // otherwise.
    EXPECT_EQ(text.find(pt::TEXT_HELP_TAKEN_NOTE) != std::wstring::npos, !row.taken.empty());
    // Wine wraps a message box's text at about 45 characters of its font.
    for (const std::wstring &line : lines) {
        // Lines with a tab belong to the key table and are measured above; the limit is for the
        // running text.
        if (line.find(L'\t') == std::wstring::npos) {
            EXPECT_LE(line.size(), 44u) << testing::PrintToString(line);
        }
    }
}

// The taken rows lengthen some of the names, and the dpi rows change the font, so the number of
// tabs can't be a fixed one. The last row has a taken key but no font to measure it with.
INSTANTIATE_TEST_SUITE_P(
    Help, HelpTextTest,
    ::testing::Values(HelpRow{"all_free", 96, {}}, HelpRow{"all_free_at_144_dpi", 144, {}},
                      HelpRow{"end_taken", 96, {VK_END}}, HelpRow{"page_down_and_home_taken", 120, {VK_NEXT, VK_HOME}},
                      HelpRow{"font_unknown", 96, {VK_END}, false}),
    RowName());

// ---- Exit ---------------------------------------------------------------------------------------

TEST_F(TrayTest, ExitPutsEveryWindowBackBeforeTheIconGoes)
{
    WelcomedBefore();
    HWND plain = Foreign(L"Plain");
    HWND ghost = Foreign(L"Ghost");
    HWND own = Foreign(L"Own alpha", WS_EX_LAYERED, 128);
    // The script ends the program itself through the Exit item, and the result is kept for its
    // exit code.
    sim::ProgramResult result =
        Play({MoreTransparent(plain, 3), ToggleGhost(ghost), MoreTransparent(own), OpenMenu(),
             sim::act::ChooseMenuItem(IDM_EXIT)},
            false);
    EXPECT_EQ(result.exitCode, 0);
    // The end must come from the command, not from the end of a Windows session.
    EXPECT_FALSE(result.endedBySession);
    ExpectUntouched(plain);
    ExpectUntouched(ghost);
    ExpectLayeredAt(own, 128);
    EXPECT_EQ(sim::TrayIconCount(), 0);

    int removed = FindCallWhere("Shell_NotifyIconW", ArgsBegin({NIM_DELETE}));
    ASSERT_GE(removed, 0);
    // The hotkeys wrote styles too, so the search for the restores begins where the Exit command
    // was dispatched.
    int chosen = FindCallWhere("DispatchMessageW", ArgsBegin({WM_COMMAND, IDM_EXIT}));
    ASSERT_GE(chosen, 0);
    for (HWND w : {plain, ghost, own}) {
        int restore = FindCallWhere("SetWindowLongW", OnWindow(w), chosen);
        ASSERT_GE(restore, 0);
        EXPECT_LT(restore, removed);
        // A write after this point would mean that a window was still changed when the icon
        // disappeared, or that it was put back twice.
        EXPECT_EQ(WindowChangesFrom(removed, w), 0) << "nothing left to put back after the icon went";
    }
}

// ---- Commands without a menu item ---------------------------------------------------------------

TEST_F(TrayTest, CommandIdsWithoutACommandDoNothingAndTheNotificationCodeIsIgnored)
{
    WelcomedBefore();
    HWND plain = Foreign(L"Plain");
    // Below, between and above the commands, and past the last window item.
    const UINT idle[] = {0, IDM_RESET_ALL - 1, IDM_REMEMBER_PROGRAMS + 1, IDM_RESET_WINDOW_BASE - 1,
                         IDM_RESET_WINDOW_BASE + MAX_TRACKED_WINDOWS, 0xFFFF};
    Play({MoreTransparent(plain, 2),
         [&] {
             // The slot is in use, but window items get their meaning from the menu that listed
             // them. Before the first menu the id stands for nothing.
             EXPECT_EQ(sim::SendFromOtherProcess(MainWindow(), WM_COMMAND, ItemOfSlot(0), 0), 0);
             EXPECT_TRUE(g_trackedWindows[0].inUse) << "no menu has shown the first window's item yet";
         },
         OpenMenu(), sim::act::DismissMenu(),
         [&] {
             for (UINT id : idle) {
                 SCOPED_TRACE(id);
                 // Cleared for each id, so that an entry found below belongs to this one.
                 sim::ClearCallLog();
                 EXPECT_EQ(sim::SendFromOtherProcess(MainWindow(), WM_COMMAND, id, 0), 0);
                 // The whole log must be empty: not even a query may be made for an unknown id.
                 EXPECT_EQ(sim::DumpCallLog(), "") << "an id without a command calls nothing";
             }
             EXPECT_TRUE(g_trackedWindows[0].inUse);
             EXPECT_TRUE(sim::MessageBoxesShown().empty());
             EXPECT_NE(MainWindow(), nullptr);
             // The high word (the notification code) is not looked at.
             EXPECT_EQ(sim::SendFromOtherProcess(MainWindow(), WM_COMMAND, MAKEWPARAM(ItemOfSlot(0), 1), 0), 0);
             EXPECT_FALSE(g_trackedWindows[0].inUse);
             ExpectUntouched(plain);
         }});
}

// ---- Taskbar restarts ---------------------------------------------------------------------------

struct TaskbarRow {
    // What happens to the taskbar, and how many attempts to add the icon and how many balloons
    // must come of it.
    std::string name;
    std::function<void()> setUp;
    std::vector<Action> actions;
    int adds;         // NIM_ADD calls in all
    bool iconAtEnd;   // the icon is there before the program closes
    size_t balloons;  // balloons shown in all
};

class TaskbarTest : public SimTableTest<TaskbarRow> {};

// When the taskbar is created anew it broadcasts a registered message, and the icon has to be
// added again. The image is loaded once and used again, and a balloon from the start must not come
// back with it.
TEST_P(TaskbarTest, IconComesBackWithTheTaskbarAndWithoutABalloon)
{
    const TaskbarRow &row = GetParam();
    if (row.setUp)
        row.setUp();
    // A copy, since the row itself can't be changed and the checks are added behind its own
    // actions.
    std::vector<Action> actions = row.actions;
    actions.push_back([&row] {
        // Counts attempts, so an add that failed for want of a taskbar is included.
        EXPECT_EQ(TrayCalls(NIM_ADD), row.adds);
        EXPECT_EQ(sim::CountCalls("LoadImageW"), 1) << "the icon is loaded once";
        EXPECT_EQ(sim::LiveIcons(), 1);
        EXPECT_EQ(sim::Balloons().size(), row.balloons);
        std::optional<sim::TrayIconView> icon = sim::TrayIcon(MainWindow(), 1);
        // Asserted so that the lines below meet an icon exactly when the row promises one.
        ASSERT_EQ(icon.has_value(), row.iconAtEnd);
        if (!icon)
            return;
        EXPECT_EQ(icon->tip, program_text::TEXT_PRODUCT_NAME);
        EXPECT_EQ(icon->callbackMessage, WM_TRAY_CALLBACK);
        std::optional<NOTIFYICONDATAW> added = sim::LastTrayRecord(NIM_ADD);
        EXPECT_EQ(added->uFlags, static_cast<UINT>(NIF_MESSAGE | NIF_ICON | NIF_TIP));
        // The record may have carried a balloon in between; its texts must have been emptied
        // before the second add.
        EXPECT_EQ(std::wstring(added->szInfo), L"") << "a balloon shown before is not shown again";
        EXPECT_EQ(std::wstring(added->szInfoTitle), L"");
    });
    // An icon that is there but no longer bound to the window would pass the checks above, so it
    // is clicked as well.
    if (row.iconAtEnd) {  // the icon that came back still opens the menu
        actions.push_back(OpenMenu());
        actions.push_back([] {
            EXPECT_TRUE(MenuOpen());
            sim::DismissMenu();
        });
    }
    Play(actions);
    EXPECT_EQ(sim::LiveIcons(), 0) << "given back at the exit";
    // The search for the DestroyIcon call begins at the removal, because the image must outlive
    // the icon that shows it.
    int removed = FindCallWhere("Shell_NotifyIconW", ArgsBegin({NIM_DELETE}));
    EXPECT_GT(FindCallWhere("DestroyIcon", nullptr, removed), removed) << "the icon is given back once it is off the tray";
}

// Without a taskbar at the start the first add fails and the welcome is lost, so that row has two
// adds and no balloon. Where the taskbar goes down and stays down, or its message could not be
// registered, one add remains and the icon is gone at the end.
INSTANTIATE_TEST_SUITE_P(
    Restarts, TaskbarTest,
    ::testing::Values(
        TaskbarRow{"restart_after_a_welcome", nullptr, {sim::act::RestartTaskbar()}, 2, true, 1},
        TaskbarRow{"two_restarts", WelcomedBefore, {sim::act::RestartTaskbar(), sim::act::RestartTaskbar()}, 3, true,
                   0},
        TaskbarRow{"no_taskbar_at_start_balloon_lost", [] { sim::SetTaskbarRunning(false); },
                   {[] { sim::SetTaskbarRunning(true); }}, 2, true, 0},
        TaskbarRow{"taskbar_down", nullptr, {[] { sim::SetTaskbarRunning(false); }}, 1, false, 1},
        // With no registered number, neither the broadcast nor the WM_NULL after the menu adds it.
        TaskbarRow{"registration_failed",
                   [] { sim::FailCall("RegisterWindowMessageW"); },
                   {OpenMenu(), sim::act::DismissMenu(), sim::act::RestartTaskbar()},
                   1,
                   false,
                   1}),
    RowName());
