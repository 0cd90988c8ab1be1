// Windows whose thread is slow or does not answer, and messages that reach the program while one of
// its calls into another program's window waits.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/tracked_windows.h"
#include "engine/window_calls.h"
#include "shared/identifiers.h"
#include "simwin/simwin.h"
#include "tests/soak/invariants.h"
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
const POINT kLeftCentre = {500, 400};
const POINT kRightCentre = {1400, 400};

// ---- A request for a window that does not answer ------------------------------------------------

struct RequestRow {
    const char *name;
    int answerDelayMs;   // from the request on
    UINT hungForMs;      // how long it has not answered when the request comes
    UINT before;         // hotkey given while it still answered, 0: none
    UINT request;        // the hotkey given once it does not
    uint64_t mostWaited;  // by the request, in virtual milliseconds
};

class RequestForAHungWindow : public SimTableTest<RequestRow> {};

TEST_P(RequestForAHungWindow, ShowsTheTextChangesNothingAndTheNextWindowIsServedAtOnce)
{
    const RequestRow &row = GetParam();
    HWND hung = CreateWindowAt(RectAround(kLeftCentre));
    HWND other = CreateWindowAt(RectAround(kRightCentre));
    std::string created = LookOf(hung);
    std::string before;
    int percentBefore = 0;
    uint64_t requested = 0, served = 0;
    if (row.before)
        sim::PushAction(HotkeyOn(hung, row.before));
    sim::PushActions({[&] {
                          sim::SetAnswerDelay(hung, row.answerDelayMs);
                          sim::AdvanceClock(row.hungForMs);
                      },
                      [&] {
                          before = LookOf(hung);
                          percentBefore = PercentOf(hung);
                          requested = sim::Now();
                          HotkeyOn(hung, row.request)();
                      },
                      [&] {
                          served = sim::Now();
                          EXPECT_EQ(LastOsdText(), NOT_RESPONDING);
                          EXPECT_EQ(LookOf(hung), before);
                          EXPECT_EQ(PercentOf(hung), percentBefore) << "the slot is kept as it was";
                          CtrlShiftWheel(kRightCentre, -WHEEL_DELTA)();
                      },
                      [&] {
                          EXPECT_EQ(sim::Now(), served) << "the other window waited for nothing";
                          EXPECT_EQ(LastOsdText(), OpacityText(95));
                          EXPECT_EQ(sim::Inspect(other).alpha, 242);
                          sim::SetAnswerDelay(hung, 0);
                      }});
    EXPECT_EQ(RunScenario({}).exitCode, 0);
    EXPECT_LE(served - requested, row.mostWaited);
    for (const sim::WaitSeen &wait : sim::WaitsSeen()) {
        SCOPED_TRACE(wait.call);
        if (wait.target == hung && wait.waitedMs > 0) {
            EXPECT_EQ(wait.call, "SendMessageTimeoutW") << "only the bounded check waits on it";
        }
    }
    EXPECT_EQ(LookOf(hung), created) << "put back at the exit";
    EXPECT_TRUE(sim::PropsOf(hung).empty());
}

const RequestRow kRequestRows[] = {
    {"untracked_step_thread_never_answers", sim::kNeverAnswers, 0, 0, VK_NEXT, 200},
    {"untracked_ghost_thread_answers_after_ten_seconds", 10000, 0, 0, VK_END, 200},
    {"tracked_step_down_once_a_while_has_passed", sim::kNeverAnswers, ANSWERED_LATELY_MS, VK_NEXT, VK_NEXT, 200},
    {"tracked_step_up_to_solid", sim::kNeverAnswers, 0, VK_NEXT, VK_PRIOR, 200},
    {"tracked_reset", sim::kNeverAnswers, 0, VK_NEXT, VK_HOME, 200},
    {"ghost_off", sim::kNeverAnswers, 0, VK_END, VK_END, 200},
    {"hung_for_six_seconds_given_up_at_once", sim::kNeverAnswers, 6000, VK_END, VK_NEXT, 0},
};
INSTANTIATE_TEST_SUITE_P(Rows, RequestForAHungWindow, ::testing::ValuesIn(kRequestRows), RowName());

