// The captured state stamped on each changed window: put back by the next copy after a kill, by the
// unhandled-exception filter on a crash, and never left after an orderly end.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/tracked_windows.h"
#include "shared/identifiers.h"
#include "simwin/simwin.h"
#include "tests/support/program_memory.h"
#include "tests/support/scenario.h"
#include "tests/support/shown_texts.h"
#include "tests/support/user_actions.h"
#include "tests/support/window_look.h"
#include "tests/support/window_shapes.h"

namespace {

const POINT kCentre = {500, 400};

// Runs one copy of the program to the end of its actions, then a fresh process for the next copy.
sim::ProgramResult RunCopy(std::vector<std::function<void()>> actions)
{
    for (auto &action : actions)
        sim::PushAction(action);
    sim::ProgramResult result = sim::RunProgram();
    ForgetProgramMemory();
    return result;
}

struct KilledRow {
    const char *name;
    sim::WindowSpec shape;
    std::vector<UINT> keys;  // what the killed copy did to it
};

sim::WindowSpec Shape(LONG exStyle, BYTE alpha = 255, DWORD flags = LWA_ALPHA, COLORREF key = 0)
{
    sim::WindowSpec shape;
    shape.rect = RectAround(kCentre);
    shape.exStyle = exStyle;
    shape.alpha = alpha;
    shape.layeredFlags = flags;
    shape.colorKey = key;
    return shape;
}

class KilledCopy : public SimTableTest<KilledRow> {};

// The next start finds the stamp before it touches anything, puts the window back exactly and
// removes the stamp; its own reset and ghost toggle then start from the true original.
TEST_P(KilledCopy, NextStartPutsTheWindowBackFromItsStampBeforeAnythingElse)
{
    const KilledRow &row = GetParam();
    HWND hwnd = sim::CreateForeignWindow(row.shape);
    std::string created = LookOf(hwnd);
    std::vector<std::function<void()>> first;
    for (UINT vk : row.keys)
        first.push_back(HotkeyOn(hwnd, vk));
    first.push_back([&] {
        EXPECT_NE(LookOf(hwnd), created) << "the copy changed it";
        EXPECT_FALSE(sim::PropsOf(hwnd).empty());
        sim::KillProgram();
    });
    EXPECT_TRUE(RunCopy(first).killed);
    EXPECT_NE(LookOf(hwnd), created) << "a kill puts nothing back";

    sim::ClearCallLog();
    std::vector<std::function<void()>> second = {
        [&] {
            EXPECT_EQ(LookOf(hwnd), created);
            EXPECT_TRUE(sim::PropsOf(hwnd).empty());
            int enumerated = sim::FindCall("EnumWindows");
            ASSERT_GE(enumerated, 0);
            for (const char *later : {"CreateWindowExW", "SetWindowsHookExW", "RegisterHotKey"})
                EXPECT_LT(enumerated, sim::FindCall(later)) << later;
        },
        HotkeyOn(hwnd, VK_END),
        [&] {
            const TrackedWindow *slot = FindTrackedWindow(hwnd);
            ASSERT_NE(slot, nullptr);
            EXPECT_EQ(slot->savedExStyle, row.shape.exStyle) << "captured as it was before the killed copy";
            EXPECT_TRUE(sim::Inspect(hwnd).topmost);
        },
        HotkeyOn(hwnd, VK_HOME),
        [&] {
            EXPECT_EQ(LookOf(hwnd), created);
            EXPECT_TRUE(sim::PropsOf(hwnd).empty());
        },
        ExitProgram()};
    EXPECT_EQ(RunCopy(second).exitCode, 0);
    EXPECT_EQ(LookOf(hwnd), created);
}

const KilledRow kKilledRows[] = {
    {"plain_at_80", Shape(0), {VK_NEXT, VK_NEXT, VK_NEXT, VK_NEXT}},
    {"plain_ghost", Shape(0), {VK_END}},
    {"plain_ghost_then_stepped", Shape(0), {VK_END, VK_NEXT, VK_PRIOR, VK_PRIOR}},
    {"ghost_then_off", Shape(0), {VK_END, VK_END}},
    {"layered_alpha_200", Shape(WS_EX_LAYERED, 200), {VK_NEXT}},
    {"layered_alpha_0_ghost", Shape(WS_EX_LAYERED, 0), {VK_END}},
    {"colour_key_only", Shape(WS_EX_LAYERED, 77, LWA_COLORKEY, RGB(255, 0, 255)), {VK_NEXT}},
    {"colour_key_alpha_click_through_ghost",
     Shape(WS_EX_LAYERED | WS_EX_TRANSPARENT, 128, LWA_ALPHA | LWA_COLORKEY, RGB(1, 2, 3)), {VK_END}},
    {"click_through_not_layered", Shape(WS_EX_TRANSPARENT), {VK_NEXT, VK_END}},
    {"topmost_ghost", Shape(WS_EX_TOPMOST), {VK_END}},
    {"other_bits_kept", Shape(WS_EX_TOOLWINDOW | WS_EX_APPWINDOW), {VK_END}},
};
INSTANTIATE_TEST_SUITE_P(Rows, KilledCopy, ::testing::ValuesIn(kKilledRows), RowName());

struct HungAtStartRow {
    const char *name;
    int windows;    // all left changed by a killed copy
    int answering;  // the one of them that answers at the next start; the others do not
};

class StartWithHungStampedWindows : public SimTableTest<HungAtStartRow> {};

// Stamped windows that don't answer, wherever they come in the walk, must not use up the time of
// one that does: the next start puts it back before it is ready, within the bound of an exit.
TEST_P(StartWithHungStampedWindows, PutsBackTheWindowThatAnswersWithinTwoSeconds)
{
    const HungAtStartRow &row = GetParam();
    std::vector<HWND> windows;
    std::vector<std::string> created;
    std::vector<std::function<void()>> first;
    for (int i = 0; i < row.windows; ++i) {
        windows.push_back(sim::CreateForeignWindow(Shape(0)));
        created.push_back(LookOf(windows.back()));
        first.push_back(HotkeyOn(windows.back(), i % 2 ? VK_END : VK_NEXT));
    }
    first.push_back([] { sim::KillProgram(); });
    EXPECT_TRUE(RunCopy(first).killed);
    for (int i = 0; i < row.windows; ++i)
        sim::SetAnswerDelay(windows[i], i == row.answering ? 0 : sim::kNeverAnswers);

    uint64_t started = sim::Now();
    uint64_t ready = 0;
    EXPECT_EQ(RunCopy({[&] {
                           ready = sim::Now();
                           for (int i = 0; i < row.windows; ++i) {
                               SCOPED_TRACE("window " + std::to_string(i));
                               EXPECT_EQ(LookOf(windows[i]) == created[i], i == row.answering);
                               EXPECT_EQ(sim::PropsOf(windows[i]).empty(), i == row.answering);
                           }
                           for (HWND hwnd : windows)
                               sim::SetAnswerDelay(hwnd, 0);
                       },
                       sim::act::AdvanceClock(SWEEP_INTERVAL_MS),
                       [&] {
                           for (int i = 0; i < row.windows; ++i)
                               EXPECT_EQ(LookOf(windows[i]), created[i]) << "window " << i << ", by the sweep";
                       },
                       ExitProgram()})
                  .exitCode,
              0);
    EXPECT_GT(ready, 0u) << "the copy came up";
    EXPECT_LE(ready - started, 2000u);
}

const HungAtStartRow kHungAtStartRows[] = {
    {"twelve_the_first_created_answers", 12, 0},
    {"twelve_the_last_created_answers", 12, 11},
    {"thirty_one_in_the_middle_answers", 30, 14},
};
INSTANTIATE_TEST_SUITE_P(Rows, StartWithHungStampedWindows, ::testing::ValuesIn(kHungAtStartRows), RowName());

// What another program writes under the program's two property names; 0: that one is not written.
struct Forgery {
    uintptr_t state;
    uintptr_t colorKey;
};
const uintptr_t kKeyPresent = 0x1000000;
const uintptr_t kAllBits = ~uintptr_t(0);

struct ForgedRow {
    const char *name;
    sim::WindowSpec shape;
    Forgery forged;
    const wchar_t *className = L"ForeignWindow";
    bool child = false;  // a control of a plain window
};

enum class Forged { BeforeStart, ThenFirstStep, ThenReset };

// A stamp the program could not have left on the window as it is: whenever it is found, at the
// next start, at a first touch or at Ctrl+Alt+Home, it is removed and the window left as it is;
// the window is captured as it is now, and every way back leads there.
class ForgedStamp : public SimTableTest<ForgedRow> {};

TEST_P(ForgedStamp, IsRemovedAndTheWindowLeftAsItIs)
{
    const ForgedRow &row = GetParam();
    bool refused = row.child || std::wstring(row.className) != L"ForeignWindow";
    for (Forged when : {Forged::BeforeStart, Forged::ThenFirstStep, Forged::ThenReset}) {
        if (refused && when != Forged::BeforeStart)
            continue;  // no command reaches it
        SCOPED_TRACE(when == Forged::BeforeStart ? "before the start" : when == Forged::ThenFirstStep
                                                                            ? "while it runs, then a step"
                                                                            : "while it runs, then a reset");
        sim::ResetDesktop();
        sim::WindowSpec shape = row.shape;
        shape.className = row.className;
        HWND parent = row.child ? sim::CreateForeignWindow(Shape(0)) : nullptr;
        shape.parent = parent;
        HWND hwnd = sim::CreateForeignWindow(shape);
        std::string created = LookOf(hwnd);
        auto forge = [&] {
            if (row.forged.state)
                sim::SetPropFromOtherProcess(hwnd, L"Halvane.SavedState", row.forged.state);
            if (row.forged.colorKey)
                sim::SetPropFromOtherProcess(hwnd, L"Halvane.SavedColorKey", row.forged.colorKey);
        };
        auto leftAsItIs = [&](const char *what) {
            EXPECT_EQ(LookOf(hwnd), created) << what;
            EXPECT_TRUE(sim::PropsOf(hwnd).empty()) << what;
        };
        if (when == Forged::BeforeStart)
            forge();
        std::vector<std::function<void()>> actions;
        if (when == Forged::BeforeStart)
            actions.push_back([&] { leftAsItIs("at the start"); });
        else
            actions.push_back(forge);
        if (when == Forged::ThenReset) {
            actions.push_back(HotkeyOn(hwnd, VK_HOME));
            actions.push_back([&] {
                leftAsItIs("after Ctrl+Alt+Home");
                EXPECT_EQ(LastOsdText(), OpacityText(100));
            });
        }
        if (!refused) {
            actions.push_back(HotkeyOn(hwnd, VK_NEXT));
            actions.push_back([&] {
                const TrackedWindow *slot = FindTrackedWindow(hwnd);
                ASSERT_NE(slot, nullptr);
                EXPECT_EQ(slot->savedExStyle, row.shape.exStyle) << "captured as it is";
                BYTE alpha = (row.shape.exStyle & WS_EX_LAYERED) && (row.shape.layeredFlags & LWA_ALPHA)
                                 ? row.shape.alpha : 255;
                EXPECT_EQ(slot->savedAlpha, alpha);
            });
            for (UINT vk : {VK_END, VK_END})
                actions.push_back(HotkeyOn(hwnd, vk));
            actions.push_back([&] {
                EXPECT_EQ(sim::Inspect(hwnd).topmost, (row.shape.exStyle & WS_EX_TOPMOST) != 0) << "after ghost off";
            });
            actions.push_back(HotkeyOn(hwnd, VK_END));
            actions.push_back(HotkeyOn(hwnd, VK_HOME));
            actions.push_back([&] { leftAsItIs("after ghost mode and Ctrl+Alt+Home"); });
            actions.push_back(HotkeyOn(hwnd, VK_END));
        } else {
            actions.push_back(sim::act::PostFromOtherProcess(MainWindow(), WM_WHEEL_REQUEST, (WPARAM)hwnd, -120));
            actions.push_back([&] { EXPECT_EQ(LookOf(hwnd), created) << "a request that names it"; });
        }
        actions.push_back(ExitProgram());
        EXPECT_EQ(RunCopy(actions).exitCode, 0);
        leftAsItIs("after the exit");
    }
}

const ForgedRow kForgedRows[] = {
    // Layered at alpha 0 and click-through: invisible, and clicks fall through it.
    {"layered_click_through_alpha_0_on_a_plain_window", Shape(0), {0x10023, 0}},
    {"the_same_with_a_colour_key_value", Shape(0), {0x10023, kKeyPresent}},
    {"every_bit_set", Shape(WS_EX_LAYERED | WS_EX_TRANSPARENT | WS_EX_TOPMOST, 200), {kAllBits, kAllBits}},
    {"ghost_bit_alone_on_a_topmost_window_at_200", Shape(WS_EX_LAYERED | WS_EX_TOPMOST, 200), {0x10008, 0}},
    {"ghost_click_through_before_on_a_topmost_window_that_is_not", Shape(WS_EX_LAYERED | WS_EX_TOPMOST, 200),
     {0x1FF0A, kKeyPresent}},
    {"state_alone_on_a_colour_keyed_window", Shape(WS_EX_LAYERED, 255, LWA_COLORKEY, RGB(255, 0, 255)), {0x1FF11, 0}},
    {"colour_key_alone", Shape(WS_EX_LAYERED, 200), {0, kKeyPresent | 0xFF00FF}},
    {"alpha_of_a_window_that_was_not_layered", Shape(WS_EX_LAYERED, 200), {0x10000, kKeyPresent}},
    {"colour_key_of_a_window_that_was_not_layered", Shape(WS_EX_LAYERED, 200), {0x1FF00, kKeyPresent | 0xFF}},
    {"was_topmost_on_a_window_that_never_was", Shape(WS_EX_LAYERED, 200), {0x1FF04, kKeyPresent}},
    {"was_click_through_on_a_window_that_is_not", Shape(WS_EX_LAYERED, 200), {0x1C823, kKeyPresent}},
    {"on_a_child_control", Shape(WS_EX_LAYERED, 128), {0x1FF00, kKeyPresent}, L"ForeignWindow", true},
    {"on_the_taskbar", Shape(WS_EX_LAYERED, 200), {0x1FF00, kKeyPresent}, L"Shell_TrayWnd"},
    {"on_the_desktop_background", Shape(WS_EX_LAYERED, 200), {0x1FF00, kKeyPresent}, L"Progman"},
};
INSTANTIATE_TEST_SUITE_P(Rows, ForgedStamp, ::testing::ValuesIn(kForgedRows), RowName());

using Stamps = SimTest;

TEST_F(Stamps, CrashPutsWindowsBackThroughTheExceptionFilter)
{
    HWND seeThrough = sim::CreateForeignWindow(Shape(0));
    HWND ghost = sim::CreateForeignWindow(Shape(WS_EX_LAYERED, 200));
    std::string created[] = {LookOf(seeThrough), LookOf(ghost)};
    sim::ProgramResult result = RunCopy({HotkeyOn(seeThrough, VK_NEXT, 3), HotkeyOn(ghost, VK_END), [] {
                                             sim::ClearCallLog();
                                             sim::CrashProgram();
                                         }});
    EXPECT_TRUE(result.killed);
    EXPECT_GE(sim::CountCalls("SetWindowLongW"), 2) << "the filter ran";
    EXPECT_EQ(LookOf(seeThrough), created[0]);
    EXPECT_EQ(LookOf(ghost), created[1]);
    EXPECT_TRUE(sim::PropsOf(seeThrough).empty());
    EXPECT_TRUE(sim::PropsOf(ghost).empty());
}

// A stamp of a killed copy on a window that does not answer keeps the sweeps looking at stamps; one
// written meanwhile by another program is removed at the first of them, and never looked at again.
TEST_F(Stamps, ForgedStampSeenAtASweepIsRemovedOnce)
{
    HWND hung = sim::CreateForeignWindow(Shape(0));
    EXPECT_TRUE(RunCopy({HotkeyOn(hung, VK_NEXT), [] { sim::KillProgram(); }}).killed);
    sim::SetAnswerDelay(hung, sim::kNeverAnswers);
    HWND forged = sim::CreateForeignWindow(Shape(WS_EX_LAYERED, 200));
    std::string created = LookOf(forged);
    auto removals = [&] {
        int n = 0;
        for (const sim::Call &call : sim::CallLog())
            n += call.name == "RemovePropW" && call.hwnd == forged;
        return n;
    };
    EXPECT_EQ(RunCopy({[&] {
                           sim::SetPropFromOtherProcess(forged, L"Halvane.SavedState", 0x1FF04);  // was topmost
                           sim::SetPropFromOtherProcess(forged, L"Halvane.SavedColorKey", kKeyPresent);
                       },
                       sim::act::AdvanceClock(SWEEP_INTERVAL_MS),
                       [&] {
                           EXPECT_EQ(LookOf(forged), created);
                           EXPECT_TRUE(sim::PropsOf(forged).empty());
                           EXPECT_FALSE(sim::PropsOf(hung).empty()) << "the sweeps go on looking at stamps";
                       },
                       sim::act::AdvanceClock(SWEEP_INTERVAL_MS), sim::act::AdvanceClock(SWEEP_INTERVAL_MS),
                       [&] { EXPECT_EQ(removals(), 2) << "one for each value, at the first sweep alone"; },
                       ExitProgram()})
                  .exitCode,
              0);
    EXPECT_EQ(LookOf(forged), created);
    sim::SetAnswerDelay(hung, 0);
}

// Hung at the exit, so it keeps its stamp; hung still at the next start, then answering: the
// sweep puts it back, and a request that comes first captures it as it was before either copy.
TEST_F(Stamps, WindowHungAtExitAndStartIsPutBackOnceItAnswers)
{
    struct Row {
        const char *name;
        bool requestBeforeSweep;
    };
    for (const Row &row : {Row{"put back by the sweep", false}, Row{"stepped before the sweep", true}}) {
        SCOPED_TRACE(row.name);
        sim::ResetDesktop();
        HWND hwnd = sim::CreateForeignWindow(Shape(WS_EX_LAYERED, 200));
        std::string created = LookOf(hwnd);
        EXPECT_EQ(RunCopy({HotkeyOn(hwnd, VK_END), [&] { sim::SetAnswerDelay(hwnd, sim::kNeverAnswers); },
                           ExitProgram()})
                      .exitCode,
                  0);
        std::string ghost = LookOf(hwnd);
        EXPECT_NE(ghost, created);
        EXPECT_FALSE(sim::PropsOf(hwnd).empty());

        std::vector<std::function<void()>> second = {
            [&] {
                EXPECT_EQ(LookOf(hwnd), ghost) << "still hung: left alone";
                sim::SetAnswerDelay(hwnd, 0);
            }};
        if (row.requestBeforeSweep) {
            second.push_back(HotkeyOn(hwnd, VK_NEXT));
            second.push_back([&] {
                const TrackedWindow *slot = FindTrackedWindow(hwnd);
                ASSERT_NE(slot, nullptr);
                EXPECT_EQ(slot->savedAlpha, 200);
                EXPECT_EQ(slot->wasTopmost, 0u);
                EXPECT_EQ(slot->ghost, 0u);
                EXPECT_EQ(slot->opacityPercent, 73) << "78, its own alpha, less 5";
                EXPECT_FALSE(sim::Inspect(hwnd).topmost);
                EXPECT_EQ(LastOsdText(), OpacityText(73));
            });
            second.push_back(HotkeyOn(hwnd, VK_HOME));
        } else {
            second.push_back(sim::act::AdvanceClock(SWEEP_INTERVAL_MS));
        }
        second.push_back([&] {
            EXPECT_EQ(LookOf(hwnd), created);
            EXPECT_TRUE(sim::PropsOf(hwnd).empty());
        });
        second.push_back(ExitProgram());
        EXPECT_EQ(RunCopy(second).exitCode, 0);
    }
}

}  // namespace
