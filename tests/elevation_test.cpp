// Administrator rights: the restart that asks for them, and what a copy that has them lets in.
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "shared/identifiers.h"
#include "tests/support/program_texts.h"
#include "tests/support/registry_log.h"
#include "tests/support/scenario.h"
#include "tests/support/user_actions.h"

namespace {

using Action = std::function<void()>;

// Written out here as a literal, so the lock checks in these tests only mean something while it
// matches the name the program uses.
const wchar_t kMutexName[] = L"Halvane_SingleInstance_Mutex";

// Builds a step for Play and clicks nothing itself; the menu opens only when the step runs.
Action OpenMenu() { return sim::act::ClickTrayIcon(sim::Button::Right); }

HWND Foreign(const std::wstring &title)
{
    sim::WindowSpec shape;
    shape.title = title;
    return sim::CreateForeignWindow(shape);
}

// Compares with fixed values, not with an earlier state, so it suits only windows that start
// without extended styles, as those from Foreign are expected to. A window created with
// WS_EX_LAYERED would count as touched from the start.
bool Untouched(HWND w)
{
    sim::WindowView v = sim::Inspect(w);
    return v.exStyle == 0 && !v.topmost && !v.layeredSet;
}

// Counts by process id, so hotkeys held by other simulated processes do not disturb the total;
// each comparison adds 0 or 1.
int ProgramHotkeys()
{
    int n = 0;
    for (const sim::HotkeyView &h : sim::Hotkeys())
        n += h.pid == sim::kProgramPid;
    return n;
}

// Icon, hotkeys, hook and lock: all held, or (false) none of them.
void ExpectResident(bool held)
{
    EXPECT_EQ(sim::TrayIcon(MainWindow()).has_value(), held);
    EXPECT_EQ(ProgramHotkeys(), held ? 4 : 0);
    EXPECT_EQ(sim::ProgramHookCount(), held ? 1 : 0);
    EXPECT_EQ(sim::MutexOwnedByProgram(kMutexName), held);
}

// The result points into the menu passed in and must not outlive it. Null means the item is
// absent, which is the expected answer for an elevated copy.
const sim::MenuItem *RestartItem(const sim::MenuShown &menu)
{
    for (const sim::MenuItem &item : menu.items)
        if (item.id == IDM_RESTART_AS_ADMIN)
            return &item;
    return nullptr;
}

// Looks through all recorded balloons for an exact match of the text, so it says nothing about how
// many there were; callers check the count separately.
bool BalloonShown(const std::wstring &text)
{
    for (const sim::Balloon &b : sim::Balloons())
        if (b.text == text)
            return true;
    return false;
}

// ---- The menu item ------------------------------------------------------------------------------

struct ItemRow {
    std::string name;
    bool elevated;
    bool stockIcons;  // the shell's stock icons (Windows Vista on; not in Wine 8)
    bool userShield;  // user32's IDI_SHIELD (Windows Vista on)
    // This and the next field are the expected results; the three flags before them set up the
    // simulated system.
    bool shown;
    bool shield;
};

class RestartItemTest : public SimTableTest<ItemRow> {};

TEST_P(RestartItemTest, OnlyACopyWithoutTheRightsOffersThemWithTheShieldWhereThereIsOne)
{
    const ItemRow &row = GetParam();
    sim::SetProgramElevated(row.elevated);
    sim::SetStockIconFunction(row.stockIcons);
    sim::SetShieldIcon(row.userShield);
    // Icons may exist before the program runs, so the check at the end compares with this count
    // instead of with zero.
    int iconsBefore = sim::LiveIcons();
    // The middle step runs while the menu is open. A failed ASSERT in it leaves only the lambda,
    // so the menu is still dismissed and Play can finish.
    sim::ProgramResult result = Play({OpenMenu(), [&] {
                                          const sim::MenuItem *item = RestartItem(sim::MenusShown().back());
                                          // Must come before the item is used: it checks presence
                                          // in both directions, and the return below then covers
                                          // the row where absence is right.
                                          ASSERT_EQ(item != nullptr, row.shown);
                                          if (!item)
                                              return;
                                          EXPECT_EQ(item->text, program_text::TEXT_MENU_RESTART_AS_ADMIN);
                                          EXPECT_EQ(item->flags, static_cast<UINT>(MF_STRING));
                                          ASSERT_EQ(item->bitmap != nullptr, row.shield);
                                          EXPECT_EQ((sim::MenusShown().back().style & MNS_CHECKORBMP) != 0, row.shield)
                                              << "a column for the shield beside the check marks'";
                                          if (!item->bitmap)
                                              return;
                                          // Looked up before DismissMenu runs, as the bitmap has
                                          // to live as long as the menu shows it and be gone once
                                          // the program has ended.
                                          std::optional<sim::BitmapView> shield = sim::Bitmap(item->bitmap);
                                          ASSERT_TRUE(shield.has_value()) << "deleted while the menu shows";
                                          EXPECT_EQ(shield->drawnIcon, L"shield");
                                          EXPECT_EQ(shield->bitCount, 32);
                                          EXPECT_EQ(shield->cx, 16);
                                          EXPECT_EQ(shield->cy, 16);
                                      },
                                      sim::act::DismissMenu()});
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(sim::LiveBitmaps(), 0) << "the shield outlived its menu";
    EXPECT_EQ(sim::LiveIcons(), iconsBefore) << "the stock icon was not destroyed";
    EXPECT_EQ(sim::LiveDCs(), 0);
    EXPECT_EQ(result.leftAtExit.tokenHandles, 0);
}

// The first three rows take the icon sources away one by one: with only user32's the shield still
// shows, with neither the item stays but has no bitmap. The elevated row has both sources, so a
// missing item there can only come from the rights.
INSTANTIATE_TEST_SUITE_P(Rights, RestartItemTest,
                         ::testing::Values(ItemRow{"without_rights", false, true, true, true, true},
                                           ItemRow{"without_rights_shield_of_user32", false, false, true, true, true},
                                           ItemRow{"without_rights_before_vista", false, false, false, true, false},
                                           ItemRow{"elevated", true, true, true, false, false}),
                         RowName());

// ---- Choosing it --------------------------------------------------------------------------------

struct RestartRow {
    std::string name;
    DWORD outcome;         // of the start with "runas"
    bool otherCopyStarts;  // another copy takes the lock while the prompt shows
    // Whether this copy is still resident after the attempt. It decides if the further steps are
    // added, and is handed to Play as well.
    bool runsOn;
    bool failureBalloon;
};

class RestartTest : public SimTableTest<RestartRow> {};

TEST_P(RestartTest, EveryWindowIsBackBeforeTheStartAndAStartThatFailsLeavesTheCopyAsItWas)
{
    const RestartRow &row = GetParam();
    sim::SetModulePath(kModulePath);
    // Set before Play because the number of balloons is compared exactly below, leaving no room
    // for one that belongs to a first run.
    sim::SetRegDword(kSettingsKey, kFirstRunFlag, 1);
    HWND a = Foreign(L"A");
    HWND b = Foreign(L"B");
    // The expectations inside the answer would pass unnoticed if the answer were never called;
    // this flag proves that it was.
    bool checkedAtStart = false;
    // Runs in the middle of the start, the one moment at which the released state can be seen: in
    // the rows that run on, everything is held again afterwards. It captures by reference, which
    // holds because Play returns before these locals end.
    sim::SetRunasAnswer([&] {
        checkedAtStart = true;
        EXPECT_TRUE(Untouched(a));
        EXPECT_TRUE(Untouched(b));
        ExpectResident(false);
        EXPECT_FALSE(sim::MutexExists(kMutexName)) << "the new copy would find the lock taken";
        // Only after the check above, which would otherwise find the other process's mutex and
        // fail.
        if (row.otherCopyStarts)
            sim::HoldMutexAsOtherProcess(kMutexName);
        return row.outcome;
    });
    // The two windows are changed with different keys before the restart is chosen, so that the
    // answer has real changes to find undone.
    std::vector<Action> actions = {HotkeyOn(a, VK_NEXT, 2), HotkeyOn(b, VK_END), OpenMenu(),
                                   sim::act::ChooseMenuItem(IDM_RESTART_AS_ADMIN)};
    // Only a copy that runs on can take these steps. Window A was restored before the start, so
    // this one use of the hotkey begins from an untouched window and leaves it a little below the
    // opaque 255.
    if (row.runsOn) {
        actions.push_back([&] { ExpectResident(true); });
        actions.push_back(HotkeyOn(a, VK_NEXT));
        actions.push_back([&] { EXPECT_EQ(sim::Inspect(a).alpha, 242) << "the hotkeys work again"; });
    }
    sim::ProgramResult result = Play(actions, row.runsOn);
    EXPECT_TRUE(checkedAtStart);
    EXPECT_EQ(result.exitCode, 0);
    // An ASSERT, because the next line takes element 0.
    ASSERT_EQ(sim::ProgramStarts().size(), 1u);
    const sim::ProgramStart &start = sim::ProgramStarts()[0];
    EXPECT_EQ(start.verb, L"runas");
    EXPECT_EQ(start.file, kModulePath);
    EXPECT_EQ(start.parameters, L"");
    EXPECT_TRUE(start.mask & SEE_MASK_FLAG_NO_UI) << "the shell's own error box";
    EXPECT_EQ(BalloonShown(program_text::TEXT_RESTART_FAILED), row.failureBalloon);
    EXPECT_EQ(sim::Balloons().size(), row.failureBalloon ? 1u : 0u);
    // In the rows that run on, A was changed once more after the failed start, so here this also
    // covers the restoring at the ordinary exit.
    EXPECT_TRUE(Untouched(a));
    EXPECT_TRUE(Untouched(b));
    EXPECT_EQ(sim::TrayIconCount(), 0);
    EXPECT_EQ(result.leftAtExit.hooks, 0);
    EXPECT_EQ(result.leftAtExit.hotkeys, 0);
    // A handle may remain only where the answer made another process hold the mutex; this copy
    // must leave none of its own.
    EXPECT_EQ(result.leftAtExit.mutexHandles, row.otherCopyStarts ? 1 : 0);
}

// A declined prompt is the user's choice and gives no balloon; another error does. If another copy
// took the lock meanwhile, this one ends under either error, and then even ERROR_FILE_NOT_FOUND
// brings no balloon.
INSTANTIATE_TEST_SUITE_P(
    Outcomes, RestartTest,
    ::testing::Values(RestartRow{"started", ERROR_SUCCESS, false, false, false},
                      RestartRow{"declined", ERROR_CANCELLED, false, true, false},
                      RestartRow{"failed", ERROR_FILE_NOT_FOUND, false, true, true},
                      RestartRow{"declined_and_another_copy_started", ERROR_CANCELLED, true, false, false},
                      RestartRow{"failed_and_another_copy_started", ERROR_FILE_NOT_FOUND, true, false, false}),
    RowName());

// The number of the item names no command in a copy that has the rights, whoever sends it.
TEST_F(SimTest, AnElevatedCopyIgnoresTheRestartCommand)
{
    sim::SetProgramElevated(true);
    HWND a = Foreign(L"A");
    // Sent straight to the window, since an elevated copy's menu has no such item to choose. The
    // last step shows that the command did not make the copy give up its icon, hotkeys, hook or
    // lock.
    Play({HotkeyOn(a, VK_NEXT), [] { sim::SendFromOtherProcess(MainWindow(), WM_COMMAND, IDM_RESTART_AS_ADMIN, 0); },
          [&] { ExpectResident(true); }});
    EXPECT_TRUE(sim::ProgramStarts().empty());
}

// Sent messages reach the program while the prompt shows; a close there ends it for good.
TEST_F(SimTest, ClosedWhileThePromptShowsTheCopyEndsWhateverTheOutcome)
{
    HWND a = Foreign(L"A");
    // This answer alone would let the copy run on, as in the "declined" row above, so its end here
    // is owed to the close.
    sim::SetRunasAnswer([] { return static_cast<DWORD>(ERROR_CANCELLED); });
    // Queued before Play and delivered inside the ShellExecuteExW call, when the copy has already
    // let go of its resources and could still take them back.
    sim::PushInsideWait([] { sim::SendFromOtherProcess(MainWindow(), WM_CLOSE, 0, 0); }, "ShellExecuteExW");
    sim::ProgramResult result =
        Play({HotkeyOn(a, VK_NEXT), OpenMenu(), sim::act::ChooseMenuItem(IDM_RESTART_AS_ADMIN)}, false);
    // Nothing pending means the close really was delivered during the call; without this the test
    // could pass without having tried it.
    EXPECT_EQ(sim::PendingInsideWaits(), 0u);
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_TRUE(Untouched(a));
    EXPECT_EQ(sim::TrayIconCount(), 0);
    EXPECT_EQ(result.leftAtExit.hooks, 0);
    EXPECT_EQ(result.leftAtExit.hotkeys, 0);
    EXPECT_EQ(result.leftAtExit.mutexHandles, 0);
}

// ---- The hint on a window that refuses ---------------------------------------------------------

struct HintRow {
    std::string name;
    bool elevated;
    bool refusesChanges;  // as a window of a program with higher rights: "Can't change this window"
    bool perPixel;        // draws its own transparency: another refusal
    int balloons;
};

class AdminHintTest : public SimTableTest<HintRow> {};

TEST_P(AdminHintTest, TheFirstWindowThatCannotBeChangedTellsOnceHowToReachSuchWindows)
{
    const HintRow &row = GetParam();
    sim::SetProgramElevated(row.elevated);
    sim::SetRegDword(kSettingsKey, kFirstRunFlag, 1);
    sim::WindowSpec shape;
    shape.refusesStyleChanges = row.refusesChanges;
    shape.perPixel = row.perPixel;
    if (row.perPixel) {
        shape.exStyle = WS_EX_LAYERED;
    }
    HWND first = sim::CreateForeignWindow(shape);
    shape.rect = {1000, 100, 1800, 700};
    HWND second = sim::CreateForeignWindow(shape);
    std::vector<std::wstring> shown;
    // Reads the text right after each hotkey, before the next refusal can replace it.
    Action osdText = [&] { shown.push_back(LastOsdText()); };
    // Three refusals on two windows and with two keys, yet at most one balloon is expected: the
    // hint is given once per run, not once per window or key.
    Play({HotkeyOn(first, VK_NEXT), osdText, HotkeyOn(second, VK_NEXT), osdText, HotkeyOn(first, VK_END), osdText});
    const wchar_t *refusal = row.refusesChanges ? program_text::TEXT_CANT_CHANGE : program_text::TEXT_DRAWS_OWN_TRANSPARENCY;
    EXPECT_EQ(shown, std::vector<std::wstring>(3, refusal)) << "the OSD tells every refusal as before";
    ASSERT_EQ(sim::Balloons().size(), static_cast<size_t>(row.balloons));
    if (row.balloons) {
        EXPECT_EQ(sim::Balloons()[0].title, program_text::TEXT_PRODUCT_NAME);
        EXPECT_EQ(sim::Balloons()[0].text, program_text::TEXT_ADMIN_HINT);
    }
}

// The elevated row meets the same refusal as the first but gets no hint, as it already has the
// rights. The last row shows that a refusal for another reason gives none either.
INSTANTIATE_TEST_SUITE_P(Refusals, AdminHintTest,
                         ::testing::Values(HintRow{"without_rights", false, true, false, 1},
                                           HintRow{"elevated", true, true, false, 0},
                                           HintRow{"another_refusal", false, false, true, 0}),
                         RowName());

// ---- A copy with the rights ---------------------------------------------------------------------

struct FilterRow {
    std::string name;
    bool elevated;
    bool filterFunction;  // Windows 7 and later
    bool allowed;         // the taskbar's two messages get through
};

class MessageFilterTest : public SimTableTest<FilterRow> {};

TEST_P(MessageFilterTest, TheTaskbarsRestartAndClicksReachTheIconAndNothingElseIsLetIn)
{
    const FilterRow &row = GetParam();
    sim::SetProgramElevated(row.elevated);
    sim::SetMessageFilterFunction(row.filterFunction);
    Play({[&] {
              std::set<UINT> expected;
              // Otherwise the set stays empty. Comparing whole sets also fails on any additional
              // message that is let in, not just on a missing one.
              if (row.allowed)
                  expected = {sim::RegisteredMessage(L"TaskbarCreated"), WM_TRAY_CALLBACK};
              EXPECT_EQ(sim::AllowedFromFewerRights(MainWindow()), expected);
          },
          sim::act::RestartTaskbar(),
          [&] {
              // An elevated copy without the filter function cannot hear the taskbar, so no icon
              // is expected back. The copy without rights goes on although its "allowed" is false:
              // it has no need of an exception.
              if (row.elevated && !row.allowed)
                  return;
              ASSERT_TRUE(sim::TrayIcon(MainWindow()).has_value()) << "the icon did not come back";
              sim::ClickTrayIcon(sim::Button::Right);
          },
          [&] {
              // The same condition as in the step before: where no click was made, there is no
              // menu to find or dismiss.
              if (row.elevated && !row.allowed)
                  return;
              ASSERT_FALSE(sim::MenusShown().empty()) << "the click did not reach the program";
              sim::DismissMenu();
          }});
}

INSTANTIATE_TEST_SUITE_P(Rights, MessageFilterTest,
                         ::testing::Values(FilterRow{"elevated", true, true, true},
                                           FilterRow{"elevated_before_windows_7", true, false, false},
                                           FilterRow{"without_rights", false, true, false}),
                         RowName());

}  // namespace