// ---- A window that stops answering right after a change ---------------------------------------

// The alpha write sends nothing to the window's thread, so a step on a window that answered a moment
// ago is written without asking again; everything that waits on the thread still asks, and leaves a
// window that does not answer as it is.
struct JustAnsweredRow {
    const char *name;
    UINT refusedFirst;  // hotkey given at once after a step down to 95, once the thread stopped; 0: none
    UINT request;       // hotkey given at once after that
    bool waited;        // on the thread, up to the bound of one check
    std::wstring text;
    int alpha;
};

class RequestRightAfterAnAnswer : public SimTableTest<JustAnsweredRow> {};

TEST_P(RequestRightAfterAnAnswer, WritesTheAlphaAtOnceAndAsksBeforeAnythingThatWaits)
{
    const JustAnsweredRow &row = GetParam();
    HWND hung = CreateWindowAt(RectAround(kLeftCentre));
    std::string created = LookOf(hung);
    uint64_t requested = 0;
    sim::PushActions({HotkeyOn(hung, VK_NEXT),
                      [&] {
                          sim::SetAnswerDelay(hung, sim::kNeverAnswers);
                          if (row.refusedFirst)
                              HotkeyOn(hung, row.refusedFirst)();
                      },
                      [&] {
                          requested = sim::Now();
                          HotkeyOn(hung, row.request)();
                      },
                      [&] {
                          EXPECT_EQ(sim::Now() - requested, row.waited ? ANSWER_BOUND_MS : 0u);
                          EXPECT_EQ(LastOsdText(), row.text);
                          EXPECT_EQ(sim::Inspect(hung).alpha, row.alpha);
                          EXPECT_FALSE(sim::Inspect(hung).topmost);
                          sim::SetAnswerDelay(hung, 0);
                      }});
    EXPECT_EQ(RunScenario({}).exitCode, 0);
    EXPECT_EQ(LookOf(hung), created) << "put back at the exit";
}

const JustAnsweredRow kJustAnsweredRows[] = {
    {"step_down", 0, VK_NEXT, false, OpacityText(90), 230},
    {"step_up_to_solid", 0, VK_PRIOR, true, NOT_RESPONDING, 242},
    {"reset", 0, VK_HOME, true, NOT_RESPONDING, 242},
    {"ghost_on", 0, VK_END, true, NOT_RESPONDING, 242},
    // Found not answering by the put-back, then by the ghost's check: asked again either way.
    {"step_down_after_a_refused_put_back", VK_PRIOR, VK_NEXT, true, NOT_RESPONDING, 242},
    {"step_down_after_a_refused_ghost", VK_END, VK_NEXT, true, NOT_RESPONDING, 242},
};
INSTANTIATE_TEST_SUITE_P(Rows, RequestRightAfterAnAnswer, ::testing::ValuesIn(kJustAnsweredRows), RowName());

// ---- Exit and logoff within 2 s however many windows hang ---------------------------------------

enum class Ending { Close, MenuExit, Logoff, LogoffCancelled, ResetAll };
struct EndingRow {
    const char *name;
    Ending ending;
    int windows;     // all changed, ghost and stepped in turn
    int hungFirst;   // the windows in these first slots stop answering just before the end
    int hungEvery;   // and every one whose slot is a multiple of this; 0: none
    int answerMs;    // how long the others take to answer
    bool IsHung(int i) const { return i < hungFirst || (hungEvery && i % hungEvery == 0); }
};

class EndWithHungWindows : public SimTableTest<EndingRow> {};

