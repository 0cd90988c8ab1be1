// The tracked-window table: percent and alpha, capture, restore and sweep, on other programs' windows.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "engine/opacity_commands.h"
#include "engine/tracked_windows.h"
#include "tests/support/engine_windows.h"
#include "tests/support/program_texts.h"

namespace {

// Marks an error text that was not written. Tests put it in errorText before an acquire; EXPECT_EQ
// on two wchar_t pointers compares addresses, so a successful call that stored even an equal text
// would fail.
const wchar_t *const NOT_SET = L"(not set)";

// ---- Percent and alpha --------------------------------------------------------------------------

TEST(PercentAndAlpha, WorkedValues)
{
    // Both tables use the same field order, though the first converts alpha to percent and the
    // second percent to alpha.
    struct Row {
        int alpha, percent;
    };
    // The value is alpha * 100 / 255, rounded to the nearest: 254 gives 99.6 and so 100, 127 gives
    // 49.8 and so 50, 1 gives 0.39 and so 0. A window can thus stand at 0 percent with an alpha
    // above 0.
    const Row percentOfAlpha[] = {{255, 100}, {254, 100}, {204, 80}, {200, 78}, {153, 60}, {128, 50}, {127, 50},
                                  {13, 5},    {12, 5},    {2, 1},    {1, 0},    {0, 0}};
    for (const Row &row : percentOfAlpha)
        EXPECT_EQ(PercentFromAlpha(static_cast<BYTE>(row.alpha)), row.percent) << "alpha " << row.alpha;

    // The halves pin the direction of rounding: 10 percent is 25.5 and becomes 26, 50 percent is
    // 127.5 and becomes 128. 78 percent gives 199 though alpha 200 reads as 78, so a window's own
    // alpha can't be regained from its percent.
    const Row alphaOfPercent[] = {{0, 0},    {13, 5},   {26, 10},  {128, 50},
                                  {153, 60}, {199, 78}, {242, 95}, {255, 100}};
    for (const Row &row : alphaOfPercent)
        EXPECT_EQ(AlphaFromPercent(row.percent), row.alpha) << "percent " << row.percent;
}

TEST(PercentAndAlpha, EveryMultipleOfFiveComesBack)
{
    // One percent is 2.55 alpha steps, so rounding the alpha moves it by at most half a step,
    // under 0.2 percent, and the way back lands on the same number. Without this, repeated steps
    // of five would drift.
    for (int percent = 0; percent <= 100; percent += 5)
        EXPECT_EQ(PercentFromAlpha(AlphaFromPercent(percent)), percent) << "percent " << percent;
}

// Both roundings are to the nearest, so no alpha drifts by more than one on its way through a percent.
TEST(PercentAndAlpha, EveryAlphaComesBackWithinOne)
{
    // An int counter, because a BYTE would wrap from 255 to 0 and the loop would not end.
    for (int alpha = 0; alpha <= 255; ++alpha) {
        // Alpha 200 goes to 78 percent and back to 199, one below; 127 goes to 50 and back to 128,
        // one above.
        int back = AlphaFromPercent(PercentFromAlpha(static_cast<BYTE>(alpha)));
        EXPECT_LE(back - alpha, 1) << "alpha " << alpha;
        EXPECT_GE(back - alpha, -1) << "alpha " << alpha;
    }
}

// ---- Capture ------------------------------------------------------------------------------------

class TrackedWindowCapture : public EngineTest {};

// Takes a slot for one window of each kind and compares the recorded fields with the row, then
// checks that recording changed nothing on the window itself.
TEST_F(TrackedWindowCapture, RecordsEachKindOfWindow)
{
    // A window's shape and what its slot must hold after the capture. For a window that was not
    // layered, the saved alpha is 255 and the saved flags are 0.
    struct Row {
        const char *name;
        sim::WindowSpec shape;
        LONG savedExStyle;
        UINT wasLayered;
        BYTE savedAlpha;
        DWORD savedLayeredFlags;
        COLORREF savedColorKey;
        int opacityPercent;
        UINT wasTopmost;
    };
    // Two bits that play no part in opacity or ghost mode. They must turn up in savedExStyle,
    // which shows that the whole style is saved and not just the bits the program changes.
    const LONG OTHER_BITS = WS_EX_TOOLWINDOW | WS_EX_CLIENTEDGE;
    // The alpha counts only when LWA_ALPHA is among the flags. Alpha 77 with a colour key alone,
    // or 90 with no flags, is recorded as 255 and 100 percent, while 200 with LWA_ALPHA is
    // recorded as 200 and 78 percent.
    const Row rows[] = {
        {"not layered", PlainWindow(), 0, 0, 255, 0, 0, 100, 0},
        {"not layered, click-through, topmost, other bits",
         PlainWindow(CLICK_THROUGH | WS_EX_TOPMOST | OTHER_BITS), CLICK_THROUGH | WS_EX_TOPMOST | OTHER_BITS, 0,
         255, 0, 0, 100, 1},
        {"layered, alpha 200", LayeredWindow(200), LAYERED, 1, 200, LWA_ALPHA, 0, 78, 0},
        {"layered, alpha 1", LayeredWindow(1), LAYERED, 1, 1, LWA_ALPHA, 0, 0, 0},
        {"layered, alpha 0", LayeredWindow(0), LAYERED, 1, 0, LWA_ALPHA, 0, 0, 0},
        {"colour key only: its alpha is not the window's", LayeredWindow(77, LWA_COLORKEY, MAGENTA), LAYERED, 1,
         255, LWA_COLORKEY, MAGENTA, 100, 0},
        {"colour key and alpha, click-through",
         LayeredWindow(128, LWA_COLORKEY | LWA_ALPHA, MAGENTA, CLICK_THROUGH), LAYERED | CLICK_THROUGH, 1, 128,
         LWA_COLORKEY | LWA_ALPHA, MAGENTA, 50, 0},
        {"layered with no flags", LayeredWindow(90, 0), LAYERED, 1, 255, 0, 0, 100, 0},
        {"layered ghost of another program, topmost", LayeredWindow(153, LWA_ALPHA, 0, GHOST_BITS | WS_EX_TOPMOST),
         GHOST_BITS | WS_EX_TOPMOST, 1, 153, LWA_ALPHA, 0, 60, 1},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        StartFresh();
        // A slot freed earlier keeps its old fields until it is taken again.
        std::memset(&g_trackedWindows[0], 0xA5, sizeof g_trackedWindows[0]);
        // The fill made inUse nonzero as well, so it has to be cleared after it. The other fields
        // keep the junk, and a field that the capture forgot to write would show up below.
        g_trackedWindows[0].inUse = 0;
        HWND hwnd = sim::CreateForeignWindow(row.shape);
        sim::WindowView before = sim::Inspect(hwnd);

        const wchar_t *errorText = NOT_SET;
        TrackedWindow *slot = AcquireTrackedWindow(hwnd, &errorText);

        // Asserted rather than expected, because the lines below read through the pointer and a
        // refusal would return null.
        ASSERT_EQ(SlotIndex(slot), 0);
        EXPECT_EQ(errorText, NOT_SET);
        EXPECT_EQ(slot->inUse, 1u);
        EXPECT_EQ(slot->hwnd, hwnd);
        EXPECT_EQ(slot->savedExStyle, row.savedExStyle);
        EXPECT_EQ(slot->wasLayered, row.wasLayered);
        EXPECT_EQ(slot->savedAlpha, row.savedAlpha);
        EXPECT_EQ(slot->savedLayeredFlags, row.savedLayeredFlags);
        EXPECT_EQ(slot->savedColorKey, row.savedColorKey);
        EXPECT_EQ(slot->opacityPercent, row.opacityPercent);
        // The ghost flag tells what this program did. It starts at 0 even for the row whose window
        // already has both ghost bits from its owner.
        EXPECT_EQ(slot->ghost, 0u);
        EXPECT_EQ(slot->wasTopmost, row.wasTopmost);
        // The log holds no changing call on the window; the comparison of the two views below
        // checks the outcome as well.
        EXPECT_EQ(WritesOn(hwnd), std::vector<std::string>{});
        sim::WindowView after = sim::Inspect(hwnd);
        EXPECT_EQ(after.exStyle, before.exStyle);
        EXPECT_EQ(after.alpha, before.alpha);
        EXPECT_EQ(after.topmost, before.topmost);
    }
}

// A window whose attributes can't be read could not be put back later, so it gets no slot, and the
// user is told why.
TEST_F(TrackedWindowCapture, UnreadableAttributesAreRefusedBeforeTheTableIsFull)
{
    sim::WindowSpec neverSet = LayeredWindow(255);
    // The layered bit is set but no attributes were given yet. Windows reports failure when asked
    // for the attributes of such a window, just as for one drawn with UpdateLayeredWindow.
    neverSet.attributesSet = false;
    struct Row {
        const char *name;
        sim::WindowSpec shape;
    };
    const Row rows[] = {{"drawn per pixel", PerPixelWindow()}, {"layered, attributes never set", neverSet}};
    // With a full table both refusals apply. Expecting the transparency text in that case too
    // fixes the order: the attributes are read before a free slot is looked for.
    for (bool full : {false, true}) {
        for (const Row &row : rows) {
            SCOPED_TRACE(std::string(row.name) + (full ? ", full table" : ", empty table"));
            StartFresh();
            if (full)
                FillTable();
            HWND hwnd = sim::CreateForeignWindow(row.shape);

            const wchar_t *errorText = NOT_SET;
            EXPECT_EQ(AcquireTrackedWindow(hwnd, &errorText), nullptr);
            EXPECT_STREQ(errorText, program_text::TEXT_DRAWS_OWN_TRANSPARENCY);
            // The count is that of before the call, so no half-filled slot is left behind.
            EXPECT_EQ(SlotsInUse(), full ? MAX_TRACKED_WINDOWS : 0);
            EXPECT_EQ(FindTrackedWindow(hwnd), nullptr);
            EXPECT_EQ(WritesOn(hwnd), std::vector<std::string>{});
        }
    }
}

// Fills the table, then frees two slots and watches which windows get in, with which slot and with
// which error text.
TEST_F(TrackedWindowCapture, FullTableRefusesNewWindowsAndLowestFreeSlotIsTakenNext)
{
    // The windows come back in slot order, which the test relies on when it expects tracked[10] in
    // slot 10.
    std::vector<HWND> tracked = FillTable();
    HWND newcomer = sim::CreateForeignWindow(PlainWindow());

    const wchar_t *errorText = NOT_SET;
    EXPECT_EQ(AcquireTrackedWindow(newcomer, &errorText), nullptr);
    EXPECT_STREQ(errorText, program_text::TEXT_TOO_MANY_WINDOWS);
    EXPECT_EQ(WritesOn(newcomer), std::vector<std::string>{});

    // The refusal above left its text here. It must be set back, or the pointer comparison two
    // lines on would fail for the wrong reason.
    errorText = NOT_SET;
    EXPECT_EQ(SlotIndex(AcquireTrackedWindow(tracked[10], &errorText)), 10) << "a tracked window is still served";
    EXPECT_EQ(errorText, NOT_SET);

    // The higher slot is freed first, so that the order 5, then 37 proves the lowest index is
    // taken, not the one freed first.
    RestoreTrackedWindow(&g_trackedWindows[37]);
    RestoreTrackedWindow(&g_trackedWindows[5]);
    HWND second = sim::CreateForeignWindow(PlainWindow());
    EXPECT_EQ(SlotIndex(AcquireTrackedWindow(newcomer, &errorText)), 5);
    EXPECT_EQ(SlotIndex(AcquireTrackedWindow(second, &errorText)), 37);
    EXPECT_EQ(errorText, NOT_SET);

    // The two freed slots are filled again, so a third window meets the same refusal as the first
    // one did.
    HWND third = sim::CreateForeignWindow(PlainWindow());
    EXPECT_EQ(AcquireTrackedWindow(third, &errorText), nullptr);
    EXPECT_STREQ(errorText, program_text::TEXT_TOO_MANY_WINDOWS);
}

// A second acquire of a tracked window must return the slot as it stands. A fresh capture would
// save the program's own changes as the window's original look, and a restore would then bring
// back the wrong state.
TEST_F(TrackedWindowCapture, KnownWindowGetsItsSlotBackUnchanged)
{
    HWND hwnd = nullptr;
    TrackedWindow *slot = TrackNewWindow(PlainWindow(), &hwnd);
    ASSERT_NE(slot, nullptr);
    // Values that a fresh capture would not give: a plain window would be recorded with 100
    // percent and no ghost flag.
    slot->opacityPercent = 40;
    slot->ghost = 1;
    TrackedWindow before = *slot;

    // Its owner makes it layered, topmost and finally per-pixel after the slot was taken.
    sim::SetExStyleAsOwner(hwnd, WS_EX_LAYERED | WS_EX_TOPMOST);
    sim::SetLayeredAsOwner(hwnd, 0, 100, LWA_ALPHA);
    // A new capture would now be refused, since the attributes can't be read. Getting the slot
    // back shows that the lookup by handle comes first.
    sim::SetPerPixel(hwnd, true);
    size_t mark = LogMark();

    const wchar_t *errorText = NOT_SET;
    EXPECT_EQ(AcquireTrackedWindow(hwnd, &errorText), slot);
    EXPECT_EQ(errorText, NOT_SET);
    EXPECT_EQ(std::memcmp(&before, slot, sizeof before), 0);
    EXPECT_EQ(CallsOn(hwnd, mark), std::vector<std::string>{}) << "nothing is read again";
    EXPECT_EQ(SlotsInUse(), 1);
}

// ---- Restore ------------------------------------------------------------------------------------

class TrackedWindowRestore : public EngineTest {};

// Changes each window as the program would, lets its owner interfere in some rows, then compares
// the complete list of calls the restore makes with the expected one, since the order is part of
// the rule.
TEST_F(TrackedWindowRestore, PutsEachKindOfWindowBackInOrder)
{
    struct Row {
        const char *name;
        sim::WindowSpec shape;
        bool ghost;                        // made a ghost (layered, click-through, topmost) before the restore
        std::function<void(HWND)> owner;   // what its owner does to it before the restore
        std::vector<std::string> calls;    // every call on the window, in order
        LONG exStyle;                      // afterwards
        bool topmost;
        bool layeredSet;                   // attributes readable afterwards, then these three:
        BYTE alpha;
        COLORREF colorKey;
        DWORD flags;
    };
    // The handle is not among a logged call's arguments, so these calls read as a bare name with
    // empty brackets.
    const std::string IS_WINDOW = CallText("IsWindow", {});
    // A restore ends with two of these. The expected text carries no argument, so both entries
    // read the same.
    const std::string UNSTAMP = CallText("RemovePropW", {});
    // The order depends on wasLayered. A window that was not layered is made solid first, because
    // attributes can't be set once the layered bit is gone. One that was layered gets its style
    // first and then its attributes, which need that bit. A ghost that was not topmost before is
    // moved out of the band ahead of either write.
    const std::vector<Row> rows = {
        {"not layered: solid first, then the bit goes", PlainWindow(), false, nullptr,
         {IS_WINDOW, AnswersWithinBound(), ReadExStyle(), WriteAttributes(0, 255, LWA_ALPHA), WriteExStyle(0), Redraw(), UNSTAMP, UNSTAMP}, 0, false, false,
         0, 0, 0},
        {"not layered, click-through before, ghost", PlainWindow(CLICK_THROUGH), true, nullptr,
         {IS_WINDOW, AnswersWithinBound(), OutOfTopmostBand(), ReadExStyle(), WriteAttributes(0, 255, LWA_ALPHA),
          WriteExStyle(STILL_TOPMOST | CLICK_THROUGH), Redraw(), UNSTAMP, UNSTAMP},
         CLICK_THROUGH, false, false, 0, 0, 0},
        {"layered and click-through before: bits first, then its attributes",
         LayeredWindow(200, LWA_ALPHA, 0, CLICK_THROUGH), false, nullptr,
         {IS_WINDOW, AnswersWithinBound(), ReadExStyle(), WriteExStyle(GHOST_BITS), WriteAttributes(0, 200, LWA_ALPHA), Redraw(), UNSTAMP, UNSTAMP},
         GHOST_BITS, false, true, 200, 0, LWA_ALPHA},
        {"layered, ghost: loses the click-through bit", LayeredWindow(200), true, nullptr,
         {IS_WINDOW, AnswersWithinBound(), OutOfTopmostBand(), ReadExStyle(), WriteExStyle(STILL_TOPMOST | LAYERED), WriteAttributes(0, 200, LWA_ALPHA),
          Redraw(), UNSTAMP, UNSTAMP},
         LAYERED, false, true, 200, 0, LWA_ALPHA},
        {"colour key only", LayeredWindow(77, LWA_COLORKEY, MAGENTA), false, nullptr,
         {IS_WINDOW, AnswersWithinBound(), ReadExStyle(), WriteExStyle(LAYERED), WriteAttributes(MAGENTA, 255, LWA_COLORKEY), Redraw(), UNSTAMP, UNSTAMP},
         LAYERED, false, true, 255, MAGENTA, LWA_COLORKEY},
        {"ghost, topmost before: stays in the band", PlainWindow(WS_EX_TOPMOST), true, nullptr,
         {IS_WINDOW, AnswersWithinBound(), ReadExStyle(), WriteAttributes(0, 255, LWA_ALPHA), WriteExStyle(WS_EX_TOPMOST), Redraw(), UNSTAMP, UNSTAMP},
         WS_EX_TOPMOST, true, false, 0, 0, 0},
        {"topmost before, left the band since: the style does not put it back", PlainWindow(WS_EX_TOPMOST), false,
         [](HWND hwnd) { sim::SetExStyleAsOwner(hwnd, sim::Inspect(hwnd).exStyle & ~WS_EX_TOPMOST); },
         {IS_WINDOW, AnswersWithinBound(), ReadExStyle(), WriteAttributes(0, 255, LWA_ALPHA), WriteExStyle(0), Redraw(), UNSTAMP, UNSTAMP}, 0, false, false,
         0, 0, 0},
        {"other bits as the window has them now", PlainWindow(WS_EX_APPWINDOW), false,
         [](HWND hwnd) {
             // The owner swaps one bit for another after the capture. The restore must start from
             // the style as it is now and take just its own bits from the saved one, or it would
             // undo the owner's change.
             sim::SetExStyleAsOwner(hwnd, (sim::Inspect(hwnd).exStyle & ~WS_EX_APPWINDOW) | WS_EX_TOOLWINDOW);
         },
         {IS_WINDOW, AnswersWithinBound(), ReadExStyle(), WriteAttributes(0, 255, LWA_ALPHA), WriteExStyle(WS_EX_TOOLWINDOW), Redraw(), UNSTAMP, UNSTAMP},
         WS_EX_TOOLWINDOW, false, false, 0, 0, 0},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        StartFresh();
        HWND hwnd = nullptr;
        TrackedWindow *slot = TrackNewWindow(row.shape, &hwnd);
        ASSERT_NE(slot, nullptr);
        slot->opacityPercent = 50;
        slot->ghost = row.ghost ? 1 : 0;
        // Makes the change that the restore has to undo, from the percent and ghost flag set just
        // above.
        ApplyOpacity(slot);
        if (row.ghost)
            SetWindowPos(hwnd, HWND_TOPMOST, 0, 0, 0, 0, Z_ORDER_ONLY);
        if (row.owner)
            row.owner(hwnd);
        // Taken after the set-up, so the calls compared below are those of the restore alone.
        size_t mark = LogMark();

        RestoreTrackedWindow(slot);

        // Whole lists are compared, so a missing, extra or swapped call fails the row.
        EXPECT_EQ(CallsOn(hwnd, mark), row.calls);
        EXPECT_EQ(slot->inUse, 0u);
        sim::WindowView after = sim::Inspect(hwnd);
        // In the click-through ghost row the style written was 0x28 with the topmost bit, yet 0x20
        // is read here, because the window had left the band by then.
        EXPECT_EQ(after.exStyle, row.exStyle);
        EXPECT_EQ(after.topmost, row.topmost);
        EXPECT_EQ(after.redrawCount, 1);
        EXPECT_EQ(after.layeredSet, row.layeredSet);
        // Attributes exist only on a layered window; where layeredSet is false the row's last
        // three values are fillers.
        if (row.layeredSet) {
            EXPECT_EQ(after.alpha, row.alpha);
            EXPECT_EQ(after.colorKey, row.colorKey);
            EXPECT_EQ(after.layeredFlags, row.flags);
        }
    }
}

// The restore must go by inUse and not by the handle, since a freed slot keeps its old handle and
// fields.
TEST_F(TrackedWindowRestore, FreeSlotIsLeftAlone)
{
    HWND hwnd = nullptr;
    TrackedWindow *freed = TrackNewWindow(PlainWindow(), &hwnd);
    ASSERT_NE(freed, nullptr);
    // With the ghost flag set, ApplyOpacity writes both ghost bits, which the last check looks for
    // on the window.
    freed->ghost = 1;
    ApplyOpacity(freed);
    freed->inUse = 0;  // as the commands free a slot whose change did not take
    struct Row {
        const char *name;
        TrackedWindow *slot;
    };
    // One slot without a window and one whose fields still look restorable.
    const Row rows[] = {{"never used", &g_trackedWindows[7]}, {"freed, its window still changed", freed}};
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        TrackedWindow before = *row.slot;
        size_t mark = LogMark();
        RestoreTrackedWindow(row.slot);
        // The marks cover calls on any window, because the slot that was never used has no handle
        // to filter by.
        EXPECT_EQ(LogMark(), mark) << "no call at all";
        EXPECT_EQ(std::memcmp(&before, row.slot, sizeof before), 0);
    }
    // The window keeps its changed look, which proves that the second row had something to undo
    // and was still left alone.
    EXPECT_EQ(sim::Inspect(hwnd).exStyle, GHOST_BITS);
}

