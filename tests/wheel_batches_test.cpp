// Wheel turns that queue up faster than they are handled: those for one window are taken together
// and end exactly as the same turns handled one by one.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/tracked_windows.h"
#include "engine/window_calls.h"
#include "shared/identifiers.h"
#include "tests/support/scenario.h"
#include "tests/support/shown_texts.h"
#include "tests/support/table_state.h"
#include "tests/support/window_shapes.h"
#include "tests/support/window_writes.h"

namespace {

const POINT kCentres[2] = {{500, 400}, {1400, 300}};
const RECT kRects[2] = {{100, 100, 900, 700}, {1100, 100, 1700, 500}};
const int kHotkeyBetween = -1;  // a turn's window: Ctrl+Alt+Page Down on window 0 instead

struct Turn {
    int window;  // 0 or 1, or kHotkeyBetween
    int delta;
};

struct BatchRow {
    std::string name;
    sim::WindowSpec shape;  // window 0's; window 1 is plain
    bool ghostFirst;        // window 0 in ghost mode before the turns
    std::vector<Turn> turns;
    int percent;            // window 0's slot afterwards; -1: untracked
    int alpha;              // window 0's alpha afterwards; -1: its attributes can't be read
    std::wstring text;      // the last text shown
    int queuedShows;        // texts shown when the turns queue together
    int queuedAttributeWrites;  // SetLayeredWindowAttributes on window 0 then
    bool oneByOne = false;
};

std::vector<Turn> Times(int count, Turn turn) { return std::vector<Turn>(static_cast<size_t>(count), turn); }

std::vector<Turn> Then(std::vector<Turn> a, const std::vector<Turn> &b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

const Turn kDown = {0, -WHEEL_DELTA}, kUp = {0, WHEEL_DELTA};

const std::vector<BatchRow> kBaseRows = {
    {"four_notches", PlainWindow(), false, Times(4, kDown), 80, 204, OpacityText(80), 1, 1},
    {"the_floor_then_up", PlainWindow(), false, Then(Times(25, kDown), {kUp}), 10, 26, OpacityText(10), 1, 1},
    // Put back on the way up, then the steps start from its captured 100 again.
    {"past_100_and_down_again", PlainWindow(), false, {kUp, kDown, kDown}, 90, 230, OpacityText(90), 1, 2},
    {"own_alpha_past_its_own_and_down", LayeredWindow(200), false, Then(Times(5, kUp), {kDown}), 73, 186,
     OpacityText(73), 1, 2},
    {"own_alpha_ends_put_back", LayeredWindow(200), false, Then({kDown}, Times(6, kUp)), -1, 200, OpacityText(78), 1,
     1},
    {"a_ghost_stays_one_at_100", PlainWindow(), true, Then(Times(10, kUp), {kDown}), 95, 242,
     OpacityText(95, true), 1, 1},
    {"parts_of_notches", PlainWindow(), false, {{0, -60}, {0, -60}, {0, -30}, {0, -30}, {0, -30}, {0, -30}, {0, 60}},
     90, 230, OpacityText(90), 1, 1},
    // -90 then +60 starts afresh, so the second +60 makes a notch.
    {"parts_change_of_way", PlainWindow(), false, {kDown, kDown, {0, -90}, {0, 60}, {0, 60}}, 95, 242,
     OpacityText(95), 1, 1},
    {"parts_change_of_window", PlainWindow(), false, {{0, -60}, {1, -WHEEL_DELTA}, {0, -60}}, -1, -1, OpacityText(95), 1, 0},
    {"a_ghost_stays_at_its_percent_below_100", PlainWindow(), true, {kDown, kDown, kUp}, 55, 140,
     OpacityText(55, true), 1, 1},
    {"another_window_between", PlainWindow(), false, {kDown, {1, -WHEEL_DELTA}, kDown}, 90, 230, OpacityText(90), 3, 2},
    {"a_hotkey_between", PlainWindow(), false, {kDown, {kHotkeyBetween, 0}, kDown}, 85, 217, OpacityText(85), 3, 3},
    // Each refused step frees the slot, so the next starts from the captured state: the last decides.
    {"higher_rights_down", Refusing(PlainWindow()), false, {kDown, kDown}, -1, -1,
     program_text::TEXT_CANT_CHANGE, 1, 2},
    {"higher_rights_down_then_up", Refusing(PlainWindow()), false, {kDown, kUp}, -1, -1, OpacityText(100), 1, 1},
    {"style_stripped_down_down_up", StrippingStyle(PlainWindow()), false, {kDown, kDown, kUp}, -1, -1,
     OpacityText(100), 1, 2},
};

std::vector<BatchRow> BothWays()
{
    std::vector<BatchRow> rows;
    for (BatchRow row : kBaseRows) {
        row.name += "_queued";
        rows.push_back(row);
        row.name.replace(row.name.size() - 6, 6, "one_by_one");
        row.oneByOne = true;
        rows.push_back(row);
    }
    return rows;
}

const std::vector<BatchRow> kRows = BothWays();

// A request as the hook posts it: the wheel itself can't reach a ghost, the window under it is hit.
void Play(const Turn &turn, const HWND windows[2])
{
    if (turn.window == kHotkeyBetween)
        sim::PressHotkey(MOD_CONTROL | MOD_ALT, VK_NEXT);
    else
        sim::PostFromOtherProcess(MainWindow(), WM_WHEEL_REQUEST, reinterpret_cast<WPARAM>(windows[turn.window]),
                                  turn.delta);
}

using WheelBatches = SimTableTest<BatchRow>;

TEST_P(WheelBatches, EndAsTheTurnsOneByOne)
{
    const BatchRow &row = GetParam();
    sim::WindowSpec shape = row.shape;
    shape.rect = kRects[0];
    HWND window = sim::CreateForeignWindow(shape);
    sim::WindowSpec other = PlainWindow();
    other.rect = kRects[1];
    const HWND windows[2] = {window, sim::CreateForeignWindow(other)};
    sim::SetForeground(window);
    if (row.ghostFirst)
        sim::PushAction(sim::act::PressHotkey(MOD_CONTROL | MOD_ALT, VK_END));
    sim::PushAction([] { sim::ClearCallLog(); });
    if (row.oneByOne) {
        for (const Turn &turn : row.turns)
            sim::PushAction([turn, &windows] { Play(turn, windows); });
    } else {
        sim::PushAction([&row, &windows] {
            for (const Turn &turn : row.turns)
                Play(turn, windows);
        });
    }
    RunScenario({[&] {
        EXPECT_EQ(PercentOf(window), row.percent);
        sim::WindowView view = sim::Inspect(window);
        EXPECT_EQ(view.layeredSet ? view.alpha : -1, row.alpha);
        EXPECT_EQ(view.topmost, row.ghostFirst);
        EXPECT_EQ(LastOsdText(), row.text);
        if (row.oneByOne)
            return;
        EXPECT_EQ(OsdShowsSince(0), row.queuedShows);
        int writes = 0;
        for (const sim::Call &call : sim::CallLog())
            writes += call.hwnd == window && call.name == "SetLayeredWindowAttributes";
        EXPECT_EQ(writes, row.queuedAttributeWrites);
    }});
}

INSTANTIATE_TEST_SUITE_P(Rows, WheelBatches, ::testing::ValuesIn(kRows), RowName());

// A fresh desktop with one plain window at the first centre, Ctrl+Shift held.
HWND CreatePlainWindowUnderTheWheel()
{
    sim::ResetDesktop();
    sim::WindowSpec shape = PlainWindow();
    shape.rect = kRects[0];
    HWND window = sim::CreateForeignWindow(shape);
    sim::HoldKeys({VK_CONTROL, VK_SHIFT});
    return window;
}

// A close sent while the batch looks at the queue waits until the batch is done: the exit then
// puts the window back, and nothing is written to it after that.
TEST(WheelBatch, CloseSentInsideTheLookAtTheQueueComesAfterTheBatch)
{
    HWND window = CreatePlainWindowUnderTheWheel();
    sim::PushAction([] {
        sim::PushInsideWait([] { sim::SendFromOtherProcess(MainWindow(), WM_CLOSE, 0, 0); }, "PeekMessageW");
        for (int i = 0; i < 4; ++i)
            sim::TurnWheel(kCentres[0], -WHEEL_DELTA);
    });
    sim::ProgramResult result = sim::RunProgram();
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(sim::PendingInsideWaits(), 0u);
    // The four turns as one change to 80 % and one show; the box would be painted after the close.
    const std::vector<std::string> writes = WritesOn(window);
    ASSERT_GE(writes.size(), 2u);
    EXPECT_EQ(writes[0], WriteExStyle(WS_EX_LAYERED));
    EXPECT_EQ(writes[1], WriteAttributes(0, 204, LWA_ALPHA));
    EXPECT_EQ(OsdShowsSince(0), 1);
    EXPECT_EQ(sim::Inspect(window).exStyle, 0);  // put back by the exit
    EXPECT_TRUE(sim::PropsOf(window).empty());
}

// What notches cost on a window that is tracked already: one read of the style and one alpha
// write; no style write, no re-read, no class or process look-up (a slot holder passed those when it
// was taken). The answer check only when the window last answered a while ago: the alpha write
// sends nothing to its thread. Right after the write the queue is looked at, before anything of
// the OSD, so the alpha goes on to the screen first.
struct NotchCostRow {
    const char *name;
    std::vector<int> first;  // turns queued together before, on the untracked window
    UINT pauseMs;            // since then
    int notches;             // queued together
    int answerChecks;
    int percent;
};

const std::vector<int> kOneDown = {-WHEEL_DELTA};

const NotchCostRow kNotchCostRows[] = {
    {"one_notch_right_after_one", kOneDown, 0, 1, 0, 90},
    {"four_queued_right_after_one", kOneDown, 0, 4, 0, 75},
    {"one_notch_just_inside_the_while", kOneDown, ANSWERED_LATELY_MS - 1, 1, 0, 90},
    {"one_notch_after_a_pause", kOneDown, ANSWERED_LATELY_MS, 1, 1, 90},
    {"four_queued_after_a_pause", kOneDown, 5000, 4, 1, 75},
    // The put-back at 100 asked the thread, as the step after it alone would have.
    {"one_notch_right_after_a_batch_through_solid", {WHEEL_DELTA, -WHEEL_DELTA, -WHEEL_DELTA}, 0, 1, 0, 85},
};

using WheelNotchCost = SimTableTest<NotchCostRow>;

TEST_P(WheelNotchCost, CallsOnATrackedWindow)
{
    const NotchCostRow &row = GetParam();
    HWND window = CreatePlainWindowUnderTheWheel();
    struct Count {
        const char *call;
        int expected;
    };
    const Count counts[] = {
        {"SendMessageTimeoutW", row.answerChecks}, {"GetWindowLongW", 1}, {"SetLayeredWindowAttributes", 1},
        {"SetWindowLongW", 0},                     {"GetClassNameW", 0},  {"GetWindowThreadProcessId", 0},
        {"GetPropW", 0},                           {"SetPropW", 0},
    };
    RunScenario({[&] {
                     for (int delta : row.first)
                         sim::TurnWheel(kCentres[0], delta);
                 },
                 [&] { sim::AdvanceClock(row.pauseMs); },
                 [&] {
                     sim::ClearCallLog();
                     for (int i = 0; i < row.notches; ++i)
                         sim::TurnWheel(kCentres[0], -WHEEL_DELTA);
                 },
                 [&] {
                     for (const Count &count : counts)
                         EXPECT_EQ(sim::CountCalls(count.call, window), count.expected) << count.call;
                     EXPECT_EQ(OsdTextsDrawn(), std::vector<std::wstring>{OpacityText(row.percent)});
                     EXPECT_EQ(OsdShowsSince(0), 1);
                     EXPECT_EQ(sim::Inspect(window).alpha, AlphaFromPercent(row.percent));
                     const std::vector<sim::Call> &log = sim::CallLog();
                     int write = sim::FindCall("SetLayeredWindowAttributes");
                     ASSERT_GE(write, 0);
                     ASSERT_LT(static_cast<size_t>(write) + 1, log.size());
                     EXPECT_EQ(log[write + 1].name, "PeekMessageW") << sim::DumpCallLog();
                 }});
}

INSTANTIATE_TEST_SUITE_P(Rows, WheelNotchCost, ::testing::ValuesIn(kNotchCostRows), RowName());

}  // namespace