TEST_P(EndWithHungWindows, FinishesWithinTwoSecondsAndPutsBackEveryWindowThatAnswers)
{
    const EndingRow &row = GetParam();
    ForgetProgramMemory();  // a row that ends with windows not put back leaves their slots taken
    std::vector<HWND> windows;
    std::vector<std::string> created;
    for (int i = 0; i < row.windows; ++i) {
        windows.push_back(CreateWindowAt(RectAround({100 + 140 * (i % 12), 300 + 40 * (i % 12)})));
        created.push_back(LookOf(windows.back()));
    }
    for (size_t i = 0; i < windows.size(); ++i)
        sim::PushAction(HotkeyOn(windows[i], i % 2 ? VK_END : VK_NEXT));
    uint64_t began = 0, ended = 0;
    bool exitAsked = false;
    // An ending that leaves the program running: the hung windows stay tracked, and once they
    // answer again the exit puts them back too.
    auto thenExit = [&] {
        ended = sim::Now();
        for (int i = 0; i < row.windows; ++i)
            EXPECT_EQ(FindTrackedWindow(windows[i]) != nullptr, row.IsHung(i)) << "window " << i;
        for (HWND hwnd : windows)
            sim::SetAnswerDelay(hwnd, 0);
        sim::PostFromOtherProcess(MainWindow(), WM_CLOSE, 0, 0);
        exitAsked = true;
    };
    sim::PushAction([&] {
        for (int i = 0; i < row.windows; ++i) {
            ASSERT_NE(FindTrackedWindow(windows[i]), nullptr) << "window " << i;
            ASSERT_NE(LookOf(windows[i]), created[i]) << "window " << i;
        }
        for (int i = 0; i < row.windows; ++i)
            sim::SetAnswerDelay(windows[i], row.IsHung(i) ? sim::kNeverAnswers : row.answerMs);
        began = sim::Now();
        switch (row.ending) {
        case Ending::Close: sim::PostFromOtherProcess(MainWindow(), WM_CLOSE, 0, 0); break;
        case Ending::MenuExit:
            sim::PushAction(sim::act::ChooseMenuItem(IDM_EXIT));
            sim::ClickTrayIcon();
            break;
        case Ending::Logoff: sim::EndSession(false, ENDSESSION_LOGOFF); break;
        case Ending::LogoffCancelled:
            sim::EndSession(true, ENDSESSION_LOGOFF);
            EXPECT_EQ(sim::SessionAnswers().at(0).answer, TRUE);
            thenExit();
            break;
        case Ending::ResetAll:
            sim::PushActions({sim::act::ChooseMenuItem(IDM_RESET_ALL), thenExit});
            sim::ClickTrayIcon();
            break;
        }
    });
    sim::ProgramResult result = sim::RunProgram();
    bool programEnded = row.ending != Ending::LogoffCancelled && row.ending != Ending::ResetAll;
    if (programEnded)
        ended = sim::Now();
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(exitAsked, !programEnded);
    EXPECT_LE(ended - began, 2000u);
    for (int i = 0; i < row.windows; ++i) {
        SCOPED_TRACE("window " + std::to_string(i));
        bool keptChanged = programEnded && row.IsHung(i);
        EXPECT_EQ(LookOf(windows[i]) == created[i], !keptChanged);
        EXPECT_EQ(sim::PropsOf(windows[i]).empty(), !keptChanged) << "a window not put back keeps its stamp";
    }
}

