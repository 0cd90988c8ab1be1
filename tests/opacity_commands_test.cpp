// The opacity commands on other programs' windows: who may be changed, what is written, what the OSD says.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/opacity_commands.h"
#include "feedback/command_results.h"
#include "engine/tracked_windows.h"
#include "feedback/osd.h"
#include "shared/process_values.h"
#include "tests/support/engine_windows.h"
#include "tests/support/program_texts.h"
#include "tests/support/scenario.h"
#include "tests/support/shown_texts.h"

namespace {

const wchar_t *const CANT_CHANGE = program_text::TEXT_CANT_CHANGE;
const wchar_t *const OWN_TRANSPARENCY = program_text::TEXT_DRAWS_OWN_TRANSPARENCY;

// The engine with the OSD it reports to, as start-up leaves them.
class OpacityCommands : public EngineTest {
protected:
    void SetUp() override { StartOver(); }
    // Static and apart from SetUp because gtest runs SetUp once for each TEST_F, while the tests
    // here loop over many rows: the loops call this again so that slots and windows left by one
    // row don't count in the next. The steps go in order, since a window class has to be
    // registered before a window of it can be created, and g_osdWindow is itself one of the
    // targets below.
    static void StartOver()
    {
        StartFresh();
        g_instance = sim::ProgramInstance();
        RegisterOsdClass();
        CreateOsdWindow();
    }
};

using Texts = std::vector<std::wstring>;
using Calls = std::vector<std::string>;

// ---- Who may be changed -------------------------------------------------------------------------

std::function<HWND()> WindowOf(sim::WindowSpec shape)
{
    // The spec is captured by value, so the function stays usable after the spec it was built from
    // has changed or gone out of scope. The window is created when the function is called, not
    // when a table is built with it.
    return [shape] { return sim::CreateForeignWindow(shape); };
}

std::function<HWND()> WindowOfClass(const std::wstring &className)
{
    sim::WindowSpec shape;
    shape.className = className;
    return WindowOf(shape);
}

TEST_F(OpacityCommands, EligibleTargets)
{
    // Each of the two differs from a default spec in one field, so the row's answer can be put
    // down to that field: the program's own process id makes a window ineligible, being hidden
    // does not.
    sim::WindowSpec ownProcess, hidden;
    ownProcess.pid = sim::kProgramPid;
    hidden.hidden = true;
    struct Row {
        const char *name;
        // A function and not a handle, since the table is built before the loop calls StartOver.
        // Called after it, the function makes the window in the state the row is checked in, and
        // reads g_osdWindow as the current OSD window, not as the one SetUp made.
        std::function<HWND()> target;
        bool eligible;
    };
    // The eligible class names are near misses of the refused ones: one letter short (Progma), one
    // too many (ProgmanX), or in another case (progman). Together they pin a comparison of the
    // whole name, case included. A prefix match or a comparison without regard to case would
    // refuse ordinary windows and fail these rows.
    const std::vector<Row> rows = {
        {"null", [] { return HWND(nullptr); }, false},
        {"destroyed",
         [] {
             // The handle returned is not null but no longer names a window, so a check for null
             // alone would let it through.
             HWND hwnd = sim::CreateForeignWindow(PlainWindow());
             sim::DestroyForeignWindow(hwnd);
             return hwnd;
         },
         false},
        {"a window of the program's own process", WindowOf(ownProcess), false},
        {"the OSD window", [] { return g_osdWindow; }, false},
        {"Progman", WindowOfClass(L"Progman"), false},
        {"WorkerW", WindowOfClass(L"WorkerW"), false},
        {"the taskbar", WindowOfClass(L"Shell_TrayWnd"), false},
        {"a taskbar on another monitor", WindowOfClass(L"Shell_SecondaryTrayWnd"), false},
        {"the tray's overflow flyout", WindowOfClass(L"NotifyIconOverflowWindow"), false},
        {"the tray's overflow flyout of Windows 11", WindowOfClass(L"TopLevelWindowForOverflowXamlIsland"), false},
        {"class name unreadable",
         [] {
             HWND hwnd = sim::CreateForeignWindow(PlainWindow());
             // Arranged after the window is created, so that it is the reading of the class name
             // that fails. A name that can't be read has to count as ineligible, because the
             // window might be the desktop or a taskbar.
             sim::FailCall("GetClassNameW", ERROR_INVALID_WINDOW_HANDLE);
             return hwnd;
         },
         false},
        {"a child control",
         [] {
             sim::WindowSpec child;
             child.parent = sim::CreateForeignWindow(PlainWindow());
             return sim::CreateForeignWindow(child);
         },
         false},
        {"the desktop window", [] { return sim::DesktopWindow(); }, false},
        {"ordinary window", WindowOf(PlainWindow()), true},
        {"hidden window", WindowOf(hidden), true},
        {"ProgmanX", WindowOfClass(L"ProgmanX"), true},
        {"WorkerWindow", WindowOfClass(L"WorkerWindow"), true},
        {"Progma", WindowOfClass(L"Progma"), true},
        {"progman", WindowOfClass(L"progman"), true},
        {"WORKERW", WindowOfClass(L"WORKERW"), true},
        {"shell_traywnd", WindowOfClass(L"shell_traywnd"), true},
        {"Shell_TrayWndX", WindowOfClass(L"Shell_TrayWndX"), true},
        {"Shell_Secondary", WindowOfClass(L"Shell_Secondary"), true},
        {"NotifyIconOverflow", WindowOfClass(L"NotifyIconOverflow"), true},
        // The name is read into 64 units: longer ones are compared cut to 63, and none is the desktop.
        {"63 characters", WindowOfClass(std::wstring(63, L'c')), true},
        {"64 characters", WindowOfClass(std::wstring(64, L'c')), true},
        {"256 characters", WindowOfClass(std::wstring(256, L'c')), true},
        {"Progman and more to 63 characters", WindowOfClass(L"Progman" + std::wstring(56, L'x')), true},
        {"Progman and more than 64 characters", WindowOfClass(L"Progman" + std::wstring(100, L'x')), true},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        StartOver();
        HWND target = row.target();
        EXPECT_EQ(IsEligibleTarget(target), row.eligible);
        if (row.eligible)
            continue;

        // Nothing happens to a window that may not be changed, and nothing is shown.
        sim::WindowView before = sim::Inspect(target);
        // Both directions of a step are tried, as well as the ghost toggle and the reset, because
        // each command has to refuse an ineligible target by itself: a check left out of one of
        // them would show up here and not in the eligibility answer above.
        const std::function<void()> commands[] = {
            [target] { StepOpacity(target, -5); }, [target] { StepOpacity(target, +5); },
            [target] { ToggleGhostMode(target); }, [target] { ResetToSolid(target); }};
        for (const std::function<void()> &command : commands) {
            // A new mark for each command, so that what is counted below belongs to that command
            // and a failure isn't carried over to the ones after it.
            size_t mark = LogMark();
            command();
            EXPECT_EQ(OsdShowsSince(mark), 0);
            EXPECT_EQ(WritesOn(target, mark), Calls{});
            EXPECT_EQ(WritesOn(g_osdWindow, mark), Calls{});
        }
        // Checked after all four commands: an ineligible window must not take a slot even for a
        // moment that ends in a refusal which forgets to free it.
        EXPECT_EQ(SlotsInUse(), 0);
        EXPECT_EQ(sim::Inspect(target).exStyle, before.exStyle);
    }
}

// ---- What is written ----------------------------------------------------------------------------

TEST_F(OpacityCommands, ApplyOpacityWritesStyleAndAttributes)
{
    struct Row {
        const char *name;
        sim::WindowSpec shape;
        UINT ghost;
        int percent;
        std::function<void(HWND)> owner;  // what its owner does to it after the capture
        Calls calls;                      // every call on the window, in order
        bool written = true;              // the answer: the attributes were written
    };
    // The alpha is the percent of 255 rounded to the nearest: 95 gives 242.25 and so 242, 50 gives
    // 127.5 and so 128, 5 gives 12.75 and so 13. Each row begins with one read of the style. The
    // style is written when the wanted one differs from what was read, so a window that is layered
    // already and no ghost goes straight to its attributes. The colour key's value is handed on
    // even where LWA_COLORKEY isn't set.
    const std::vector<Row> rows = {
        {"not layered", PlainWindow(), 0, 95, nullptr,
         {ReadExStyle(), WriteExStyle(LAYERED), WriteAttributes(0, 242, LWA_ALPHA)}},
        {"not layered, ghost", PlainWindow(WS_EX_TOOLWINDOW), 1, 60, nullptr,
         {ReadExStyle(), WriteExStyle(WS_EX_TOOLWINDOW | GHOST_BITS), WriteAttributes(0, 153, LWA_ALPHA)}},
        {"colour key only: kept, the style as wanted is not written", LayeredWindow(77, LWA_COLORKEY, MAGENTA), 0, 50,
         nullptr, {ReadExStyle(), WriteAttributes(MAGENTA, 128, LWA_ALPHA | LWA_COLORKEY)}},
        {"colour key and alpha", LayeredWindow(128, LWA_COLORKEY | LWA_ALPHA, MAGENTA), 0, 30, nullptr,
         {ReadExStyle(), WriteAttributes(MAGENTA, 77, LWA_ALPHA | LWA_COLORKEY)}},
        {"alpha only, a colour key set but not in use", LayeredWindow(200, LWA_ALPHA, MAGENTA), 0, 50, nullptr,
         {ReadExStyle(), WriteAttributes(MAGENTA, 128, LWA_ALPHA)}},
        {"click-through and layered before, not a ghost: as wanted", LayeredWindow(200, LWA_ALPHA, 0, CLICK_THROUGH),
         0, 40, nullptr, {ReadExStyle(), WriteAttributes(0, 102, LWA_ALPHA)}},
        {"a ghost already: as wanted", PlainWindow(), 1, 45, [](HWND hwnd) { sim::SetExStyleAsOwner(hwnd, GHOST_BITS); },
         {ReadExStyle(), WriteAttributes(0, 115, LWA_ALPHA)}},
        {"layered before, a ghost: the click-through bit is written", LayeredWindow(200), 1, 60, nullptr,
         {ReadExStyle(), WriteExStyle(GHOST_BITS), WriteAttributes(0, 153, LWA_ALPHA)}},
        {"higher rights, layered before: attributes refused", Refusing(LayeredWindow(200)), 0, 50, nullptr,
         {ReadExStyle(), WriteAttributes(0, 128, LWA_ALPHA)}, false},
        {"higher rights, not layered: style and attributes refused", Refusing(PlainWindow()), 0, 50, nullptr,
         {ReadExStyle(), WriteExStyle(LAYERED), WriteAttributes(0, 128, LWA_ALPHA)}, false},
        {"style stripped by its owner, not layered", StrippingStyle(PlainWindow()), 0, 50, nullptr,
         {ReadExStyle(), WriteExStyle(LAYERED), WriteAttributes(0, 128, LWA_ALPHA)}, false},
        {"style stripped by its owner, layered before: written", StrippingStyle(LayeredWindow(200)), 0, 50, nullptr,
         {ReadExStyle(), WriteAttributes(0, 128, LWA_ALPHA)}},
        {"drawn per pixel since the capture", LayeredWindow(200), 0, 50, [](HWND hwnd) { sim::SetPerPixel(hwnd, true); },
         {ReadExStyle(), WriteAttributes(0, 128, LWA_ALPHA)}, false},
        {"colour key only, ghost", LayeredWindow(77, LWA_COLORKEY, MAGENTA), 1, 100, nullptr,
         {ReadExStyle(), WriteExStyle(GHOST_BITS), WriteAttributes(MAGENTA, 255, LWA_ALPHA | LWA_COLORKEY)}},
        {"click-through before, bit lost since: given back", PlainWindow(CLICK_THROUGH), 0, 50,
         [](HWND hwnd) { sim::SetExStyleAsOwner(hwnd, 0); },
         {ReadExStyle(), WriteExStyle(GHOST_BITS), WriteAttributes(0, 128, LWA_ALPHA)}},
        {"not click-through before, left click-through by ghost mode: bit dropped", PlainWindow(), 0, 50,
         [](HWND hwnd) { sim::SetExStyleAsOwner(hwnd, GHOST_BITS); },
         {ReadExStyle(), WriteExStyle(LAYERED), WriteAttributes(0, 128, LWA_ALPHA)}},
        {"other bits as read now", PlainWindow(WS_EX_APPWINDOW), 1, 5,
         [](HWND hwnd) { sim::SetExStyleAsOwner(hwnd, WS_EX_TOOLWINDOW | WS_EX_TOPMOST); },
         {ReadExStyle(), WriteExStyle(WS_EX_TOOLWINDOW | WS_EX_TOPMOST | GHOST_BITS),
          WriteAttributes(0, 13, LWA_ALPHA)}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        StartOver();
        HWND hwnd = nullptr;
        // Creates the window and captures its state in a slot. The capture comes before the
        // owner's changes further down, which is how the rows can tell the state from before
        // tracking from the state read now.
        TrackedWindow *slot = TrackNewWindow(row.shape, &hwnd);
        // An ASSERT, as the lines below write through the pointer. It ends the whole test, so the
        // rows after a failed one aren't run.
        ASSERT_NE(slot, nullptr);
        // Set directly and not through StepOpacity or ToggleGhostMode, so that ApplyOpacity is
        // tested alone and also with values a command would treat differently, such as 100 percent
        // for a ghost.
        slot->ghost = row.ghost;
        slot->opacityPercent = row.percent;
        if (row.owner)
            row.owner(hwnd);
        TrackedWindow before = *slot;
        // Taken after the owner's changes, so that these don't appear among the calls compared
        // with the row's list.
        size_t mark = LogMark();

        EXPECT_EQ(ApplyOpacity(slot), row.written);

        // Compares reads as well as changes, in order. The style has to come before the attributes
        // for a window that isn't layered yet, because Windows refuses SetLayeredWindowAttributes
        // without WS_EX_LAYERED.
        EXPECT_EQ(CallsOn(hwnd, mark), row.calls);
        // A comparison of the whole struct covers every field, including one added later, without
        // a change to this test. ApplyOpacity has to work from the slot and leave it alone even
        // when the write is refused.
        EXPECT_EQ(std::memcmp(&before, slot, sizeof before), 0) << "no field of the slot changes";
    }
}

// ---- Commands, one after another on one window --------------------------------------------------

enum class Command { Step, Ghost, Reset };

const int UNTRACKED = -1;  // no slot
const int UNSEEN = -1;     // alpha not looked at: the window is not layered, or can't be read

// The state expected after one act, partly of the slot and partly of the window. The two can
// differ: a window whose owner strips style changes can be a ghost in its slot (ghost 1) and still
// lack the click-through bit.
struct Seen {
    int percent;  // the slot's opacityPercent, or UNTRACKED
    UINT ghost;
    LONG bits;    // the window's WS_EX_LAYERED and WS_EX_TRANSPARENT
    int alpha;    // the window's alpha, or UNSEEN
    bool topmost;
};

// One command and everything expected of it. The delta counts for Step alone; Ghost and Reset
// leave it at 0.
struct Act {
    Command command;
    int delta;
    std::wstring text;  // the one text shown
    Seen after;
    // An unset value and an empty list mean different things: unset leaves the calls unchecked,
    // while Calls{} demands that the command changes nothing on the window.
    std::optional<Calls> writes;  // the changing calls on the window, where they are the point
};

Act Step(int delta, std::wstring text, Seen after, std::optional<Calls> writes = std::nullopt)
{
    return {Command::Step, delta, std::move(text), after, std::move(writes)};
}
Act Ghost(std::wstring text, Seen after, std::optional<Calls> writes = std::nullopt)
{
    return {Command::Ghost, 0, std::move(text), after, std::move(writes)};
}
// The text comes last and defaults to 100 percent. A tracked window with an alpha of its own goes
// back to that alpha and shows its percent, so its row has to pass the text, and std::nullopt for
// the calls if they aren't checked: alpha 200 is 78.4 percent and shows as 78.
Act Reset(Seen after, std::optional<Calls> writes = std::nullopt, std::wstring text = OpacityText(100))
{
    return {Command::Reset, 0, std::move(text), after, std::move(writes)};
}

// Fits a window that was neither layered nor topmost nor click-through before. It also serves for
// one that refused the change, since that must end up in the same state, with no slot left behind.
const Seen PUT_BACK_SOLID = {UNTRACKED, 0, 0, UNSEEN, false};

void Run(HWND target, const Act &act)
{
    switch (act.command) {
    case Command::Step: StepOpacity(target, act.delta); break;
    case Command::Ghost: ToggleGhostMode(target); break;
    case Command::Reset: ResetToSolid(target); break;
    }
}

// Showing the text is the command's last act: nothing is written to the window after it.
void ExpectShownLast(HWND target, size_t from)
{
    // Both start at -1, meaning not found. A command that writes nothing passes as soon as the
    // text is shown, since -1 is less than any index. If the text is never shown, -1 is compared
    // with a value no smaller, and the check fails.
    int lastWrite = -1, shown = -1;
    const std::vector<sim::Call> &log = sim::CallLog();
    for (size_t i = from; i < log.size(); ++i) {
        if (log[i].hwnd == target && ChangesWindow(log[i]))
            lastWrite = static_cast<int>(i);
        // Setting the hide timer stands for showing the text. The first such call counts, but the
        // last write does: writes at 12 and 15 with the timer at 17 pass, and another write at 19
        // would fail. The name is tested first, so at(0) isn't reached for calls that may have no
        // arguments.
        if (shown < 0 && log[i].name == "SetTimer" && log[i].args.at(0) == TIMER_OSD_HIDE)
            shown = static_cast<int>(i);
    }
    EXPECT_LT(lastWrite, shown);
}

// The acts run on one window in the order listed, each starting from the state the one before it
// left, so an act inserted or removed changes what the later ones should expect.
struct Sequence {
    const char *name;
    sim::WindowSpec shape;
    std::vector<Act> acts;
};

// Callers run StartOver first. The window is created here, and a slot still held by an earlier
// sequence would count against the limit of one checked below.
void Play(const Sequence &sequence)
{
    HWND hwnd = sim::CreateForeignWindow(sequence.shape);
    for (size_t n = 0; n < sequence.acts.size(); ++n) {
        const Act &act = sequence.acts[n];
        // A sequence can repeat the same command, so a failure needs the number of the act,
        // counted from 1, to be found in the table.
        SCOPED_TRACE("act " + std::to_string(n + 1));
        size_t mark = LogMark();
        Run(hwnd, act);

        EXPECT_EQ(OsdShowsSince(mark), 1);
        EXPECT_EQ(OsdTextOnScreen(), act.text);
        ExpectShownLast(hwnd, mark);
        if (act.writes) {
            EXPECT_EQ(WritesOn(hwnd, mark), *act.writes);
        }
        // Looked up anew after each act, because an act can free the slot and a later one take a
        // slot again. A pointer kept across acts could refer to a freed slot.
        TrackedWindow *slot = FindTrackedWindow(hwnd);
        if (act.after.percent == UNTRACKED) {
            EXPECT_EQ(slot, nullptr);
        } else {
            // EXPECT lets the remaining checks of the act run, so the lines below have to cope
            // with a null slot. A missing slot then reads as percent -1 and ghost 0 and doesn't
            // crash the test.
            EXPECT_NE(slot, nullptr);
            EXPECT_EQ(slot ? slot->opacityPercent : UNTRACKED, act.after.percent);
            EXPECT_EQ(slot ? slot->ghost : 0u, act.after.ghost);
        }
        // One window may hold one slot at most. Taking it again after it was put back must not
        // leave a second one in use.
        EXPECT_LE(SlotsInUse(), 1);
        sim::WindowView view = sim::Inspect(hwnd);
        // The mask limits the comparison to the layered and click-through bits. Other style bits
        // are outside it, and the topmost state is compared by itself below.
        EXPECT_EQ(view.exStyle & GHOST_BITS, act.after.bits);
        if (act.after.alpha != UNSEEN) {
            EXPECT_TRUE(view.layeredSet);
            EXPECT_EQ(view.alpha, act.after.alpha);
        }
        EXPECT_EQ(view.topmost, act.after.topmost);
    }
}

TEST_F(OpacityCommands, StepsFromEachStartingPoint)
{
    // The alpha goes to 255 while the window is still layered, and the layered bit is dropped
    // after that: the other way round the attributes would be refused. A window that was layered
    // before gets its style first and then its own attributes, as the rows with alpha 200 show.
    const Calls PUT_BACK_UNLAYERED = {WriteAttributes(0, 255, LWA_ALPHA), WriteExStyle(0), Redraw()};
    // A window starts at its own alpha as a percent, and reaching 100 puts it back. With alpha 200
    // that is 78, then 83, 88, 93, 98; the fifth step is limited from 103 to 100, so the window
    // returns to alpha 200 and the OSD says 78. From alpha 0 a step down is raised to the floor of
    // 5. A window with only a colour key starts at 100, its alpha of 77 not being in use. After
    // the INT_MIN row reaches 5, adding INT_MAX would overflow a plain int sum.
    const std::vector<Sequence> sequences = {
        {"untouched, one notch down: taken at 100, layered at 95", PlainWindow(),
         {Step(-5, OpacityText(95), {95, 0, LAYERED, 242, false},
               Calls{WriteExStyle(LAYERED), WriteAttributes(0, 242, LWA_ALPHA)})}},
        {"untouched, two notches down", PlainWindow(), {Step(-10, OpacityText(90), {90, 0, LAYERED, 230, false})}},
        {"95 and up again: put back", PlainWindow(),
         {Step(-5, OpacityText(95), {95, 0, LAYERED, 242, false}),
          Step(+5, OpacityText(100), PUT_BACK_SOLID, PUT_BACK_UNLAYERED)}},
        {"untouched, up: taken, put back and freed at once", PlainWindow(),
         {Step(+5, OpacityText(100), PUT_BACK_SOLID, PUT_BACK_UNLAYERED)}},
        {"own alpha 200, down", LayeredWindow(200), {Step(-5, OpacityText(73), {73, 0, LAYERED, 186, false})}},
        {"own alpha 200, up to its own alpha", LayeredWindow(200),
         {Step(+5, OpacityText(83), {83, 0, LAYERED, 212, false}),
          Step(+5, OpacityText(88), {88, 0, LAYERED, 224, false}),
          Step(+5, OpacityText(93), {93, 0, LAYERED, 237, false}),
          Step(+5, OpacityText(98), {98, 0, LAYERED, 250, false}),
          Step(+5, OpacityText(78), {UNTRACKED, 0, LAYERED, 200, false},
               Calls{WriteExStyle(LAYERED), WriteAttributes(0, 200, LWA_ALPHA), Redraw()})}},
        {"own alpha 200, one notch up: put back at once", LayeredWindow(200),
         {Step(-5, OpacityText(73), {73, 0, LAYERED, 186, false}),
          Step(+40, OpacityText(78), {UNTRACKED, 0, LAYERED, 200, false})}},
        {"own alpha 0, up: put back and shown as it is", LayeredWindow(0),
         {Step(+5, OpacityText(5), {5, 0, LAYERED, 13, false}), Step(+95, OpacityText(0), {UNTRACKED, 0, LAYERED, 0, false})}},
        {"colour key only, up: solid but for the key", LayeredWindow(77, LWA_COLORKEY, MAGENTA),
         {Step(+5, OpacityText(100), {UNTRACKED, 0, LAYERED, UNSEEN, false},
               Calls{WriteExStyle(LAYERED), WriteAttributes(MAGENTA, 255, LWA_COLORKEY), Redraw()})}},
        {"own alpha 0, down", LayeredWindow(0), {Step(-5, OpacityText(5), {5, 0, LAYERED, 13, false})}},
        {"at the floor, down: written again", PlainWindow(),
         {Step(-95, OpacityText(5), {5, 0, LAYERED, 13, false}),
          Step(-5, OpacityText(5), {5, 0, LAYERED, 13, false}, Calls{WriteAttributes(0, 13, LWA_ALPHA)})}},
        {"a whole wheel's worth up is limited to 100", PlainWindow(),
         {Step(-50, OpacityText(50), {50, 0, LAYERED, 128, false}),
          Step(+1365, OpacityText(100), PUT_BACK_SOLID, PUT_BACK_UNLAYERED)}},
        {"deltas at the ends of int", PlainWindow(),
         {Step(INT_MIN, OpacityText(5), {5, 0, LAYERED, 13, false}),
          Step(INT_MAX, OpacityText(100), PUT_BACK_SOLID, PUT_BACK_UNLAYERED)}},
        {"higher rights, not layered: refused, nothing put back", Refusing(PlainWindow()),
         {Step(-5, CANT_CHANGE, PUT_BACK_SOLID, Calls{WriteExStyle(LAYERED), WriteAttributes(0, 242, LWA_ALPHA)})}},
        {"higher rights, layered before: attributes refused, nothing put back", Refusing(LayeredWindow(200)),
         {Step(-5, CANT_CHANGE, {UNTRACKED, 0, LAYERED, 200, false}, Calls{WriteAttributes(0, 186, LWA_ALPHA)})}},
        {"style stripped by its owner, layered before: passes", StrippingStyle(LayeredWindow(200)),
         {Step(-5, OpacityText(73), {73, 0, LAYERED, 186, false}),
          Step(+30, OpacityText(78), {UNTRACKED, 0, LAYERED, 200, false})}},
        {"drawn per pixel", PerPixelWindow(), {Step(-5, OWN_TRANSPARENCY, {UNTRACKED, 0, LAYERED, UNSEEN, false},
                                                    Calls{})}},
    };
    for (const Sequence &sequence : sequences) {
        SCOPED_TRACE(sequence.name);
        StartOver();
        Play(sequence);
    }
}

TEST_F(OpacityCommands, GhostModeOnAndOff)
{
    // What ghost mode makes of a window that was above 60 percent: 60 percent of 255 is 153, both
    // bits are set and the window is topmost.
    const Seen GHOST_AT_60 = {60, 1, GHOST_BITS, 153, true};
    // Ghost mode takes the lower of the present percent and 60: 75 becomes 60, 40 stays 40, 0
    // stays 0. A ghost at 100 keeps its slot, where any other window would be put back, and
    // leaving ghost mode at 100 then puts it back. Entering the topmost band comes after the
    // attributes, so a refused window isn't raised. A window that was topmost before is not taken
    // out of the band, and after a reset it is captured afresh, so ghost mode starts from 100
    // again and gives 60.
    const std::vector<Sequence> sequences = {
        {"on at 100: 60, click-through, topmost", PlainWindow(),
         {Ghost(GhostOnText(60), GHOST_AT_60,
                Calls{WriteExStyle(GHOST_BITS), WriteAttributes(0, 153, LWA_ALPHA), IntoTopmostBand()})}},
        {"on at 75: lowered to 60", PlainWindow(),
         {Step(-25, OpacityText(75), {75, 0, LAYERED, 191, false}), Ghost(GhostOnText(60), GHOST_AT_60)}},
        {"on at 40: stays 40", PlainWindow(),
         {Step(-60, OpacityText(40), {40, 0, LAYERED, 102, false}),
          Ghost(GhostOnText(40), {40, 1, GHOST_BITS, 102, true})}},
        {"on at own alpha 0: stays 0", LayeredWindow(0),
         {Ghost(GhostOnText(0), {0, 1, GHOST_BITS, 0, true},
                Calls{WriteExStyle(GHOST_BITS), WriteAttributes(0, 0, LWA_ALPHA), IntoTopmostBand()})}},
        {"a ghost stepped to 100 and beyond stays a ghost", PlainWindow(),
         {Ghost(GhostOnText(60), GHOST_AT_60),
          Step(+35, OpacityText(95, true), {95, 1, GHOST_BITS, 242, true}),
          Step(+5, OpacityText(100, true), {100, 1, GHOST_BITS, 255, true}, Calls{WriteAttributes(0, 255, LWA_ALPHA)}),
          Step(+5, OpacityText(100, true), {100, 1, GHOST_BITS, 255, true})}},
        {"a ghost stepped to the floor and by the ends of int", PlainWindow(),
         {Ghost(GhostOnText(60), GHOST_AT_60),
          Step(-100, OpacityText(5, true), {5, 1, GHOST_BITS, 13, true}),
          Step(INT_MAX, OpacityText(100, true), {100, 1, GHOST_BITS, 255, true}),
          Step(INT_MAX, OpacityText(100, true), {100, 1, GHOST_BITS, 255, true}),
          Step(INT_MIN, OpacityText(5, true), {5, 1, GHOST_BITS, 13, true})}},
        {"off at 60: stays see-through, leaves the band", PlainWindow(),
         {Ghost(GhostOnText(60), GHOST_AT_60),
          Ghost(program_text::TEXT_GHOST_OFF, {60, 0, LAYERED, 153, false},
                Calls{OutOfTopmostBand(), WriteExStyle(STILL_TOPMOST | LAYERED), WriteAttributes(0, 153, LWA_ALPHA)})}},
        {"off, click-through before: keeps the bit", PlainWindow(CLICK_THROUGH),
         {Ghost(GhostOnText(60), GHOST_AT_60),
          Ghost(program_text::TEXT_GHOST_OFF, {60, 0, GHOST_BITS, 153, false})}},
        {"off at 100: put back", PlainWindow(),
         {Ghost(GhostOnText(60), GHOST_AT_60),
          Step(+40, OpacityText(100, true), {100, 1, GHOST_BITS, 255, true}),
          Ghost(program_text::TEXT_GHOST_OFF, PUT_BACK_SOLID,
                Calls{OutOfTopmostBand(), WriteAttributes(0, 255, LWA_ALPHA), WriteExStyle(0), Redraw()})}},
        {"topmost before: topmost through everything", PlainWindow(WS_EX_TOPMOST),
         {Ghost(GhostOnText(60), GHOST_AT_60,
                Calls{WriteExStyle(WS_EX_TOPMOST | GHOST_BITS), WriteAttributes(0, 153, LWA_ALPHA),
                      IntoTopmostBand()}),
          Step(-5, OpacityText(55, true), {55, 1, GHOST_BITS, 140, true}),
          Ghost(program_text::TEXT_GHOST_OFF, {55, 0, LAYERED, 140, true},
                Calls{WriteExStyle(WS_EX_TOPMOST | LAYERED), WriteAttributes(0, 140, LWA_ALPHA)}),
          Ghost(GhostOnText(55), {55, 1, GHOST_BITS, 140, true}),
          Reset({UNTRACKED, 0, 0, UNSEEN, true},
                Calls{WriteAttributes(0, 255, LWA_ALPHA), WriteExStyle(WS_EX_TOPMOST), Redraw()}),
          Ghost(GhostOnText(60), GHOST_AT_60),
          Step(+40, OpacityText(100, true), {100, 1, GHOST_BITS, 255, true}),
          Ghost(program_text::TEXT_GHOST_OFF, {UNTRACKED, 0, 0, UNSEEN, true})}},
        {"higher rights, not layered: refused, not topmost", Refusing(PlainWindow()),
         {Ghost(CANT_CHANGE, PUT_BACK_SOLID,
                Calls{WriteExStyle(GHOST_BITS), WriteAttributes(0, 153, LWA_ALPHA)})}},
        {"higher rights, layered before: refused, not topmost", Refusing(LayeredWindow(200)),
         {Ghost(CANT_CHANGE, {UNTRACKED, 0, LAYERED, 200, false}, Calls{WriteExStyle(GHOST_BITS), WriteAttributes(0, 153, LWA_ALPHA)})}},
        {"style stripped by its owner, layered before: passes, topmost", StrippingStyle(LayeredWindow(200)),
         {Ghost(GhostOnText(60), {60, 1, LAYERED, 153, true})}},
        {"drawn per pixel", PerPixelWindow(),
         {Ghost(OWN_TRANSPARENCY, {UNTRACKED, 0, LAYERED, UNSEEN, false}, Calls{})}},
    };
    for (const Sequence &sequence : sequences) {
        SCOPED_TRACE(sequence.name);
        StartOver();
        Play(sequence);
    }
}

TEST_F(OpacityCommands, ResetToSolid)
{
    // A window without a slot isn't looked at, so the text says 100 even where its own alpha is
    // 200. A tracked one shows the percent it goes back to, 78. In the see-through row GHOST_BITS
    // doesn't mean ghost mode: the window was layered and click-through by itself, and 78 less 50
    // gives 28 percent, alpha 71.
    const std::vector<Sequence> sequences = {
        {"no slot: no call on the window, no slot taken", PlainWindow(), {Reset(PUT_BACK_SOLID, Calls{})}},
        {"see-through", LayeredWindow(200, LWA_ALPHA, 0, CLICK_THROUGH),
         {Step(-50, OpacityText(28), {28, 0, GHOST_BITS, 71, false}),
          Reset({UNTRACKED, 0, GHOST_BITS, 200, false},
                Calls{WriteExStyle(GHOST_BITS), WriteAttributes(0, 200, LWA_ALPHA), Redraw()}, OpacityText(78))}},
        {"ghost, click-through before: leaves the band, keeps the bit", PlainWindow(CLICK_THROUGH),
         {Ghost(GhostOnText(60), {60, 1, GHOST_BITS, 153, true}),
          Reset({UNTRACKED, 0, CLICK_THROUGH, UNSEEN, false},
                Calls{OutOfTopmostBand(), WriteAttributes(0, 255, LWA_ALPHA), WriteExStyle(STILL_TOPMOST | CLICK_THROUGH),
                      Redraw()})}},
        {"ghost, own alpha 200: shows its own percent", LayeredWindow(200),
         {Ghost(GhostOnText(60), {60, 1, GHOST_BITS, 153, true}),
          Reset({UNTRACKED, 0, LAYERED, 200, false}, std::nullopt, OpacityText(78))}},
        {"own alpha 200, no slot: no call, the text as ever", LayeredWindow(200),
         {Reset({UNTRACKED, 0, LAYERED, 200, false}, Calls{})}},
        {"drawn per pixel: nothing to put back", PerPixelWindow(),
         {Reset({UNTRACKED, 0, LAYERED, UNSEEN, false}, Calls{})}},
    };
    for (const Sequence &sequence : sequences) {
        SCOPED_TRACE(sequence.name);
        StartOver();
        Play(sequence);
    }
}

TEST_F(OpacityCommands, FullTableRefusesNewWindowsOnly)
{
    // Filled once, before the newcomers exist, and kept for all rows: unlike the other tables
    // there is no StartOver in the loop, since that would empty the table the test is about.
    std::vector<HWND> tracked = FillTable();
    HWND newcomer = sim::CreateForeignWindow(PlainWindow());
    HWND perPixel = sim::CreateForeignWindow(PerPixelWindow());
    struct Row {
        const char *name;
        std::function<void()> command;
        HWND target;
        std::wstring text;
        bool changes;
    };
    // The per-pixel window gets the text about its own transparency although no slot is free, so
    // that check has to come before the search for a slot. Reset works without a slot and doesn't
    // complain. The tracked windows still obey, each row using a window of its own so that one
    // change doesn't become the start of the next.
    const std::vector<Row> rows = {
        {"new window, step", [&] { StepOpacity(newcomer, -5); }, newcomer, program_text::TEXT_TOO_MANY_WINDOWS, false},
        {"new window, ghost", [&] { ToggleGhostMode(newcomer); }, newcomer, program_text::TEXT_TOO_MANY_WINDOWS, false},
        {"new window, reset needs no slot", [&] { ResetToSolid(newcomer); }, newcomer, OpacityText(100), false},
        {"per-pixel window", [&] { StepOpacity(perPixel, -5); }, perPixel, OWN_TRANSPARENCY, false},
        {"tracked window, step", [&] { StepOpacity(tracked[3], -5); }, tracked[3], OpacityText(95), true},
        {"tracked window, ghost", [&] { ToggleGhostMode(tracked[4]); }, tracked[4], GhostOnText(60), true},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        size_t mark = LogMark();
        row.command();
        EXPECT_EQ(OsdShowsSince(mark), 1);
        EXPECT_EQ(OsdTextOnScreen(), row.text);
        // Where changes is false the window must have received no changing call at all; where it
        // is true, at least one.
        EXPECT_EQ(WritesOn(row.target, mark).empty(), !row.changes);
        // Holds after the refusals and after the changes: a newcomer may not push out a tracked
        // window, and a tracked window must not lose its slot to a step or to ghost mode.
        EXPECT_EQ(SlotsInUse(), MAX_TRACKED_WINDOWS);
    }
}

}  // namespace