TEST_F(TrackedWindowRestore, DestroyedWindowsSlotIsOnlyFreed)
{
    HWND hwnd = nullptr;
    TrackedWindow *slot = TrackNewWindow(PlainWindow(), &hwnd);
    ASSERT_NE(slot, nullptr);
    slot->ghost = 1;  // a ghost would be moved out of the topmost band first
    sim::DestroyForeignWindow(hwnd);
    size_t mark = LogMark();

    RestoreTrackedWindow(slot);

    // A single look whether the window exists, and then the slot is given up. Windows can hand the
    // handle to a new window later, so a slot kept in use could end up changing a stranger.
    EXPECT_EQ(CallsOn(hwnd, mark), std::vector<std::string>{CallText("IsWindow", {})});
    EXPECT_EQ(LogMark(), mark + 1);
    EXPECT_EQ(slot->inUse, 0u);
}

// Makes slot order differ from the order in which windows were tracked, and puts a destroyed
// window among them.
TEST_F(TrackedWindowRestore, AllWindowsGoBackInSlotOrder)
{
    HWND first = sim::CreateForeignWindow(PlainWindow());
    HWND second = sim::CreateForeignWindow(LayeredWindow(200));
    HWND gone = sim::CreateForeignWindow(PlainWindow());
    const wchar_t *errorText = NOT_SET;
    for (HWND hwnd : {first, second, gone})
        ApplyOpacity(AcquireTrackedWindow(hwnd, &errorText));
    // Frees slot 0 so that the window tracked last gets the lowest index. Going back in order of
    // age would then put `second` first.
    RestoreTrackedWindow(&g_trackedWindows[0]);
    HWND latest = sim::CreateForeignWindow(PlainWindow());
    ASSERT_EQ(SlotIndex(AcquireTrackedWindow(latest, &errorText)), 0);
    ApplyOpacity(&g_trackedWindows[0]);
    // Its slot 2 is still in use, so the restore of all windows meets a dead handle.
    sim::DestroyForeignWindow(gone);
    size_t mark = LogMark();

    RestoreAllWindows();

    // A restore that reaches a living window ends with one redraw, so the redraws give the order:
    // slot 0, then slot 1.
    std::vector<HWND> redrawn;
    for (size_t i = mark; i < sim::CallLog().size(); ++i) {
        if (sim::CallLog()[i].name == "RedrawWindow")
            redrawn.push_back(sim::CallLog()[i].hwnd);
    }
    EXPECT_EQ(redrawn, (std::vector<HWND>{latest, second}));
    // The number of looks is left open here; only their kind is fixed.
    std::vector<std::string> onGone = CallsOn(gone, mark);
    EXPECT_FALSE(onGone.empty());
    for (const std::string &call : onGone)
        EXPECT_EQ(call, CallText("IsWindow", {})) << "nothing but the look whether it exists";
    EXPECT_EQ(SlotsInUse(), 0);
    EXPECT_EQ(sim::Inspect(latest).exStyle, 0);
    EXPECT_EQ(sim::Inspect(second).alpha, 200);
}

