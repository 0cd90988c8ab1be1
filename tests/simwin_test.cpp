// The simulated desktop's own rules, as documented for Win32: the program's tests rely on them.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "simwin/simwin.h"

namespace {

// The simulated desktop is shared by all tests in the process, so each one starts by putting it
// back to its initial state.
class SimwinTest : public ::testing::Test {
protected:
    void SetUp() override { sim::ResetDesktop(); }
};

// A window of "the program" whose procedure runs the test's reaction to each message.
std::function<void(HWND, UINT, WPARAM)> g_react;

LRESULT CALLBACK ReactingProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    // The reaction runs before the default handling and cannot replace it or change the result. It
    // may be empty, and it does not get lParam.
    if (g_react) g_react(hwnd, message, wParam);
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

HWND CreateProgramWindow()
{
    WNDCLASSEXW wc = {};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = ReactingProc;
    wc.hInstance = sim::ProgramInstance();
    wc.lpszClassName = L"SimwinTestWindow";
    // The result is not checked. Under Win32 rules a second registration of the same name fails
    // and leaves the first class in place, and the window below is then made from that one. The
    // rights test calls this once for each row.
    RegisterClassExW(&wc);
    return CreateWindowExW(0, L"SimwinTestWindow", L"", 0, 0, 0, 0, 0, nullptr, nullptr, sim::ProgramInstance(),
                           nullptr);
}

}  // namespace

struct LayeredCase {
    const char *name;
    sim::WindowSpec shape;
    std::function<void(HWND)> then;  // what the program does before reading back
    bool getWorks;
    // 0 in the rows where the read fails, since the test sets its variable to 0 beforehand.
    BYTE alphaRead;
    bool setWorks;
};

// Two separate rules are tested. Reading works once attributes have been set since the layered bit
// was last turned on. Setting works on a layered window, with or without earlier attributes,
// unless UpdateLayeredWindow drives it.
TEST_F(SimwinTest, LayeredAttributesFollowTheLayeredStyle)
{
    // Reads the style and writes it back without the one bit, so that the other extended styles
    // are kept.
    auto clearLayered = [](HWND w) { SetWindowLongW(w, GWL_EXSTYLE, GetWindowLongW(w, GWL_EXSTYLE) & ~WS_EX_LAYERED); };
    const LayeredCase cases[] = {
        {"not layered", {}, nullptr, false, 0, false},
        {"layered, alpha 200", {.exStyle = WS_EX_LAYERED, .alpha = 200}, nullptr, true, 200, true},
        {"layered, attributes never set", {.exStyle = WS_EX_LAYERED, .attributesSet = false}, nullptr, false, 0, true},
        {"per-pixel (UpdateLayeredWindow)", {.exStyle = WS_EX_LAYERED, .perPixel = true}, nullptr, false, 0, false},
        {"layered bit cleared", {.exStyle = WS_EX_LAYERED, .alpha = 90}, clearLayered, false, 0, false},
        {"cleared and set again: attributes are gone",
         {.exStyle = WS_EX_LAYERED, .alpha = 90},
         [&](HWND w) {
             // Taking the bit off throws the alpha of 90 away. Putting it back gives a layered
             // window without attributes, so reading fails until they are set again.
             clearLayered(w);
             SetWindowLongW(w, GWL_EXSTYLE, GetWindowLongW(w, GWL_EXSTYLE) | WS_EX_LAYERED);
         },
         false, 0, true},
        {"layered by the program, then set",
         {},
         [](HWND w) {
             SetWindowLongW(w, GWL_EXSTYLE, WS_EX_LAYERED);
             SetLayeredWindowAttributes(w, 0, 13, LWA_ALPHA);
         },
         true, 13, true},
    };
    for (const LayeredCase &c : cases) {
        SCOPED_TRACE(c.name);
        HWND w = sim::CreateForeignWindow(c.shape);
        if (c.then) c.then(w);
        // Starts at 0 so that a failed read, which leaves the variable alone, matches the 0 in the
        // row.
        BYTE alpha = 0;
        DWORD flags = 0;
        COLORREF key = 0;
        EXPECT_EQ(GetLayeredWindowAttributes(w, &key, &alpha, &flags) != FALSE, c.getWorks);
        EXPECT_EQ(alpha, c.alphaRead);
        // Has to come after the read: on a layered window without attributes it would set them,
        // and the read would then succeed with 77.
        EXPECT_EQ(SetLayeredWindowAttributes(w, 0, 77, LWA_ALPHA) != FALSE, c.setWorks);
    }
}