const EndingRow kEndingRows[] = {
    {"close_one_hung", Ending::Close, 12, 1, 0, 0},
    {"close_twelve_hung", Ending::Close, 12, 12, 0, 0},
    {"menu_exit_five_hung", Ending::MenuExit, 12, 5, 0, 0},
    {"logoff_twelve_hung", Ending::Logoff, 12, 12, 0, 0},
    {"cancelled_logoff_twelve_hung_then_exit", Ending::LogoffCancelled, 12, 12, 0, 0},
    {"close_none_hung", Ending::Close, 12, 0, 0, 0},
    // Windows that don't answer in early slots must not use up the time of those after them.
    {"close_twelve_hung_first_then_four_answering", Ending::Close, 16, 12, 0, 0},
    // Such a thread also takes 40 ms over the two messages of the style write, which no bound cuts;
    // at 50 ms the last of the four writes would end 100 ms past the bound.
    {"close_twelve_hung_first_then_four_answering_in_20_ms", Ending::Close, 16, 12, 0, 20},
    {"menu_exit_every_other_of_thirty_hung", Ending::MenuExit, 30, 0, 2, 0},
    {"logoff_twelve_hung_first_then_four_answering", Ending::Logoff, 16, 12, 0, 0},
    {"cancelled_logoff_every_other_of_thirty_hung_then_exit", Ending::LogoffCancelled, 30, 0, 2, 0},
    {"reset_all_twelve_hung_first_then_four_answering_then_exit", Ending::ResetAll, 16, 12, 0, 0},
    {"close_hundred_twenty_hung_first_of_all_128", Ending::Close, 128, 120, 0, 0},
    {"close_every_third_of_all_128_hung", Ending::Close, 128, 0, 3, 0},
};
INSTANTIATE_TEST_SUITE_P(Rows, EndWithHungWindows, ::testing::ValuesIn(kEndingRows), RowName());

// ---- A reset that cannot happen now ---------------------------------------------------------------

enum class Later { Nothing, Step, Ghost };
struct WaitingResetRow {
    const char *name;
    int hung;           // changed windows whose program then stops answering, in the first slots
    int answering;      // changed windows that answer, after them
    UINT command;       // IDM_RESET_ALL, or the item of the first hung window
    std::wstring told;  // over the first hung window (an item), or in a balloon (all); empty: nothing
    Later later;        // what the user does to the first hung window once it answers, before a sweep
    UINT change = VK_NEXT;  // made on every window first
};

class ResetThatCannotHappenNow : public SimTableTest<WaitingResetRow> {};