// ---- Sweep --------------------------------------------------------------------------------------

class TrackedWindowSweep : public EngineTest {};

// The sweep gives up the slots of destroyed windows and leaves the living ones as they are,
// including a ghost.
TEST_F(TrackedWindowSweep, FreesOnlyDeadWindowsWithoutTouchingThem)
{
    HWND alive = sim::CreateForeignWindow(PlainWindow());
    HWND dead = sim::CreateForeignWindow(PlainWindow());
    HWND third = sim::CreateForeignWindow(PlainWindow());
    const wchar_t *errorText = NOT_SET;
    for (HWND hwnd : {alive, dead, third})
        ApplyOpacity(AcquireTrackedWindow(hwnd, &errorText));
    g_trackedWindows[2].ghost = 1;
    sim::DestroyForeignWindow(dead);
    size_t mark = LogMark();

    SweepDeadWindows();

    // Checks the whole log, so a write on any of the three windows would be found, not just one on
    // the dead window.
    for (size_t i = mark; i < sim::CallLog().size(); ++i)
        EXPECT_EQ(sim::CallLog()[i].name, "IsWindow") << sim::CallLog()[i].Describe();
    EXPECT_EQ(g_trackedWindows[1].inUse, 0u);
    // The lookup has to test inUse next to the handle, or it would return a slot that is about to
    // be reused.
    EXPECT_EQ(FindTrackedWindow(dead), nullptr) << "its freed slot still holds the handle";
    EXPECT_EQ(SlotIndex(FindTrackedWindow(alive)), 0);
    // The third window stays in slot 2: slots are not moved together when one is freed, so
    // pointers and indexes held elsewhere keep their meaning.
    EXPECT_EQ(SlotIndex(FindTrackedWindow(third)), 2);
    EXPECT_EQ(sim::Inspect(alive).exStyle, LAYERED);
    EXPECT_EQ(FindTrackedWindow(nullptr), nullptr) << "free slots hold null handles";
}

}  // namespace