TEST_F(SimwinTest, SetWindowLongKeepsTheTopmostBitAndReportsSuccessOnARefusingWindow)
{
    HWND plain = sim::CreateForeignWindow({.exStyle = WS_EX_TOOLWINDOW});
    // The return value is the previous style. Of the two bits asked for, the layered one is taken
    // and the topmost one dropped.
    EXPECT_EQ(SetWindowLongW(plain, GWL_EXSTYLE, WS_EX_TOPMOST | WS_EX_LAYERED), WS_EX_TOOLWINDOW);
    EXPECT_EQ(sim::Inspect(plain).exStyle, WS_EX_LAYERED);  // the band, not the style, decides topmost
    EXPECT_FALSE(sim::Inspect(plain).topmost);

    HWND admin = sim::CreateForeignWindow({.exStyle = WS_EX_TOPMOST, .refusesStyleChanges = true});
    // The refusal cannot be seen in the result, which is the old style just as after a successful
    // write. The read on the next line is what shows that nothing changed.
    EXPECT_EQ(SetWindowLongW(admin, GWL_EXSTYLE, WS_EX_LAYERED), WS_EX_TOPMOST);
    EXPECT_EQ(GetWindowLongW(admin, GWL_EXSTYLE), WS_EX_TOPMOST);
}

TEST_F(SimwinTest, TopmostBandMovesWithSetWindowPos)
{
    // SWP_NOZORDER is left out on purpose of these calls: the place in the Z order is the one
    // thing they may change.
    const UINT flags = SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE;
    HWND a = sim::CreateForeignWindow({.title = L"a"});
    HWND pinned = sim::CreateForeignWindow({.title = L"pinned", .exStyle = WS_EX_TOPMOST});
    HWND b = sim::CreateForeignWindow({.title = L"b"});
    HWND c = sim::CreateForeignWindow({.title = L"c"});
    // The list runs from the top down. The pinned window leads although two others were created
    // after it, because the topmost band lies above all ordinary windows.
    EXPECT_EQ(sim::ZOrder(), (std::vector<HWND>{pinned, c, b, a}));  // new windows on top of their band

    SetWindowPos(a, HWND_TOPMOST, 0, 0, 0, 0, flags);  // into the band, above the window already there
    EXPECT_EQ(sim::ZOrder(), (std::vector<HWND>{a, pinned, c, b}));
    EXPECT_TRUE(GetWindowLongW(a, GWL_EXSTYLE) & WS_EX_TOPMOST);

    SetWindowPos(b, HWND_NOTOPMOST, 0, 0, 0, 0, flags);  // not in the band: nothing moves
    EXPECT_EQ(sim::ZOrder(), (std::vector<HWND>{a, pinned, c, b}));

    SetWindowPos(a, HWND_NOTOPMOST, 0, 0, 0, 0, flags);  // out of the band, on top of the others
    EXPECT_EQ(sim::ZOrder(), (std::vector<HWND>{pinned, a, c, b}));
    EXPECT_FALSE(GetWindowLongW(a, GWL_EXSTYLE) & WS_EX_TOPMOST);
    EXPECT_EQ(sim::Inspect(a).rect.left, 100);  // SWP_NOMOVE: the position stays
}

TEST_F(SimwinTest, PostedMoveIsTakenOnceTheCallerHasMovedOn)
{
    // SWP_ASYNCWINDOWPOS posts the request to the thread that owns the window, so the call returns
    // before the move is done.
    const UINT flags = SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE | SWP_ASYNCWINDOWPOS;
    HWND answers = sim::CreateForeignWindow({.title = L"answers"});
    HWND hung = sim::CreateForeignWindow({.title = L"hung"});
    sim::SetAnswerDelay(hung, sim::kNeverAnswers);

    EXPECT_TRUE(SetWindowPos(answers, HWND_TOPMOST, 0, 0, 0, 0, flags));
    // Succeeds for the hung window too: TRUE says that the request was posted, not that it was
    // carried out.
    EXPECT_TRUE(SetWindowPos(hung, HWND_TOPMOST, 0, 0, 0, 0, flags));
    // This read has to come before the sim:: checks below. It sees what the program would see
    // right after its call, while Inspect looks after the window's thread has had its turn.
    EXPECT_FALSE(GetWindowLongW(answers, GWL_EXSTYLE) & WS_EX_TOPMOST) << "the caller's own read, right after";
    EXPECT_TRUE(sim::Inspect(answers).topmost) << "its thread has run since";
    EXPECT_EQ(sim::ZOrder().at(0), answers);
    EXPECT_FALSE(sim::Inspect(hung).topmost);
    sim::SetAnswerDelay(hung, 0);
    // The late request is carried out last, so this window lands above the one that had answered
    // straight away.
    EXPECT_EQ(sim::ZOrder().at(0), hung) << "taken once its thread answers again";
}

// The program's own low-level hook, as a test stands it in.
static int g_programHookCalls;
// A hook procedure gets no context argument, so the test steers it and reads its count through
// these globals.
static bool g_programHookSwallows;
static HHOOK g_programHook;

static LRESULT CALLBACK ProgramHook(int code, WPARAM wParam, LPARAM lParam)
{
    ++g_programHookCalls;
    // A nonzero result ends the chain and keeps the wheel message from the window. Passing on
    // returns whatever the older hooks decide, so the event can still be swallowed after this one.
    return g_programHookSwallows ? 1 : CallNextHookEx(g_programHook, code, wParam, lParam);
}