// The user is told, and the reset is kept: the first sweep after the window answers makes it. A change
// the user makes first acts on the window as it looks and drops the reset.
TEST_P(ResetThatCannotHappenNow, TellsTheUserAndPutsTheWindowBackAtTheFirstSweepItAnswers)
{
    const WaitingResetRow &row = GetParam();
    std::vector<HWND> windows;
    std::vector<std::string> created;
    for (int i = 0; i < row.hung + row.answering; ++i) {
        windows.push_back(CreateWindowAt(RectAround({300 + 200 * i, 400})));
        created.push_back(LookOf(windows.back()));
        sim::PushAction(HotkeyOn(windows.back(), row.change));
    }
    std::vector<std::string> changed;
    size_t balloons = 0;
    auto reset = [&](int i) { return row.command == IDM_RESET_ALL || i == 0; };
    // All windows show their own alpha at once; the style of one that does not answer waits for it,
    // and so does a ghost's move out of the topmost band.
    bool ghost = row.change == VK_END;
    const std::string solidButLayered = ghost ? "exStyle 0x80028 topmost, attributes alpha 255 key 0 flags 2"
                                              : "exStyle 0x80000, attributes alpha 255 key 0 flags 2";
    auto waiting = [&](size_t i) { return row.command == IDM_RESET_ALL ? solidButLayered : changed[i]; };
    sim::PushActions({[&] {
                          for (int i = 0; i < row.hung; ++i)
                              sim::SetAnswerDelay(windows[i], sim::kNeverAnswers);
                          for (HWND hwnd : windows)
                              changed.push_back(LookOf(hwnd));
                          balloons = sim::Balloons().size();
                          sim::ClickTrayIcon();
                      },
                      sim::act::ChooseMenuItem(row.command),
                      [&] {
                          if (row.command == IDM_RESET_ALL) {
                              ASSERT_EQ(sim::Balloons().size(), balloons + (row.told.empty() ? 0 : 1));
                              if (!row.told.empty()) {
                                  EXPECT_EQ(sim::Balloons().back().text, row.told);
                              }
                          } else {
                              EXPECT_EQ(LastOsdText(), row.told);
                              EXPECT_TRUE(sim::Inspect(OsdWindow()).visible);
                          }
                          for (size_t i = 0; i < windows.size(); ++i) {
                              bool back = reset(i) && static_cast<int>(i) >= row.hung;
                              EXPECT_EQ(LookOf(windows[i]), back ? created[i] : waiting(i)) << "window " << i;
                          }
                          sim::AdvanceClock(SWEEP_INTERVAL_MS);
                      },
                      [&] {
                          for (int i = 0; i < row.hung; ++i)
                              EXPECT_EQ(LookOf(windows[i]), waiting(i)) << "window " << i << ", hung still";
                          for (HWND hwnd : windows)
                              sim::SetAnswerDelay(hwnd, 0);
                          if (row.later == Later::Step)
                              HotkeyOn(windows[0], VK_NEXT)();
                          else if (row.later == Later::Ghost)
                              HotkeyOn(windows[0], VK_END)();
                      },
                      sim::act::AdvanceClock(SWEEP_INTERVAL_MS),
                      [&] {
                          for (size_t i = 0; i < windows.size(); ++i) {
                              SCOPED_TRACE("window " + std::to_string(i));
                              if (i == 0 && row.later != Later::Nothing) {
                                  ASSERT_NE(FindTrackedWindow(windows[0]), nullptr) << "the user's change stays";
                                  EXPECT_EQ(PercentOf(windows[0]), row.later == Later::Step ? (ghost ? 55 : 90) : 60);
                                  EXPECT_EQ(sim::Inspect(windows[0]).topmost, ghost || row.later == Later::Ghost)
                                      << "a ghost is on top";
                                  continue;
                              }
                              EXPECT_EQ(LookOf(windows[i]), reset(i) ? created[i] : changed[i]);
                              EXPECT_EQ(sim::PropsOf(windows[i]).empty(), reset(i));
                          }
                      }});
    EXPECT_EQ(RunScenario({}).exitCode, 0);
}

const WaitingResetRow kWaitingResetRows[] = {
    {"item_of_a_hung_window", 1, 1, IDM_RESET_WINDOW_BASE, NOT_RESPONDING, Later::Nothing},
    {"all_with_two_hung", 2, 1, IDM_RESET_ALL,
     L"2 windows are not responding. They go back to normal as soon as they answer.", Later::Nothing},
    {"all_with_one_hung", 1, 2, IDM_RESET_ALL,
     L"1 window is not responding. It goes back to normal as soon as it answers.", Later::Nothing},
    {"all_answering", 0, 2, IDM_RESET_ALL, L"", Later::Nothing},
    {"item_then_a_step_once_it_answers", 1, 1, IDM_RESET_WINDOW_BASE, NOT_RESPONDING, Later::Step},
    {"all_then_ghost_mode_once_it_answers", 2, 0, IDM_RESET_ALL,
     L"2 windows are not responding. They go back to normal as soon as they answer.", Later::Ghost},
    {"all_of_ghosts_then_a_step_once_it_answers", 1, 1, IDM_RESET_ALL,
     L"1 window is not responding. It goes back to normal as soon as it answers.", Later::Step, VK_END},
};
INSTANTIATE_TEST_SUITE_P(Rows, ResetThatCannotHappenNow, ::testing::ValuesIn(kWaitingResetRows), RowName());

// ---- Sweeps bounded however many windows wait --------------------------------------------------

struct SweepRow {
    const char *name;
    int stamped;       // left changed by a killed copy
    int resetWaiting;  // tracked, their reset asked from the menu while they did not answer
    int answerMs;      // how slowly their threads answer: slower than one check allows
};

class SweepWithSlowWindows : public SimTableTest<SweepRow> {};

