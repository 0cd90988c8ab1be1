// Each program's opacity remembered across starts: what is kept, which windows get it and when, bad
// data in the registry, the limit, an unwritable key, and what it costs with the option off.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "shared/identifiers.h"
#include "tests/support/program_memory.h"
#include "tests/support/program_texts.h"
#include "tests/support/registry_log.h"
#include "tests/support/scenario.h"
#include "tests/support/user_actions.h"
#include "tests/support/window_shapes.h"

namespace {

// Each value under this key is named by a program's full image path and holds its percent as a
// DWORD. The option that turns the memory on is kept apart from it, under the settings key.
const wchar_t kProgramsKey[] = L"Software\\Halvane\\Programs";
const wchar_t kRememberOption[] = L"RememberPrograms";
const DWORD kEditorPid = 7001;
const DWORD kViewerPid = 7002;
const std::wstring kEditorPath = L"C:\\Programs\\Editor\\editor.exe";
const std::wstring kViewerPath = L"C:\\Programs\\Viewer\\viewer.exe";
// Wheel turns are aimed at a point on the screen and not at a window handle. A test that needs two
// windows stepped separately therefore moves one to {1000, 100, 1800, 700}, whose centre is 1400,
// 400.
const POINT kEditorCentre = {500, 400};
// 70 percent of 255 is 178.5, rounded up to 179.
const BYTE kAlpha70 = 179;

void Option(DWORD value) { sim::SetRegDword(kSettingsKey, kRememberOption, value); }
void Remembered(const std::wstring &path, DWORD percent) { sim::SetRegDword(kProgramsKey, path, percent); }
std::optional<DWORD> RememberedPercent(const std::wstring &path) { return sim::GetRegDword(kProgramsKey, path); }

// Welcomed before, so no first-run balloon; the editor and the viewer running.
void StartPrograms()
{
    sim::SetRegDword(kSettingsKey, kFirstRunFlag, 1);
    sim::StartProcess(kEditorPid, kEditorPath, 1000);
    sim::StartProcess(kViewerPid, kViewerPath, 2000);
}

// The process id replaces whatever the shape carried. The shape is a copy, so one spec can be used
// for several windows and processes.
HWND WindowOf(DWORD pid, sim::WindowSpec shape = PlainWindow())
{
    shape.pid = pid;
    return sim::CreateForeignWindow(shape);
}

HWND EditorWindow(sim::WindowSpec shape = PlainWindow()) { return WindowOf(kEditorPid, shape); }

// A window without layered attributes counts as 255, so an untouched window and a layered one at
// full alpha look the same here. Tests that need to tell them apart look at WS_EX_LAYERED as well.
BYTE AlphaOf(HWND hwnd)
{
    sim::WindowView view = sim::Inspect(hwnd);
    return view.layeredSet ? view.alpha : 255;
}

// The tray menu opened and an item chosen in it: two actions, the second played in the menu's loop.
void ChooseFromTrayMenu(UINT_PTR id)
{
    sim::PushActions({sim::act::ClickTrayIcon(), sim::act::ChooseMenuItem(id)});
}

// Gives the lambda the type std::function<void()> and marks the action in a list as one that looks
// rather than acts.
std::function<void()> Check(std::function<void()> check) { return check; }

class ProgramMemory : public SimTest {
protected:
    void SetUp() override
    {
        // An override replaces the base SetUp, so it has to be called by hand, and before the
        // programs are started. The table tests below don't derive from this class and call
        // StartPrograms in their bodies.
        SimTest::SetUp();
        StartPrograms();
    }
};

// ---- What is remembered -------------------------------------------------------------------------

struct KeepRow {
    const char *name;
    std::optional<DWORD> option;   // RememberPrograms before the start
    std::optional<DWORD> before;   // the editor's percent kept from before
    std::function<void(HWND)> act;  // what the user does to the editor's window
    std::optional<DWORD> after;    // the editor's percent kept at the end
};

class KeepTest : public SimTableTest<KeepRow> {};

// Queues one action for each notch, and a notch is worth 5 percent: -3 takes 100 to 95, 90 and 85.
// The turns go to kEditorCentre whatever window is passed, so the window has to lie under that
// point.
void Steps(HWND window, int notches)
{
    for (int i = 0; i < (notches < 0 ? -notches : notches); ++i)
        sim::PushAction(CtrlShiftWheel(kEditorCentre, notches < 0 ? -WHEEL_DELTA : WHEEL_DELTA));
    (void)window;
}

TEST_P(KeepTest, WhatTheUserMadeOfAWindowIsKeptForItsProgram)
{
    const KeepRow &row = GetParam();
    StartPrograms();
    if (row.option)
        Option(*row.option);
    if (row.before)
        Remembered(kEditorPath, *row.before);
    HWND editor = EditorWindow();
    // Runs before the program does: what it pushes is queued and played by RunProgram further
    // down. The exit is pushed after it, so the user's actions come first.
    row.act(editor);
    sim::PushAction(ExitProgram());
    EXPECT_EQ(sim::RunProgram().exitCode, 0);
    EXPECT_EQ(RememberedPercent(kEditorPath), row.after);
    EXPECT_FALSE(sim::Inspect(editor).exStyle & WS_EX_LAYERED) << "every end puts the window back";
}

// With 40 remembered, three notches down and one up go 35, 30, 25, 30, and the last value is the
// one kept. Six notches up from 70 reach 100, which removes the value instead of storing 100. An
// option value of 2 counts as off. Resetting one window forgets its program, while resetting all
// of them doesn't.
INSTANTIATE_TEST_SUITE_P(
    Rows, KeepTest,
    ::testing::Values(
        KeepRow{"off_by_default", std::nullopt, std::nullopt, [](HWND w) { Steps(w, -3); }, std::nullopt},
        KeepRow{"on_only_at_1", 2u, std::nullopt, [](HWND w) { Steps(w, -3); }, std::nullopt},
        KeepRow{"wheel_down", 1u, std::nullopt, [](HWND w) { Steps(w, -3); }, 85u},
        KeepRow{"last_change_wins", 1u, 40u, [](HWND w) { Steps(w, -3); Steps(w, 1); }, 30u},
        KeepRow{"hotkey_step", 1u, std::nullopt, [](HWND w) { sim::PushAction(HotkeyOn(w, VK_NEXT, 2)); }, 90u},
        KeepRow{"wheel_back_to_normal_forgets", 1u, 70u, [](HWND w) { Steps(w, 6); }, std::nullopt},
        // Queued together, as a fast wheel leaves them: the turn up puts the window back as one by
        // one, though the turn after it is refused.
        KeepRow{"turns_queued_through_normal_forget", 1u, 70u,
                [](HWND w) {
                    // Takes effect at once, before the program starts, while the action below
                    // waits in the queue.
                    sim::SetRefusesStyleChanges(w, true);
                    // Both turns are sent from one action, with the keys held throughout, so the
                    // second is already waiting when the first is handled. As two actions they
                    // would be handled one after the other, and the case of turns piling up
                    // wouldn't arise.
                    sim::PushAction([] {
                        sim::HoldKeys({VK_CONTROL, VK_SHIFT});
                        sim::TurnWheel(kEditorCentre, WHEEL_DELTA);
                        sim::TurnWheel(kEditorCentre, -WHEEL_DELTA);
                        sim::ReleaseAllKeys();
                    });
                },
                std::nullopt},
        KeepRow{"fully_solid_hotkey_forgets", 1u, 70u, [](HWND w) { sim::PushAction(HotkeyOn(w, VK_HOME)); },
                std::nullopt},
        KeepRow{"menu_reset_forgets", 1u, 70u,
                [](HWND) { ChooseFromTrayMenu(IDM_RESET_WINDOW_BASE); }, std::nullopt},
        KeepRow{"reset_all_keeps", 1u, 70u,
                [](HWND w) {
                    // 70 less one notch is 65. This step is a change by the user and is
                    // remembered; the reset after it puts the window back but leaves the 65.
                    Steps(w, -1);
                    ChooseFromTrayMenu(IDM_RESET_ALL);
                },
                65u},
        KeepRow{"ghost_never_remembered", 1u, 70u,
                [](HWND w) {
                    // The first VK_END turns ghost mode on and the last turns it off. The two
                    // notches between them change the ghost's percent, which must not replace the
                    // 70.
                    sim::PushAction(HotkeyOn(w, VK_END));
                    Steps(w, -2);
                    sim::PushAction(HotkeyOn(w, VK_END));
                },
                70u},
        KeepRow{"ghost_off_at_100_keeps", 1u, 70u,
                [](HWND w) {
                    sim::PushAction(HotkeyOn(w, VK_END));
                    // Ghost mode lowers the window to 60, and nine notches make 105, limited to
                    // 100. Leaving ghost mode there puts the window back, which must not be taken
                    // for the user making it solid: the 70 stays.
                    Steps(w, 9);
                    sim::PushAction(HotkeyOn(w, VK_END));
                },
                70u}),
    RowName());

// ---- Which windows get the percent, and when ----------------------------------------------------

TEST_F(ProgramMemory, OpenWindowsGetThePercentAtStartAndNewOnesAtTheirFirstShow)
{
    Option(1);
    Remembered(kEditorPath, 70);
    HWND before = EditorWindow();
    HWND viewer = WindowOf(kViewerPid);
    sim::WindowSpec hiddenShape = PlainWindow();
    hiddenShape.hidden = true;
    HWND hidden = EditorWindow(hiddenShape);
    // Filled in by the actions while the scenario runs. They are declared out here because the
    // lambdas hold references to them, and both the creating action and the later checks use the
    // same variables.
    HWND created = nullptr, tool = nullptr, owned = nullptr, appWindow = nullptr, child = nullptr;
    sim::PushActions({
        Check([&] {
            EXPECT_EQ(AlphaOf(before), kAlpha70) << "open before the start";
            EXPECT_EQ(AlphaOf(viewer), 255) << "another program";
            EXPECT_EQ(AlphaOf(hidden), 255) << "not shown yet";
            // Created while the program is running, so these windows can get their percent only
            // through the window events. The clock moves on before the next check so that those
            // events have been handled by then.
            created = EditorWindow();
            tool = EditorWindow(PlainWindow(WS_EX_TOOLWINDOW));
            // The owned pop-up and the one with WS_EX_APPWINDOW have the same owner and differ in
            // that one style bit, so it is this bit that decides whether an owned window gets the
            // percent.
            sim::WindowSpec ownedShape = PlainWindow(), appShape = PlainWindow(WS_EX_APPWINDOW), childShape;
            ownedShape.owner = created;
            appShape.owner = created;
            owned = EditorWindow(ownedShape);
            appWindow = EditorWindow(appShape);
            childShape.parent = created;
            child = EditorWindow(childShape);
            // The hidden window existed at the start and was passed over then. Being shown now is
            // its first show, so it has to be treated like a new window.
            sim::ShowAsOwner(hidden, true);
        }),
        sim::act::AdvanceClock(10),
        Check([&] {
            EXPECT_EQ(AlphaOf(created), kAlpha70) << "new";
            EXPECT_EQ(AlphaOf(hidden), kAlpha70) << "first shown now";
            EXPECT_EQ(AlphaOf(appWindow), kAlpha70) << "owned, WS_EX_APPWINDOW";
            EXPECT_EQ(AlphaOf(tool), 255) << "tool window";
            EXPECT_EQ(AlphaOf(owned), 255) << "owned pop-up";
            EXPECT_FALSE(sim::Inspect(child).exStyle & WS_EX_LAYERED) << "child";
            EXPECT_TRUE(OsdTextsDrawn().empty()) << "nothing was asked: no OSD";
        }),
    });
    EXPECT_EQ(RunScenario({}).exitCode, 0);
    EXPECT_EQ(AlphaOf(before), 255) << "put back at the end";
    EXPECT_EQ(RememberedPercent(kEditorPath), 70u) << "kept";
}

// Any program can post the message the window-event hook posts: only a first show that the hook
// saw gives a window its percent, not one another program names.
TEST_F(ProgramMemory, AShowThatAnotherProgramPostsGivesNothing)
{
    Option(1);
    Remembered(kEditorPath, 70);
    HWND editor = EditorWindow();
    // Resetting everything leaves the editor at 255 with its 70 still remembered. This is the
    // state in which a posted message taken at its word would show, as the alpha would go back to
    // 179.
    sim::PushActions({sim::act::ClickTrayIcon(), sim::act::ChooseMenuItem(IDM_RESET_ALL),
                      Check([&] {
                          // An ASSERT inside a lambda leaves the lambda and not the test: if it
                          // fails the message isn't posted, but the actions after it still run.
                          ASSERT_EQ(AlphaOf(editor), 255) << "put back, its program still remembered";
                          sim::PostFromOtherProcess(MainWindow(), WM_REMEMBERED_SHOW, (WPARAM)editor, 0);
                      }),
                      sim::act::AdvanceClock(10),
                      Check([&] { EXPECT_EQ(AlphaOf(editor), 255); })});
    EXPECT_EQ(RunScenario({}).exitCode, 0);
}

TEST_F(ProgramMemory, APercentSetBeforeARestartComesBack)
{
    Option(1);
    HWND editor = EditorWindow();
    // Six notches down from 100 give 70, so the same alpha constant serves after the restart.
    Steps(editor, -6);
    EXPECT_EQ(RunScenario({}).exitCode, 0);
    ASSERT_EQ(AlphaOf(editor), 255) << "put back at the exit";
    // The editor's window stays open through both runs, while the memory held by the program is
    // dropped. The second run can know the 70 only from the registry.
    ForgetProgramMemory();  // a new process
    sim::PushAction(Check([&] { EXPECT_EQ(AlphaOf(editor), kAlpha70) << "at the next start"; }));
    EXPECT_EQ(RunScenario({}).exitCode, 0);
}

// The windows after a logoff query that came inside the wait of one of them are left alone.
TEST_F(ProgramMemory, ALogoffQueryInsideTheStartStopsTheWindowsAfterIt)
{
    Option(1);
    Remembered(kEditorPath, 70);
    // A new window goes on top of the earlier ones, so they are created in the reverse of the
    // order in which the program comes to them.
    HWND last = EditorWindow(), second = EditorWindow(), first = EditorWindow();  // the top one first
    // The query arrives during the style write on the second window. By then the first already has
    // its percent, the second is halfway, and the last hasn't been touched. The check expects none
    // of them layered: the first two are put back and the last is left out.
    sim::PushInsideWait(sim::act::EndSession(true), "SetWindowLongW", second);
    sim::PushAction(Check([&] {
        // Shows that the query did come inside the awaited call. If it were still pending, the
        // windows would not have been tested under the condition this is about.
        EXPECT_EQ(sim::PendingInsideWaits(), 0u);
        for (HWND w : {first, second, last}) EXPECT_FALSE(sim::Inspect(w).exStyle & WS_EX_LAYERED);
    }));
    EXPECT_EQ(RunScenario({}).exitCode, 0);
}

// Windows that answer late, or take long over a style change, cost the open windows' percent no
// more in all than a sweep, however many there are. An answering window after windows that answer
// late still gets its percent; a window that answered is given what is left for its style write, so
// one that takes long over it leaves the windows after it alone.
struct SlowOpenRow {
    const char *name;
    std::optional<DWORD> option;  // before the start; unset: turned on from the menu
    int answerDelayMs;            // of each slow window
    int styleChangingDelayMs;
    // Tells the two kinds of slowness apart. Windows that answer late leave enough time for the
    // last one to get its percent; windows that answer and then take long over the style change
    // use the time up, and the last one stays at 255.
    BYTE answeringAlpha;  // of the answering window asked last
};

class SlowOpenWindowsTest : public SimTableTest<SlowOpenRow> {};

TEST_P(SlowOpenWindowsTest, WaitNoLongerInAllThanASweep)
{
    const SlowOpenRow &row = GetParam();
    StartPrograms();
    if (row.option) Option(*row.option);
    Remembered(kEditorPath, 70);
    HWND answering = EditorWindow();  // below the others: asked last
    sim::WindowSpec slowShape = PlainWindow();
    slowShape.answerDelayMs = row.answerDelayMs;
    std::vector<HWND> slow;
    // Ten windows, so that waiting for each in full can't go unnoticed: 300 ms each would be 3
    // seconds, and 3000 ms each for a style change would be 30. The limit has to hold for all of
    // them together, not for each one.
    for (int i = 0; i < 10; ++i) {
        slow.push_back(EditorWindow(slowShape));
        sim::SetStyleChangingDelay(slow.back(), row.styleChangingDelayMs);
    }
    // For the rows with the option set, the time runs from before the program starts. For the row
    // that turns it on from the menu, it is set again once the menu has been opened, so the start
    // and the opening aren't counted.
    uint64_t began = sim::Now();
    auto bounded = Check([&] {
        EXPECT_LE(sim::Now() - began, SWEEP_BOUND_MS);
        EXPECT_EQ(AlphaOf(answering), row.answeringAlpha);
        for (HWND w : slow) {
            // Says nothing about windows that answer at once but change style slowly, since the
            // first of those may have been given its percent before the time ran out.
            if (row.answerDelayMs) {
                EXPECT_EQ(AlphaOf(w), 255) << "left alone";
            }
            // The delay has done its work. Without it, putting the windows back at the exit
            // doesn't have to wait for each slow style change.
            sim::SetStyleChangingDelay(w, 0);
        }
    });
    if (row.option)
        sim::PushAction(bounded);
    else
        sim::PushActions({sim::act::ClickTrayIcon(), Check([&] { began = sim::Now(); }),
                          sim::act::ChooseMenuItem(IDM_REMEMBER_PROGRAMS), bounded});
    EXPECT_EQ(RunScenario({}).exitCode, 0);
}

INSTANTIATE_TEST_SUITE_P(Rows, SlowOpenWindowsTest,
                         ::testing::Values(SlowOpenRow{"answering_late_at_the_start", 1u, 300, 0, kAlpha70},
                                           SlowOpenRow{"answering_late_turned_on", std::nullopt, 300, 0, kAlpha70},
                                           SlowOpenRow{"slow_over_a_style_change_at_the_start", 1u, 0, 3000, 255}),
                         RowName());

// A window shown again is not new: what the user has made of it since stays.
struct ShownAgainRow {
    const char *name;
    std::function<void(HWND)> showAgain;
};

class ShownAgainTest : public SimTableTest<ShownAgainRow> {};

TEST_P(ShownAgainTest, AWindowShownAgainKeepsWhatTheUserMadeOfIt)
{
    StartPrograms();
    Option(1);
    Remembered(kEditorPath, 70);
    // The three windows stand for three ways of having been seen already: open at the start, first
    // shown while running, and open before its program had a percent. None of them may be taken
    // for new when shown again.
    HWND atStart = EditorWindow();
    HWND later = nullptr, notYetRemembered = WindowOf(kViewerPid);
    // Placed away from the other windows so that the wheel at 1400, 400 reaches this viewer window
    // alone. Two notches down store 90 for the viewer, while its other window, under the default
    // shape, stays untouched.
    HWND viewer = WindowOf(kViewerPid, [] { sim::WindowSpec s = PlainWindow(); s.rect = {1000, 100, 1800, 700}; return s; }());
    sim::PushActions({
        [&] { later = EditorWindow(); },
        sim::act::AdvanceClock(10),
        // Put back with memory kept, and the viewer remembered while its other window is open.
        sim::act::ClickTrayIcon(),
        sim::act::ChooseMenuItem(IDM_RESET_ALL),
        CtrlShiftWheel({1400, 400}, -2 * WHEEL_DELTA),
        [&] {
            // Without a percent for the viewer, the third window would stay at 255 for want of
            // anything to apply, and its check further down would prove nothing.
            ASSERT_EQ(RememberedPercent(kViewerPath), 90u);
            for (HWND w : {atStart, later, notYetRemembered}) GetParam().showAgain(w);
        },
        sim::act::AdvanceClock(10),
        Check([&] {
            EXPECT_EQ(AlphaOf(atStart), 255) << "open at the start";
            EXPECT_EQ(AlphaOf(later), 255) << "shown first while running";
            EXPECT_EQ(AlphaOf(notYetRemembered), 255) << "seen before its program was remembered";
        }),
    });
    EXPECT_EQ(RunScenario({}).exitCode, 0);
    (void)viewer;
}

// The first row hides and shows the one window it is given. The second ignores its argument, as a
// desktop switch concerns all windows, so the loop in the test makes it switch three times over.
INSTANTIATE_TEST_SUITE_P(
    Rows, ShownAgainTest,
    ::testing::Values(ShownAgainRow{"hidden_and_shown_by_its_program",
                                    [](HWND w) {
                                        sim::ShowAsOwner(w, false);
                                        sim::ShowAsOwner(w, true);
                                    }},
                      ShownAgainRow{"desktop_switch", [](HWND) { sim::SwitchDesktopAndBack(); }}),
    RowName());

TEST_F(ProgramMemory, AWindowTheUserChangesKeepsTheUsersValueAndTheMemoryFollows)
{
    // The remembered 70 is applied at the start and one notch makes it 65, which is alpha 165.75,
    // rounded to 166. The desktop switch then shows the window again: if that counted as new, the
    // check couldn't rely on the user's value having stayed.
    Option(1);
    Remembered(kEditorPath, 70);
    HWND editor = EditorWindow();
    sim::PushActions({
        CtrlShiftWheel(kEditorCentre, -WHEEL_DELTA),
        [&] { sim::SwitchDesktopAndBack(); },
        sim::act::AdvanceClock(10),
        Check([&] { EXPECT_EQ(AlphaOf(editor), 166) << "65 percent"; }),
    });
    EXPECT_EQ(RunScenario({}).exitCode, 0);
    EXPECT_EQ(RememberedPercent(kEditorPath), 65u);
}

// Program names: the image path, in any case; a process id reused by another program.
TEST_F(ProgramMemory, AProgramIsItsImagePathAndAReusedIdIsAskedAgain)
{
    Option(1);
    // Written in another mixture of cases than kEditorPath, the path the process reports, so a
    // comparison that minds case would find nothing for the editor.
    Remembered(L"c:\\PROGRAMS\\editor\\EDITOR.EXE", 70);
    const DWORD reused = 7100;
    sim::StartProcess(reused, kViewerPath, 3000);
    HWND editor = EditorWindow(), first = WindowOf(reused), second = nullptr;
    sim::PushActions({
        [&] {
            // The old process has to end before the id can be used again. The new one has the same
            // id but another path and a later start. If the path once found were kept for the id
            // alone, the second window would count as the viewer's and stay at 255.
            sim::EndProcess(reused);
            sim::StartProcess(reused, kEditorPath, 4000);
            second = WindowOf(reused);
        },
        sim::act::AdvanceClock(10),
        Check([&] {
            EXPECT_EQ(AlphaOf(editor), kAlpha70) << "path compared without regard to case";
            EXPECT_EQ(AlphaOf(first), 255) << "the viewer under that id";
            EXPECT_EQ(AlphaOf(second), kAlpha70) << "the editor under the same id, started later";
        }),
    });
    EXPECT_EQ(RunScenario({}).exitCode, 0);
}

// ApplicationFrameWindow belongs to the frame host, whatever app it shows: left out.
TEST_F(ProgramMemory, HostedWindowsAreLeftOut)
{
    const DWORD frameHost = 7200;
    const std::wstring frameHostPath = L"C:\\Windows\\System32\\ApplicationFrameHost.exe";
    sim::StartProcess(frameHost, frameHostPath, 5000);
    Option(1);
    sim::WindowSpec frame = PlainWindow();
    frame.className = L"ApplicationFrameWindow";
    // The centre of this rectangle is 500, 400, so the wheel turn at kEditorCentre lands on a
    // hosted window.
    frame.rect = {100, 100, 900, 700};
    HWND hosted = WindowOf(frameHost, frame);
    Remembered(frameHostPath, 70);
    HWND later = nullptr;
    sim::PushActions({
        [&] { later = WindowOf(frameHost, frame); },
        sim::act::AdvanceClock(10),
        Check([&] {
            EXPECT_EQ(AlphaOf(hosted), 255);
            EXPECT_EQ(AlphaOf(later), 255);
            // The planted value has served to show that neither window got the 70. It is removed
            // before the wheel turn, so that a value found at the end could have come only from
            // that step.
            sim::DeleteRegValue(kProgramsKey, frameHostPath);
        }),
        CtrlShiftWheel(kEditorCentre, -WHEEL_DELTA),
    });
    EXPECT_EQ(RunScenario({}).exitCode, 0);
    EXPECT_EQ(RememberedPercent(frameHostPath), std::nullopt) << "a step on a hosted window is not kept";
}

// A refused window is left alone silently; one whose thread answers late, inside the wait a logoff
// query puts every window back, this one too.
TEST_F(ProgramMemory, RefusedWindowsAreLeftAloneAndALogoffInsideTheWaitPutsBack)
{
    Option(1);
    Remembered(kEditorPath, 70);
    HWND refusing = EditorWindow(Refusing(PlainWindow()));
    sim::WindowSpec slowShape = PlainWindow();
    // The delay makes the program wait for this window's thread, and it is during such a wait that
    // the query is to arrive.
    slowShape.answerDelayMs = 50;
    HWND slow = nullptr;
    sim::PushActions({
        [&] {
            // The first action runs after the start has dealt with the open windows, so the
            // refusal has already happened. The empty list of OSD texts shows that it was silent,
            // unlike a refused command of the user.
            EXPECT_FALSE(sim::Inspect(refusing).exStyle & WS_EX_LAYERED);
            EXPECT_TRUE(OsdTextsDrawn().empty());
            slow = EditorWindow(slowShape);
            // Set up in the same action that creates the window, before the clock moves on, so the
            // query is in place when the program comes to write this window's style.
            sim::PushInsideWait(sim::act::EndSession(true), "SetWindowLongW", slow);
        },
        sim::act::AdvanceClock(10),
        Check([&] {
            EXPECT_EQ(sim::PendingInsideWaits(), 0u) << "the logoff query came inside the wait";
            EXPECT_FALSE(sim::Inspect(slow).exStyle & WS_EX_LAYERED) << "put back after its call returned";
        }),
    });
    EXPECT_EQ(RunScenario({}).exitCode, 0);
}

// ---- The menu item ------------------------------------------------------------------------------

TEST_F(ProgramMemory, TurnedOnAppliesToOpenWindowsAndTurnedOffForgetsEveryProgram)
{
    Remembered(kEditorPath, 70);  // planted while off
    Remembered(kViewerPath, 40);
    HWND editor = EditorWindow();
    sim::PushActions({
        Check([&] { EXPECT_EQ(AlphaOf(editor), 255) << "off: nothing is applied"; }),
        sim::act::ClickTrayIcon(),
        sim::act::ChooseMenuItem(IDM_REMEMBER_PROGRAMS),
        Check([&] {
            EXPECT_EQ(AlphaOf(editor), kAlpha70);
            EXPECT_EQ(sim::GetRegDword(kSettingsKey, kRememberOption), 1u);
            EXPECT_EQ(sim::ProgramWinEventHooks(), 1);
        }),
        sim::act::ClickTrayIcon(),
        sim::act::ChooseMenuItem(IDM_REMEMBER_PROGRAMS),
        Check([&] {
            EXPECT_EQ(AlphaOf(editor), kAlpha70) << "left as it is";
            // Turning the option off writes 0 and doesn't remove the value, while the key with the
            // programs goes altogether.
            EXPECT_EQ(sim::GetRegDword(kSettingsKey, kRememberOption), 0u);
            EXPECT_FALSE(sim::RegKeyExists(kProgramsKey)) << "every program forgotten";
            EXPECT_EQ(sim::ProgramWinEventHooks(), 0);
        }),
        sim::act::ClickTrayIcon(),
        sim::act::DismissMenu(),
    });
    EXPECT_EQ(RunScenario({}).exitCode, 0);
    EXPECT_EQ(AlphaOf(editor), 255) << "still goes back at exit";
    // Each entry holds the menu as it was when opened, so it shows the state before the choice
    // made in it: off, on, off. That is why the menu is opened a third time and dismissed, as the
    // second choice can't be seen in the second menu.
    const std::vector<sim::MenuShown> &menus = sim::MenusShown();
    ASSERT_EQ(menus.size(), 3u);
    auto checked = [](const sim::MenuShown &menu) {
        for (const sim::MenuItem &item : menu.items)
            if (item.id == IDM_REMEMBER_PROGRAMS) return (item.flags & MF_CHECKED) != 0;
        // A missing item would otherwise count as unchecked, and the first and third menus would
        // pass without having it.
        ADD_FAILURE() << "no item";
        return false;
    };
    EXPECT_FALSE(checked(menus[0]));
    EXPECT_TRUE(checked(menus[1]));
    EXPECT_FALSE(checked(menus[2]));
}

// ---- Bad data in the registry -------------------------------------------------------------------

struct BadRow {
    const char *name;
    std::wstring imagePath;  // of the process whose window is open
    std::wstring valueName;
    sim::RegValue value;
};

class BadValueTest : public SimTableTest<BadRow> {};

sim::RegValue Bytes(DWORD type, std::vector<BYTE> data) { return sim::RegValue{type, std::move(data)}; }

TEST_P(BadValueTest, IsIgnored)
{
    const BadRow &row = GetParam();
    StartPrograms();
    Option(1);
    sim::StartProcess(7300, row.imagePath, 6000);
    sim::SetRegValue(kProgramsKey, row.valueName, row.value);
    // Shows that a bad value is skipped without giving up on the rest: a loader that stopped at
    // the first bad value, or dropped the whole key, would leave the viewer at 255.
    Remembered(kViewerPath, 70);  // a good one beside it
    HWND window = WindowOf(7300), viewer = WindowOf(kViewerPid);
    sim::PushAction(Check([&] {
        EXPECT_EQ(AlphaOf(window), 255);
        // AlphaOf gives 255 for a window made layered at full alpha too, so the style is looked at
        // to show that the window wasn't touched.
        EXPECT_FALSE(sim::Inspect(window).exStyle & WS_EX_LAYERED);
        EXPECT_EQ(AlphaOf(viewer), kAlpha70) << "the good value still counts";
    }));
    EXPECT_EQ(RunScenario({}).exitCode, 0);
}

// The first five rows hold 70 in the wrong type or the wrong length, so the number alone must not
// be enough. The percents 4 and 96 lie just outside the steps that can be remembered, 5 to 95; 100
// isn't stored, as it means forgotten. The last three rows have a good percent under a name that
// isn't the full path of a file.
INSTANTIATE_TEST_SUITE_P(
    Rows, BadValueTest,
    ::testing::Values(BadRow{"string", kEditorPath, kEditorPath, StoredString(L"70")},
                      BadRow{"qword", kEditorPath, kEditorPath, Bytes(REG_QWORD, {70, 0, 0, 0, 0, 0, 0, 0})},
                      BadRow{"binary_of_four", kEditorPath, kEditorPath, Bytes(REG_BINARY, {70, 0, 0, 0})},
                      BadRow{"dword_of_two_bytes", kEditorPath, kEditorPath, Bytes(REG_DWORD, {70, 0})},
                      BadRow{"dword_of_eight_bytes", kEditorPath, kEditorPath, Bytes(REG_DWORD, {70, 0, 0, 0, 0, 0, 0, 0})},
                      BadRow{"percent_4", kEditorPath, kEditorPath, StoredDword(4)},
                      BadRow{"percent_96", kEditorPath, kEditorPath, StoredDword(96)},
                      BadRow{"percent_0", kEditorPath, kEditorPath, StoredDword(0)},
                      BadRow{"percent_huge", kEditorPath, kEditorPath, StoredDword(0xFFFFFFFF)},
                      BadRow{"relative_name", L"editor.exe", L"editor.exe", StoredDword(70)},
                      BadRow{"drive_alone", L"C:\\", L"C:\\", StoredDword(70)},
                      BadRow{"unnamed_value", L"", L"", StoredDword(70)}),
    RowName());

std::wstring ProgramPath(int i) { return L"C:\\Programs\\Tool " + std::to_wstring(i) + L"\\tool.exe"; }

TEST_F(ProgramMemory, ValuesPastTheLimitAreIgnored)
{
    Option(1);
    // The numbers run from 0 to 299 against a limit of 256, so 255 is the last program that counts
    // and 256 the first one ignored. Testing both sides of the edge catches a limit that is off by
    // one.
    for (int i = 0; i < 300; ++i) Remembered(ProgramPath(i), 70);
    sim::StartProcess(7400, ProgramPath(255), 6000);
    sim::StartProcess(7401, ProgramPath(256), 6000);
    HWND last = WindowOf(7400), past = WindowOf(7401);
    sim::PushAction(Check([&] {
        EXPECT_EQ(AlphaOf(last), kAlpha70) << "the 256th";
        EXPECT_EQ(AlphaOf(past), 255) << "the 257th";
    }));
    EXPECT_EQ(RunScenario({}).exitCode, 0);
}

// At the limit, the program changed longest ago makes room; a change makes a program the newest.
TEST_F(ProgramMemory, PastTheLimitTheProgramChangedLongestAgoIsForgotten)
{
    Option(1);
    // Fills the memory exactly to the limit, from 0 as the oldest to 255 as the newest.
    for (int i = 0; i < 256; ++i) Remembered(ProgramPath(i), 70);
    sim::StartProcess(7400, ProgramPath(0), 6000);
    HWND oldest = WindowOf(7400);
    HWND editor = EditorWindow([] { sim::WindowSpec s = PlainWindow(); s.rect = {1000, 100, 1800, 700}; return s; }());
    // The step on program 0 takes it from 70 to 65 and makes it the newest, leaving program 1 as
    // the oldest. The editor would then be the 257th, so program 1 has to go. Dropping by the
    // order in which programs were first stored would lose program 0 instead.
    sim::PushActions({HotkeyOn(oldest, VK_NEXT), HotkeyOn(editor, VK_NEXT)});
    EXPECT_EQ(RunScenario({}).exitCode, 0);
    EXPECT_EQ(RememberedPercent(ProgramPath(0)), 65u) << "changed in this session";
    EXPECT_EQ(RememberedPercent(ProgramPath(1)), std::nullopt) << "changed longest ago";
    EXPECT_EQ(RememberedPercent(ProgramPath(2)), 70u);
    EXPECT_EQ(RememberedPercent(kEditorPath), 95u);
}

// ---- A key that cannot be written ---------------------------------------------------------------

TEST_F(ProgramMemory, AnUnwritableKeyKeepsTheMemoryForTheSessionAndSaysSoOnce)
{
    Option(1);
    // The key doesn't exist yet, so the first save needs this call and fails. The two steps below
    // are two changes to save, which is how the test can tell one notice from a notice for each
    // failure.
    sim::FailCall("RegCreateKeyExW");
    HWND editor = EditorWindow(), later = nullptr;
    sim::PushActions({
        HotkeyOn(editor, VK_NEXT),
        HotkeyOn(editor, VK_NEXT),
        [&] { later = EditorWindow(); },
        sim::act::AdvanceClock(10),
        Check([&] { EXPECT_EQ(AlphaOf(later), 230) << "90 percent, remembered for this session"; }),
    });
    EXPECT_EQ(RunScenario({}).exitCode, 0);
    int told = 0;
    // The comparison adds 1 for each balloon with this text and 0 for the others, so other
    // balloons don't disturb the count.
    for (const sim::Balloon &b : sim::Balloons()) told += b.text == program_text::TEXT_MEMORY_NOT_KEPT;
    EXPECT_EQ(told, 1);
    EXPECT_FALSE(sim::RegKeyExists(kProgramsKey));
}

// ---- What it costs ------------------------------------------------------------------------------

TEST_F(ProgramMemory, NoHookWhileNothingIsRememberedAndOnePathQueryPerProcess)
{
    Option(1);
    HWND editor = EditorWindow();
    // Filled while the scenario runs. The later actions wrap HotkeyOn in a lambda for that reason:
    // its argument would otherwise be evaluated while the list is being built, when the vector is
    // still empty and back() is undefined.
    std::vector<HWND> viewers;
    HWND newViewer = nullptr;
    sim::PushActions({
        Check([] { EXPECT_EQ(sim::ProgramWinEventHooks(), 0) << "on, nothing remembered"; }),
        HotkeyOn(editor, VK_NEXT),
        [&] {
            EXPECT_EQ(sim::ProgramWinEventHooks(), 1);
            // Cleared after the editor's step, so that the path queries made for the editor don't
            // count and what is left belongs to the five windows created next.
            sim::ClearCallLog();
            for (int i = 0; i < 5; ++i) viewers.push_back(WindowOf(kViewerPid));
        },
        sim::act::AdvanceClock(10),
        Check([&] {
            EXPECT_EQ(sim::WinEventsDelivered(), 5);
            // Five events were delivered but one process owns all five windows, so its path is
            // asked for once. Without keeping the answer, each window shown would cost a query.
            EXPECT_EQ(sim::CountCalls("QueryFullProcessImageNameW"), 1);
            EXPECT_EQ(AlphaOf(viewers[0]), 255);
        }),
        // The viewer remembered after its process was asked: its next window is asked again.
        [&] { HotkeyOn(viewers.back(), VK_NEXT)(); },
        [&] { newViewer = WindowOf(kViewerPid); },
        sim::act::AdvanceClock(10),
        Check([&] { EXPECT_EQ(AlphaOf(newViewer), 242) << "95 percent"; }),
        HotkeyOn(editor, VK_HOME),
        [&] { HotkeyOn(newViewer, VK_HOME)(); },
        Check([] { EXPECT_EQ(sim::ProgramWinEventHooks(), 0) << "the last program forgotten"; }),
    });
    EXPECT_EQ(RunScenario({}).exitCode, 0);
}

TEST_F(ProgramMemory, OffItAsksNothingOfProcessesOrTheProgramsKey)
{
    // A value is planted so that there would be something to read, apply or delete if the option
    // were not looked at first.
    Remembered(kEditorPath, 70);
    HWND editor = EditorWindow();
    // A step and a new window are the two occasions on which the memory would be used with the
    // option on, so both have to pass without any of the calls listed below.
    sim::PushActions({HotkeyOn(editor, VK_NEXT), [] { EditorWindow(); }, sim::act::AdvanceClock(10)});
    EXPECT_EQ(RunScenario({}).exitCode, 0);
    for (const char *call : {"OpenProcess", "SetWinEventHook", "RegEnumValueW", "RegDeleteKeyW"})
        EXPECT_EQ(sim::CountCalls(call), 0) << call;
    EXPECT_EQ(sim::CountCalls("RegGetValueW"), 2) << "the first-run flag and the option";
}

}  // namespace