struct HookCase {
    const char *name;
    bool programSwallows;
    std::optional<sim::HookAnswer> olderHook;  // another program's hook installed before the program's
    std::optional<sim::HookAnswer> newerHook;  // and one installed after it, so called first
    bool swallowed;
    int programCalls;
};

TEST_F(SimwinTest, WheelRunsTheHookChainNewestFirstAndReachesTheWindowUnlessSwallowed)
{
    const auto passOn = sim::HookAnswer::PassOn, swallow = sim::HookAnswer::Swallow;
    const HookCase cases[] = {
        {"program swallows", true, std::nullopt, std::nullopt, true, 1},
        {"program passes on", false, std::nullopt, std::nullopt, false, 1},
        {"newer hook swallows first", true, std::nullopt, swallow, true, 0},
        {"newer hook passes on", true, std::nullopt, passOn, true, 1},
        {"older hook swallows after the program passed on", false, swallow, std::nullopt, true, 1},
    };
    for (const HookCase &c : cases) {
        SCOPED_TRACE(c.name);
        sim::ResetDesktop();
        HWND target = sim::CreateForeignWindow({});
        // The order of these three installations builds the chain. The hook installed last is
        // called first, so an event runs through `after`, the program's hook and then `before`.
        HHOOK before = c.olderHook ? sim::InstallOtherProcessHook(*c.olderHook) : nullptr;
        g_programHook = SetWindowsHookExW(WH_MOUSE_LL, ProgramHook, sim::ProgramInstance(), 0);
        HHOOK after = c.newerHook ? sim::InstallOtherProcessHook(*c.newerHook) : nullptr;
        // The counter is a global that ResetDesktop does not know of, so it has to be cleared for
        // each row.
        g_programHookCalls = 0;
        g_programHookSwallows = c.programSwallows;

        // One notch is 120, and the negative sign means towards the user. The point lies inside
        // the target window's default rectangle, so an event that is not swallowed ends up there.
        EXPECT_EQ(sim::TurnWheel({500, 300}, -120), c.swallowed);
        EXPECT_EQ(g_programHookCalls, c.programCalls);
        EXPECT_EQ(sim::CountMessages(target, WM_MOUSEWHEEL), c.swallowed ? 0 : 1);
        if (before) {
            // The older hook is reached if the program's hook ran and passed the event on. In the
            // last row programCalls is 1 and programSwallows is false, so one call is expected.
            EXPECT_EQ(sim::OtherHookCalls(before), c.programCalls && !c.programSwallows ? 1 : 0);
        }
        if (after) {
            // The newest hook heads the chain, so it is called whatever it or the others answer.
            EXPECT_EQ(sim::OtherHookCalls(after), 1);
        }
    }
}

TEST_F(SimwinTest, WheelMessageCarriesTheDeltaAndTheHookSeesItInTheHighWord)
{
    // Static because a lambda that captures variables cannot be turned into the plain function
    // pointer a hook needs.
    static DWORD mouseData;
    g_programHook = SetWindowsHookExW(
        WH_MOUSE_LL,
        [](int code, WPARAM wParam, LPARAM lParam) -> LRESULT {
            mouseData = reinterpret_cast<MSLLHOOKSTRUCT *>(lParam)->mouseData;
            return CallNextHookEx(g_programHook, code, wParam, lParam);
        },
        sim::ProgramInstance(), 0);
    HWND target = sim::CreateForeignWindow({});
    sim::TurnWheel({500, 300}, -360);
    // The high word comes out unsigned, as 65176 for -360, and the cast to short brings the sign
    // back.
    EXPECT_EQ(static_cast<short>(HIWORD(mouseData)), -360);
    // An ASSERT, since the next line reads the first message.
    ASSERT_EQ(sim::MessagesOf(target).size(), 1u);
    EXPECT_EQ(GET_WHEEL_DELTA_WPARAM(sim::MessagesOf(target)[0].wParam), -360);
}

TEST_F(SimwinTest, WindowFromPointSkipsClickThroughWindowsAndDescendsIntoChildren)
{
    HWND dialog = sim::CreateForeignWindow({.className = L"#32770", .rect = {100, 100, 600, 500}});
    HWND button = sim::CreateForeignWindow({.className = L"Button", .rect = {200, 200, 300, 240}, .parent = dialog});
    // Covers the whole screen on top of everything. With the layered and transparent styles
    // together it must be skipped by each lookup below, or it would be the answer to all of them.
    sim::CreateForeignWindow(
        {.className = L"Ghost", .rect = {0, 0, 1920, 1080}, .exStyle = WS_EX_LAYERED | WS_EX_TRANSPARENT | WS_EX_TOPMOST});

    EXPECT_EQ(WindowFromPoint({250, 220}), button);
    EXPECT_EQ(GetAncestor(button, GA_ROOT), dialog);
    EXPECT_EQ(WindowFromPoint({150, 150}), dialog);
    // The point is outside the dialog and under the click-through window alone, so the desktop is
    // what remains.
    EXPECT_EQ(WindowFromPoint({1500, 900}), sim::DesktopWindow());
    EXPECT_EQ(GetAncestor(sim::DesktopWindow(), GA_ROOT), nullptr);
}