// Threads that answer too slowly for a check but are never seen as hung cost a sweep no more than
// its bound in all, so a request for another window that comes during it waits no longer; once
// they answer, the next sweep puts every one back.
TEST_P(SweepWithSlowWindows, SpendsAtMostItsBoundAndPutsThemBackOnceTheyAnswer)
{
    const SweepRow &row = GetParam();
    std::vector<HWND> slow;
    std::vector<std::string> created;
    for (int i = 0; i < row.stamped + row.resetWaiting; ++i) {
        slow.push_back(CreateWindowAt(RectAround({100 + 140 * (i % 12), 300 + 40 * (i % 12)})));
        created.push_back(LookOf(slow.back()));
    }
    if (row.stamped) {
        for (int i = 0; i < row.stamped; ++i)
            sim::PushAction(HotkeyOn(slow[i], i % 2 ? VK_END : VK_NEXT));
        sim::PushAction([] { sim::KillProgram(); });
        ASSERT_TRUE(sim::RunProgram().killed);
        ForgetProgramMemory();
    }
    for (int i = 0; i < row.stamped; ++i)
        sim::SetAnswerDelay(slow[i], row.answerMs);
    HWND other = CreateWindowAt(RectAround({960, 900}));
    for (int i = row.stamped; i < static_cast<int>(slow.size()); ++i)
        sim::PushAction(HotkeyOn(slow[i], i % 2 ? VK_END : VK_NEXT));
    if (row.resetWaiting) {
        sim::PushActions({[&] {
                              for (int i = row.stamped; i < static_cast<int>(slow.size()); ++i)
                                  sim::SetAnswerDelay(slow[i], row.answerMs);
                              sim::ClickTrayIcon();
                          },
                          sim::act::ChooseMenuItem(IDM_RESET_ALL)});
    }
    uint64_t requested = 0, served = 0, waitedInSweep = 0;
    size_t waitsBefore = 0;
    sim::PushActions({[&] {
                          for (size_t i = 0; i < slow.size(); ++i)
                              ASSERT_NE(LookOf(slow[i]), created[i]) << "window " << i << ", not put back yet";
                          waitsBefore = sim::WaitsSeen().size();
                          // The request comes as the sweep begins to wait.
                          sim::PushInsideWait([&] {
                              requested = sim::Now();
                              HotkeyOn(other, VK_NEXT)();
                          }, "SendMessageTimeoutW");
                          sim::OnEveryWait([&](const std::string &, HWND target) {
                              if (target == other && !served)
                                  served = sim::Now();
                          });
                          sim::AdvanceClock(SWEEP_INTERVAL_MS);
                      },
                      [&] {
                          sim::OnEveryWait(nullptr);
                          EXPECT_EQ(sim::PendingInsideWaits(), 0u) << "the sweep waited";
                          for (size_t i = waitsBefore; i < sim::WaitsSeen().size(); ++i)
                              waitedInSweep += sim::WaitsSeen()[i].target == other ? 0 : sim::WaitsSeen()[i].waitedMs;
                          EXPECT_EQ(LastOsdText(), OpacityText(95));
                          for (HWND hwnd : slow)
                              sim::SetAnswerDelay(hwnd, 0);
                      },
                      sim::act::AdvanceClock(SWEEP_INTERVAL_MS),
                      [&] {
                          for (size_t i = 0; i < slow.size(); ++i) {
                              EXPECT_EQ(LookOf(slow[i]), created[i]) << "window " << i << ", once it answers";
                              EXPECT_TRUE(sim::PropsOf(slow[i]).empty()) << "window " << i;
                          }
                      }});
    EXPECT_EQ(RunScenario({}).exitCode, 0);
    EXPECT_GT(served, 0u);
    EXPECT_LE(served - requested, SWEEP_BOUND_MS);
    EXPECT_LE(waitedInSweep, SWEEP_BOUND_MS);
}

