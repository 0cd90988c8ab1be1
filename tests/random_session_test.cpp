// Randomized sessions over the simulated desktop: a handful of fixed seeds here, the soak
// (tools/soak.sh) runs ten thousand. Also proof that the session checker can fail.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "engine/tracked_windows.h"
#include "engine/window_stamps.h"
#include "simwin/simwin.h"
#include "tests/soak/invariants.h"
#include "tests/soak/session.h"
#include "tests/support/scenario.h"
#include "tests/support/shown_texts.h"

namespace {

// One row of either seed table below; ConfigOf turns it into the settings of a session.
struct SeedCase {
    const char *name;
    uint64_t seed;
    int eventLimit;
    // Rows with only three values keep this false; the last two rows of kBurstSeeds set it to
    // true.
    bool rememberPrograms = false;
};

// Fixed seeds chosen for what they reach; a seed that once failed in the soak goes here too.
const SeedCase kSeeds[] = {
    {"TableFilledThenLogoffQuery", 1, 200},
    {"HelpBoxOpenedInsideTheMenuThenMenuExit", 438, 200},
    {"BoxOverMenuThenMenuDismissed", 501, 200},
    {"MenuItemChosenWhileBoxOpens", 834, 200},
    {"MenuInsideHelpBoxInsideMenuAtTheEnd", 11782, 200},
    {"GhostChangedWhileItsResetWaits", 3114, 200},
    {"PutBackWriteEndsWhileTheWindowIsBusy", 3735, 200},
    {"ShortSession", 7, 10},
    {"Seed2", 2, 200},
    {"Seed3", 3, 200},
    {"Seed4", 4, 200},
    {"Seed5", 5, 200},
    {"Seed6", 6, 200},
};

// Leaves turnsOneByOne at the default of SessionConfig, so a test that wants the other mode sets
// it on the returned copy.
soak::SessionConfig ConfigOf(const SeedCase &row)
{
    soak::SessionConfig config;
    config.seed = row.seed;
    config.eventLimit = row.eventLimit;
    config.rememberPrograms = row.rememberPrograms;
    return config;
}

class RandomSession : public ::testing::TestWithParam<SeedCase> {};

TEST_P(RandomSession, EveryInvariantHoldsAndEveryWindowGoesBack)
{
    soak::SessionConfig config = ConfigOf(GetParam());
    soak::SessionOutcome outcome = soak::RunSessionIsolated(config);
    EXPECT_TRUE(outcome.passed) << outcome.failure;
    // A session that ran no events would have had nothing to break, so a pass also needs at least
    // one.
    EXPECT_GT(outcome.events, 0);
}

INSTANTIATE_TEST_SUITE_P(Seeds, RandomSession, ::testing::ValuesIn(kSeeds), RowName());

// Seeds whose bursts of wheel turns meet no slow window and no request inside a wait, so the turns
// queued together (handled as batches) and one by one must end alike.
const SeedCase kBurstSeeds[] = {
    {"SixBursts", 3, 200},
    {"TwoBursts", 13, 200},
    {"OneBurstInAShortSession", 7, 10},
    {"PutBackOfTheOnlyWindowInABurstWithAWindowGoneAtTheEnd", 1330, 200, true},
    {"PutBackInABurstThenAPercentTheRegistryRefusesForgetsTheProgram", 2551, 200, true},
};

class QueuedOrOneByOne : public ::testing::TestWithParam<SeedCase> {};

// Runs one seed twice with the same limit and settings, changing only turnsOneByOne, so a
// difference at the end comes from how the turns were handled.
TEST_P(QueuedOrOneByOne, TurnsEndInTheSameState)
{
    soak::SessionConfig config = ConfigOf(GetParam());
    soak::SessionOutcome queued = soak::RunSessionIsolated(config);
    config.turnsOneByOne = true;
    soak::SessionOutcome oneByOne = soak::RunSessionIsolated(config);
    // Both runs must pass before they are compared; the ASSERT forms stop here, so a broken
    // session shows its own failure text and not a confusing mismatch.
    ASSERT_TRUE(queued.passed) << queued.failure;
    ASSERT_TRUE(oneByOne.passed) << oneByOne.failure;
    // A final state of 0 means nothing was compared. Two zeros would be equal, and without this
    // line the test would pass without proving anything.
    ASSERT_NE(queued.finalState, 0u) << "a burst was not compared: choose another seed";
    EXPECT_EQ(queued.events, oneByOne.events);
    EXPECT_EQ(queued.finalState, oneByOne.finalState);
}

INSTANTIATE_TEST_SUITE_P(Seeds, QueuedOrOneByOne, ::testing::ValuesIn(kBurstSeeds), RowName());

// The checker itself, on faults planted by hand: each must be reported.
struct CheckerDesktop {
    // The slot table is global and outlives a test, so it is emptied along with the desktop before
    // the window is made. The table stays empty here; each test fills the slots it needs.
    CheckerDesktop()
    {
        sim::ResetDesktop();
        for (TrackedWindow &slot : g_trackedWindows) slot = TrackedWindow{};
        sim::WindowSpec shape;
        shape.exStyle = WS_EX_LAYERED;
        // 78 percent of 255 is 198.9, which rounds to 199. Slot() repeats this number, the colour
        // key and the flags, so change them together.
        shape.alpha = 199;  // what a slot at 78 percent gives the window
        shape.colorKey = 0x00FF00;
        shape.layeredFlags = LWA_ALPHA | LWA_COLORKEY;
        window = sim::CreateForeignWindow(shape);
        // Adopted while still untouched: later checks measure the window against this state, so
        // any change to it has to come after this call.
        checker.Adopt(window);
        // No tray icon or hotkeys are set up in this fixture, so the checker is told to expect
        // none.
        expected.trayIcon = false;
        expected.hotkeys = 0;
        // The checker expects the program's one mouse hook; this one stands in for it.
        SetWindowsHookExW(WH_MOUSE_LL, [](int, WPARAM, LPARAM) -> LRESULT { return 0; }, nullptr, 0);
    }
    ~CheckerDesktop()
    {
        for (TrackedWindow &slot : g_trackedWindows) slot = TrackedWindow{};
    }
    // A slot that describes the window exactly as it is.
    TrackedWindow Slot(int opacityPercent = 78, UINT ghost = 0) const
    {
        // The values are positional, so they must follow the field order of TrackedWindow. Only
        // the percentage and the ghost state vary: Slot(50) still saves alpha 199 and does not
        // touch the window, which is how a mismatch is planted.
        return TrackedWindow{1, window, WS_EX_LAYERED, 1, 199, LWA_ALPHA | LWA_COLORKEY, 0x00FF00, opacityPercent, ghost, 0, 0, 0, 0, 0, 0};
    }
    HWND window = nullptr;
    // Mutable because the plants receive a const desktop, yet one of them calls SetForged on the
    // checker.
    mutable soak::InvariantChecker checker;
    soak::Expectations expected;
};

// The counterpart of the planted faults: an empty string means nothing to report, both while the
// window is tracked and after it is released.
TEST(SessionChecker, AcceptsAWindowAsItsSlotDescribesIt)
{
    CheckerDesktop desk;
    g_trackedWindows[3] = desk.Slot();
    // Stamped only once the slot is filled, because the stamp is made from the slot.
    StampWindow(&g_trackedWindows[3]);
    EXPECT_EQ(desk.checker.CheckBetweenEvents(desk.expected), "");
    // Releasing takes both steps, freeing the slot and removing the stamp. The window itself was
    // never changed, so nothing else needs putting back.
    g_trackedWindows[3].inUse = 0;
    RemoveStamp(desk.window);
    EXPECT_EQ(desk.checker.CheckBetweenEvents(desk.expected), "");
    EXPECT_EQ(desk.checker.CheckAllPutBack("after the exit", true), "");
}

TEST(SessionChecker, ReportsEachPlantedFault)
{
    // The plant is a plain function pointer, so its lambda cannot capture anything and gets the
    // desktop as an argument.
    struct Fault {
        const char *name;
        void (*plant)(const CheckerDesktop &desk);
        const char *reported;  // part of the message
    };
    const Fault faults[] = {
        {"untracked window left more see-through",
         [](const CheckerDesktop &d) { sim::SetLayeredAsOwner(d.window, 0x00FF00, 100, LWA_ALPHA | LWA_COLORKEY); },
         "not as captured"},
        {"untracked window left click-through",
         [](const CheckerDesktop &d) { sim::SetExStyleAsOwner(d.window, WS_EX_LAYERED | WS_EX_TRANSPARENT); },
         "not as captured"},
        {"untracked window left topmost",
         [](const CheckerDesktop &d) { sim::SetExStyleAsOwner(d.window, WS_EX_LAYERED | WS_EX_TOPMOST); },
         "not as captured"},
        {"window that carries another program's stamp changed",
         [](const CheckerDesktop &d) {
             sim::SetPropFromOtherProcess(d.window, L"Halvane.SavedState", 0x10023);
             // The checker is told that the stamp is foreign; the change of alpha from 199 to 100
             // that follows must still be reported.
             d.checker.SetForged(d.window);
             sim::SetLayeredAsOwner(d.window, 0x00FF00, 100, LWA_ALPHA | LWA_COLORKEY);
         },
         "not as captured"},
        {"two slots for one window",
         [](const CheckerDesktop &d) { g_trackedWindows[0] = g_trackedWindows[1] = d.Slot(); }, "already has slot"},
        {"saved alpha not the window's",
         [](const CheckerDesktop &d) {
             // This slot has no stamp either, as in several other rows, so the message must name
             // the planted fault and not just the missing stamp.
             g_trackedWindows[0] = d.Slot();
             g_trackedWindows[0].savedAlpha = 255;
         },
         "saved fields"},
        {"tracked window without its stamp", [](const CheckerDesktop &d) { g_trackedWindows[0] = d.Slot(); },
         "carries no stamp"},
        {"stamp that is not the state from before",
         [](const CheckerDesktop &d) {
             // A local copy that never enters the table: the window stays untracked, and its stamp
             // says alpha 255 where the window had 199.
             TrackedWindow wrong = d.Slot();
             wrong.savedAlpha = 255;
             StampWindow(&wrong);
         },
         "is not its state before"},
        {"opacity above 100", [](const CheckerDesktop &d) { g_trackedWindows[0] = d.Slot(101); }, "outside 0..100"},
        {"opacity stepped below 5", [](const CheckerDesktop &d) { g_trackedWindows[0] = d.Slot(4); }, "below 5"},
        {"tracked window not at its slot's alpha", [](const CheckerDesktop &d) { g_trackedWindows[0] = d.Slot(50); },
         "layered attributes"},
        {"ghost not topmost",
         [](const CheckerDesktop &d) {
             // The alpha still fits 78 percent and the window is click-through; WS_EX_TOPMOST is
             // what the style below leaves out.
             g_trackedWindows[0] = d.Slot(78, 1);
             sim::SetExStyleAsOwner(d.window, WS_EX_LAYERED | WS_EX_TRANSPARENT);
         },
         "topmost state"},
        {"OSD text that is not the program's",
         [](const CheckerDesktop &) { DrawTextW(nullptr, OpacityText(3, true).c_str(), -1, nullptr, 0); }, "none of the program's"},
        {"brush never deleted", [](const CheckerDesktop &) { CreateSolidBrush(0); }, "brush"},
    };
    for (const Fault &fault : faults) {
        SCOPED_TRACE(fault.name);
        // A new desktop for each fault, so that none carries over into the next round.
        CheckerDesktop desk;
        fault.plant(desk);
        std::string reported = desk.checker.CheckBetweenEvents(desk.expected);
        // An empty report fails here too, since the expected text is not found in it. EXPECT lets
        // the remaining faults run.
        EXPECT_NE(reported.find(fault.reported), std::string::npos) << "reported: \"" << reported << "\"";
    }
}

TEST(SessionChecker, ReportsAWindowNotPutBackAtTheEnd)
{
    CheckerDesktop desk;
    sim::SetLayeredAsOwner(desk.window, 0x00FF00, 199, LWA_ALPHA);  // its colour key flag lost
    EXPECT_NE(desk.checker.CheckAllPutBack("after the exit", true).find("not put back"), std::string::npos);
    // The window still lacks its colour key flag, so the used slot must be named even with a
    // second fault present.
    g_trackedWindows[5] = desk.Slot();
    EXPECT_NE(desk.checker.CheckAllPutBack("after the exit", true).find("slot 5 still in use"), std::string::npos);
    g_trackedWindows[5].inUse = 0;
    // With the slot freed and the attributes restored, the stamp added next is the one thing left
    // to report.
    sim::SetLayeredAsOwner(desk.window, 0x00FF00, 199, LWA_ALPHA | LWA_COLORKEY);
    StampWindow(&g_trackedWindows[5]);
    EXPECT_NE(desk.checker.CheckAllPutBack("after the exit", true).find("keeps a stamp"), std::string::npos);
}

}  // namespace