TEST_F(SimwinTest, TimersFireInTimeOrderOnTheVirtualClockAndRestartWhenSetAgain)
{
    HWND w = CreateProgramWindow();
    std::vector<std::pair<uint64_t, WPARAM>> fired;
    g_react = [&](HWND hwnd, UINT message, WPARAM id) {
        if (message != WM_TIMER) return;
        fired.push_back({sim::Now(), id});
        // Timers are periodic. Without this, timer 1 would fire again at 3200 and every 1100 ms
        // after that.
        if (id == 1) KillTimer(hwnd, 1);
    };
    // Set before the shorter timer, so the expected order shows that the due time decides and not
    // the order of the calls.
    SetTimer(w, 2, 5000, nullptr);
    SetTimer(w, 1, 1100, nullptr);
    sim::AdvanceClock(1000);
    SetTimer(w, 1, 1100, nullptr);  // starts over: due at 2100, not 1100
    sim::AdvanceClock(9000);
    // The clock goes to 1000 and then to 10000. Timer 2 fires at 5000 and again at 10000, so a
    // timer due exactly at the end of an advance is still fired.
    EXPECT_EQ(fired, (std::vector<std::pair<uint64_t, WPARAM>>{{2100, 1}, {5000, 2}, {10000, 2}}));
    EXPECT_FALSE(sim::FindTimer(w, 1));
}

TEST_F(SimwinTest, PeekMessageLooksWithoutWaitingAndTakesOnlyWithPmRemove)
{
    HWND w = CreateProgramWindow();
    std::vector<UINT> sentInside;
    g_react = [&](HWND, UINT message, WPARAM) {
        // Records one message number and ignores the rest, such as those that creating the window
        // brings.
        if (message == WM_APP + 9) sentInside.push_back(message);
    };
    MSG msg{};
    EXPECT_FALSE(PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE));  // nothing ready: no wait
    PostMessageW(w, WM_APP + 1, 11, 0);
    PostMessageW(w, WM_APP + 2, 22, 0);
    SetTimer(w, 1, 100, nullptr);
    // Queues a send that takes place inside the next PeekMessageW, as if it arrived during that
    // call.
    sim::PushInsideWait([w] { SendMessageW(w, WM_APP + 9, 0, 0); }, "PeekMessageW");
    struct Row {
        HWND hwnd;
        UINT min, max, remove;
        bool found;
        UINT message;
        WPARAM wParam;
    };
    // The rows build on each other, so their order matters. Two looks leave both posted messages
    // in place, the third row takes the second message from behind the first, the fourth takes the
    // first, and the last finds the queue empty.
    const Row rows[] = {
        {nullptr, 0, 0, PM_NOREMOVE, true, WM_APP + 1, 11},   // the head, left in place
        {nullptr, 0, 0, PM_NOREMOVE, true, WM_APP + 1, 11},
        {w, WM_APP + 2, WM_APP + 2, PM_REMOVE, true, WM_APP + 2, 22},  // a range skips to the match
        {nullptr, 0, 0, PM_REMOVE, true, WM_APP + 1, 11},
        {nullptr, 0, 0, PM_NOREMOVE, false, 0, 0},  // the timer is not due: the clock stands still
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.message);
        // Cleared for each row so that a call that finds nothing shows message 0 and not what the
        // row before it left.
        msg = MSG{};
        EXPECT_EQ(PeekMessageW(&msg, row.hwnd, row.min, row.max, row.remove) != FALSE, row.found);
        EXPECT_EQ(msg.message, row.message);
        EXPECT_EQ(msg.wParam, row.wParam);
    }
    EXPECT_EQ(sentInside, std::vector<UINT>{WM_APP + 9});  // delivered inside the first look
    EXPECT_EQ(sim::Now(), 0u);
}

