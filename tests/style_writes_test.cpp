// A window that answers at once but takes long over a style change: its write waits on a thread of
// its own, the program and the other windows go on, and at the ends every window looks as before at
// once and every window that answers is put back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/tracked_windows.h"
#include "engine/window_calls.h"
#include "shared/identifiers.h"
#include "simwin/simwin.h"
#include "tests/support/program_memory.h"
#include "tests/support/program_texts.h"
#include "tests/support/scenario.h"
#include "tests/support/shown_texts.h"
#include "tests/support/table_state.h"
#include "tests/support/user_actions.h"
#include "tests/support/window_look.h"
#include "tests/support/window_shapes.h"

namespace {

const wchar_t *const NOT_RESPONDING = program_text::TEXT_NOT_RESPONDING;
const int kSlowHandlerMs = 3000;  // the WM_STYLECHANGING handler measured under Wine

// ---- A request while a write runs over --------------------------------------------------------

struct FreezeRow {
    const char *name;
    sim::WindowSpec slowShape;
    UINT command;           // on the slow window: its style is written
    std::string finished;   // its look once the write has ended and the change is finished
};

class SlowStyleWrite : public SimTableTest<FreezeRow> {};

TEST_P(SlowStyleWrite, HoldsUpNeitherTheProgramNorAnotherWindowAndTheChangeIsFinishedOnceItEnds)
{
    const FreezeRow &row = GetParam();
    HWND slow = CreateWindowAt(RectAround({500, 400}), row.slowShape);
    HWND other = CreateWindowAt(RectAround({1400, 400}));
    std::string slowCreated = LookOf(slow), otherCreated = LookOf(other);
    sim::SetStyleChangingDelay(slow, kSlowHandlerMs);
    uint64_t asked = 0;
    sim::PushActions({[&] {
                          asked = sim::Now();
                          HotkeyOn(slow, row.command)();
                      },
                      [&] {
                          EXPECT_LE(sim::Now() - asked, ANSWER_BOUND_MS);
                          EXPECT_EQ(LastOsdText(), NOT_RESPONDING);
                          asked = sim::Now();
                          HotkeyOn(slow, VK_NEXT)();
                      },
                      [&] {
                          EXPECT_EQ(sim::Now(), asked) << "a window whose write runs is not asked again";
                          EXPECT_EQ(LastOsdText(), NOT_RESPONDING);
                          HotkeyOn(other, VK_NEXT)();  // its first step writes its style too
                      },
                      [&] {
                          EXPECT_EQ(sim::Now(), asked) << "the other window's write waited for nothing";
                          EXPECT_EQ(LastOsdText(), OpacityText(95));
                          EXPECT_EQ(sim::Inspect(other).alpha, 242);
                          EXPECT_EQ(sim::RunningProgramThreads(), 1);
                          sim::AdvanceClock(kSlowHandlerMs);
                      },
                      [&] {
                          EXPECT_EQ(sim::RunningProgramThreads(), 0);
                          EXPECT_EQ(LookOf(slow), row.finished);
                          ASSERT_NE(FindTrackedWindow(slow), nullptr);
                          EXPECT_FALSE(sim::PropsOf(slow).empty());
                          sim::SetStyleChangingDelay(slow, 0);
                      }});
    EXPECT_EQ(RunScenario({}).exitCode, 0);
    EXPECT_EQ(LookOf(slow), slowCreated) << "put back at the exit";
    EXPECT_EQ(LookOf(other), otherCreated);
    EXPECT_TRUE(sim::PropsOf(slow).empty());
}

const FreezeRow kFreezeRows[] = {
    {"first_step_of_a_plain_window", PlainWindow(), VK_NEXT, "exStyle 0x80000, attributes alpha 242 key 0 flags 2"},
    {"ghost_on_of_a_layered_window", LayeredWindow(200), VK_END,
     "exStyle 0x80028 topmost, attributes alpha 153 key 0 flags 2"},
};
INSTANTIATE_TEST_SUITE_P(Rows, SlowStyleWrite, ::testing::ValuesIn(kFreezeRows), RowName());

// A write that makes the window layered ends after a reset was asked for, when the window does not
// answer: a layered window without attributes shows nothing, so it is given its own at once.
TEST(SlowStyleWriteThenReset, LeavesNoWindowLayeredWithoutAttributes)
{
    sim::ResetDesktop();
    HWND slow = CreateWindowAt(RectAround({500, 400}));
    std::string created = LookOf(slow);
    sim::SetStyleChangingDelay(slow, kSlowHandlerMs);
    RunScenario({HotkeyOn(slow, VK_NEXT),
                 [&] {
                     EXPECT_EQ(LastOsdText(), NOT_RESPONDING);
                     sim::PostFromOtherProcess(MainWindow(), WM_COMMAND, IDM_RESET_ALL, 0);
                 },
                 [&] {
                     sim::SetAnswerDelay(slow, 300);  // past the bound of its check
                     sim::AdvanceClock(kSlowHandlerMs + 300);
                 },
                 [&] {
                     EXPECT_EQ(sim::RunningProgramThreads(), 0);
                     EXPECT_EQ(LookOf(slow), "exStyle 0x80000, attributes alpha 255 key 0 flags 2");
                     sim::SetStyleChangingDelay(slow, 0);
                     sim::SetAnswerDelay(slow, 0);
                     sim::AdvanceClock(SWEEP_INTERVAL_MS);
                 },
                 [&] {
                     EXPECT_EQ(LookOf(slow), created) << "put back at the first sweep that finds it answering";
                     EXPECT_TRUE(sim::PropsOf(slow).empty());
                 }});
}

// The put-back's own write runs over, and the window no longer answers when it ends: the write left
// the style as captured and the rest of the put-back sends nothing to the window, so it is made then,
// rather than leaving the window looking untouched but listed and stamped.
struct PutBackWriteRow {
    const char *name;
    sim::WindowSpec shape;
    UINT change;
    UINT command;  // IDM_RESET_ALL, or the window's item
};

class PutBackWriteRunsOver : public SimTableTest<PutBackWriteRow> {};

TEST_P(PutBackWriteRunsOver, IsFinishedWhenTheWriteEndsThoughTheWindowDoesNotAnswerThen)
{
    const PutBackWriteRow &row = GetParam();
    HWND slow = CreateWindowAt(RectAround({500, 400}), row.shape);
    std::string created = LookOf(slow);
    RunScenario({HotkeyOn(slow, row.change),
                 [&] {
                     sim::SetStyleChangingDelay(slow, kSlowHandlerMs);
                     sim::ClickTrayIcon();
                 },
                 sim::act::ChooseMenuItem(row.command),
                 [&] {
                     ASSERT_NE(FindTrackedWindow(slow), nullptr) << "its write runs";
                     sim::SetAnswerDelay(slow, 300);  // past the bound of a check
                     sim::AdvanceClock(kSlowHandlerMs + 300);
                 },
                 [&] {
                     EXPECT_EQ(sim::RunningProgramThreads(), 0);
                     EXPECT_EQ(FindTrackedWindow(slow), nullptr);
                     EXPECT_EQ(LookOf(slow), created);
                     EXPECT_TRUE(sim::PropsOf(slow).empty());
                     sim::SetStyleChangingDelay(slow, 0);
                     sim::SetAnswerDelay(slow, 0);
                 }});
}

const PutBackWriteRow kPutBackWriteRows[] = {
    {"reset_all_of_a_stepped_plain_window", PlainWindow(), VK_NEXT, IDM_RESET_ALL},
    {"item_of_a_layered_ghost", LayeredWindow(200), VK_END, IDM_RESET_WINDOW_BASE},
};
INSTANTIATE_TEST_SUITE_P(Rows, PutBackWriteRunsOver, ::testing::ValuesIn(kPutBackWriteRows), RowName());

// ---- The ends with one slow window before three that answer -----------------------------------

enum class End { Close, Logoff, ResetAll };
struct SlowEndRow {
    const char *name;
    End end;
    UINT change;  // made on every window before the end
};

class EndWithASlowWindowFirst : public SimTableTest<SlowEndRow> {};

TEST_P(EndWithASlowWindowFirst, LooksAsBeforeAtOnceAndPutsBackEveryWindowThatAnswersInTime)
{
    const SlowEndRow &row = GetParam();
    ForgetProgramMemory();
    std::vector<HWND> windows;
    std::vector<std::string> created;
    for (int i = 0; i < 4; ++i) {
        windows.push_back(CreateWindowAt(RectAround({300 + 300 * i, 400})));
        created.push_back(LookOf(windows.back()));
        sim::PushAction(HotkeyOn(windows.back(), row.change));
    }
    HWND slow = windows[0];
    uint64_t began = 0, ended = 0;
    bool ending = false, shownAtOnce = false;
    sim::PushAction([&] {
        sim::SetStyleChangingDelay(slow, kSlowHandlerMs);
        // Inside the first wait of the end, every window already shows its own alpha.
        sim::OnEveryWait([&](const std::string &, HWND) {
            if (!ending || shownAtOnce)
                return;
            shownAtOnce = true;
            for (HWND hwnd : windows) {
                EXPECT_EQ(sim::Inspect(hwnd).alpha, 255) << "before any wait";
            }
        });
        began = sim::Now();
        ending = true;
        if (row.end == End::Close)
            sim::PostFromOtherProcess(MainWindow(), WM_CLOSE, 0, 0);
        else if (row.end == End::Logoff)
            sim::EndSession(false, ENDSESSION_LOGOFF);
        else
            sim::PostFromOtherProcess(MainWindow(), WM_COMMAND, IDM_RESET_ALL, 0);
    });
    if (row.end == End::ResetAll) {
        sim::PushActions({[&] {
                              ended = sim::Now();
                              for (int i = 1; i < 4; ++i)
                                  EXPECT_EQ(LookOf(windows[i]), created[i]) << "window " << i;
                              EXPECT_NE(FindTrackedWindow(slow), nullptr);
                              sim::AdvanceClock(kSlowHandlerMs);
                          },
                          [&] {
                              EXPECT_EQ(LookOf(slow), created[0]) << "put back once its write ended";
                              EXPECT_TRUE(sim::PropsOf(slow).empty());
                          },
                          ExitProgram()});
    }
    sim::ProgramResult result = sim::RunProgram();
    sim::OnEveryWait(nullptr);
    if (row.end != End::ResetAll)
        ended = sim::Now();
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_TRUE(shownAtOnce);
    EXPECT_LE(ended - began, RESTORE_ALL_BOUND_MS);
    for (int i = 1; i < 4; ++i) {
        SCOPED_TRACE("window " + std::to_string(i));
        EXPECT_EQ(LookOf(windows[i]), created[i]);
        EXPECT_TRUE(sim::PropsOf(windows[i]).empty());
    }
    if (row.end != End::ResetAll) {
        EXPECT_EQ(sim::Inspect(slow).alpha, 255) << "its own alpha, though its style could not be written";
        EXPECT_FALSE(sim::PropsOf(slow).empty()) << "the next start puts it back";
    }
}

const SlowEndRow kSlowEndRows[] = {
    {"close_after_steps", End::Close, VK_NEXT},
    {"close_after_ghost_mode", End::Close, VK_END},
    {"logoff_after_ghost_mode", End::Logoff, VK_END},
    {"reset_all_after_steps", End::ResetAll, VK_NEXT},
};
INSTANTIATE_TEST_SUITE_P(Rows, EndWithASlowWindowFirst, ::testing::ValuesIn(kSlowEndRows), RowName());

// Click-through is what traps a user: the ghosts' styles are written back before the others'.
TEST(EndingOrder, GhostWindowsStylesAreWrittenBackFirst)
{
    sim::ResetDesktop();
    std::vector<HWND> stepped, ghosts;
    for (int i = 0; i < 2; ++i) {
        stepped.push_back(CreateWindowAt(RectAround({300 + 300 * i, 300})));
        sim::PushAction(HotkeyOn(stepped.back(), VK_NEXT));
    }
    for (int i = 0; i < 2; ++i) {
        ghosts.push_back(CreateWindowAt(RectAround({300 + 300 * i, 700})));
        sim::PushAction(HotkeyOn(ghosts.back(), VK_END));
    }
    size_t mark = 0;
    sim::PushAction([&] { mark = sim::CallLog().size(); });
    EXPECT_EQ(RunScenario({}).exitCode, 0);
    std::vector<HWND> written;
    for (size_t i = mark; i < sim::CallLog().size(); ++i) {
        if (sim::CallLog()[i].name == "SetWindowLongW")
            written.push_back(sim::CallLog()[i].hwnd);
    }
    EXPECT_EQ(written, (std::vector<HWND>{ghosts[0], ghosts[1], stepped[0], stepped[1]}));
}

// ---- The taskbar that does not answer ---------------------------------------------------------

enum class TaskbarStops { BeforeStart, AtRestart, BeforeExit };
struct TaskbarRow {
    const char *name;
    TaskbarStops when;
    int hungWindows;  // changed windows that stop answering with it
};

class HungTaskbar : public SimTableTest<TaskbarRow> {};

TEST_P(HungTaskbar, IsNotWaitedOnTheIconIsAddedOnceItAnswersAndTheExitKeepsItsBound)
{
    const TaskbarRow &row = GetParam();
    ForgetProgramMemory();
    HWND taskbar = sim::TaskbarWindow();
    if (row.when == TaskbarStops::BeforeStart)
        sim::SetAnswerDelay(taskbar, sim::kNeverAnswers);
    std::vector<HWND> windows;
    for (int i = 0; i < row.hungWindows; ++i) {
        windows.push_back(CreateWindowAt(RectAround({100 + 140 * i, 400})));
        sim::PushAction(HotkeyOn(windows.back(), VK_NEXT));
    }
    uint64_t began = 0;
    auto stopAndExit = [&] {
        for (HWND hwnd : windows)
            sim::SetAnswerDelay(hwnd, sim::kNeverAnswers);
        sim::SetAnswerDelay(sim::TaskbarWindow(), sim::kNeverAnswers);
        began = sim::Now();
        sim::PostFromOtherProcess(MainWindow(), WM_CLOSE, 0, 0);
    };
    if (row.when == TaskbarStops::AtRestart) {
        sim::PushActions({[&] {
                              ASSERT_EQ(sim::TrayIconCount(), 1);
                              sim::RestartTaskbar();
                              sim::SetAnswerDelay(sim::TaskbarWindow(), sim::kNeverAnswers);
                          }});
    }
    if (row.when != TaskbarStops::BeforeExit) {
        sim::PushActions({[&] {
                              EXPECT_EQ(sim::TrayIconCount(), 0);
                              EXPECT_EQ(sim::LastTrayRecord(NIM_ADD).has_value(), row.when == TaskbarStops::AtRestart);
                              sim::SetAnswerDelay(sim::TaskbarWindow(), 0);
                              sim::AdvanceClock(SWEEP_INTERVAL_MS);
                          },
                          [&] { EXPECT_EQ(sim::TrayIconCount(), 1) << "added at the sweep"; }});
    }
    sim::PushAction(stopAndExit);
    sim::ProgramResult result = sim::RunProgram();
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_LE(sim::Now() - began, RESTORE_ALL_BOUND_MS);
    EXPECT_FALSE(sim::LastTrayRecord(NIM_DELETE).has_value()) << "left to the taskbar";
    for (const sim::WaitSeen &wait : sim::WaitsSeen())
        EXPECT_TRUE(wait.call != "Shell_NotifyIconW" || wait.answered) << "never called on a taskbar that does not answer";
}

const TaskbarRow kTaskbarRows[] = {
    {"before_the_start", TaskbarStops::BeforeStart, 0},
    {"at_a_restart", TaskbarStops::AtRestart, 0},
    {"before_the_exit", TaskbarStops::BeforeExit, 0},
    {"before_the_exit_with_twelve_hung_windows", TaskbarStops::BeforeExit, 12},
};
INSTANTIATE_TEST_SUITE_P(Rows, HungTaskbar, ::testing::ValuesIn(kTaskbarRows), RowName());

// Any program can post the message that a write's thread posts at its end. Posted again and again
// for a write that runs over, it costs the program one bounded wait in all, and the write's own end
// still finishes the change.
TEST(ForgedEndOfAStyleWrite, CostsOneWaitInAllAndTheTrueEndStillFinishesTheChange)
{
    sim::ResetDesktop();
    HWND slow = CreateWindowAt(RectAround({500, 400}));
    sim::SetStyleChangingDelay(slow, kSlowHandlerMs);
    uint64_t forged = 0;
    RunScenario({HotkeyOn(slow, VK_NEXT),
                 [&] {
                     EXPECT_EQ(LastOsdText(), NOT_RESPONDING);
                     forged = sim::Now();
                     for (int i = 0; i < 20; ++i)  // the first write's number, and a few others
                         sim::PostFromOtherProcess(MainWindow(), WM_STYLE_WRITTEN, (WPARAM)(1 + i % 4), 0);
                 },
                 [&] {
                     EXPECT_LE(sim::Now() - forged, ANSWER_BOUND_MS);
                     EXPECT_EQ(sim::RunningProgramThreads(), 1);
                     sim::AdvanceClock(kSlowHandlerMs);
                 },
                 [&] {
                     EXPECT_EQ(sim::RunningProgramThreads(), 0);
                     EXPECT_EQ(LookOf(slow), "exStyle 0x80000, attributes alpha 242 key 0 flags 2");
                     sim::SetStyleChangingDelay(slow, 0);
                 }});
}

}  // namespace
