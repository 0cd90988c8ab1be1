// The Ctrl+Shift+wheel hook and the four Ctrl+Alt hotkeys, run through wWinMain.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "engine/tracked_windows.h"
#include "input/input.h"
#include "shared/identifiers.h"
#include "shared/process_values.h"
#include "tests/support/call_order.h"
#include "tests/support/scenario.h"
#include "tests/support/shown_texts.h"
#include "tests/support/table_state.h"
#include "tests/support/user_actions.h"
#include "tests/support/window_shapes.h"
#include "tests/support/window_writes.h"

namespace {

// The centre is worked out by hand: (100 + 900) / 2 = 500 and (100 + 700) / 2 = 400. Tests aim the
// wheel at this point and compare fixed box positions with it, so the two constants have to change
// together.
const RECT kEditorRect = {100, 100, 900, 700};
const POINT kEditorCentre = {500, 400};

// A solid window: the spec asks for no layered style, so a test can tell a first change by
// WS_EX_LAYERED appearing and expects the first step down to land on 95 percent.
HWND CreateEditor()
{
    sim::WindowSpec shape;
    shape.className = L"EditorWindow";
    return CreateWindowAt(kEditorRect, shape);
}

// A window of another program that made itself layered at alpha 128, which reads as 50 percent.
HWND CreateHalfSolidWindow(RECT rect = kEditorRect) { return CreateWindowAt(rect, LayeredWindow(128)); }

// The two wheel messages are summed, so a result of 0 proves that neither kind reached the window.
int WheelMessagesTo(HWND hwnd) { return sim::CountMessages(hwnd, WM_MOUSEWHEEL) + sim::CountMessages(hwnd, WM_MOUSEHWHEEL); }

// Nothing was changed or shown since the call log was cleared.
void ExpectNothingDone()
{
    // The first two checks read the call log, so the caller has to clear it just before the input
    // under test. The last two read present state, so a box or a table entry left from before the
    // clear makes them fail as well.
    EXPECT_EQ(WritesOn(nullptr), std::vector<std::string>{});
    EXPECT_EQ(sim::CountCalls("DrawTextW"), 0);
    EXPECT_FALSE(sim::Inspect(OsdWindow()).visible);
    EXPECT_TRUE(TableEmpty());
}

// Anything but a vertical turn is passed on before a key state is read.
const std::vector<std::string> kNotAWheel = {"CallNextHookEx"};

enum class MouseEvent { Wheel, HorizontalWheel, Move };

// One row holds the keys that are down, the mouse event sent, and whether the hook is expected to
// keep that event from the window.
struct HookRow {
    const char *name;
    std::vector<int> keys;
    MouseEvent event;
    bool swallowed;
};

// Ctrl and Shift must both be down, from either side of the keyboard, and Alt must be up; the
// Windows key makes no difference. Layouts with AltGr report it as left Ctrl plus right Alt, so
// CtrlShiftRightAlt also stands for Shift+AltGr.
const HookRow kHookRows[] = {
    {"CtrlShift", {VK_CONTROL, VK_SHIFT}, MouseEvent::Wheel, true},
    {"LeftCtrlLeftShift", {VK_LCONTROL, VK_LSHIFT}, MouseEvent::Wheel, true},
    {"RightCtrlRightShift", {VK_RCONTROL, VK_RSHIFT}, MouseEvent::Wheel, true},
    {"LeftCtrlRightShift", {VK_LCONTROL, VK_RSHIFT}, MouseEvent::Wheel, true},
    {"CtrlShiftWindowsKey", {VK_CONTROL, VK_SHIFT, VK_LWIN}, MouseEvent::Wheel, true},
    {"CtrlShiftAlt", {VK_CONTROL, VK_SHIFT, VK_MENU}, MouseEvent::Wheel, false},
    {"CtrlShiftLeftAlt", {VK_CONTROL, VK_SHIFT, VK_LMENU}, MouseEvent::Wheel, false},
    {"CtrlShiftRightAlt", {VK_LCONTROL, VK_LSHIFT, VK_RMENU}, MouseEvent::Wheel, false},
    {"CtrlOnly", {VK_CONTROL}, MouseEvent::Wheel, false},
    {"CtrlAlt", {VK_CONTROL, VK_MENU}, MouseEvent::Wheel, false},
    {"ShiftOnly", {VK_SHIFT}, MouseEvent::Wheel, false},
    {"ShiftAlt", {VK_RSHIFT, VK_MENU}, MouseEvent::Wheel, false},
    {"NoKeys", {}, MouseEvent::Wheel, false},
    {"CtrlShiftHorizontalWheel", {VK_CONTROL, VK_SHIFT}, MouseEvent::HorizontalWheel, false},
    {"CtrlShiftMouseMove", {VK_CONTROL, VK_SHIFT}, MouseEvent::Move, false},
};

using WheelHook = SimTableTest<HookRow>;

// One notch towards the user over a solid window: swallowed and 95 percent, or the window gets it unchanged.
TEST_P(WheelHook, SwallowsOnlyCtrlShiftWithTheVerticalWheel)
{
    const HookRow &row = GetParam();
    HWND editor = CreateEditor();
    // The keys go down before the program starts and stay down, so the hook has to find them by
    // asking for key states and cannot depend on having seen them pressed.
    for (int vk : row.keys)
        sim::HoldKey(vk);
    // These locals carry results from the first step to the second. They live outside the lambdas
    // because the calls have to be copied at once: handling the posted request adds more calls to
    // the log.
    bool swallowed = false;
    std::vector<std::string> calls;
    // HC_ACTION is 0, so starting from -1 makes the later comparison fail if CallNextHookEx was
    // not called at all.
    LRESULT nextHookCode = -1;
    RunScenario({[&] {
                     sim::ClearCallLog();
                     if (row.event == MouseEvent::Move)
                         swallowed = sim::MoveMouse(kEditorCentre);
                     else
                         swallowed = sim::TurnWheel(kEditorCentre, -WHEEL_DELTA, row.event == MouseEvent::HorizontalWheel);
                     calls = sim::CallNames();
                     int next = sim::FindCall("CallNextHookEx");
                     // A swallowed turn may end without CallNextHookEx, and FindCall then gives a
                     // negative index, which must not be used on the log. Argument 0 is the hook
                     // handle and argument 1 the hook code.
                     if (next >= 0)
                         nextHookCode = sim::CallLog()[next].args.at(1);
                     EXPECT_TRUE(next < 0 || sim::CallLog()[next].args.at(0) == Arg(g_mouseHook));
                 },
                 [&] {
                     EXPECT_EQ(swallowed, row.swallowed);
                     // The complete call list is compared just for the horizontal wheel and the
                     // move. A vertical turn has to look at the keys first, so its list is longer.
                     if (row.event != MouseEvent::Wheel) {
                         EXPECT_EQ(calls, kNotAWheel);
                     }
                     // An event that is passed on must hand the next hook the same code this one
                     // received.
                     if (!row.swallowed) {
                         EXPECT_EQ(nextHookCode, HC_ACTION);
                     }
                     sim::WindowView view = sim::Inspect(editor);
                     if (row.swallowed) {
                         EXPECT_EQ(WheelMessagesTo(editor), 0);
                         EXPECT_TRUE(view.exStyle & WS_EX_LAYERED);
                         // 95 percent of 255 is 242.25, which is rounded to 242.
                         EXPECT_EQ(view.alpha, 242);
                         EXPECT_EQ(LastOsdText(), OpacityText(95));
                     } else {
                         EXPECT_EQ(view.exStyle, 0);
                         EXPECT_EQ(sim::CountCalls("DrawTextW"), 0);
                         EXPECT_TRUE(TableEmpty());
                     }
                 }});
    // This runs after the scenario, when a turn that was passed on has reached its window. Exactly
    // one message may have arrived: none means the turn was lost, two that it was doubled. A mouse
    // move is no wheel message and is left out.
    if (row.event != MouseEvent::Move && !row.swallowed) {
        const std::vector<sim::ReceivedMessage> &got = sim::MessagesOf(editor);
        ASSERT_EQ(got.size(), 1u);
        EXPECT_EQ(got[0].message, row.event == MouseEvent::Wheel ? static_cast<UINT>(WM_MOUSEWHEEL)
                                                                  : static_cast<UINT>(WM_MOUSEHWHEEL));
        // HIWORD gives an unsigned value, so a turn of -120 reads as 65416 until the cast to short
        // brings the sign back.
        EXPECT_EQ(static_cast<short>(HIWORD(got[0].wParam)), -WHEEL_DELTA);
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, WheelHook, ::testing::ValuesIn(kHookRows), RowName());

using WheelRoad = SimTest;

// The road of one event: hook, request, step, OSD over the window, hidden 1100 ms later.
TEST_F(WheelRoad, OneNotchDownMakesTheWindow95PercentAndConfirmsIt)
{
    HWND editor = CreateEditor();
    // The handle is fetched inside the first step, once wWinMain is running and has its window,
    // and is kept here for the later steps.
    HWND main = nullptr;
    RunScenario({[&] {
                     main = MainWindow();
                     sim::HoldKeys({VK_CONTROL, VK_SHIFT});
                     sim::ClearCallLog();
                     EXPECT_TRUE(sim::TurnWheel(kEditorCentre, -WHEEL_DELTA));
                     // The hook finds the window under the pointer, climbs to its root and posts a
                     // request with that root in wParam and the delta in lParam. The order matters
                     // because each call works on the result of the one before.
                     EXPECT_TRUE(CallsInOrder({{"WindowFromPoint", ArgsBegin({kEditorCentre.x, kEditorCentre.y})},
                                               {"GetAncestor", Both(OnWindow(editor), ArgsBegin({GA_ROOT}))},
                                               {"PostMessageW", Both(OnWindow(main), ArgsBegin({WM_WHEEL_REQUEST,
                                                                                                Arg(editor), -WHEEL_DELTA}))}}));
                     EXPECT_EQ(sim::CountCalls("SetWindowLongW"), 0);  // nothing changes inside the hook
                 },
                 [&] {
                     // The posted request is handled between the two steps, so the change that was
                     // absent inside the hook is visible here.
                     EXPECT_EQ(WheelMessagesTo(editor), 0);
                     sim::WindowView view = sim::Inspect(editor);
                     EXPECT_TRUE(view.exStyle & WS_EX_LAYERED);
                     EXPECT_EQ(view.alpha, 242);
                     EXPECT_EQ(view.layeredFlags, static_cast<DWORD>(LWA_ALPHA));
                     EXPECT_EQ(PercentOf(editor), 95);
                     sim::WindowView osd = sim::Inspect(OsdWindow());
                     EXPECT_TRUE(osd.visible);
                     EXPECT_EQ(LastOsdText(), OpacityText(95));
                     // The box is centred on the target: 500 - 390 = 110 and 400 - 377 = 23, which
                     // makes it 220 wide and 46 high. A change to its size moves both expected
                     // values.
                     EXPECT_EQ(osd.rect.left, 390);  // centred on the window's centre 500, 400
                     EXPECT_EQ(osd.rect.top, 377);
                     std::optional<sim::TimerView> hide = sim::FindTimer(main, TIMER_OSD_HIDE);
                     ASSERT_TRUE(hide.has_value());
                     EXPECT_EQ(hide->due, sim::Now() + 1100);
                     // One millisecond short of the due time, so the next step can prove that the
                     // box is still up; the single millisecond after that reaches 1100 exactly.
                     sim::AdvanceClock(1099);
                 },
                 [&] {
                     EXPECT_TRUE(sim::Inspect(OsdWindow()).visible);
                     sim::AdvanceClock(1);
                 },
                 [&] {
                     EXPECT_FALSE(sim::Inspect(OsdWindow()).visible);
                     EXPECT_FALSE(sim::FindTimer(main, TIMER_OSD_HIDE).has_value());
                     // Hiding the box takes back the message and not the opacity, so the window
                     // keeps its 95 percent.
                     EXPECT_EQ(sim::Inspect(editor).alpha, 242);
                 }});
}

// Three nested windows all contain the point 500, 400, and the innermost one is hit. Asking for
// the direct parent would stop at the group box; GA_ROOT climbs both levels to the dialog, which
// is the one that has to change.
TEST_F(WheelRoad, OverAControlInsideADialogTheDialogChanges)
{
    sim::WindowSpec shape;
    shape.className = L"#32770";
    shape.rect = {200, 200, 800, 600};
    HWND dialog = sim::CreateForeignWindow(shape);
    // The same spec is reused for each level, so what is not set again carries over. The parent
    // has to be set before each child is created.
    shape.className = L"Button";
    shape.style = WS_VISIBLE;
    shape.rect = {250, 250, 750, 550};
    shape.parent = dialog;
    HWND group = sim::CreateForeignWindow(shape);
    shape.className = L"Edit";
    shape.style = WS_VISIBLE;
    shape.rect = {300, 300, 700, 500};
    shape.parent = group;
    HWND edit = sim::CreateForeignWindow(shape);
    sim::HoldKeys({VK_CONTROL, VK_SHIFT});
    RunScenario({[&] {
                     sim::ClearCallLog();
                     EXPECT_TRUE(sim::TurnWheel({500, 400}, -WHEEL_DELTA));
                     EXPECT_GE(FindCallWhere("GetAncestor", Both(OnWindow(edit), ArgsBegin({GA_ROOT}))), 0);
                     EXPECT_GE(FindCallWhere("PostMessageW", ArgsBegin({WM_WHEEL_REQUEST, Arg(dialog)})), 0);
                 },
                 [&] {
                     EXPECT_TRUE(sim::Inspect(dialog).exStyle & WS_EX_LAYERED);
                     EXPECT_EQ(sim::Inspect(dialog).alpha, 242);
                     // The controls must stay without the layered style, which shows that the step
                     // went to the root alone.
                     EXPECT_FALSE(sim::Inspect(group).exStyle & WS_EX_LAYERED);
                     EXPECT_FALSE(sim::Inspect(edit).exStyle & WS_EX_LAYERED);
                     EXPECT_EQ(WheelMessagesTo(edit), 0);
                 }});
}

// Which classes are the desktop is the eligibility table's (opacity_commands_test.cpp).
struct DesktopRow {
    const char *name;
    bool overDesktopIcons;  // over the icon view, a child of the desktop window
};

const DesktopRow kDesktopRows[] = {
    {"Progman", false},
    {"ProgmanIconView", true},
};

using WheelOverDesktop = SimTableTest<DesktopRow>;

TEST_P(WheelOverDesktop, IsSwallowedAndChangesNothing)
{
    const DesktopRow &row = GetParam();
    sim::WindowSpec shape;
    // The icon view made further down keeps this process id, because it is built from the same
    // spec.
    shape.pid = 777;  // the shell
    shape.className = L"Progman";
    shape.rect = {0, 0, 1920, 1080};
    shape.style = WS_POPUP;
    HWND desktop = sim::CreateForeignWindow(shape);
    // The icon view takes the same rectangle as the desktop window and lies over it, so the
    // pointer hits the child and the hook has to climb to the root first.
    if (row.overDesktopIcons) {
        shape.className = L"SHELLDLL_DefView";
        shape.parent = desktop;
        shape.style = WS_VISIBLE;
        sim::CreateForeignWindow(shape);
    }
    sim::HoldKeys({VK_CONTROL, VK_SHIFT});
    RunScenario({[&] {
                     EXPECT_TRUE(sim::TurnWheel(kEditorCentre, -WHEEL_DELTA));
                     // The hook does not judge the window: the request is posted for the desktop
                     // too and is turned down when it is handled. That is why the turn is
                     // swallowed although nothing changes.
                     EXPECT_GE(FindCallWhere("PostMessageW", ArgsBegin({WM_WHEEL_REQUEST, Arg(desktop)})), 0);
                     sim::ClearCallLog();
                 },
                 [&] {
                     // Without this check the test would also pass if the request had been lost on
                     // the way. It proves that the request was handled and then had no effect.
                     EXPECT_GE(FindCallWhere("DispatchMessageW", ArgsBegin({WM_WHEEL_REQUEST})), 0);
                     ExpectNothingDone();
                     EXPECT_EQ(sim::Inspect(desktop).exStyle, 0);
                     EXPECT_EQ(WheelMessagesTo(desktop), 0);
                 }});
}

INSTANTIATE_TEST_SUITE_P(Rows, WheelOverDesktop, ::testing::ValuesIn(kDesktopRows), RowName());

// The window starts at 50 percent and a whole notch of 120 is worth 5 points, so two notches up
// give 60 and three down give 35.
struct DeltaRow {
    const char *name;
    LPARAM delta;  // as the hook posts it, or as another program posts it
    bool viaHook;
    int percent;   // from 50; 100 puts the window back
    std::wstring text;  // empty: nothing shown
};

// Parts of a notch are cut off towards zero: 200 / 120 gives one step and -119 / 120 gives none,
// where rounding down would give one. The delta 32767 makes 273 notches, or 1365 points, and stops
// at 100. In 0x7FFF0078 the low word is 120, and 0xFF88 read as a signed 16-bit value is -120.
const DeltaRow kDeltaRows[] = {
    {"OneNotchUp", 120, true, 55, OpacityText(55)},
    {"OneNotchDown", -120, true, 45, OpacityText(45)},
    {"TwoNotchesUp", 240, true, 60, OpacityText(60)},
    {"ThreeNotchesDown", -360, true, 35, OpacityText(35)},
    {"HalfNotchUpIsNoStep", 60, true, 50, {}},
    {"QuarterNotchDownIsNoStep", -30, true, 50, {}},
    {"LargestPartOfANotch", -119, true, 50, {}},
    {"ZeroIsNoStep", 0, true, 50, {}},
    {"NotchAndAHalfUp", 200, true, 55, OpacityText(55)},
    // Put back to its own alpha 128, which the OSD shows as it is.
    {"LargestDeltaIsLimitedTo100", 32767, true, 100, OpacityText(50)},
    {"OnlyTheLow16BitsCount", 0x7FFF0078, false, 55, OpacityText(55)},
    {"LowWordIsSigned", 0xFF88, false, 45, OpacityText(45)},
};

using WheelRequest = SimTableTest<DeltaRow>;

TEST_P(WheelRequest, TurnsTheDeltaIntoWholeNotchesOfFivePercent)
{
    const DeltaRow &row = GetParam();
    HWND window = CreateHalfSolidWindow();
    RunScenario({[&] {
                     // A turn through the hook carries its delta in 16 bits, so the rows with
                     // other bits set, or with the sign left in the low word alone, have to be
                     // posted straight to the main window.
                     if (row.viaHook) {
                         sim::HoldKeys({VK_CONTROL, VK_SHIFT});
                         EXPECT_TRUE(sim::TurnWheel(kEditorCentre, static_cast<int>(row.delta)));
                     } else {
                         sim::PostFromOtherProcess(MainWindow(), WM_WHEEL_REQUEST, reinterpret_cast<WPARAM>(window),
                                                   row.delta);
                     }
                 },
                 [&] {
                     sim::WindowView view = sim::Inspect(window);
                     // Reaching 100 gives the window its own alpha of 128 back instead of 255,
                     // since 128 is what it had before the program touched it.
                     EXPECT_EQ(view.alpha, row.percent == 100 ? 128 : AlphaFromPercent(row.percent));
                     // A table entry exists just while the program holds a change. With less than
                     // a notch there was no step, and at 100 the window is as it was, so neither
                     // case leaves an entry.
                     EXPECT_EQ(FindTrackedWindow(window) != nullptr, row.percent != 100 && !row.text.empty());
                     // The whole list is compared, so a second box for the same turn fails the row
                     // just as a wrong text does.
                     EXPECT_EQ(OsdTextsDrawn(), !row.text.empty() ? std::vector<std::wstring>{row.text}
                                                         : std::vector<std::wstring>{});
                     EXPECT_EQ(WheelMessagesTo(window), 0);
                 }});
}

INSTANTIATE_TEST_SUITE_P(Rows, WheelRequest, ::testing::ValuesIn(kDeltaRows), RowName());

// Turns below a notch, as high-resolution wheels and touchpads send them, over two windows.
struct PartialTurn {
    int window;  // 0 or 1
    int delta;
    UINT pauseBefore = 0;  // ms since the turn before
    bool queued = false;   // sent while the program was busy: handled together with the turn before
};

struct PartialTurnsRow {
    const char *name;
    std::vector<PartialTurn> turns;
    // Untracked means different things for the two windows: the first is then solid, while the
    // second is back at, or still at, its own 50 percent.
    int percents[2];  // each window's afterwards; -1: untracked
    std::vector<std::wstring> texts;
};

// TheOtherWayDropsARemainder: -90 and -60 make -150, one notch down with -30 left. Then +100 drops
// the -30 and starts from 100, and +20 completes 120, one notch up. Had the -30 been kept, the sum
// would be 90 and the window would stay at 95. In ThePauseCountsFromTheLastPart the three turns
// span 800 ms, but no gap is above 500 ms, so they still add up to 120.
const PartialTurnsRow kPartialTurnsRows[] = {
    {"FourQuartersMakeANotch", {{0, -30}, {0, -30}, {0, -30}, {0, -30}}, {95, -1}, {OpacityText(95)}},
    {"TwelveTurnsOf40MakeFourNotches",
     {{0, -40}, {0, -40}, {0, -40}, {0, -40}, {0, -40}, {0, -40}, {0, -40}, {0, -40}, {0, -40}, {0, -40},
      {0, -40}, {0, -40}},
     {80, -1},
     {OpacityText(95), OpacityText(90), OpacityText(85), OpacityText(80)}},
    {"TheOtherWayStartsAfresh", {{0, -60}, {0, 60}, {0, -60}, {0, 60}}, {-1, -1}, {}},
    {"TheOtherWayDropsARemainder", {{0, -90}, {0, -60}, {0, 100}, {0, 20}}, {-1, -1}, {OpacityText(95), OpacityText(100)}},
    {"AnotherWindowStartsAfresh", {{0, -60}, {1, -60}, {0, -60}, {1, -60}}, {-1, -1}, {}},
    {"AWholeNotchCarriesItsRemainder", {{0, -200}, {0, -40}}, {90, -1}, {OpacityText(95), OpacityText(90)}},
    {"ZeroKeepsWhatIsCarried", {{0, -60}, {0, 0}, {0, -60}}, {95, -1}, {OpacityText(95)}},
    {"EachWindowStepsOnItsOwn", {{0, -120}, {1, -90}, {1, -30}, {0, -100}}, {95, 45}, {OpacityText(95), OpacityText(45)}},
    // A swipe, keys let go, and one tick much later: what the swipe left is gone.
    {"APauseStartsAfresh", {{0, -100}, {0, -20, 20000}}, {-1, -1}, {}},
    {"HalfASecondStillAddsUp", {{0, -100}, {0, -20, 500}}, {95, -1}, {OpacityText(95)}},
    {"JustOverHalfASecondStartsAfresh", {{0, -100}, {0, -20, 501}}, {-1, -1}, {}},
    {"ThePauseCountsFromTheLastPart", {{0, -40}, {0, -40, 400}, {0, -40, 400}}, {95, -1}, {OpacityText(95)}},
    // The time the turn was queued counts, not when the busy program came to it.
    {"QueuedAfterAPauseStartsAfresh", {{0, -100}, {0, -20, 600, true}}, {-1, -1}, {}},
    {"QueuedTogetherAddsUp", {{0, -100, 0}, {0, -20, 0, true}}, {95, -1}, {OpacityText(95)}},
    {"APauseCountsAfterAWholeNotch", {{0, -200}, {0, -40, 700}, {0, -40}}, {95, -1}, {OpacityText(95)}},
};

using PartialTurns = SimTableTest<PartialTurnsRow>;

TEST_P(PartialTurns, AddUpToWholeNotchesPerWindowAndWay)
{
    const PartialTurnsRow &row = GetParam();
    // The second point is the centre of the second window: (1000 + 1500) / 2 = 1250 and (100 +
    // 500) / 2 = 300. The two windows do not overlap, so a turn cannot hit the wrong one.
    const POINT centres[2] = {kEditorCentre, {1250, 300}};
    const HWND windows[2] = {CreateEditor(), CreateHalfSolidWindow({1000, 100, 1500, 500})};
    sim::HoldKeys({VK_CONTROL, VK_SHIFT});
    // One turn at a time, each handled and its box painted before the next, unless queued with it.
    for (size_t i = 0; i < row.turns.size(); ++i) {
        // A queued turn is recognised from the turn before it, because both have to go into the
        // same action. The requests are then posted before either is handled. Groups are pairs: a
        // third queued turn in a row would not join them.
        if (i + 1 < row.turns.size() && row.turns[i + 1].queued) {
            // The actions run later, inside RunScenario, when the loop has moved on, so the index
            // is captured by value.
            sim::PushAction([&, i] {
                for (const PartialTurn *turn : {&row.turns[i], &row.turns[i + 1]}) {
                    sim::PassTime(turn->pauseBefore);
                    EXPECT_TRUE(sim::TurnWheel(centres[turn->window], turn->delta));
                }
            });
            // The second turn of the pair has been sent already, so the loop skips it.
            ++i;
            continue;
        }
        const PartialTurn &turn = row.turns[i];
        // The pause is an action of its own ahead of the turn, so the clock has moved on before
        // the hook sees the wheel.
        if (turn.pauseBefore)
            sim::PushAction(sim::act::AdvanceClock(turn.pauseBefore));
        sim::PushAction([&] { EXPECT_TRUE(sim::TurnWheel(centres[turn.window], turn.delta)); });
    }
    RunScenario({[&] {
                     for (int i = 0; i < 2; ++i) {
                         SCOPED_TRACE(i);
                         EXPECT_EQ(PercentOf(windows[i]), row.percents[i]);
                         sim::WindowView view = sim::Inspect(windows[i]);
                         // Being untracked is not enough; the window must also look as it did at
                         // the start. For the first that means no layered style, for the second
                         // alpha 128.
                         if (row.percents[i] < 0 && i == 0)
                             EXPECT_EQ(view.exStyle & WS_EX_LAYERED, 0);  // solid as it was
                         else
                             EXPECT_EQ(view.alpha, AlphaFromPercent(row.percents[i] < 0 ? 50 : row.percents[i]));
                         EXPECT_EQ(WheelMessagesTo(windows[i]), 0);
                     }
                     EXPECT_EQ(OsdTextsDrawn(), row.texts);
                 }});
}

INSTANTIATE_TEST_SUITE_P(Rows, PartialTurns, ::testing::ValuesIn(kPartialTurnsRows), RowName());

// The request carries a window handle across the message queue, and that window can vanish before
// the request is read. Its handler therefore has to cope with a handle that is no longer valid.
TEST_F(WheelRoad, WindowDestroyedBeforeTheRequestIsHandledIsLeftAlone)
{
    HWND editor = CreateEditor();
    sim::HoldKeys({VK_CONTROL, VK_SHIFT});
    RunScenario({[&] {
                     EXPECT_TRUE(sim::TurnWheel(kEditorCentre, -WHEEL_DELTA));
                     sim::DestroyForeignWindow(editor);
                     sim::ClearCallLog();
                 },
                 [&] {
                     // Shows that the request did arrive with the destroyed window's handle, so
                     // the empty result comes from the handler.
                     EXPECT_GE(FindCallWhere("DispatchMessageW", ArgsBegin({WM_WHEEL_REQUEST, Arg(editor)})), 0);
                     ExpectNothingDone();
                 }});
}

// When the post fails the turn is lost: the window is not changed and does not get the wheel
// either. Passing it on instead would make the window scroll while Ctrl and Shift are held.
TEST_F(WheelRoad, FailedPostStillSwallowsTheTurn)
{
    HWND editor = CreateEditor();
    sim::HoldKeys({VK_CONTROL, VK_SHIFT});
    RunScenario({[&] {
                     sim::FailCall("PostMessageW");
                     sim::ClearCallLog();
                     EXPECT_TRUE(sim::TurnWheel(kEditorCentre, -WHEEL_DELTA));
                     // The failure is lifted within the same step, so it covers this one turn and
                     // not what the program posts afterwards.
                     sim::StopFailing("PostMessageW");
                 },
                 [&] {
                     EXPECT_EQ(WheelMessagesTo(editor), 0);
                     ExpectNothingDone();
                 }});
}

// The program must start and run even when the hook cannot be installed. The failure is set up
// before the scenario begins because the hook is installed during startup.
TEST_F(WheelRoad, WithoutTheHookTheWheelReachesWindowsUnchanged)
{
    HWND editor = CreateEditor();
    sim::FailCall("SetWindowsHookExW");
    sim::HoldKeys({VK_CONTROL, VK_SHIFT});
    RunScenario({[&] {
                     sim::ClearCallLog();
                     EXPECT_FALSE(sim::TurnWheel(kEditorCentre, -WHEEL_DELTA));
                 },
                 [&] {
                     EXPECT_EQ(WheelMessagesTo(editor), 1);
                     ExpectNothingDone();
                 }});
    // No hook was installed, so there is no handle to give back when the program ends.
    EXPECT_EQ(sim::CountCalls("UnhookWindowsHookEx"), 0);
}

// The hook procedure is called directly here, as a simulated turn gives no way to choose the hook
// code. The keys are held and the event is a proper notch, so the code is the one reason left for
// passing it on.
TEST_F(WheelRoad, HookCodesOtherThanActionArePassedOnAtOnce)
{
    HWND editor = CreateEditor();
    sim::HoldKeys({VK_CONTROL, VK_SHIFT});
    RunScenario({[&] {
        MSLLHOOKSTRUCT event = {};
        event.pt = kEditorCentre;
        // The delta sits in the high word of mouseData. Going through WORD turns -120 into 0xFF88
        // before the shift, which gives 0xFF880000.
        event.mouseData = static_cast<DWORD>(static_cast<WORD>(-WHEEL_DELTA)) << 16;
        for (int code : {HC_NOREMOVE, -1}) {
            SCOPED_TRACE(code);
            sim::ClearCallLog();
            EXPECT_EQ(MouseWheelHook(code, WM_MOUSEWHEEL, reinterpret_cast<LPARAM>(&event)), 0);
            // An assertion that stops the test, because the next check reads the first entry of
            // the log.
            ASSERT_EQ(sim::CallNames(), kNotAWheel);
            EXPECT_EQ(sim::CallLog()[0].args,
                      (std::vector<long long>{Arg(g_mouseHook), code, static_cast<long long>(WM_MOUSEWHEEL)}));
        }
    }});
    EXPECT_FALSE(sim::Inspect(editor).exStyle & WS_EX_LAYERED);
}

// Windows calls the hook installed last first. One row therefore fixes who comes first, what the
// other hook answers, and which of the two gets to act on the turn.
struct OtherHookRow {
    const char *name;
    bool installedBeforeStart;  // then the program's hook is newer and runs first
    sim::HookAnswer answer;
    bool ctrlShift;
    int otherHookCalls;
    bool changed;
    bool windowGetsTheWheel;
};

// Earlier and later in the names tell when the other hook runs, not when it was installed. If it
// runs first and swallows, this program does not see the turn and changes nothing. If it runs
// second, it is called just for turns this program passes on, hence 0 calls in the last row.
const OtherHookRow kOtherHookRows[] = {
    {"EarlierHookPassesOn", false, sim::HookAnswer::PassOn, true, 1, true, false},
    {"EarlierHookSwallows", false, sim::HookAnswer::Swallow, true, 1, false, false},
    {"LaterHookGetsWhatThisPasses", true, sim::HookAnswer::PassOn, false, 1, false, true},
    {"LaterHookMissesWhatThisSwallows", true, sim::HookAnswer::PassOn, true, 0, true, false},
};

using HookChain = SimTableTest<OtherHookRow>;

TEST_P(HookChain, SharesTheWheelWithAnotherProgramsHook)
{
    const OtherHookRow &row = GetParam();
    HWND editor = CreateEditor();
    HHOOK other = row.installedBeforeStart ? sim::InstallOtherProcessHook(row.answer) : nullptr;
    if (row.ctrlShift)
        sim::HoldKeys({VK_CONTROL, VK_SHIFT});
    RunScenario({[&] {
                     // Installing it now, with the program already running, makes the other hook
                     // the newer one, so it is called first.
                     if (!other)
                         other = sim::InstallOtherProcessHook(row.answer);
                     sim::TurnWheel(kEditorCentre, -WHEEL_DELTA);
                 },
                 [&] {
                     // The three checks together tell who handled the turn: the other hook, this
                     // program or the window. The result of the turn itself could not tell which
                     // hook had swallowed it.
                     EXPECT_EQ(sim::OtherHookCalls(other), row.otherHookCalls);
                     EXPECT_EQ((sim::Inspect(editor).exStyle & WS_EX_LAYERED) != 0, row.changed);
                     EXPECT_EQ(WheelMessagesTo(editor), row.windowGetsTheWheel ? 1 : 0);
                 }});
}

INSTANTIATE_TEST_SUITE_P(Rows, HookChain, ::testing::ValuesIn(kOtherHookRows), RowName());

using Hotkeys = SimTest;

TEST_F(Hotkeys, RegistersTheFourCombinationsWithoutRepeat)
{
    RunScenario({[] {
        HWND main = MainWindow();
        const std::pair<int, UINT> bindings[] = {{HOTKEY_MORE_TRANSPARENT, VK_NEXT}, {HOTKEY_MORE_SOLID, VK_PRIOR},
                                                 {HOTKEY_FULLY_SOLID, VK_HOME}, {HOTKEY_GHOST, VK_END}};
        for (const auto &[id, vk] : bindings) {
            SCOPED_TRACE(id);
            EXPECT_GE(FindCallWhere("RegisterHotKey", Both(OnWindow(main), ArgsBegin({id, kCtrlAlt | MOD_NOREPEAT, vk}))), 0);
        }
        // With four matches found above, a total of four rules out any further registration.
        EXPECT_EQ(sim::CountCalls("RegisterHotKey"), 4);
        for (const sim::HotkeyView &h : sim::Hotkeys()) {
            EXPECT_EQ(h.hwnd, main);
            EXPECT_TRUE(h.noRepeat);
        }
    }});
}

// Expected state after one press: the text in the box, the window's alpha, and whether it has
// become a ghost, which here means topmost and transparent to clicks.
struct HotkeyRow {
    const char *name;
    UINT vk;
    std::wstring text;
    BYTE alpha;
    bool ghost;
};

// On a window at 50 percent that has no slot yet.
const HotkeyRow kHotkeyRows[] = {
    {"PageDownMoreSeeThrough", VK_NEXT, OpacityText(45), 115, false},
    {"PageUpMoreSolid", VK_PRIOR, OpacityText(55), 140, false},
    {"HomeFullySolidLeavesAnUntrackedWindowAlone", VK_HOME, OpacityText(100), 128, false},
    {"EndGhostMode", VK_END, GhostOnText(50), 128, true},
};

using HotkeyCommand = SimTableTest<HotkeyRow>;

TEST_P(HotkeyCommand, ActsOnTheRootOfTheForegroundWindow)
{
    const HotkeyRow &row = GetParam();
    HWND dialog = CreateHalfSolidWindow({200, 200, 800, 600});
    sim::WindowSpec shape;
    shape.className = L"Edit";
    shape.rect = {300, 300, 700, 500};
    shape.parent = dialog;
    HWND edit = sim::CreateForeignWindow(shape);
    RunScenario({[&] {
                     // The foreground window is the child control, so a command that used it as it
                     // is would change the control and not the dialog.
                     sim::SetForeground(edit);
                     EXPECT_EQ(sim::PressHotkey(kCtrlAlt, row.vk), 1);
                 },
                 [&] {
                     EXPECT_GE(FindCallWhere("GetAncestor", Both(OnWindow(edit), ArgsBegin({GA_ROOT}))), 0);
                     sim::WindowView view = sim::Inspect(dialog);
                     EXPECT_EQ(view.alpha, row.alpha);
                     // Topmost and click-through belong to ghost mode alone, so the other three
                     // commands must leave both off.
                     EXPECT_EQ(view.topmost, row.ghost);
                     EXPECT_EQ((view.exStyle & WS_EX_TRANSPARENT) != 0, row.ghost);
                     EXPECT_FALSE(sim::Inspect(edit).exStyle & WS_EX_LAYERED);
                     EXPECT_EQ(LastOsdText(), row.text);
                     RECT box = sim::Inspect(OsdWindow()).rect;
                     EXPECT_EQ(box.left, 390);  // over the dialog's centre 500, 400
                     EXPECT_EQ(box.top, 377);
                 }});
}

INSTANTIATE_TEST_SUITE_P(Rows, HotkeyCommand, ::testing::ValuesIn(kHotkeyRows), RowName());

// Each of the four keys is pressed over each of four foregrounds, 16 cases within one run of the
// program. A case takes two actions, one to press and one to check once the message has been
// handled.
TEST_F(Hotkeys, DoNothingWithoutAForeignForegroundWindow)
{
    sim::WindowSpec shape;
    shape.pid = 777;
    shape.className = L"Progman";
    shape.rect = {0, 0, 1920, 1080};
    HWND desktop = sim::CreateForeignWindow(shape);
    struct Foreground {
        const char *name;
        // A function and not a handle, because the program's own windows do not exist yet when
        // this list is built; it is called when the action runs.
        std::function<HWND()> window;
    };
    const Foreground foregrounds[] = {
        {"no window", [] { return HWND(nullptr); }},
        {"main window", [] { return MainWindow(); }},
        {"OSD window", [] { return OsdWindow(); }},
        {"desktop", [=] { return desktop; }},
    };
    const UINT keys[] = {VK_NEXT, VK_PRIOR, VK_HOME, VK_END};
    for (const Foreground &foreground : foregrounds) {
        for (UINT vk : keys) {
            std::string name = std::string(foreground.name) + ", key " + std::to_string(vk);
            sim::PushAction([=] {
                sim::ClearCallLog();
                sim::SetForeground(foreground.window());
                EXPECT_EQ(sim::PressHotkey(kCtrlAlt, vk), 1) << name;
            });
            sim::PushAction([=] {
                SCOPED_TRACE(name);
                // Exactly one message was dispatched, the hotkey's. The key did reach the program,
                // and handling it led to no further message.
                EXPECT_EQ(sim::CountCalls("DispatchMessageW"), 1);
                ExpectNothingDone();
                // A box that was shown and hidden again would pass the visibility check, but
                // showing it would have left this timer running.
                EXPECT_FALSE(sim::FindTimer(MainWindow(), TIMER_OSD_HIDE).has_value());
            });
        }
    }
    // The actions are queued by hand here instead of through RunScenario, so the program has to be
    // told to exit at the end; RunProgram would otherwise not return.
    sim::PushAction(ExitProgram());
    EXPECT_EQ(sim::RunProgram().exitCode, 0);
}

TEST_F(Hotkeys, UnknownIdDoesNothing)
{
    HWND editor = CreateEditor();
    RunScenario({[&] {
        // An ordinary window is in front, one that the real commands would change, so the id alone
        // accounts for nothing happening.
        sim::SetForeground(editor);
        // Just below and just above the ids in use, and two negative values that arrive as very
        // large unsigned numbers.
        for (WPARAM id : {WPARAM(0), WPARAM(HOTKEY_GHOST + 1), WPARAM(-1), WPARAM(-2)}) {
            SCOPED_TRACE(id);
            sim::ClearCallLog();
            // The message is sent and not posted, so it has been handled when the call returns and
            // the checks can follow in the same step.
            EXPECT_EQ(sim::SendFromOtherProcess(MainWindow(), WM_HOTKEY, id, 0), 0);
            ExpectNothingDone();
        }
    }});
    EXPECT_FALSE(sim::Inspect(editor).exStyle & WS_EX_LAYERED);
}

TEST_F(Hotkeys, HeldCombinationGivesOneStep)
{
    HWND editor = CreateEditor();
    RunScenario({[&] {
                     sim::SetForeground(editor);
                     sim::ClearCallLog();
                     // The combination is held for ten key-downs but gives one hotkey message,
                     // because it was registered with MOD_NOREPEAT. Ten steps would have brought
                     // the window down to 50 percent.
                     EXPECT_EQ(sim::PressHotkey(kCtrlAlt, VK_NEXT, 10), 1);
                 },
                 [&] {
                     EXPECT_EQ(PercentOf(editor), 95);
                     EXPECT_EQ(OsdTextsDrawn(), (std::vector<std::wstring>{OpacityText(95)}));
                 }});
}

struct TakenHotkeyRow {
    const char *name;
    UINT takenVk;
    int takenId;
    std::vector<std::wstring> texts;  // after Page Down, Page Up, Home and End on one window
};

// Each row lists what the three remaining keys show on a solid window. With Page Down taken, Page
// Up and Home both stay at 100. Ghost mode makes a fully solid window 60 percent, so each row
// where End still works finishes with that text.
const TakenHotkeyRow kTakenHotkeyRows[] = {
    {"EndTaken", VK_END, 4, {OpacityText(95), OpacityText(100), OpacityText(100)}},
    {"PageDownTaken", VK_NEXT, 1, {OpacityText(100), OpacityText(100), GhostOnText(60)}},
    {"PageUpTaken", VK_PRIOR, 2, {OpacityText(95), OpacityText(100), GhostOnText(60)}},
    {"HomeTaken", VK_HOME, 3, {OpacityText(95), OpacityText(100), GhostOnText(60)}},
};

using TakenHotkey = SimTableTest<TakenHotkeyRow>;

TEST_P(TakenHotkey, OthersAndTheWheelStillWork)
{
    const TakenHotkeyRow &row = GetParam();
    // The combination is taken before the program starts, so its own registration fails. If taking
    // it did not work, the rest would prove nothing, so the test stops here.
    ASSERT_TRUE(sim::TakeHotkey(kCtrlAlt, row.takenVk));
    HWND editor = CreateEditor();
    sim::WindowSpec shape;
    shape.rect = {1000, 100, 1800, 700};
    sim::CreateForeignWindow(shape);  // for the wheel: a ghost editor would let it through
    HWND main = nullptr;
    RunScenario({[&] {
                     main = MainWindow();
                     EXPECT_EQ(sim::CountCalls("RegisterHotKey"), 4);  // all attempted
                     int registered = 0;
                     for (const sim::HotkeyView &h : sim::Hotkeys()) {
                         // The list also holds the combination owned by the other program, which
                         // must not be counted as one of this program's.
                         if (h.pid == sim::kProgramPid) {
                             ++registered;
                             EXPECT_NE(h.id, row.takenId);
                         }
                     }
                     EXPECT_EQ(registered, 3);
                     sim::SetForeground(editor);
                     for (UINT vk : {VK_NEXT, VK_PRIOR, VK_HOME, VK_END})
                         EXPECT_EQ(sim::PressHotkey(kCtrlAlt, vk), vk == row.takenVk ? 0 : 1);
                 },
                 [&] {
                     // All the presses were made in one step, so the box is judged by how often it
                     // was shown and by its last text. The log has not been cleared, so the count
                     // runs from the start of the program.
                     EXPECT_EQ(OsdShowsSince(0), 3);
                     EXPECT_EQ(LastOsdText(), row.texts.back());
                     sim::HoldKeys({VK_CONTROL, VK_SHIFT});
                     EXPECT_TRUE(sim::TurnWheel({1400, 400}, -WHEEL_DELTA));
                 },
                 [&] { EXPECT_EQ(LastOsdText(), OpacityText(95)); }});
    // Unregistered whether or not each was registered.
    for (int id = 1; id <= 4; ++id)
        EXPECT_GE(FindCallWhere("UnregisterHotKey", Both(OnWindow(main), ArgsBegin({id}))), 0) << id;
}

INSTANTIATE_TEST_SUITE_P(Rows, TakenHotkey, ::testing::ValuesIn(kTakenHotkeyRows), RowName());

}  // namespace