TEST_F(SimwinTest, MenuRunsAModalLoopAndTheChoiceArrivesAsWMCommandAfterItCloses)
{
    static std::vector<std::string> events;
    g_react = [](HWND hwnd, UINT message, WPARAM wParam) {
        // back() is the menu shown last, and its `open` tells whether the modal loop is still
        // running when the timer message arrives.
        if (message == WM_TIMER) events.push_back(sim::MenusShown().back().open ? "timer in menu" : "timer");
        if (message == WM_COMMAND) events.push_back("command " + std::to_string(LOWORD(wParam)));
        // The way out of the program: the choice of item 7 destroys the window, WM_DESTROY posts
        // the quit message with 3, GetMessageW then returns 0 and that 3 becomes the exit code.
        if (message == WM_COMMAND && LOWORD(wParam) == 7) DestroyWindow(hwnd);
        if (message == WM_DESTROY) PostQuitMessage(3);
        if (message != WM_APP) return;
        HMENU menu = CreatePopupMenu();
        AppendMenuW(menu, MF_STRING | MF_GRAYED, 5, L"Grayed");
        AppendMenuW(menu, MF_STRING, 7, L"Seven");
        // Gives the menu's own loop something to dispatch, which shows that window messages go on
        // while TrackPopupMenu has not returned.
        SetTimer(hwnd, 9, 100, nullptr);
        // Without TPM_RETURNCMD the choice comes back as a WM_COMMAND message. It is handled by
        // the main loop after this reaction ends, hence "menu returned" before "command 7".
        TrackPopupMenu(menu, TPM_BOTTOMALIGN | TPM_RIGHTBUTTON, 40, 50, 0, hwnd, nullptr);
        events.push_back("menu returned");
        // Stops the timer before the main loop runs again, so that no plain "timer" joins the
        // events.
        KillTimer(hwnd, 9);
        DestroyMenu(menu);
    };
    // All three actions are used up inside the menu. The 100 ms make the timer due, the grayed
    // item 5 chooses nothing and leaves the menu open, and item 7 closes it.
    sim::PushActions({sim::act::AdvanceClock(100), sim::act::ChooseMenuItem(5), sim::act::ChooseMenuItem(7)});
    sim::ProgramResult result = sim::RunEntry([](HINSTANCE, HINSTANCE, LPWSTR, int) -> int {
        PostMessageW(CreateProgramWindow(), WM_APP, 0, 0);
        MSG msg;
        while (GetMessageW(&msg, nullptr, 0, 0) > 0) DispatchMessageW(&msg);
        return static_cast<int>(msg.wParam);
    });
    EXPECT_EQ(result.exitCode, 3);
    EXPECT_EQ(events, (std::vector<std::string>{"timer in menu", "menu returned", "command 7"}));
    ASSERT_EQ(sim::MenusShown().size(), 1u);
    EXPECT_EQ(sim::MenusShown()[0].chosen, 7u);
    EXPECT_EQ(sim::MenusShown()[0].items.size(), 2u);
    EXPECT_EQ(sim::LiveMenus(), 0);
    EXPECT_EQ(result.leftAtExit.windows, 0);
}

// A thread of the program: its style write is done when the window's thread answers, at virtual
// time, and its post after it; the main thread's wait runs the clock to the end or the timeout.
struct ThreadWaitRow {
    const char *name;
    // How long the window's thread takes to answer each message sent to it.
    int answerMs;        // kNeverAnswers: hung
    // How long the window's own handling of the style change takes, apart from the answer delay.
    int styleChangingMs;
    DWORD expected;      // from a wait of 200 ms
    uint64_t waitedMs;
};

// Handed over in a global because the thread procedure ignores its parameter. It has to be set
// before CreateThread.
HWND g_threadTarget;

DWORD WINAPI WriteStyleThenPost(LPVOID)
{
    // The write sends messages to the window's thread and blocks until they are answered, so the
    // post below cannot overtake it.
    SetWindowLongW(g_threadTarget, GWL_EXSTYLE, WS_EX_LAYERED);
    PostMessageW(g_threadTarget, WM_APP, 0, 0);
    return 0;
}

class SimThreads : public ::testing::TestWithParam<ThreadWaitRow> {
protected:
    void SetUp() override { sim::ResetDesktop(); }
};

TEST_P(SimThreads, AStyleWriteEndsWhenTheWindowsThreadAnswersAndTheWaitIsBounded)
{
    const ThreadWaitRow &row = GetParam();
    g_threadTarget = sim::CreateForeignWindow({});
    // Both delays have to be in place before the thread starts, as they decide how long its write
    // takes.
    sim::SetStyleChangingDelay(g_threadTarget, row.styleChangingMs);
    sim::SetAnswerDelay(g_threadTarget, row.answerMs);
    HANDLE thread = CreateThread(nullptr, 0, WriteStyleThenPost, nullptr, 0, nullptr);
    ASSERT_NE(thread, nullptr);
    EXPECT_EQ(sim::Inspect(g_threadTarget).exStyle, 0) << "nothing done before the window's thread answers";
    uint64_t began = sim::Now();
    // Runs the virtual clock until the thread ends or 200 ms have passed, whichever comes first.
    EXPECT_EQ(MsgWaitForMultipleObjectsEx(1, &thread, 200, QS_SENDMESSAGE, MWMO_INPUTAVAILABLE), row.expected);
    EXPECT_EQ(sim::Now() - began, row.waitedMs);
    bool ended = row.expected == WAIT_OBJECT_0;
    // A wait that timed out leaves the thread blocked in its write, so neither the style nor the
    // post may have reached the window yet.
    EXPECT_EQ(sim::Inspect(g_threadTarget).exStyle, ended ? WS_EX_LAYERED : 0);
    EXPECT_EQ(sim::CountMessages(g_threadTarget, WM_APP), ended ? 1 : 0) << "posted after the write";
    if (!ended) {
        sim::SetAnswerDelay(g_threadTarget, 0);
        // Lets the blocked write finish. The slow handler gets its full 3000 ms on top of the 200
        // already waited; for the hung window the advance is 0 and restoring the answer is enough.
        sim::AdvanceClock(static_cast<UINT>(row.styleChangingMs));
        EXPECT_EQ(WaitForSingleObject(thread, 0), WAIT_OBJECT_0);
        EXPECT_EQ(sim::Inspect(g_threadTarget).exStyle, WS_EX_LAYERED);
    }
    EXPECT_TRUE(CloseHandle(thread));
    EXPECT_EQ(WaitForSingleObject(thread, 0), WAIT_FAILED) << "a closed handle";
}

