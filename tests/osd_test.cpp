// The on-screen display: sizes, placement, painting and its life on screen, run through wWinMain.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "feedback/osd.h"
#include "shared/identifiers.h"
#include "shared/process_values.h"
#include "tests/support/call_order.h"
#include "tests/support/program_texts.h"
#include "tests/support/scenario.h"
#include "tests/support/shown_texts.h"
#include "tests/support/window_shapes.h"

namespace {

// 800 by 600, so its centre is kEditorCentre: (100 + 900) / 2 = 500 and (100 + 700) / 2 = 400.
const RECT kEditorRect = {100, 100, 900, 700};
const POINT kEditorCentre = {500, 400};
// Shares its x with kEditorCentre, so a box over the editor and one below the cursor have the same
// left edge and differ in their top alone: 377 against 324 at 96 dpi.
const POINT kCursor = {500, 300};

// The screen a row runs on: its dpi, its monitors (none: the one 1920 x 1080), the cursor at kCursor.
void SetUpScreen(int dpi, const std::vector<sim::Monitor> &monitors)
{
    sim::SetScreenDpi(dpi);
    if (!monitors.empty())
        sim::SetMonitors(monitors);
    sim::SetCursorPosition(kCursor);
}

// Ctrl+Shift held and one notch down at `at`; the keys stay held for the next action.
std::function<void()> WheelDown(POINT at)
{
    return [at] {
        sim::HoldKeys({VK_CONTROL, VK_SHIFT});
        sim::TurnWheel(at, -WHEEL_DELTA);
    };
}

// Looks the window up afresh at each call, so it can be used only while the program is running and
// the box's window exists.
RECT OsdRect() { return sim::Inspect(OsdWindow()).rect; }

// A show as the program's loop ends it: with the WM_PAINT that it leaves delivered.
void ShowAndPaint(HWND window, const std::wstring &text)
{
    ShowOsd(window, text.c_str());
    sim::FinishPaint(OsdWindow());
}

// RECT has no operator== of its own, so the fields are compared one by one.
bool SameRect(const RECT &a, const RECT &b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}


// The lengths at 96 dpi and what they become at other scales. The halves are written out because
// they come from the scaled length by integer division: at 120 dpi 46 becomes 57.5, rounded to 58,
// with half 29, while 220 becomes 275, with half 137. A negative fontHeight asks CreateFontW for a
// character height instead of a cell height.
struct LengthsRow {
    const char *name;
    int dpi;
    int width, height, halfWidth, halfHeight, cursorGap, corner, fontHeight;
};

const LengthsRow kLengthsRows[] = {
    {"Dpi96", 96, 220, 46, 110, 23, 24, 12, -16},
    {"Dpi120", 120, 275, 58, 137, 29, 30, 15, -20},
    {"Dpi144", 144, 330, 69, 165, 34, 36, 18, -24},
    {"Dpi192", 192, 440, 92, 220, 46, 48, 24, -32},
};

using OsdLengths = SimTableTest<LengthsRow>;

// Checks the scaled lengths first by themselves, then in the window's rectangle, its region and
// its font, so a failure tells whether the scaling or its use went wrong.
TEST_P(OsdLengths, FollowTheScreenDpi)
{
    const LengthsRow &row = GetParam();
    sim::SetScreenDpi(row.dpi);
    sim::SetCursorPosition(kCursor);
    // Fills the work area of the default monitor, so the box lies far from the edges and no
    // pulling inside disturbs the expected place.
    HWND window = CreateWindowAt({0, 0, 1920, 1040});  // centre 960, 520
    RunScenario({[&] {
        EXPECT_EQ(ScaleForDpi(220, row.dpi), row.width);
        EXPECT_EQ(ScaleForDpi(46, row.dpi), row.height);
        EXPECT_EQ(ScaleForDpi(24, row.dpi), row.cursorGap);
        EXPECT_EQ(ScaleForDpi(12, row.dpi), row.corner);
        // Before the first show there is already one font, made at start-up for the screen dpi.
        ASSERT_EQ(sim::FontsCreated().size(), 1u);
        EXPECT_EQ(sim::FontsCreated()[0].height, row.fontHeight);

        ShowAndPaint(window, OpacityText(95));
        // Taken after the show over the window. At 120 dpi it starts at 960 - 137 = 823 and 520 -
        // 29 = 491.
        RECT box = OsdRect();
        EXPECT_EQ(box.left, 960 - row.halfWidth);
        EXPECT_EQ(box.top, 520 - row.halfHeight);
        EXPECT_EQ(box.right - box.left, row.width);
        EXPECT_EQ(box.bottom - box.top, row.height);
        std::optional<sim::RegionInfo> region = sim::Inspect(OsdWindow()).region;
        ASSERT_TRUE(region.has_value());
        EXPECT_EQ(region->left, 0);
        EXPECT_EQ(region->top, 0);
        // One more than the box's size, because a rounded region leaves out its right and bottom
        // edge: a box 220 wide needs 221, or its last column would be cut off.
        EXPECT_EQ(region->right, row.width + 1);
        EXPECT_EQ(region->bottom, row.height + 1);
        EXPECT_EQ(region->ellipseWidth, row.corner);
        EXPECT_EQ(region->ellipseHeight, row.corner);
        EXPECT_GE(FindCallWhere("SetWindowRgn", Both(OnWindow(OsdWindow()), [](const sim::Call &c) {
                                    return c.args.size() == 2 && c.args[1] == FALSE;  // without redrawing
                                })),
                  0);

        // With no window the box hangs below the cursor, centred on it. At 120 dpi that is left
        // 500 - 137 = 363 and top 300 + 30 = 330.
        ShowAndPaint(nullptr, OpacityText(95));
        EXPECT_EQ(OsdRect().left, kCursor.x - row.width / 2);
        EXPECT_EQ(OsdRect().top, kCursor.y + row.cursorGap);
    }});
}

// RowName() is the name generator. Gtest accepts only unique names made of letters, digits and
// underscores, so a new row's name has to keep to that. Names used just in SCOPED_TRACE, further
// down, may hold spaces.
INSTANTIATE_TEST_SUITE_P(Rows, OsdLengths, ::testing::ValuesIn(kLengthsRows), RowName());

// DestroyedWindow differs from NoWindow in that ShowOsd gets a handle that is not null but no
// longer belongs to a window. Both are expected to end below the cursor.
enum class Target { Window, NoWindow, DestroyedWindow };

// The expected places follow from clamping the box's centre, not its edges. The centre is held
// between the work area's edges moved inward by half the box. With {1800, 900, 2400, 1300} at 144
// dpi the centre y of 1100 is pulled to 1040 - 34 = 1006, so the top is 1006 - 34 = 972, and the
// height of 69 ends at 1041, one pixel over.
struct PlacementRow {
    const char *name;
    int dpi;
    std::vector<sim::Monitor> monitors;  // empty: one 1920 x 1080 monitor, work area 0, 0, 1920, 1040
    Target target;
    RECT rect;
    bool monitorInfoFails;
    // The box's top left corner. Where the limits cross, the right and bottom ones win: in a work
    // area 200 wide the centre goes to 200 - 110 = 90 and the left to -20. A failed
    // GetMonitorInfoW gives the result of an all-zero work area, -220 and -46. A centre between
    // pixels is cut toward zero: (-1001 - 100) / 2 is -550, so the left is -660.
    POINT at;
};

// The monitor's rectangle first, then its work area, which is 40 pixels shorter at the bottom, as
// with a taskbar there.
const sim::Monitor kPrimary = {{0, 0, 1920, 1080}, {0, 0, 1920, 1040}};

// The cursor is at 500, 300 in every row.
const PlacementRow kPlacementRows[] = {
    {"OverTheWindowCentre", 96, {}, Target::Window, {100, 50, 900, 650}, false, {390, 327}},
    {"MaximisedWindow", 96, {}, Target::Window, {-8, -8, 1928, 1048}, false, {850, 497}},
    {"PulledInsideTheWorkArea", 96, {}, Target::Window, {1800, 900, 2400, 1300}, false, {1700, 994}},
    {"PulledInsideAt144LeavesOnePixelOver", 144, {}, Target::Window, {1800, 900, 2400, 1300}, false, {1590, 972}},
    {"MonitorOnTheLeftTruncatesTowardZero", 96, {kPrimary, {{-1920, 0, 0, 1080}, {-1920, 0, 0, 1040}}},
     Target::Window, {-1001, 101, -100, 600}, false, {-660, 327}},
    {"KeptBelowATaskbarAtTheTop", 96, {{{0, 0, 1920, 1080}, {0, 40, 1920, 1080}}}, Target::Window,
     {100, 0, 900, 30}, false, {390, 40}},
    {"OffAllMonitorsGoesToTheNearest", 96, {kPrimary, {{1920, 0, 3840, 1080}, {1920, 0, 3840, 1040}}},
     Target::Window, {5000, 100, 5800, 700}, false, {3620, 377}},
    {"CentreAboveAndLeftOfTheWorkArea", 96, {}, Target::Window, {-32000, -32000, -31840, -31973}, false, {0, 0}},
    {"WorkAreaSmallerThanTheBox", 96, {{{0, 0, 200, 100}, {0, 0, 200, 40}}}, Target::Window, {0, 0, 200, 100},
     false, {-20, -6}},
    {"MonitorInfoFails", 96, {}, Target::Window, {100, 50, 900, 650}, true, {-220, -46}},
    {"ZeroHeightStillOverTheWindow", 96, {}, Target::Window, {100, 300, 900, 300}, false, {390, 277}},
    {"NegativeHeightStillOverTheWindow", 96, {}, Target::Window, {100, 400, 900, 300}, false, {390, 327}},
    {"ZeroWidthBelowTheCursor", 96, {}, Target::Window, {500, 100, 500, 700}, false, {390, 324}},
    {"NegativeWidthBelowTheCursor", 96, {}, Target::Window, {600, 100, 500, 700}, false, {390, 324}},
    {"NoWindowBelowTheCursor", 96, {}, Target::NoWindow, {}, false, {390, 324}},
    {"NoWindowBelowTheCursorAt144", 144, {}, Target::NoWindow, {}, false, {335, 336}},
    {"DestroyedWindowBelowTheCursor", 96, {}, Target::DestroyedWindow, {100, 50, 900, 650}, false, {390, 324}},
};

using OsdPlacement = SimTableTest<PlacementRow>;

// Width decides whether a window can carry the box. One of zero or negative width sends it below
// the cursor, while zero or negative height still gives a usable centre: top 400 and bottom 300
// make 350, and the box starts at 327.
TEST_P(OsdPlacement, PutsTheBoxOverTheWindowOrBelowTheCursor)
{
    const PlacementRow &row = GetParam();
    SetUpScreen(row.dpi, row.monitors);
    HWND window = row.target == Target::NoWindow ? nullptr : CreateWindowAt(row.rect);
    // Done before the program starts, so the handle is already stale when ShowOsd receives it.
    if (row.target == Target::DestroyedWindow)
        sim::DestroyForeignWindow(window);
    RunScenario({[&] {
        // Set inside the action and just before the show, so the failure meets the lookup that
        // places the box.
        if (row.monitorInfoFails)
            sim::FailCall("GetMonitorInfoW");
        ShowAndPaint(window, OpacityText(95));
        RECT box = OsdRect();
        EXPECT_EQ(box.left, row.at.x);
        EXPECT_EQ(box.top, row.at.y);
        EXPECT_EQ(box.right - box.left, ScaleForDpi(220, row.dpi));
        EXPECT_EQ(box.bottom - box.top, ScaleForDpi(46, row.dpi));
        EXPECT_TRUE(sim::Inspect(OsdWindow()).visible);
    }});
}

INSTANTIATE_TEST_SUITE_P(Rows, OsdPlacement, ::testing::ValuesIn(kPlacementRows), RowName());

const sim::Monitor kRightOfPrimary = {{1920, 0, 3840, 1080}, {1920, 0, 3840, 1040}};
const sim::Monitor kShortWorkArea = {{0, 0, 1920, 1080}, {0, 0, 1920, 360}};  // a taskbar taller than the rest
// The length counts in the rows below: 41 characters of 8 pixels are 328, and with 16 pixels of
// margin on either side the box becomes 360 wide.
const wchar_t *const kCantChange = program_text::TEXT_CANT_CHANGE;  // 41 characters
// 38 characters of 8 pixels are 304, plus the margins 336, so the box over the editor runs from
// 332 to 668.
const wchar_t *const kOwnTransparency = program_text::TEXT_DRAWS_OWN_TRANSPARENCY;  // 38 characters

// The box is as wide as the text plus a margin of 16 pixels at 96 dpi on either side, with the
// plain box of 220 as the least. 23 characters need 184 + 32 = 216 and fit; 24 need 224 and widen
// it. Margins and character widths grow with the dpi: at 144, 41 characters need 492 + 48 = 540.
struct WidthRow {
    const char *name;
    int dpi;
    std::wstring text;
    std::vector<sim::Monitor> monitors;  // empty: one 1920 x 1080 monitor, work area 0, 0, 1920, 1040
    Target target;                       // the window is 100, 100, 900, 700; the cursor at 500, 300
    // The work area's width caps the box, but the plain width wins over that cap: in a work area
    // 200 wide it stays 220. Below the cursor the cap still applies, yet the box is not pulled
    // inside, so with a work area 300 wide it runs from 350 to 650 around the cursor at 500.
    RECT box;
};

// Measured in the simulated font, a character is half the font's height wide: 8 pixels at 96 dpi.
const WidthRow kWidthRows[] = {
    {"ShortTextKeepsThePlainBox", 96, OpacityText(95), {}, Target::Window, {390, 377, 610, 423}},
    {"TextOf23FitsThePlainBox", 96, L"abcdefghijklmnopqrstuvw", {}, Target::Window, {390, 377, 610, 423}},
    {"TextOf24WidensIt", 96, L"abcdefghijklmnopqrstuvwx", {}, Target::Window, {388, 377, 612, 423}},
    {"CantChange", 96, kCantChange, {}, Target::Window, {320, 377, 680, 423}},
    {"OwnTransparency", 96, kOwnTransparency, {}, Target::Window, {332, 377, 668, 423}},
    {"CantChangeAt144", 144, kCantChange, {}, Target::Window, {230, 366, 770, 435}},
    {"CantChangeAt120", 120, kCantChange, {}, Target::Window, {275, 371, 725, 429}},
    {"CantChangeBelowTheCursor", 96, kCantChange, {}, Target::NoWindow, {320, 324, 680, 370}},
    {"NoWiderThanTheWorkArea", 96, kCantChange, {{{0, 0, 300, 1080}, {0, 0, 300, 1040}}}, Target::Window,
     {0, 377, 300, 423}},
    {"NoWiderThanTheCursorsWorkArea", 96, kCantChange, {{{0, 0, 300, 1080}, {0, 0, 300, 1040}}}, Target::NoWindow,
     {350, 324, 650, 370}},
    {"NeverNarrowerThanThePlainBox", 96, kCantChange, {{{0, 0, 200, 1080}, {0, 0, 200, 1040}}}, Target::Window,
     {-20, 377, 200, 423}},
    {"PulledInsideTheWorkAreaByItsNewHalfWidth", 96, kCantChange, {{{0, 0, 1920, 1080}, {1000, 0, 1920, 1040}}},
     Target::Window, {1000, 377, 1360, 423}},
};

using OsdWidth = SimTableTest<WidthRow>;

// Follows the text through both uses, the measuring that sets the width and the drawing that fills
// it. Both must use the same font and the same single-line, no-prefix rules, or a text would be
// cut off or sit in a box of the wrong width.
TEST_P(OsdWidth, FitsTheTextWithAMarginEachSide)
{
    const WidthRow &row = GetParam();
    SetUpScreen(row.dpi, row.monitors);
    HWND window = row.target == Target::Window ? CreateWindowAt({100, 100, 900, 700}) : nullptr;
    std::wstring text = row.text;
    RunScenario({[&] {
        ShowAndPaint(window, text.c_str());
        RECT box = OsdRect();
        EXPECT_TRUE(SameRect(box, row.box)) << box.left << ", " << box.top << ", " << box.right << ", " << box.bottom;
        std::optional<sim::RegionInfo> region = sim::Inspect(OsdWindow()).region;
        ASSERT_TRUE(region.has_value());
        // The region has to be rebuilt together with the width. One left from a narrower box would
        // clip the wider one.
        EXPECT_EQ(region->right, row.box.right - row.box.left + 1);
        EXPECT_EQ(region->bottom, row.box.bottom - row.box.top + 1);
        // Measured in the font it is drawn in, on one line, an ampersand as itself.
        int measured = FindCallWhere("DrawTextW", [](const sim::Call &c) { return !DrewText(c); });
        // DrewText tells drawing from measuring, so this finds the first DrawTextW that only
        // measured. Its index gives the device context and the text for the checks that follow.
        ASSERT_GE(measured, 0);
        EXPECT_EQ(sim::CallLog()[measured].args.at(2), DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
        EXPECT_EQ(sim::CallLog()[measured].texts.at(0), text);
        // The font must be selected into the very context that is measured, and before the
        // measuring. A fresh screen context holds the system's default font, whose widths would be
        // wrong.
        EXPECT_TRUE(CallsInOrder({{"SelectObject", ArgsBegin({sim::CallLog()[measured].args[0], Arg(g_osdFont)})},
                                  {"DrawTextW", ArgsBegin({sim::CallLog()[measured].args[0]})},
                                  {"ReleaseDC"}}));
        const std::vector<sim::PaintOp> &ops = sim::PaintOpsOf(OsdWindow());
        // One fill of the background, then one text. The checks on ops[1] rely on that order.
        ASSERT_EQ(ops.size(), 2u);
        EXPECT_EQ(ops[1].text, text);
        // The text's rectangle spans the full new width, so centring it leaves the margins equal.
        EXPECT_EQ(ops[1].rect.right, row.box.right - row.box.left);
        EXPECT_EQ(sim::LiveDCs(), 0);
    }});
}

INSTANTIATE_TEST_SUITE_P(Rows, OsdWidth, ::testing::ValuesIn(kWidthRows), RowName());

// Works gives the dpi of the monitor itself. The other three are ways of not getting it: the
// process is refused per-monitor awareness, shcore.dll is absent, or GetDpiForMonitor returns an
// error. Each of them must fall back to the screen dpi.
enum class Lookup { Works, AwarenessRefused, NoShcore, Fails };

// The screen dpi and the second monitor's dpi differ in each row, so the box's size tells which of
// the two was used: with 120 and 144 a fallback gives a width of 275, the monitor's own dpi 330.
struct MonitorDpiRow {
    const char *name;
    int screenDpi, primaryDpi, secondDpi;  // 0: the monitor has the screen dpi
    Lookup lookup;
    Target target;  // on the second monitor: the window 2200, 100, 3000, 700 or the cursor at 2600, 300
    // Around 2600, the x of both the window's centre and the cursor. At 120 dpi the left is 2600 -
    // 137 = 2463 and the right 2463 + 275 = 2738.
    RECT box;
    int corner, fontHeight;
};

const MonitorDpiRow kMonitorDpiRows[] = {
    {"SecondMonitorAt144", 96, 0, 144, Lookup::Works, Target::Window, {2435, 366, 2765, 435}, 18, -24},
    {"SecondMonitorAt144BelowTheCursor", 96, 0, 144, Lookup::Works, Target::NoWindow, {2435, 336, 2765, 405}, 18,
     -24},
    {"SecondMonitorAt96BesideAPrimaryAt192", 192, 0, 96, Lookup::Works, Target::Window, {2490, 377, 2710, 423}, 12,
     -16},
    {"SecondMonitorAt120", 96, 0, 120, Lookup::Works, Target::Window, {2463, 371, 2738, 429}, 15, -20},
    {"BelowNinetySixCountsAs96", 96, 0, 72, Lookup::Works, Target::Window, {2490, 377, 2710, 423}, 12, -16},
    {"SystemAwareGetsTheScreenDpi", 120, 0, 144, Lookup::AwarenessRefused, Target::Window, {2463, 371, 2738, 429}, 15,
     -20},
    {"WithoutShcoreTheScreenDpi", 120, 0, 144, Lookup::NoShcore, Target::Window, {2463, 371, 2738, 429}, 15, -20},
    {"FailedLookupTheScreenDpi", 120, 0, 144, Lookup::Fails, Target::NoWindow, {2463, 330, 2738, 388}, 15, -20},
};

using OsdMonitorDpi = SimTableTest<MonitorDpiRow>;

// The start-up font is made for the screen dpi, before a monitor is known, so a show on a monitor
// of another scale has to replace the font as well as resize the box.
TEST_P(OsdMonitorDpi, SizesTheBoxForTheMonitorItAppearsOn)
{
    const MonitorDpiRow &row = GetParam();
    sim::SetScreenDpi(row.screenDpi);
    sim::SetMonitors({kPrimary, kRightOfPrimary});
    sim::SetMonitorDpi(0, row.primaryDpi);
    sim::SetMonitorDpi(1, row.secondDpi);
    // The function is present in each row. The second argument decides whether it accepts the
    // awareness asked of it.
    sim::SetDpiContextFunction(true, row.lookup != Lookup::AwarenessRefused);
    sim::SetShcorePresent(row.lookup != Lookup::NoShcore);
    sim::SetCursorPosition({2600, 300});
    HWND window = row.target == Target::Window ? CreateWindowAt({2200, 100, 3000, 700}) : nullptr;
    RunScenario({[&] {
        // Armed once the program is running, so the lookup made for the show is the one that
        // fails.
        if (row.lookup == Lookup::Fails)
            sim::FailCall("GetDpiForMonitor", ERROR_INVALID_PARAMETER);
        ShowAndPaint(window, OpacityText(95));
        RECT box = OsdRect();
        EXPECT_TRUE(SameRect(box, row.box)) << box.left << ", " << box.top << ", " << box.right << ", " << box.bottom;
        std::optional<sim::RegionInfo> region = sim::Inspect(OsdWindow()).region;
        ASSERT_TRUE(region.has_value());
        EXPECT_EQ(region->ellipseWidth, row.corner);
        EXPECT_EQ(region->ellipseHeight, row.corner);
        ASSERT_TRUE(sim::FontOf(g_osdFont).has_value());
        EXPECT_EQ(sim::FontOf(g_osdFont)->height, row.fontHeight);
        // Where the monitor's scale differs from the screen's a second font was made, so one live
        // font means the start-up font was freed.
        EXPECT_EQ(sim::LiveFonts(), 1);
        // The second operation is the text. It must be drawn in the font that is current now, not
        // in a handle kept from before the change.
        EXPECT_EQ(sim::PaintOpsOf(OsdWindow()).at(1).font, g_osdFont);
        // Only from the system folder, never from the program's own.
        EXPECT_GE(FindCallWhere("LoadLibraryExW",
                                Both(FirstText(L"shcore.dll"), ArgsBegin({0, LOAD_LIBRARY_SEARCH_SYSTEM32}))),
                  0);
    }});
}

INSTANTIATE_TEST_SUITE_P(Rows, OsdMonitorDpi, ::testing::ValuesIn(kMonitorDpiRows), RowName());

// The rows build on each other: the box, its font and the count of fonts carry over from one show
// to the next. Adding, removing or reordering a row changes fontsCreated in those after it.
struct ScaleChangeRow {
    const char *name;
    int primaryDpi;  // set while the program runs; 0 stays at the screen dpi
    int secondDpi;
    POINT over;      // the window's centre
    int width, fontHeight;
    // Rises by one where the scale differs from that of the show before, and stays where it is the
    // same. Going back to 144 after 120 makes a new font, since the earlier one was deleted and
    // not kept for reuse.
    size_t fontsCreated;  // since start-up, the start-up font included
};

using OsdDpiChange = SimTest;

// The screen dpi is 96 when the program starts; each row is one show after the change.
const ScaleChangeRow kScaleChangeRows[] = {
    {"primary at 96", 0, 0, {500, 400}, 220, -16, 1},
    {"primary to 144", 144, 0, {500, 400}, 330, -24, 2},
    {"primary stays at 144", 144, 0, {500, 400}, 330, -24, 2},
    {"over to the second monitor at 120", 144, 120, {2600, 400}, 275, -20, 3},
    {"back to the primary", 144, 120, {500, 400}, 330, -24, 4},
    {"primary back to 96", 96, 120, {500, 400}, 220, -16, 5},
};

// One scenario runs through the whole table, because what is tested is the passage from one scale
// to the next and not the scales by themselves.
TEST_F(OsdDpiChange, FollowsTheScaleChangedWhileRunningWithOneFontAtATime)
{
    sim::SetMonitors({kPrimary, kRightOfPrimary});
    HWND window = CreateWindowAt(kEditorRect);
    RunScenario({[&] {
        for (const ScaleChangeRow &row : kScaleChangeRows) {
            SCOPED_TRACE(row.name);
            sim::SetMonitorDpi(0, row.primaryDpi);
            sim::SetMonitorDpi(1, row.secondDpi);
            // Builds an 800 by 600 window around the row's centre, so {2600, 400} puts it wholly
            // on the second monitor, which begins at 1920.
            sim::SetWindowRectAsOwner(window, {row.over.x - 400, row.over.y - 300, row.over.x + 400, row.over.y + 300});
            ShowAndPaint(window, OpacityText(95));
            EXPECT_EQ(OsdRect().right - OsdRect().left, row.width);
            EXPECT_EQ(OsdRect().left, row.over.x - row.width / 2);
            EXPECT_EQ(sim::FontsCreated().size(), row.fontsCreated);
            ASSERT_TRUE(sim::FontOf(g_osdFont).has_value());
            EXPECT_EQ(sim::FontOf(g_osdFont)->height, row.fontHeight);
            EXPECT_EQ(sim::LiveFonts(), 1);  // the one it replaced was deleted
            EXPECT_EQ(sim::PaintOpsOf(OsdWindow()).at(1).font, g_osdFont);
        }
        // The dpi read at start-up stays as it was. The box follows its monitor without changing
        // that global value for the rest of the program.
        EXPECT_EQ(g_screenDpi, 96);
    }});
    EXPECT_EQ(sim::LiveFonts(), 0);  // the last one was deleted at the end
}

// A failed CreateFontW must not cost the box its text. The old font may be deleted only after the
// new one exists; otherwise g_osdFont would name a dead handle and the text would be drawn in a
// default font.
TEST_F(OsdDpiChange, KeepsItsFontWhereOneForTheNewDpiCannotBeMade)
{
    HWND window = CreateWindowAt(kEditorRect);
    RunScenario({[&] {
        HFONT first = g_osdFont;
        sim::SetMonitorDpi(0, 144);
        // The last argument limits the failure to one call, so the next show can succeed.
        sim::FailCall("CreateFontW", ERROR_NOT_ENOUGH_MEMORY, 1);
        ShowAndPaint(window, OpacityText(95));
        EXPECT_EQ(g_osdFont, first);
        EXPECT_EQ(sim::PaintOpsOf(OsdWindow()).at(1).font, first);
        // The box takes its new size of 330 even though the text is still drawn in the smaller
        // font.
        EXPECT_EQ(OsdRect().right - OsdRect().left, 330);
        // The failed attempt must not be remembered as done: this show is at the same place and
        // scale as the last, and still has to make the font.
        ShowOsd(window, OpacityText(90).c_str());  // tried again, and made this time
        EXPECT_NE(g_osdFont, first);
        EXPECT_FALSE(sim::FontOf(first).has_value());
        ASSERT_TRUE(sim::FontOf(g_osdFont).has_value());
        EXPECT_EQ(sim::FontOf(g_osdFont)->height, -24);
        EXPECT_EQ(sim::LiveFonts(), 1);
    }});
}

using OsdText = SimTest;

// The lengths run from long to short and back, so characters left over from a longer text would
// show up in a shorter one. 300, 128 and 127 all come down to the same 127 characters, so those
// shows also pass through the case where the text has not changed.
TEST_F(OsdText, ShowsAtMost127Characters)
{
    HWND editor = CreateWindowAt(kEditorRect);
    RunScenario({[&] {
        for (size_t length : {300, 128, 127, 1, 0, 126, 129}) {
            SCOPED_TRACE(length);
            std::wstring text;
            for (size_t i = 0; i < length; ++i)
                text += static_cast<wchar_t>(L'a' + i % 26);
            ShowAndPaint(editor, text.c_str());
            const std::vector<sim::PaintOp> &ops = sim::PaintOpsOf(OsdWindow());
            ASSERT_EQ(ops.size(), 2u);  // an empty text still gets its box
            EXPECT_EQ(ops[0].kind, sim::PaintOp::Fill);
            EXPECT_EQ(ops[1].text, text.substr(0, 127));
            EXPECT_TRUE(sim::Inspect(OsdWindow()).visible);
        }
    }});
}

// Checks what reaches the screen and in what order: the background must come first, since filling
// after the text would cover it.
TEST_F(OsdText, PaintFillsTheBoxAndDrawsTheTextCentredOnOneLine)
{
    HWND editor = CreateWindowAt(kEditorRect);
    RunScenario({[&] {
        HWND osd = OsdWindow();
        // Drops the calls made at start-up, so the searches below meet those of this show.
        sim::ClearCallLog();
        ShowAndPaint(editor, L"R&D 50%");
        // Painted before ShowOsd returns.
        EXPECT_FALSE(sim::Inspect(osd).invalid);
        const std::vector<sim::PaintOp> &ops = sim::PaintOpsOf(osd);
        ASSERT_EQ(ops.size(), 2u);
        const RECT client = {0, 0, 220, 46};
        const sim::PaintOp &fill = ops[0], &text = ops[1];
        EXPECT_EQ(fill.kind, sim::PaintOp::Fill);
        // A COLORREF keeps blue in its high byte, so this is red 0x20, green 0x24 and blue 0x2C.
        EXPECT_EQ(fill.color, 0x2C2420u);
        EXPECT_TRUE(SameRect(fill.rect, client));
        EXPECT_EQ(text.kind, sim::PaintOp::Text);
        EXPECT_TRUE(SameRect(text.rect, client));
        EXPECT_EQ(text.text, L"R&D 50%");  // an ampersand is no prefix
        // -1 lets DrawTextW find the end itself, so the stored text must be terminated, even when
        // it was cut to 127 characters.
        EXPECT_EQ(text.count, -1);
        EXPECT_EQ(text.format, static_cast<UINT>(DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX));
        EXPECT_EQ(text.color, RGB(255, 255, 255));
        // Without this the glyphs would be drawn on blocks of the context's background colour
        // instead of on the fill.
        EXPECT_EQ(text.bkMode, TRANSPARENT);
        EXPECT_EQ(text.font, g_osdFont);
        int fillCall = sim::FindCall("FillRect");
        ASSERT_GE(fillCall, 0);
        // The recorded arguments hold the rectangle as four numbers after the device context,
        // which puts the brush at index 5. Its handle is then looked for in DeleteObject, to prove
        // that the same brush is freed.
        long long brush = sim::CallLog()[fillCall].args.at(5);
        // The brush lives for the fill alone.
        EXPECT_TRUE(CallsInOrder({{"BeginPaint", OnWindow(osd)},
                                  {"CreateSolidBrush", ArgsBegin({0x2C2420})},
                                  {"FillRect"},
                                  {"DeleteObject", ArgsBegin({brush})},
                                  {"DrawTextW"},
                                  {"EndPaint", OnWindow(osd)}}));
        EXPECT_EQ(OsdTextsDrawn(), std::vector<std::wstring>{L"R&D 50%"});
        EXPECT_EQ(sim::LiveBrushes(), 0);
        EXPECT_EQ(sim::LiveDCs(), 0);
        sim::WindowView view = sim::Inspect(osd);
        // Each BeginPaint needs its EndPaint. Without it the window's area would not be released
        // properly and the context would leak.
        EXPECT_EQ(view.paintsBegun, view.paintsEnded);
        EXPECT_EQ(view.paintMismatches, 0);
    }});
}

// One message and what the box's window procedure does with it: either it answers by itself, or it
// hands the message unchanged to DefWindowProcW and returns what that gives.
struct OsdMessageRow {
    const char *name;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    LRESULT result;
    bool defaulted;
};

const OsdMessageRow kOsdMessageRows[] = {
    {"mouse activation", WM_MOUSEACTIVATE, 0, MAKELPARAM(HTCLIENT, WM_LBUTTONDOWN), MA_NOACTIVATE, false},
    {"hit test", WM_NCHITTEST, 0, MAKELPARAM(500, 400), HTTRANSPARENT, false},
    {"text length", WM_GETTEXTLENGTH, 0, 0, 0, true},
    {"private message", WM_USER + 7, 3, 4, 0, true},
};

// Answering MA_NOACTIVATE keeps a click from activating the box, and HTTRANSPARENT says that no
// part of it takes the mouse. The last two rows make sure that other messages are not swallowed.
TEST_F(OsdText, WindowNeverActivatesAndLetsTheMouseThrough)
{
    RunScenario({[] {
        HWND osd = OsdWindow();
        for (const OsdMessageRow &row : kOsdMessageRows) {
            SCOPED_TRACE(row.name);
            sim::ClearCallLog();
            EXPECT_EQ(sim::SendFromOtherProcess(osd, row.message, row.wParam, row.lParam), row.result);
            // FindCallWhere gives a negative index when nothing matches, so the comparison turns
            // the search into a yes or no to hold against row.defaulted. WPARAM is unsigned and
            // needs the cast, because a braced list of signed values does not allow narrowing.
            EXPECT_EQ(FindCallWhere("DefWindowProcW", Both(OnWindow(osd), ArgsBegin({row.message,
                                                                                     static_cast<long long>(row.wParam),
                                                                                     row.lParam}))) >= 0,
                      row.defaulted);
        }
    }});
}

// The values are also indexes into the rectangles and windows of DoesOnlyTheWorkOfWhatChanged:
// Left is 0, Right 1 and OtherMonitor 2. Keep the two orders the same.
enum class Over { Left, Right, OtherMonitor };  // the right window on the primary; the other at 144 dpi

// States for a second show which steps it takes and which it must leave out. The flags are
// separate because the steps are: a new text of equal width needs a repaint but no new region, and
// another window needs a move but no repaint.
struct SecondShowRow {
    const char *name;
    std::function<void()> between;  // after the first show of 95% over the left window
    Over over;                      // where the second show is
    int dpi;                        // of the monitor it is on then
    std::wstring text;
    // invalidated means that the program called InvalidateRect; repainted means that the window
    // ends up needing paint for whatever reason. They differ after a hide, where showing the
    // window again makes the system ask for a paint without that call.
    bool reshaped, moved, raised, invalidated, repainted;  // repainted by the loop's WM_PAINT
    bool monitorAsked;  // the window's monitor, its work area and dpi looked up again
};

// A newly created topmost window opens above the box. A hidden one covers nothing, so the show has
// no reason to raise the box over it.
HWND CreateTopmostWindow(bool hidden)
{
    sim::WindowSpec shape;
    shape.exStyle = WS_EX_TOPMOST;
    shape.hidden = hidden;
    return sim::CreateForeignWindow(shape);
}

// As the program raises the box over a window that went topmost after it.
void RaiseBoxAlone()
{
    // The zeros for place and size are ignored because of SWP_NOMOVE and SWP_NOSIZE, and
    // SWP_NOACTIVATE leaves the foreground window alone.
    SetWindowPos(OsdWindow(), HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

// The flags stand in the order reshaped, moved, raised, invalidated, repainted, monitorAsked.
// After a hide the box counts as moved even at the same place, since the call that places it also
// shows it, and its monitor is looked up again. In the two region rows the first show fails to set
// the region, so the second, though nothing else changed, must try again and repaint.
const SecondShowRow kSecondShowRows[] = {
    {"SameTextSamePlace", [] {}, Over::Left, 96, OpacityText(95), false, false, false, false, false, false},
    {"NewTextOfTheSameWidth", [] {}, Over::Left, 96, OpacityText(90), false, false, false, true, true, false},
    {"WiderText", [] {}, Over::Left, 96, kCantChange, true, true, false, true, true, false},
    {"OverAnotherWindow", [] {}, Over::Right, 96, OpacityText(95), false, true, false, false, false, true},
    {"NewTextOverAnotherWindow", [] {}, Over::Right, 96, OpacityText(90), false, true, false, true, true, true},
    {"OnAnotherMonitorAtAnotherScale", [] {}, Over::OtherMonitor, 144, OpacityText(95), true, true, false, true, true, true},
    {"ScaleOfItsMonitorChanged", [] { sim::SetMonitorDpi(0, 144); }, Over::Left, 144, OpacityText(95), true, true, false,
     true, true, true},
    {"HiddenSince", [] { HideOsd(); }, Over::Left, 96, OpacityText(95), false, true, false, false, true, true},
    {"HiddenSinceNewText", [] { HideOsd(); }, Over::Left, 96, OpacityText(90), false, true, false, true, true, true},
    {"TopmostWindowOpenedAbove", [] { CreateTopmostWindow(false); }, Over::Left, 96, OpacityText(95), false, false, true,
     false, false, false},
    {"HiddenTopmostWindowAbove", [] { CreateTopmostWindow(true); }, Over::Left, 96, OpacityText(95), false, false, false,
     false, false, false},
    // Raising the box again, its z-order alone, is no move: the next show finds it in place.
    {"RaisedAgainSince",
     [] {
         CreateTopmostWindow(false);
         RaiseBoxAlone();
         // Makes sure that the raise took effect. Otherwise the second show would have to raise
         // the box itself, and the row would test something else.
         EXPECT_EQ(sim::ZOrder().at(0), OsdWindow());
     },
     Over::Left, 96, OpacityText(95), false, false, false, false, false, false},
    {"RaisedWhileHidden",
     [] {
         HideOsd();
         CreateTopmostWindow(false);
         RaiseBoxAlone();
         // Raising changes the z-order without showing the box, so the next show may not take it
         // for one already in place.
         EXPECT_FALSE(sim::Inspect(OsdWindow()).visible);
     },
     Over::Left, 96, OpacityText(95), false, true, false, false, true, true},
    {"RegionFailedBefore", [] {}, Over::Left, 96, OpacityText(95), true, false, false, true, true, false},
    {"RegionRefusedBefore", [] {}, Over::Left, 96, OpacityText(95), true, false, false, true, true, false},
    // Told by the system: the box's monitor is looked up again, and only then.
    {"DisplaysChanged", [] { sim::SetMonitors({kPrimary, kRightOfPrimary}); }, Over::Left, 96, OpacityText(95), false,
     false, false, false, false, true},
    {"WorkAreaShrankUnderTheBox", [] { sim::SetMonitors({kShortWorkArea, kRightOfPrimary}); }, Over::Left, 96,
     OpacityText(95), false, true, false, false, false, true},
    {"ScaleOfAnotherMonitorChanged", [] { sim::SetMonitorDpi(1, 120); }, Over::Left, 96, OpacityText(95), false, false,
     false, false, false, false},
};

using OsdSecondShow = SimTableTest<SecondShowRow>;

// SetWindowPos calls on the box that move, size or show it, and those that only raise it.
int BoxPlacements(HWND osd, bool moving)
{
    int found = 0;
    for (const sim::Call &call : sim::CallLog()) {
        if (call.name == "SetWindowPos" && call.hwnd == osd)
            found += ((call.args.at(5) & (SWP_NOMOVE | SWP_NOSIZE)) == 0) == moving;
    }
    return found;
}

// A first show brings the box to a known state, the row changes something, and the second show is
// measured call by call. The end state is then checked in full, so a step left out wrongly is
// caught as surely as one done needlessly.
TEST_P(OsdSecondShow, DoesOnlyTheWorkOfWhatChanged)
{
    const SecondShowRow &row = GetParam();
    const RECT rects[] = {kEditorRect, {1000, 100, 1800, 700}, {2200, 100, 3000, 700}};
    sim::SetMonitors({kPrimary, kRightOfPrimary});
    sim::SetMonitorDpi(1, 144);
    HWND windows[3];
    for (int i = 0; i < 3; ++i)
        windows[i] = CreateWindowAt(rects[i]);
    // Turns the enumerator into the index of the window that the second show is over.
    const int at = static_cast<int>(row.over);
    std::wstring text = row.text;
    RunScenario({[&] {
        HWND osd = OsdWindow();
        // These failures must be armed before the first show, and row.between runs only after it.
        // They last for one call, so the second show can make and set the region.
        if (std::string(row.name) == "RegionFailedBefore")
            sim::FailCall("CreateRoundRectRgn", ERROR_NOT_ENOUGH_MEMORY, 1);
        if (std::string(row.name) == "RegionRefusedBefore")
            sim::FailCall("SetWindowRgn", ERROR_INVALID_HANDLE, 1);
        ShowAndPaint(windows[0], OpacityText(95));
        row.between();
        // From here on the log holds the second show alone, which makes the counts below exactly
        // its own work.
        sim::ClearCallLog();
        // ShowOsd and not ShowAndPaint: the checks on BeginPaint and on the invalid state need the
        // moment before the paint is delivered.
        ShowOsd(windows[at], text.c_str());
        EXPECT_EQ(sim::CountCalls("CreateRoundRectRgn"), row.reshaped ? 1 : 0);
        EXPECT_EQ(sim::CountCalls("SetWindowRgn", osd), row.reshaped ? 1 : 0);
        EXPECT_EQ(BoxPlacements(osd, true), row.moved ? 1 : 0);
        EXPECT_EQ(BoxPlacements(osd, false), row.raised ? 1 : 0);
        EXPECT_EQ(sim::CountCalls("InvalidateRect", osd), row.invalidated ? 1 : 0);
        EXPECT_EQ(sim::CountCalls("MonitorFromWindow"), row.monitorAsked ? 1 : 0);
        EXPECT_EQ(sim::CountCalls("GetMonitorInfoW"), row.monitorAsked ? 1 : 0);
        // Nothing is painted inside the show: whatever needs it waits for the loop's WM_PAINT.
        EXPECT_EQ(sim::CountCalls("BeginPaint", osd), 0);
        EXPECT_EQ(sim::Inspect(osd).invalid, row.repainted);
        EXPECT_EQ(OsdShowsSince(0), 1);  // the hide timer restarts on every show
        EXPECT_EQ(sim::FindTimer(MainWindow(), TIMER_OSD_HIDE)->due, sim::Now() + 1100);

        // Whatever was skipped, the box ends up shown, in place, on top, with the text.
        EXPECT_EQ(OsdTextOnScreen(), text);
        // Zero above and now one where a paint was due: getting the text on screen let the waiting
        // WM_PAINT through. Where none was due the earlier picture has to serve, still with the
        // right text.
        EXPECT_EQ(sim::CountCalls("BeginPaint", osd), row.repainted ? 1 : 0);
        sim::WindowView view = sim::Inspect(osd);
        EXPECT_TRUE(view.visible);
        // Walks from the top of the z-order down to the box. Windows above it are allowed as long
        // as they are hidden, which is what HiddenTopmostWindowAbove leaves behind.
        for (HWND above : sim::ZOrder()) {
            if (above == osd)
                break;
            EXPECT_FALSE(sim::Inspect(above).visible);
        }
        // Only x is compared with the window's centre, because the work area may move the box
        // vertically: under kShortWorkArea, which ends at 360, the centre y of 400 is pulled up to
        // 337, and the box runs from 314 to 360.
        EXPECT_EQ((view.rect.left + view.rect.right) / 2, (rects[at].left + rects[at].right) / 2);
        MONITORINFO info = {};
        // GetMonitorInfoW fails unless the structure's size is filled in first.
        info.cbSize = sizeof(info);
        ASSERT_TRUE(GetMonitorInfoW(MonitorFromWindow(windows[at], MONITOR_DEFAULTTONEAREST), &info));
        EXPECT_GE(view.rect.top, info.rcWork.top);
        EXPECT_LE(view.rect.bottom, info.rcWork.bottom) << "inside the work area as it is now";
        ASSERT_TRUE(view.region.has_value());
        EXPECT_EQ(view.region->right, view.rect.right - view.rect.left + 1);
        EXPECT_EQ(view.region->bottom, view.rect.bottom - view.rect.top + 1);
        EXPECT_EQ(view.region->ellipseWidth, ScaleForDpi(12, row.dpi));
        EXPECT_EQ(view.rect.bottom - view.rect.top, ScaleForDpi(46, row.dpi));
        // The system owns a region once SetWindowRgn has accepted it. One that was refused still
        // belongs to the program and has to be deleted, so RegionRefusedBefore would leave two
        // alive if that were forgotten.
        EXPECT_EQ(sim::LiveRegions(), 1);
        EXPECT_EQ(sim::LiveFonts(), 1);
    }});
}

INSTANTIATE_TEST_SUITE_P(Rows, OsdSecondShow, ::testing::ValuesIn(kSecondShowRows), RowName());

// Two shows over a window on the second monitor that keeps its rectangle: its monitor is asked for
// again only when the system tells of a new scale there, or when it could not be asked the first time.
struct MonitorAgainRow {
    const char *name;
    // beforeFirst runs with the program already started, so the single failure it arms falls on
    // the first show. between runs after that show has been painted.
    std::function<void()> beforeFirst, between;
    int width;  // of the box at the second show
    bool asked;
};

// A lookup that failed is not kept as an answer. In the last two rows nothing changes between the
// shows, yet the second asks again and gets the true width, 220 * 144 / 96 = 330.
const MonitorAgainRow kMonitorAgainRows[] = {
    {"NothingBetween", [] {}, [] {}, 330, false},
    {"ItsScaleChanged", [] {}, [] { sim::SetMonitorDpi(1, 120); }, 275, true},
    {"MonitorInfoFailedAtTheFirst", [] { sim::FailCall("GetMonitorInfoW", ERROR_INVALID_HANDLE, 1); }, [] {}, 330,
     true},
    {"DpiLookupFailedAtTheFirst", [] { sim::FailCall("GetDpiForMonitor", ERROR_INVALID_PARAMETER, 1); }, [] {}, 330,
     true},
};

using OsdMonitorAgain = SimTableTest<MonitorAgainRow>;

TEST_P(OsdMonitorAgain, OnlyWhenToldOrNotKnown)
{
    const MonitorAgainRow &row = GetParam();
    sim::SetMonitors({kPrimary, kRightOfPrimary});
    sim::SetMonitorDpi(1, 144);
    HWND window = CreateWindowAt({2200, 100, 3000, 700});
    RunScenario({[&] {
        row.beforeFirst();
        ShowAndPaint(window, OpacityText(95));
        row.between();
        sim::ClearCallLog();
        // The new text has the same length as the first, so a change in the box's width can come
        // only from the scale.
        ShowAndPaint(window, OpacityText(90));
        EXPECT_EQ(sim::CountCalls("MonitorFromWindow"), row.asked ? 1 : 0);
        RECT box = OsdRect();
        EXPECT_EQ(box.right - box.left, row.width);
        // Integer division takes up the odd pixel: at 120 dpi the box runs from 2463 to 2738, and
        // 5201 / 2 is 2600.
        EXPECT_EQ((box.left + box.right) / 2, 2600);
        // After a failed GetMonitorInfoW the first show had no valid work area to place the box
        // in. Here the second must have brought it back onto its monitor.
        EXPECT_GE(box.left, kRightOfPrimary.rcWork.left);
        EXPECT_LE(box.bottom, kRightOfPrimary.rcWork.bottom);
    }});
}

INSTANTIATE_TEST_SUITE_P(Rows, OsdMonitorAgain, ::testing::ValuesIn(kMonitorAgainRows), RowName());

using OsdOnScreen = SimTest;

// The first notch is taken by the program because Ctrl and Shift are held, and it brings up the
// box. The second, without keys and with the cursor on the box, has to reach the editor.
TEST_F(OsdOnScreen, ClicksAndWheelFallThroughToTheWindowBeneath)
{
    HWND editor = CreateWindowAt(kEditorRect);
    RunScenario({WheelDown(kEditorCentre), [&] {
                     ASSERT_TRUE(sim::Inspect(OsdWindow()).visible);
                     RECT box = OsdRect();
                     POINT inside = {(box.left + box.right) / 2, (box.top + box.bottom) / 2};
                     EXPECT_EQ(WindowFromPoint(inside), editor);
                     // With the keys still down the next notch would change the opacity again
                     // instead of going on to the window.
                     sim::ReleaseAllKeys();
                     EXPECT_FALSE(sim::TurnWheel(inside, -WHEEL_DELTA));
                     // Exactly one: the plain notch arrived, and the earlier one with the keys
                     // held did not.
                     EXPECT_EQ(sim::CountMessages(editor, WM_MOUSEWHEEL), 1);
                 }});
}

// Brings up the box by the wheel and by a hotkey. The count of three drawn texts proves that it
// really was shown each time before the foreground window is compared.
TEST_F(OsdOnScreen, NeverBecomesTheForegroundWindow)
{
    HWND editor = CreateWindowAt(kEditorRect);
    sim::SetForeground(editor);
    RunScenario({WheelDown(kEditorCentre), WheelDown(kEditorCentre), [&] {
                     sim::PressHotkey(MOD_CONTROL | MOD_ALT, VK_END);
                 },
                 [&] {
                     EXPECT_EQ(OsdTextsDrawn().size(), 3u);
                     EXPECT_EQ(GetForegroundWindow(), editor);
                 }});
}

// The move into the topmost band is posted to the ghost's thread, which takes it after the box
// was raised; the box comes back over it at the next check.
TEST_F(OsdOnScreen, StaysAboveGhostWindowsMadeTopmostAfterIt)
{
    HWND left = CreateWindowAt(kEditorRect);
    HWND right = CreateWindowAt({1000, 100, 1800, 700});
    RunScenario({[&] {
                     sim::SetForeground(left);
                     sim::PressHotkey(MOD_CONTROL | MOD_ALT, VK_END);
                 },
                 [&] {
                     ASSERT_TRUE(sim::Inspect(left).topmost);
                     ASSERT_EQ(sim::ZOrder().at(0), left) << "the posted move taken after the box was raised";
                     // Lets the raise check come due. The next action sees what it did.
                     sim::AdvanceClock(OSD_RAISE_CHECK_MS);
                 },
                 [&] {
                     EXPECT_EQ(sim::ZOrder().at(0), OsdWindow());
                     EXPECT_EQ(sim::ZOrder().at(1), left);
                     // Another program's topmost window opens over the box.
                     sim::WindowSpec shape;
                     shape.exStyle = WS_EX_TOPMOST;
                     HWND other = sim::CreateForeignWindow(shape);
                     ASSERT_EQ(sim::ZOrder().at(0), other);
                     // Builds the action and runs it at once, over the right window. This show
                     // itself must raise the box above the window that has just opened.
                     WheelDown({1400, 400})();
                 },
                 [&] {
                     EXPECT_EQ(sim::ZOrder().at(0), OsdWindow());
                     // WheelDown left Ctrl and Shift held, and Shift is not part of the hotkey
                     // pressed next.
                     sim::ReleaseAllKeys();
                     sim::SetForeground(right);
                     sim::PressHotkey(MOD_CONTROL | MOD_ALT, VK_END);
                 },
                 [] { sim::AdvanceClock(OSD_RAISE_CHECK_MS); },
                 [&] {
                     ASSERT_TRUE(sim::Inspect(right).topmost);
                     EXPECT_EQ(sim::ZOrder().at(0), OsdWindow());
                     EXPECT_EQ(sim::ZOrder().at(1), right);
                     EXPECT_EQ(LastOsdText(), GhostOnText(60));
                 }});
}

// A ghost whose thread stops answering before it takes the move: nothing waits on it, the box stays
// on top, and the checks end with the box.
TEST_F(OsdOnScreen, GhostThatNeverTakesItsMoveLeavesTheBoxOnTop)
{
    HWND window = CreateWindowAt(kEditorRect);
    size_t waitsBefore = 0;
    // The style write waits twice (WM_STYLECHANGING, WM_STYLECHANGED): the thread stops in the second.
    sim::PushInsideWait([] {}, "SetWindowLongW", window);
    sim::PushInsideWait([&] { sim::SetAnswerDelay(window, sim::kNeverAnswers); }, "SetWindowLongW", window);
    RunScenario({[&] {
                     sim::SetForeground(window);
                     sim::PressHotkey(MOD_CONTROL | MOD_ALT, VK_END);
                 },
                 [&] {
                     ASSERT_EQ(LastOsdText(), GhostOnText(60));
                     // Its thread has not taken the posted move, so the window is still outside
                     // the topmost band although the text already says that the ghost is on.
                     EXPECT_FALSE(sim::Inspect(window).topmost);
                     EXPECT_EQ(sim::ZOrder().at(0), OsdWindow());
                     waitsBefore = sim::WaitsSeen().size();
                     // Long enough for the box to hide and for one more raise check to come due
                     // after that, by which time TIMER_OSD_RAISE must be gone.
                     sim::AdvanceClock(OSD_HIDE_DELAY_MS + OSD_RAISE_CHECK_MS);
                 },
                 [&] {
                     EXPECT_FALSE(sim::Inspect(OsdWindow()).visible);
                     EXPECT_FALSE(sim::FindTimer(MainWindow(), TIMER_OSD_RAISE));
                     EXPECT_EQ(sim::WaitsSeen().size(), waitsBefore) << "nothing waited on the hung window";
                     // Once the thread answers again it works through its queue, which shows that
                     // the move was posted and not lost.
                     sim::SetAnswerDelay(window, 0);
                     EXPECT_TRUE(sim::Inspect(window).topmost) << "the move taken once it answers";
                 }});
}

// Each notch starts the 1100 ms anew. The last one comes 600 ms after the first, so the box hides
// 1700 ms after the first, and the test looks one millisecond before that and right after it.
TEST_F(OsdOnScreen, QuickSuccessionKeepsOneBoxUntil1100MsAfterTheLastNotch)
{
    HWND editor = CreateWindowAt(kEditorRect);
    // Declared outside the actions, since the first one stores the handle and the last compares
    // it. The window itself exists only once the program runs.
    HWND osd = nullptr;
    RunScenario({[&] {
                     osd = OsdWindow();
                     WheelDown(kEditorCentre)();
                 },
                 [] { sim::AdvanceClock(300); },
                 WheelDown(kEditorCentre),
                 [] { sim::AdvanceClock(300); },
                 WheelDown(kEditorCentre),
                 [] { sim::AdvanceClock(1099); },
                 [&] {
                     EXPECT_TRUE(sim::Inspect(osd).visible);  // 1699 ms after the first notch
                     sim::AdvanceClock(1);
                 },
                 [&] {
                     EXPECT_FALSE(sim::Inspect(osd).visible);
                     EXPECT_EQ(OsdTextsDrawn(),
                               (std::vector<std::wstring>{OpacityText(95), OpacityText(90), OpacityText(85)}));
                     EXPECT_EQ(OsdWindow(), osd);
                     EXPECT_EQ(sim::CountCalls("CreateWindowExW"), 2);  // the main window and this one box
                     // Setting a timer again under the same id replaces the running one, so just
                     // the final hide has to kill it.
                     EXPECT_EQ(sim::CountCalls("KillTimer"), 1);
                     // 255 * 0.85 is 216.75, rounded to 217. The three notches went from 100 down
                     // in steps of 5.
                     EXPECT_EQ(sim::Inspect(editor).alpha, 217);  // 85 percent
                 }});
}

// The first notch brings the window to 95 percent, then a hundred turns go up and down by one step
// in turn. The counts of objects are taken after one show and again at the end, and must not have
// grown.
TEST_F(OsdOnScreen, ManyShowsLeaveNoGdiObjectsBehind)
{
    HWND editor = CreateWindowAt(kEditorRect);
    // Actions pushed here run before those passed to RunScenario, so the final checks see the work
    // of every turn. The keys that WheelDown holds stay down for the turns that follow.
    sim::PushActions({WheelDown(kEditorCentre), [] {
                          ASSERT_EQ(OsdTextsDrawn().size(), 1u);
                          EXPECT_EQ(sim::LiveBrushes(), 0);
                          EXPECT_EQ(sim::LiveRegions(), 1);  // the box's, owned by the system
                          EXPECT_EQ(sim::LiveFonts(), 1);
                      }});
    // Each turn handled before the next: turns queued together show once.
    for (int i = 0; i < 100; ++i)
        sim::PushAction([i] { sim::TurnWheel(kEditorCentre, i % 2 ? -WHEEL_DELTA : WHEEL_DELTA); });
    RunScenario({[&] {
                     // The first notch and the 100 turns after it each showed the box.
                     EXPECT_EQ(OsdShowsSince(0), 101);
                     EXPECT_EQ(sim::LiveBrushes(), 0);
                     EXPECT_EQ(sim::LiveRegions(), 1);
                     EXPECT_EQ(sim::LiveFonts(), 1);
                     EXPECT_EQ(sim::LiveDCs(), 0);
                     EXPECT_EQ(sim::Inspect(OsdWindow()).paintMismatches, 0);
                     // 255 * 0.95 is 242.25, which gives 242. The turn with i = 99 is odd and so
                     // goes down, from 100 to 95.
                     EXPECT_EQ(sim::Inspect(editor).alpha, 242);  // the last notch went down to 95 again
                 }});
}

// Texts, monitors and scales that change from show to show make the box a new region and font,
// and the ones replaced are freed.
TEST_F(OsdOnScreen, ChangingWidthsAndScalesLeaveNoGdiObjectsBehind)
{
    sim::SetMonitors({kPrimary, kRightOfPrimary});
    const HWND windows[2] = {CreateWindowAt(kEditorRect), CreateWindowAt({2200, 100, 3000, 700})};
    const int scales[] = {120, 144, 192, 96};
    RunScenario({[&] {
        HWND osd = OsdWindow();
        for (int i = 0; i < 120; ++i) {
            SCOPED_TRACE(i);
            // i / 10 % 4 steps through the scales, beginning with 120 at i = 0. Primary stays at
            // 96 throughout, so changing windows usually changes the font too.
            if (i % 10 == 0)
                sim::SetMonitorDpi(1, scales[i / 10 % 4]);
            if (i % 5 == 4)
                HideOsd();
            // i % 7 * 5 gives 0 to 30 letters after the 8 fixed characters. At 96 dpi 8, 13, 18
            // and 23 characters fit the plain box, while 28, 33 and 38 widen it to 256, 296 and
            // 336.
            std::wstring text = L"Opacity " + std::wstring(i % 7 * 5, L'm');
            ShowAndPaint(windows[i / 3 % 2], text.c_str());
            sim::WindowView view = sim::Inspect(osd);
            ASSERT_TRUE(view.region.has_value());
            EXPECT_EQ(view.region->right, view.rect.right - view.rect.left + 1);
            EXPECT_EQ(LastOsdText(), text);
            EXPECT_EQ(sim::LiveRegions(), 1);
            EXPECT_EQ(sim::LiveFonts(), 1);
            EXPECT_EQ(sim::LiveBrushes(), 0);
            EXPECT_EQ(sim::LiveDCs(), 0);
        }
        // Lower bounds that guard the test itself: with a box that hardly changed, the checks for
        // leftover objects would prove nothing.
        EXPECT_GE(sim::CountCalls("CreateRoundRectRgn"), 60);  // the box did change its size
        EXPECT_GE(sim::FontsCreated().size(), 30u);
    }});
    // Read after the program has ended, when the font in use at the last show must have been
    // deleted too.
    EXPECT_EQ(sim::LiveFonts(), 0);
}

}  // namespace