const SweepRow kSweepRows[] = {
    {"ten_stamped_answering_in_300_ms", 10, 0, 300},
    {"ten_resets_waiting_answering_in_300_ms", 0, 10, 300},
    {"five_of_each_answering_in_300_ms", 5, 5, 300},
    {"a_hundred_resets_waiting_answering_in_4_s", 0, 100, 4000},
};
INSTANTIATE_TEST_SUITE_P(Rows, SweepWithSlowWindows, ::testing::ValuesIn(kSweepRows), RowName());

// ---- Messages that arrive while a call waits -----------------------------------------------------

// The case users met: a logoff query inside the slow style write of a command puts every window
// back, and the command must not then finish its write on the freed slot. Ghost mode on writes the
// style of a window that is layered already; a step no longer does.
TEST(MessageInsideAWait, LogoffQueryInsideASlowStyleWriteLeavesTheWindowExactlyAsItWas)
{
    sim::ResetDesktop();
    sim::WindowSpec shape;
    shape.exStyle = WS_EX_LAYERED;
    shape.alpha = 200;
    shape.answerDelayMs = 10;  // answers the check, slowly
    HWND slow = CreateWindowAt(RectAround(kLeftCentre), shape);
    std::string created = LookOf(slow);
    sim::PushActions({[&] {
                          sim::PushInsideWait([] { sim::EndSession(true, ENDSESSION_LOGOFF); }, "SetWindowLongW", slow);
                          HotkeyOn(slow, VK_END)();
                      },
                      [&] {
                          EXPECT_EQ(sim::PendingInsideWaits(), 0u);
                          EXPECT_EQ(LookOf(slow), created) << "not left at alpha 153";
                          EXPECT_EQ(FindTrackedWindow(slow), nullptr);
                          EXPECT_TRUE(sim::PropsOf(slow).empty());
                      }});
    EXPECT_EQ(RunScenario({}).exitCode, 0);
}

struct InsideRow {
    std::string name;
    UINT message;  // sent to the main window inside the wait; 0: a logoff query that is cancelled
    WPARAM wParam;
    LPARAM lParam;
    std::string call;  // the call whose wait it arrives in
    UINT before;       // hotkey given first, 0: none
    UINT command;      // the hotkey whose calls it arrives in; 0: the wheel turns
    std::vector<int> turns;  // queued together, so they are handled as one batch
};

class MessageInsideAWaitTable : public SimTableTest<InsideRow> {};

// Every window is either tracked with its true captured state or put back exactly, never changed and
// untracked; no stamp is left on a window that is not tracked.
TEST_P(MessageInsideAWaitTable, LeavesEveryWindowTrackedAsCapturedOrPutBack)
{
    const InsideRow &row = GetParam();
    soak::InvariantChecker checker;
    sim::WindowSpec layered;
    layered.exStyle = WS_EX_LAYERED;
    layered.alpha = 200;
    HWND target = CreateWindowAt(RectAround(kLeftCentre), layered);
    checker.Adopt(target);
    HWND other = CreateWindowAt(RectAround(kRightCentre));
    checker.Adopt(other);
    auto check = [&] {
        if (!sim::MenusShown().empty() && sim::MenusShown().back().open) {
            sim::DismissMenu();
            return;
        }
        soak::Expectations expected;
        EXPECT_EQ(checker.CheckBetweenEvents(expected), "");
        for (HWND hwnd : {target, other})
            EXPECT_EQ(sim::PropsOf(hwnd).empty(), FindTrackedWindow(hwnd) == nullptr);
    };
    sim::PushAction(CtrlShiftWheel(kRightCentre, -WHEEL_DELTA));
    if (row.before)
        sim::PushAction(HotkeyOn(target, row.before));
    sim::PushActions({[&] {
                          sim::PushInsideWait(
                              [&] {
                                  HWND main = MainWindow();
                                  if (row.message == 0)
                                      sim::EndSession(true, ENDSESSION_LOGOFF);
                                  else if (row.message == 1)
                                      sim::SendFromOtherProcess(main, sim::RegisteredMessage(L"TaskbarCreated"), 0, 0);
                                  else if (row.message == 2)
                                      sim::SendFromOtherProcess(main, WM_WHEEL_REQUEST, (WPARAM)target, -WHEEL_DELTA);
                                  else
                                      sim::SendFromOtherProcess(main, row.message, row.wParam, row.lParam);
                              },
                              row.call, target);
                          if (row.command)
                              HotkeyOn(target, row.command)();
                          sim::HoldKeys({VK_CONTROL, VK_SHIFT});
                          for (int delta : row.turns)
                              sim::TurnWheel(kLeftCentre, delta);
                          sim::ReleaseAllKeys();
                      },
                      check, check, check});
    sim::ProgramResult result = RunScenario({});
    EXPECT_EQ(sim::PendingInsideWaits(), 0u) << "the message arrived inside the wait";
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(checker.CheckAllPutBack("after the exit", true), "");
    for (HWND hwnd : {target, other})
        EXPECT_TRUE(sim::PropsOf(hwnd).empty());
}