// A style write sends two messages, WM_STYLECHANGING and WM_STYLECHANGED. With 20 ms for each
// answer the thread ends after 40 ms, inside the limit; a handler of 3 s and a hung window are
// both cut off at 200.
const ThreadWaitRow kThreadWaitRows[] = {
    {"answers_at_once", 0, 0, WAIT_OBJECT_0, 0},
    {"answers_in_20_ms_twice", 20, 0, WAIT_OBJECT_0, 40},
    {"handler_of_3_s", 0, 3000, WAIT_TIMEOUT, 200},
    {"hung", sim::kNeverAnswers, 0, WAIT_TIMEOUT, 200},
};
// The row names become part of the test names, so they have to be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(Rows, SimThreads, ::testing::ValuesIn(kThreadWaitRows),
                         [](const ::testing::TestParamInfo<ThreadWaitRow> &info) { return info.param.name; });

// A message sent to the program while it waits for its thread wakes the wait, and is delivered by
// the PeekMessageW after it, not by the wait.
TEST_F(SimwinTest, AMessageSentDuringAWaitForAThreadWakesItAndArrivesInPeekMessage)
{
    g_threadTarget = sim::CreateForeignWindow({});
    // Keeps the thread busy far beyond both waits, so that its end cannot be what wakes them.
    sim::SetStyleChangingDelay(g_threadTarget, 3000);
    bool delivered = false;
    sim::PushInsideWait([&] { delivered = true; }, "SetWindowLongW", g_threadTarget);
    HANDLE thread = CreateThread(nullptr, 0, WriteStyleThenPost, nullptr, 0, nullptr);
    // With one handle, WAIT_OBJECT_0 + 0 would mean that the thread ended, and + 1 means that a
    // message is waiting. No virtual time passes for it.
    EXPECT_EQ(MsgWaitForMultipleObjectsEx(1, &thread, 200, QS_SENDMESSAGE, 0), WAIT_OBJECT_0 + 1);
    EXPECT_EQ(sim::Now(), 0u);
    EXPECT_FALSE(delivered);
    MSG msg;
    // The result does not matter here: sent messages are delivered while the call looks at the
    // queue, even with PM_NOREMOVE.
    PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
    EXPECT_TRUE(delivered);
    // The sent message has been delivered, so nothing is left to wake this wait and it runs for
    // its full 200 ms.
    EXPECT_EQ(MsgWaitForMultipleObjectsEx(1, &thread, 200, QS_SENDMESSAGE, 0), static_cast<DWORD>(WAIT_TIMEOUT));
    EXPECT_EQ(sim::Now(), 200u);
    // Closing the handle does not end the thread, which is still inside its write at this point.
    CloseHandle(thread);
}

TEST_F(SimwinTest, HotkeysAreExclusiveAndRepeatUnlessNoRepeat)
{
    HWND w = CreateProgramWindow();
    ASSERT_TRUE(sim::TakeHotkey(MOD_CONTROL | MOD_ALT, VK_END));
    // Clears the error first, so that the code checked below can come from RegisterHotKey alone.
    SetLastError(0);
    EXPECT_FALSE(RegisterHotKey(w, 4, MOD_CONTROL | MOD_ALT | MOD_NOREPEAT, VK_END));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_HOTKEY_ALREADY_REGISTERED));
    EXPECT_TRUE(RegisterHotKey(w, 1, MOD_CONTROL | MOD_ALT | MOD_NOREPEAT, VK_NEXT));
    EXPECT_TRUE(RegisterHotKey(w, 2, MOD_CONTROL | MOD_ALT, VK_PRIOR));

    // PressHotkey gives the number of hotkey messages the program received. The failed
    // registration leaves this combination with the other program, so the count is 0.
    EXPECT_EQ(sim::PressHotkey(MOD_CONTROL | MOD_ALT, VK_END), 0);  // the other program gets it
    // The key is held for five repeats here and in the next line. MOD_NOREPEAT reduces them to one
    // message; without it all five arrive.
    EXPECT_EQ(sim::PressHotkey(MOD_CONTROL | MOD_ALT, VK_NEXT, 5), 1);
    EXPECT_EQ(sim::PressHotkey(MOD_CONTROL | MOD_ALT, VK_PRIOR, 5), 5);
}

struct RegCase {
    const char *name;
    std::function<void()> store;
    DWORD flags;
    DWORD bufferBytes;
    LSTATUS status;
    // The byte count after the call, with the terminator for strings: "abc" gives 4 units.
    DWORD sizeOut;
    bool bufferWritten;
};

TEST_F(SimwinTest, RegGetValueAnswersByTypeRestrictionAndSize)
{
    const wchar_t *key = L"Software\\Halvane";
    const DWORD w = sizeof(wchar_t);
    // A value of the wrong type is refused, yet its data and size are still handed over, so a
    // caller must go by the status and not by the buffer. A buffer that is too small stays
    // untouched and the needed size is reported: "abcdefgh" needs 9 units and gets 4.
    const RegCase cases[] = {
        {"missing key", [] {}, RRF_RT_REG_DWORD, 4, ERROR_FILE_NOT_FOUND, 4, false},
        {"missing value", [=] { sim::CreateRegKey(key); }, RRF_RT_REG_DWORD, 4, ERROR_FILE_NOT_FOUND, 4, false},
        {"dword", [=] { sim::SetRegDword(key, L"V", 7); }, RRF_RT_REG_DWORD, 4, ERROR_SUCCESS, 4, true},
        {"dword read as string", [=] { sim::SetRegDword(key, L"V", 7); }, RRF_RT_REG_SZ, 64, ERROR_UNSUPPORTED_TYPE, 4,
         true},
        {"string", [=] { sim::SetRegString(key, L"V", L"abc"); }, RRF_RT_REG_SZ, 64, ERROR_SUCCESS, 4 * w, true},
        {"string read as dword", [=] { sim::SetRegString(key, L"V", L"abc"); }, RRF_RT_REG_DWORD, 64,
         ERROR_UNSUPPORTED_TYPE, 4 * w, true},
        {"string too long", [=] { sim::SetRegString(key, L"V", L"abcdefgh"); }, RRF_RT_REG_SZ, 4 * w, ERROR_MORE_DATA,
         9 * w, false},
        {"expandable string passes as a string", [=] { sim::SetRegString(key, L"V", L"x", REG_EXPAND_SZ); },
         RRF_RT_REG_SZ, 64, ERROR_SUCCESS, 2 * w, true},
        {"dword of two bytes", [=] { sim::SetRegValue(key, L"V", {REG_DWORD, {1, 0}}); }, RRF_RT_REG_DWORD, 4,
         ERROR_DATATYPE_MISMATCH, 2, true},
        {"case-insensitive names", [=] { sim::SetRegDword(L"SOFTWARE\\HALVANE", L"v", 1); }, RRF_RT_REG_DWORD, 4,
         ERROR_SUCCESS, 4, true},
    };
    for (const RegCase &c : cases) {
        SCOPED_TRACE(c.name);
        // The desktop is not reset between the rows, so the value of the row before has to be
        // removed here.
        sim::DeleteRegKey(key);
        c.store();
        BYTE buffer[64];
        // 0xAB is a marker: none of the stored values begins with that byte, so a changed first
        // byte means that the buffer was written.
        memset(buffer, 0xAB, sizeof buffer);
        // Goes in as the size of the buffer and comes out as the size of the data, so it has to be
        // set anew for each row.
        DWORD size = c.bufferBytes;
        EXPECT_EQ(RegGetValueW(HKEY_CURRENT_USER, key, L"V", c.flags, nullptr, buffer, &size), c.status);
        EXPECT_EQ(size, c.sizeOut);  // a missing value leaves the count as it was
        EXPECT_EQ(buffer[0] != 0xAB, c.bufferWritten);
    }
}

TEST_F(SimwinTest, RegistryOpensOnlyWhatExistsCreatesOnRequestAndCountsOpenHandles)
{
    HKEY key = nullptr;
    // Opening does not create: the key is still missing afterwards, even though write access was
    // asked for.
    EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\Halvane", 0, KEY_WRITE, &key), ERROR_FILE_NOT_FOUND);
    EXPECT_FALSE(sim::RegKeyExists(L"Software\\Halvane"));
    EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, sim::kRunKey, 0, KEY_READ, &key), ERROR_SUCCESS);
    EXPECT_EQ(RegSetValueExW(key, L"X", 0, REG_DWORD, reinterpret_cast<const BYTE *>("\1\0\0\0"), 4),
              ERROR_ACCESS_DENIED);  // opened for reading only
    // The refused write changes nothing about the handle, which stays open until it is closed.
    EXPECT_EQ(sim::OpenRegKeyCount(), 1);
    RegCloseKey(key);

    // The last argument limits the failure to one call, so the first create below is refused and
    // the same call right after it succeeds.
    sim::FailCall("RegCreateKeyExW", ERROR_ACCESS_DENIED, 1);
    EXPECT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\Halvane", 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE,
                              nullptr, &key, nullptr),
              ERROR_ACCESS_DENIED);
    EXPECT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\Halvane", 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE,
                              nullptr, &key, nullptr),
              ERROR_SUCCESS);
    const DWORD one = 1;
    RegSetValueExW(key, L"Welcomed", 0, REG_DWORD, reinterpret_cast<const BYTE *>(&one), sizeof one);
    RegCloseKey(key);
    // Stored as "Software\\Halvane" and "Welcomed", and found under lower-case names.
    EXPECT_EQ(sim::GetRegDword(L"software\\halvane", L"welcomed"), 1u);
    EXPECT_EQ(sim::OpenRegKeyCount(), 0);
}