std::vector<InsideRow> InsideRows()
{
    struct Message {
        const char *name;
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
    };
    const Message messages[] = {
        {"logoff", 0, 0, 0},
        {"close", WM_CLOSE, 0, 0},
        {"reset_all", WM_COMMAND, IDM_RESET_ALL, 0},
        {"menu_exit", WM_COMMAND, IDM_EXIT, 0},
        {"reset_slot_0", WM_COMMAND, IDM_RESET_WINDOW_BASE, 0},
        {"reset_slot_1", WM_COMMAND, IDM_RESET_WINDOW_BASE + 1, 0},
        {"sweep", WM_TIMER, TIMER_SWEEP, 0},
        {"tray_click", WM_TRAY_CALLBACK, 1, WM_RBUTTONUP},
        {"hotkey_ghost", WM_HOTKEY, HOTKEY_GHOST, 0},
        {"hotkey_reset", WM_HOTKEY, HOTKEY_FULLY_SOLID, 0},
        {"taskbar_created", 1, 0, 0},
        {"wheel_request", 2, 0, 0},
    };
    struct Command {
        const char *name;
        UINT before, command;
        std::vector<int> turns;
    };
    // The window starts at 78 percent, its own alpha 200: from 73, six notches up put it back.
    const std::vector<int> sixUp(6, WHEEL_DELTA);
    std::vector<int> throughSolid = sixUp;
    throughSolid.insert(throughSolid.end(), {-WHEEL_DELTA, -WHEEL_DELTA});
    const Command commands[] = {
        {"step_untracked", 0, VK_NEXT, {}},
        {"step_tracked", VK_NEXT, VK_NEXT, {}},
        {"step_to_solid", VK_NEXT, VK_PRIOR, {}},
        {"ghost_on", 0, VK_END, {}},
        {"ghost_off", VK_END, VK_END, {}},
        {"reset", VK_NEXT, VK_HOME, {}},
        {"turns_untracked", 0, 0, {-WHEEL_DELTA, -WHEEL_DELTA, -WHEEL_DELTA}},
        {"turns_to_solid", VK_NEXT, 0, sixUp},
        {"turns_through_solid", VK_NEXT, 0, throughSolid},
    };
    std::vector<InsideRow> rows;
    for (const char *call : {"SendMessageTimeoutW", "SetWindowLongW"})
        for (const Message &m : messages)
            for (const Command &c : commands)
                rows.push_back({std::string(m.name) + "_in_" + call + "_of_" + c.name, m.message, m.wParam, m.lParam,
                                call, c.before, c.command, c.turns});
    return rows;
}
INSTANTIATE_TEST_SUITE_P(Rows, MessageInsideAWaitTable, ::testing::ValuesIn(InsideRows()), RowName());

}  // namespace