TEST_F(SimwinTest, MulDivRoundsHalvesAwayFromZeroAndReportsMinusOneForNoResult)
{
    // 46 * 120 / 96 is 57.5 and becomes 58, and -5 / 2 is -2.5 and becomes -3. A divisor of 0 and
    // a result too large for an int both give -1, which is also a valid result, as for -1 * 1 / 1.
    const struct {
        int a, b, c, result;
    } cases[] = {{12, 96, 72, 16},   {46, 120, 96, 58},   {220, 144, 96, 330}, {-5, 1, 2, -3},
                 {5, -1, 2, -3},     {7, 1, 0, -1},       {0x7FFFFFFF, 2, 1, -1}, {-12, 96, -72, 16}};
    for (const auto &c : cases) EXPECT_EQ(MulDiv(c.a, c.b, c.c), c.result) << c.a << " " << c.b << " " << c.c;
}

TEST_F(SimwinTest, AnEmptyScriptEndsAWaitingScenario)
{
    // The statement runs in a child process, so its end does not take the other tests along. The
    // queue and the script are both empty, and the wait must stop with this message instead of
    // hanging.
    EXPECT_DEATH(
        {
            MSG msg;
            GetMessageW(&msg, nullptr, 0, 0);
        },
        "scenario ran out of actions");
}

// UIPI: what a process with fewer rights sends or posts to a window with more never arrives,
// unless it is below WM_USER or the window lets it in; the system's and equals' always arrive.
TEST_F(SimwinTest, MessagesFromProcessesWithFewerRightsAreDroppedUnlessTheWindowAllowsThem)
{
    // Registered messages have numbers from 0xC000 up, which is above WM_USER, so they are
    // filtered like private ones.
    const UINT registered = RegisterWindowMessageW(L"SimwinTestMessage");
    const struct {
        const char *name;
        bool programElevated;
        bool senderElevated;
        UINT message;
        bool allowed;
        bool arrives;
    } cases[] = {
        {"equal rights", false, false, WM_APP + 1, false, true},
        {"fewer rights, private message", true, false, WM_APP + 1, false, false},
        {"fewer rights, registered message", true, false, registered, false, false},
        {"fewer rights, below WM_USER", true, false, WM_USER - 1, false, true},
        {"fewer rights, allowed", true, false, registered, true, true},
        {"both elevated", true, true, WM_APP + 1, false, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Both sides are set in each row because there is no reset in between and the rights would
        // carry over from the row before.
        sim::SetProgramElevated(c.programElevated);
        sim::SetProcessElevated(sim::kOtherPid, c.senderElevated);
        HWND hwnd = CreateProgramWindow();
        if (c.allowed) {
            // Looked up by name at run time, as a program does that cannot count on the function
            // being there. The step through void * avoids a direct cast between unlike function
            // pointer types.
            auto allow = reinterpret_cast<BOOL(WINAPI *)(HWND, UINT, DWORD, PCHANGEFILTERSTRUCT)>(
                reinterpret_cast<void *>(GetProcAddress(GetModuleHandleW(L"user32.dll"), "ChangeWindowMessageFilterEx")));
            ASSERT_NE(allow, nullptr);
            EXPECT_TRUE(allow(hwnd, c.message, MSGFLT_ALLOW, nullptr));
        }
        sim::SendFromOtherProcess(hwnd, c.message, 1, 0);
        // The post reports whether it got past the filter; the send above gives no answer that is
        // checked here.
        EXPECT_EQ(sim::PostFromOtherProcess(hwnd, c.message, 2, 0), c.arrives);
        // The posted message sits in the queue until this call, so counting earlier would miss it.
        sim::PumpMessages();
        // 2 is one sent and one posted message. Both meet the same rule, so a row expects either
        // two arrivals and no drops or the reverse.
        EXPECT_EQ(sim::CountMessages(hwnd, c.message), c.arrives ? 2 : 0);
        EXPECT_EQ(sim::DroppedForRights(hwnd).size(), c.arrives ? 0u : 2u);
        DestroyWindow(hwnd);
    }
}
