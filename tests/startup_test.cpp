// Start-up, the main window's routing, logoff and exit, each run through wWinMain.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/tracked_windows.h"
#include "feedback/osd.h"
#include "shared/identifiers.h"
#include "shared/process_values.h"
#include "tests/support/call_order.h"
#include "tests/support/program_texts.h"
#include "tests/support/registry_log.h"
#include "tests/support/scenario.h"
#include "tests/support/table_state.h"
#include "tests/support/user_actions.h"
#include "tests/support/window_look.h"
#include "tests/support/window_shapes.h"

namespace {

// The name under which the program's mutex is looked up below: start-up must ask for it first,
// SecondCopy has another process hold it, and a refused second copy must not own it.
const wchar_t kMutexName[] = L"Halvane_SingleInstance_Mutex";
// The middle of the first window of CreateTwoWindows: (100 + 900) / 2 = 500 and (100 + 700) / 2 =
// 400. A wheel turn at this point therefore lands on that window; the second one starts at x =
// 1000.
const POINT kLeftCentre = {500, 400};

// Two windows of another program as they were before the user changed them.
struct TwoWindows {
    HWND seeThrough = nullptr;
    HWND ghost = nullptr;
    // Index 0 belongs to seeThrough and index 1 to ghost; ExpectPutBack pairs them in that order.
    sim::WindowView before[2];
};

// Call this before the program runs: the views taken here are the untouched state that
// ExpectPutBack compares with later. The two rectangles do not overlap, so neither window covers
// the other.
TwoWindows CreateTwoWindows()
{
    TwoWindows w;
    w.seeThrough = CreateWindowAt({100, 100, 900, 700});
    w.ghost = CreateWindowAt({1000, 100, 1800, 700});
    w.before[0] = sim::Inspect(w.seeThrough);
    w.before[1] = sim::Inspect(w.ghost);
    return w;
}

// The user wheels the first window down to 90 percent and puts the second into ghost mode.
std::function<void()> ChangeBoth(const TwoWindows &w)
{
    // The handle is copied into the returned action, which runs long after this call has returned
    // and so must not hold a reference to the parameter.
    HWND ghost = w.ghost;
    return [ghost] {
        // -240 is two wheel notches of 120 towards the user, and the two together take the window
        // from 100 to 90 percent. CtrlShiftWheel only builds an action; the trailing parentheses
        // run it on the spot.
        CtrlShiftWheel(kLeftCentre, -240)();
        HotkeyOn(ghost, VK_END)();
    };
}

// Proves that the program really changed both windows. Without this check ExpectPutBack would also
// pass if nothing had ever happened to them.
void ExpectChanged(const TwoWindows &w)
{
    sim::WindowView seeThrough = sim::Inspect(w.seeThrough), ghost = sim::Inspect(w.ghost);
    EXPECT_TRUE(seeThrough.exStyle & WS_EX_LAYERED);
    // 255 * 0.9 = 229.5, which is expected to round up to 230.
    EXPECT_EQ(seeThrough.alpha, 230);  // 90 percent
    EXPECT_TRUE(ghost.topmost);
    EXPECT_TRUE(ghost.exStyle & WS_EX_TRANSPARENT);
    // 255 * 0.6 = 153 exactly, so no rounding is involved here.
    EXPECT_EQ(ghost.alpha, 153);  // 60 percent
}

// Compares against the views taken by CreateTwoWindows, not against fixed values. The layered
// attributes count as well as the styles: a window that never had them set must end up without
// them again.
void ExpectPutBack(const TwoWindows &w)
{
    const HWND windows[2] = {w.seeThrough, w.ghost};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i == 0 ? "see-through window" : "ghost window");
        sim::WindowView now = sim::Inspect(windows[i]);
        EXPECT_EQ(now.exStyle, w.before[i].exStyle);
        EXPECT_EQ(now.layeredSet, w.before[i].layeredSet);
        EXPECT_EQ(now.topmost, w.before[i].topmost);
    }
}

// Counts by process id, so a hotkey held by another process does not add to the result. The
// comparison yields 0 or 1, which is summed.
int ProgramHotkeyCount()
{
    int n = 0;
    for (const sim::HotkeyView &h : sim::Hotkeys())
        n += h.pid == sim::kProgramPid;
    return n;
}

// Gives the first answer recorded for this window. A window that was not asked yields -1, which is
// neither TRUE nor FALSE, so a missing answer fails a comparison with either.
LRESULT AnswerOf(HWND hwnd)
{
    for (const sim::SessionAnswer &a : sim::SessionAnswers()) {
        if (a.hwnd == hwnd)
            return a.answer;
    }
    return -1;
}

// The index of the first call after `index` that is not named `skipped`, or -1.
int NextCallOtherThan(int index, const std::string &skipped)
{
    const std::vector<sim::Call> &log = sim::CallLog();
    // The search starts behind the given call. With the calls A, D, D, B, index 0 and D skipped, i
    // goes 1, 2, 3 and the result is 3; if nothing but D follows, i reaches the size and the
    // result is -1.
    size_t i = static_cast<size_t>(index) + 1;
    while (i < log.size() && log[i].name == skipped)
        ++i;
    return i < log.size() ? static_cast<int>(i) : -1;
}

// Registering and unregistering a hotkey both take the window and then the id, so this one check
// serves for RegisterHotKey as well as UnregisterHotKey.
CallTest HotkeyId(HWND main, int id) { return Both(OnWindow(main), ArgsBegin({id})); }


using Startup = SimTest;

// Each step comes after what it needs; steps that need nothing of each other may come in any order.
TEST_F(Startup, EachStepComesAfterWhatItNeeds)
{
    // The checks run as an action while the program waits in its message loop, so start-up is
    // complete and its windows, hotkeys and icon still exist.
    RunScenario({[] {
        HWND main = MainWindow(), osd = OsdWindow();
        // The size is tested first because a call with fewer arguments would otherwise be read
        // past its end.
        const ExpectedCall dpiRead{"GetDeviceCaps", [](const sim::Call &c) { return c.args.size() > 1 && c.args[1] == LOGPIXELSY; }};
        const ExpectedCall iconAdded{"Shell_NotifyIconW", Both(OnWindow(main), ArgsBegin({NIM_ADD}))};
        const ExpectedCall balloon{"Shell_NotifyIconW", ArgsBegin({NIM_MODIFY})};  // the welcome balloon
        // A null window with the range 0 to 0 asks for any message of the thread, which is how the
        // program's own loop is recognised.
        const ExpectedCall loop{"GetMessageW", Both(OnWindow(nullptr), ArgsBegin({0, 0}))};
        std::vector<ExpectedCall> hotkeys;
        for (int id : {HOTKEY_MORE_TRANSPARENT, HOTKEY_MORE_SOLID, HOTKEY_FULLY_SOLID, HOTKEY_GHOST})
            hotkeys.push_back({"RegisterHotKey", HotkeyId(main, id)});
        // One dependency between two calls. The reason is printed when the pair is out of order,
        // so a failure names the rule and not just the two functions.
        struct Order {
            const char *why;
            ExpectedCall first, then;
        };
        // Rows state needs, not a full sequence. A new start-up step needs a row for what it
        // depends on, and reordering independent steps breaks nothing here.
        std::vector<Order> orders = {
            {"the screen's dc given back once read", dpiRead, {"ReleaseDC", OnWindow(nullptr)}},
            {"the font's height comes from the dpi", dpiRead, {"CreateFontW"}},
            {"the main class before its window", {"RegisterClassExW", FirstText(kMainClass)},
             {"CreateWindowExW", FirstText(kMainClass)}},
            {"the OSD's class before its window", {"RegisterClassExW", FirstText(kOsdClass)},
             {"CreateWindowExW", FirstText(kOsdClass)}},
            {"a taskbar restart after the icon is added is not missed",
             {"RegisterWindowMessageW", FirstText(L"TaskbarCreated")}, iconAdded},
            {"the balloon is the icon's", iconAdded, balloon},
            {"the balloon follows the first-run flag", {"RegGetValueW"}, balloon},
            {"the wheel hook before the first message", {"SetWindowsHookExW", ArgsBegin({WH_MOUSE_LL})}, loop},
            {"the OSD's alpha before the first message", {"SetLayeredWindowAttributes", OnWindow(osd)}, loop},
            {"the balloon before the first message", balloon, loop},
        };
        // Adds one row for each of the four hotkeys, because the balloon's text depends on all of
        // them and not just on the last one tried.
        for (const ExpectedCall &hotkey : hotkeys)
            orders.push_back({"the balloon says whether every hotkey was taken", hotkey, balloon});
        for (const Order &order : orders) {
            SCOPED_TRACE(order.why);
            EXPECT_TRUE(CalledBefore(order.first, order.then));
        }
        EXPECT_FALSE(sim::FindTimer(main, TIMER_SWEEP)) << "nothing changed yet: nothing to sweep";
        // One copy per session: the mutex comes before anything else touches the desktop.
        EXPECT_EQ(FindCallWhere("CreateMutexW", Both(ArgsBegin({TRUE}), FirstText(kMutexName))), 0);
        // The last error is read before any other call can change it.
        EXPECT_EQ(sim::FindCall("GetLastError"), sim::FindCall("CreateMutexW") + 1);
        // These are totals up to the first wait for a message, hence a single GetMessageW. The two
        // classes and two windows are the main one and the OSD's; the four hotkeys are those
        // listed above.
        const std::pair<const char *, int> once[] = {
            {"CreateMutexW", 1},  {"GetDeviceCaps", 1}, {"CreateFontW", 1},   {"RegisterClassExW", 2},
            {"CreateWindowExW", 2}, {"RegisterWindowMessageW", 1}, {"RegisterHotKey", 4},
            {"SetWindowsHookExW", 1}, {"GetMessageW", 1},
        };
        for (const auto &[name, count] : once) {
            SCOPED_TRACE(name);
            EXPECT_EQ(sim::CountCalls(name), count);
        }
    }});
}

TEST_F(Startup, MainWindowIsAPlainHiddenTopLevelWindowNeverShown)
{
    HWND editor = sim::CreateForeignWindow({});
    // Kept outside the actions because the second action and the checks after the run need the
    // handle, when the window itself is already gone.
    HWND main = nullptr;
    RunScenario({[&] {
                     main = MainWindow();
                     int at = FindCallWhere("CreateWindowExW", FirstText(kMainClass));
                     // A failed ASSERT leaves just this lambda, not the whole test. It protects
                     // the log access below from the index -1.
                     ASSERT_GE(at, 0);
                     const sim::Call &create = sim::CallLog()[at];
                     EXPECT_EQ(create.texts, (std::vector<std::wstring>{kMainClass, program_text::TEXT_PRODUCT_NAME}));
                     // extended style, style, x, y, width, height, parent, menu, instance
                     EXPECT_EQ(create.args,
                               (std::vector<long long>{0, 0, 0, 0, 0, 0, 0, 0, Arg(sim::ProgramInstance())}));
                     sim::WindowView view = sim::Inspect(main);
                     EXPECT_EQ(view.parent, nullptr);  // top-level: it hears broadcasts
                     EXPECT_GE(view.zIndex, 0);
                     EXPECT_FALSE(view.visible);
                     // The hotkey acts on the foreground window, so the editor has to be in front
                     // before the key is pressed.
                     sim::SetForeground(editor);
                     sim::PressHotkey(kCtrlAlt, VK_NEXT);
                 },
                 [&] {
                     // The OSD being visible shows that the hotkey was handled, which makes the
                     // hidden main window a real result. It is checked in a separate action so
                     // that the message loop can deal with the key in between.
                     EXPECT_TRUE(sim::Inspect(OsdWindow()).visible);
                     EXPECT_FALSE(sim::Inspect(main).visible);
                 }});
    // A look at the window shows just one moment. The log of the whole run also rules out that the
    // window was shown briefly and hidden again.
    EXPECT_EQ(sim::CountCalls("ShowWindow", main), 0);
    EXPECT_EQ(sim::CountCalls("SetWindowPos", main), 0);
}

TEST_F(Startup, CreatesTheOsdWindowHiddenAndSetsItsAlphaRightAway)
{
    RunScenario({[] {
        HWND osd = OsdWindow();
        int at = FindCallWhere("CreateWindowExW", FirstText(kOsdClass));
        ASSERT_GE(at, 0);
        const sim::Call &create = sim::CallLog()[at];
        EXPECT_EQ(create.texts, (std::vector<std::wstring>{kOsdClass, L""}));
        // Layered and transparent together let mouse input through to the window below,
        // no-activate keeps the focus where the user is working, and the tool window style keeps
        // the OSD off the taskbar.
        const long long exStyle = WS_EX_TOPMOST | WS_EX_TOOLWINDOW | WS_EX_LAYERED | WS_EX_TRANSPARENT | WS_EX_NOACTIVATE;
        EXPECT_EQ(create.args, (std::vector<long long>{exStyle, static_cast<long long>(WS_POPUP), 0, 0, 10, 10, 0, 0,
                                                       Arg(sim::ProgramInstance())}));
        // Its creation messages go to the default procedure; the next call of the program sets the alpha.
        int next = NextCallOtherThan(at, "DefWindowProcW");
        ASSERT_GE(next, 0);
        const sim::Call &alpha = sim::CallLog()[next];
        EXPECT_EQ(alpha.name, "SetLayeredWindowAttributes");
        EXPECT_EQ(alpha.hwnd, osd);
        // The arguments are colour key, alpha and flags. A layered window created with
        // CreateWindowExW is not drawn until its attributes are set, so the OSD would stay
        // invisible if this call were missing.
        EXPECT_EQ(alpha.args, (std::vector<long long>{0, 225, LWA_ALPHA}));
        sim::WindowView view = sim::Inspect(osd);
        EXPECT_FALSE(view.visible);
        EXPECT_TRUE(view.topmost);
        EXPECT_EQ(view.parent, nullptr);
        // The 10 by 10 size is just what the window is created with; the box gets its real size
        // when it is shown, as the ScreenDpi rows check.
        EXPECT_EQ(view.rect.right - view.rect.left, 10);
        EXPECT_EQ(view.rect.bottom - view.rect.top, 10);
    }});
}

TEST_F(Startup, RegistersBothClassesWithOnlyTheirOwnFields)
{
    RunScenario({[] {
        struct ClassRow {
            const wchar_t *name;
            HICON icon;
            HCURSOR cursor;
        };
        // The icon and cursor are loaded here again and compared as handles. That works because
        // LoadIconW and LoadCursorW hand out shared handles: the same resource gives the same
        // handle. Each class must leave the field it does not use null.
        const ClassRow rows[] = {
            {kMainClass, LoadIconW(sim::ProgramInstance(), MAKEINTRESOURCEW(1)), nullptr},
            {kOsdClass, nullptr, LoadCursorW(nullptr, IDC_ARROW)},
        };
        for (const ClassRow &row : rows) {
            std::optional<WNDCLASSEXW> wc = sim::RegisteredClass(row.name);
            // Stops before the optional is read. The lines after the loop rely on this too when
            // they dereference the result unchecked.
            ASSERT_TRUE(wc.has_value());
            EXPECT_EQ(wc->cbSize, sizeof(WNDCLASSEXW));
            EXPECT_EQ(wc->style, 0u);
            EXPECT_EQ(wc->cbClsExtra, 0);
            EXPECT_EQ(wc->cbWndExtra, 0);
            EXPECT_EQ(wc->hInstance, sim::ProgramInstance());
            EXPECT_EQ(wc->hIcon, row.icon);
            EXPECT_EQ(wc->hCursor, row.cursor);
            EXPECT_EQ(wc->hbrBackground, nullptr);  // the OSD paints its whole box itself
            EXPECT_EQ(wc->lpszMenuName, nullptr);
            EXPECT_EQ(wc->hIconSm, nullptr);
        }
        EXPECT_EQ(sim::RegisteredClass(kOsdClass)->lpfnWndProc, &OsdWindowProc);
        // The main window's procedure is not named in this test, so it can only be told apart: it
        // must exist and must not be the OSD's.
        EXPECT_NE(sim::RegisteredClass(kMainClass)->lpfnWndProc, nullptr);
        EXPECT_NE(sim::RegisteredClass(kMainClass)->lpfnWndProc, &OsdWindowProc);
    }});
}

TEST_F(Startup, MessagesOfTheMainWindowsCreationTakeTheDefaultHandling)
{
    RunScenario({[] {
        HWND main = MainWindow();
        int create = FindCallWhere("CreateWindowExW", FirstText(kMainClass));
        ASSERT_GE(create, 0);
        std::vector<UINT> defaulted;
        const std::vector<sim::Call> &log = sim::CallLog();
        // Collects the unbroken run of default handling right behind the creation call. The first
        // other call ends it, so a creation message that made the program do something else would
        // cut the list short.
        for (size_t i = static_cast<size_t>(create) + 1; i < log.size() && log[i].name == "DefWindowProcW"; ++i) {
            EXPECT_EQ(log[i].hwnd, main);
            defaulted.push_back(static_cast<UINT>(log[i].args[0]));
        }
        std::vector<UINT> sent;
        for (const sim::ReceivedMessage &m : sim::MessagesOf(main)) {
            // Creation messages are delivered directly rather than through the queue, so posted
            // messages are left out.
            if (!m.posted)
                sent.push_back(m.message);
        }
        // Two empty lists would be equal as well; this makes sure the comparison below has
        // something to compare.
        EXPECT_FALSE(sent.empty());
        EXPECT_EQ(defaulted, sent);
        EXPECT_LT(sim::FindCall("RegisterWindowMessageW"), FindCallWhere("Shell_NotifyIconW"));
        EXPECT_EQ(sim::CountCalls("LoadImageW"), 1);  // the icon for the one NIM_ADD
    }});
}

TEST_F(Startup, WithoutTheTaskbarMessageNumberItsRouteMatchesNothing)
{
    // A failed registration yields 0, and 0 is also the number of WM_NULL. The program must not
    // mistake that harmless message for a taskbar restart.
    sim::FailCall("RegisterWindowMessageW");
    RunScenario({[] {
                     ASSERT_EQ(sim::TrayIconCount(), 1);
                     // Forgets the icon added at start-up, so the count of Shell_NotifyIconW calls
                     // in the next action covers just what follows from here.
                     sim::ClearCallLog();
                     // 0 is the number an unregistered message would be compared with.
                     EXPECT_EQ(sim::SendFromOtherProcess(MainWindow(), WM_NULL, 0, 0), 0);
                     EXPECT_GE(FindCallWhere("DefWindowProcW", ArgsBegin({WM_NULL})), 0);
                     // The restart takes the icons away. Without a message number the program
                     // cannot learn of it, so the icon stays gone: the count goes from 1 to 0 and
                     // no call tries to add it again.
                     sim::RestartTaskbar();
                 },
                 [] {
                     EXPECT_EQ(sim::CountCalls("Shell_NotifyIconW"), 0);
                     EXPECT_EQ(sim::TrayIconCount(), 0);
                 }});
}

// The first two values set up the system before the run; the last two are what must come of it.
// The function's result has no effect when the function is absent, as in the third row.
struct DpiAwarenessRow {
    const char *name;
    bool contextFunctionPresent;
    BOOL contextFunctionResult;
    // Whether SetProcessDPIAware must be called as the second choice.
    bool fallsBack;
    sim::DpiAwareness awareness;
};

const DpiAwarenessRow kDpiAwarenessRows[] = {
    {"PerMonitorContextAccepted", true, TRUE, false, sim::DpiAwareness::PerMonitorV2},
    {"PerMonitorContextRefusedAsOnWine", true, FALSE, true, sim::DpiAwareness::SystemAware},
    {"ContextFunctionAbsent", false, TRUE, true, sim::DpiAwareness::SystemAware},
};

using DpiAwareness = SimTableTest<DpiAwarenessRow>;

TEST_P(DpiAwareness, SetsTheBestAwarenessAvailableBeforeTheDpiIsRead)
{
    const DpiAwarenessRow &row = GetParam();
    sim::SetDpiContextFunction(row.contextFunctionPresent, row.contextFunctionResult);
    // 144 differs from the 96 that an unaware process is told, so reading the dpi too early would
    // show up in the value.
    sim::SetScreenDpi(144);
    RunScenario({[&] {
        EXPECT_EQ(sim::ProcessDpiAwareness(), row.awareness);
        EXPECT_TRUE(CallsInOrder({{"GetModuleHandleW", FirstText(L"user32.dll")},
                                  {"GetProcAddress", FirstText(L"SetProcessDpiAwarenessContext")}}));
        EXPECT_EQ(sim::CountCalls("SetProcessDpiAwarenessContext"), row.contextFunctionPresent ? 1 : 0);
        if (row.contextFunctionPresent) {
            EXPECT_GE(FindCallWhere("SetProcessDpiAwarenessContext", ArgsBegin({-4})), 0);
        }
        EXPECT_EQ(sim::CountCalls("SetProcessDPIAware"), row.fallsBack ? 1 : 0);
        // An unaware process would read 96: the dpi is read after the awareness is set.
        EXPECT_EQ(g_screenDpi, 144);
        ASSERT_FALSE(sim::FontsCreated().empty());
        // 16 * 144 / 96 = 24. The minus sign makes CreateFontW take it as the character height and
        // not as the height of the whole cell.
        EXPECT_EQ(sim::FontsCreated()[0].height, -24);
        // A function that was not called has index -1, so the larger of the two indices is that of
        // the last awareness call made, whichever way the row goes.
        EXPECT_GT(sim::FindCall("GetDeviceCaps"),
                  std::max(sim::FindCall("SetProcessDpiAwarenessContext"), sim::FindCall("SetProcessDPIAware")));
        // The name is looked up in the user32 that is loaded already.
        int lookup = sim::FindCall("GetProcAddress");
        ASSERT_GE(lookup, 0);
        EXPECT_EQ(sim::CallLog()[lookup].args.at(0), Arg(GetModuleHandleW(L"user32.dll")));
    }});
}

// RowName takes the test's name from the row, so names within a table must be unique and made of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Rows, DpiAwareness, ::testing::ValuesIn(kDpiAwarenessRows), RowName());

// Separates what the system reports from what the program keeps. The box follows the dpi of its
// monitor while the start-up font follows the screen's, so the two can differ.
struct ScreenDpiRow {
    const char *name;
    int reported;
    bool screenDcFails;
    int screenDpi;
    int fontHeight;  // of the font made at start-up
    int boxWidth, boxHeight;
    // Two when the box needs another dpi than the start-up font was made for, otherwise one.
    size_t fontsCreated;
};

// Values scale from 96 dpi and drop the fraction: at 97 the width is 220 * 97 / 96 = 222.3, so
// 222, and the height 46 * 97 / 96 = 46.5, so 46. At 144 they are 330 and 69. Reports below 96 are
// raised to 96 and give the same sizes as 96.
const ScreenDpiRow kScreenDpiRows[] = {
    {"Reports72", 72, false, 96, -16, 220, 46, 1},
    {"ReportsZero", 0, false, 96, -16, 220, 46, 1},
    {"Reports95", 95, false, 96, -16, 220, 46, 1},
    {"Reports96", 96, false, 96, -16, 220, 46, 1},
    {"Reports97", 97, false, 97, -16, 222, 46, 1},
    {"Reports144", 144, false, 144, -24, 330, 69, 1},
    // The monitor still tells its own 144 dpi, and the box follows it with a font of its own.
    {"ScreenDcUnavailable", 144, true, 96, -16, 330, 69, 2},
};

using ScreenDpi = SimTableTest<ScreenDpiRow>;

TEST_P(ScreenDpi, IsReadOnceAndNeverBelow96)
{
    const ScreenDpiRow &row = GetParam();
    sim::SetScreenDpi(row.reported);
    // The 144 dpi is still set in this case, so a result of 96 can only come from the fallback.
    if (row.screenDcFails)
        sim::FailCall("GetDC");
    HWND editor = sim::CreateForeignWindow({});
    RunScenario({[&] {
                     sim::SetForeground(editor);
                     // The box takes its size when it is shown, so a hotkey has to bring it up
                     // before its rectangle means anything.
                     sim::PressHotkey(kCtrlAlt, VK_NEXT);
                 },
                 [&] {
                     EXPECT_EQ(g_screenDpi, row.screenDpi);
                     // Also guards the access to the first font on the next line.
                     ASSERT_EQ(sim::FontsCreated().size(), row.fontsCreated);
                     EXPECT_EQ(sim::FontsCreated()[0].height, row.fontHeight);
                     RECT box = sim::Inspect(OsdWindow()).rect;
                     EXPECT_EQ(box.right - box.left, row.boxWidth);
                     EXPECT_EQ(box.bottom - box.top, row.boxHeight);
                     // This holds for the row without a screen DC too: the value is still asked
                     // for once, and the result of that is raised to 96.
                     EXPECT_EQ(sim::CountCalls("GetDeviceCaps"), 1);
                 }});
}

INSTANTIATE_TEST_SUITE_P(Rows, ScreenDpi, ::testing::ValuesIn(kScreenDpiRows), RowName());

struct NoMainWindowRow {
    const char *name;
    const char *failingCall;
};

// Both rows leave the program without a main window: a window cannot be created from a class that
// was not registered.
const NoMainWindowRow kNoMainWindowRows[] = {
    {"WindowCreationFails", "CreateWindowExW"},
    {"ClassRegistrationFails", "RegisterClassExW"},
};

using NoMainWindow = SimTableTest<NoMainWindowRow>;

TEST_P(NoMainWindow, EndsAtOnceAndGivesTheMutexBack)
{
    sim::FailCall(GetParam().failingCall, ERROR_NOT_ENOUGH_MEMORY, 1);
    // No actions: a program that waited for messages would abort the scenario.
    sim::ProgramResult result = sim::RunProgram();
    // The exit code is 0 even though start-up failed.
    EXPECT_EQ(result.exitCode, 0);
    int release = sim::FindCall("ReleaseMutex");
    ASSERT_GE(release, 0);
    // The search starts at the release, so the close found is one that follows it.
    int close = sim::FindCall("CloseHandle", release);
    ASSERT_GT(close, release);
    // Equal arguments mean that the handle released is also the handle closed.
    EXPECT_EQ(sim::CallLog()[release].args, sim::CallLog()[close].args);
    // All of these belong to a program that has its window. None may be left behind, or even
    // begun, when there is none.
    for (const char *name : {"SetWindowsHookExW", "RegisterHotKey", "Shell_NotifyIconW", "SetTimer", "GetMessageW"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(sim::CountCalls(name), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, NoMainWindow, ::testing::ValuesIn(kNoMainWindowRows), RowName());

struct FirstCopyRow {
    const char *name;
    // Run before the program starts; makes the mutex look taken by a first copy.
    std::function<void()> hold;
};

// In the first row CreateMutexW still returns a handle and tells through the last error that the
// mutex exists. In the second it returns none at all, with access denied. Both must count as a
// copy that is already running.
const FirstCopyRow kFirstCopyRows[] = {
    {"same_rights", [] { sim::HoldMutexAsOtherProcess(kMutexName); }},
    // Its mutex exists but may not be opened by a normal start.
    {"higher_rights", [] { sim::FailCall("CreateMutexW", ERROR_ACCESS_DENIED); }},
};

using SecondCopy = SimTableTest<FirstCopyRow>;

TEST_P(SecondCopy, ShowsTheBoxAndEndsWithoutTouchingAnything)
{
    GetParam().hold();
    // Queued before the run because the message box blocks the program until somebody closes it.
    sim::PushAction(sim::act::CloseMessageBox());
    sim::ProgramResult result = sim::RunProgram();
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(sim::PendingActions(), 0u);  // it waited for the box to be closed
    ASSERT_EQ(sim::MessageBoxesShown().size(), 1u);
    const sim::MessageBoxShown &box = sim::MessageBoxesShown()[0];
    EXPECT_EQ(box.owner, nullptr);
    EXPECT_EQ(box.text, program_text::TEXT_ALREADY_RUNNING);
    EXPECT_EQ(box.caption, program_text::TEXT_PRODUCT_NAME);
    EXPECT_EQ(box.type, static_cast<UINT>(MB_ICONINFORMATION));  // information icon, one OK button
    // The second copy must stop before any of its set-up. ReleaseMutex is in the list because the
    // mutex belongs to the first copy.
    for (const char *name : {"SetProcessDpiAwarenessContext", "SetProcessDPIAware", "GetDC", "CreateFontW",
                             "RegisterClassExW", "CreateWindowExW", "Shell_NotifyIconW", "RegisterHotKey",
                             "SetWindowsHookExW", "SetTimer", "RegGetValueW", "RegCreateKeyExW", "GetMessageW",
                             "ReleaseMutex", "CloseHandle"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(sim::CountCalls(name), 0);
    }
    EXPECT_FALSE(sim::MutexOwnedByProgram(kMutexName));
    EXPECT_FALSE(sim::RegKeyExists(kSettingsKey));
}

INSTANTIATE_TEST_SUITE_P(Rows, SecondCopy, ::testing::ValuesIn(kFirstCopyRows), RowName());

TEST_F(Startup, WithoutAMutexRunsOnAndReleasesNothing)
{
    // The name is taken by an object of another kind.
    sim::FailCall("CreateMutexW", ERROR_INVALID_HANDLE);
    TwoWindows w = CreateTwoWindows();
    // Changing both windows shows that the wheel hook and the hotkeys work as usual without the
    // mutex, and the normal exit must still undo the changes.
    sim::ProgramResult result = RunScenario({ChangeBoth(w), [&] { ExpectChanged(w); }});
    EXPECT_EQ(result.exitCode, 0);
    ExpectPutBack(w);
    EXPECT_EQ(sim::CountCalls("ReleaseMutex"), 0);
    // Other handles may be closed during the run, so only a close of the null handle counts. The
    // name is compared first, since the argument is read just for CloseHandle.
    for (const sim::Call &call : sim::CallLog())
        EXPECT_FALSE(call.name == "CloseHandle" && call.args[0] == 0) << "closed the mutex it never had";
}

// Command ids without a command are the tray's tests (tray_test.cpp).
const WPARAM kIgnoredTimers[] = {0, TIMER_OSD_RAISE + 1, 0xFFFF};

using MainWindowRouting = SimTest;

TEST_F(MainWindowRouting, TimersWithoutAHandlerDoNothing)
{
    TwoWindows w = CreateTwoWindows();
    // Both windows are changed first so that a timer routed to the wrong handler would have
    // something to undo.
    RunScenario({ChangeBoth(w), [&] {
                     ExpectChanged(w);
                     for (WPARAM id : kIgnoredTimers) {
                         SCOPED_TRACE(id);
                         // Cleared for each id, so an empty log proves that this one message led
                         // to no call at all, not even to the default procedure.
                         sim::ClearCallLog();
                         EXPECT_EQ(sim::SendFromOtherProcess(MainWindow(), WM_TIMER, id, 0), 0);
                         EXPECT_EQ(sim::DumpCallLog(), "");
                     }
                     ExpectChanged(w);
                     // A stray timer must not hide the box either.
                     EXPECT_TRUE(sim::Inspect(OsdWindow()).visible);
                 }});
}

using Session = SimTest;

TEST_F(Session, CancelledLogoffLeavesWindowsPutBackAndTheProgramWorking)
{
    TwoWindows w = CreateTwoWindows();
    // Whatever the reason; each round changes the windows anew, which shows the hook and hotkeys still work.
    const LPARAM reasons[] = {0, static_cast<LPARAM>(ENDSESSION_LOGOFF), ENDSESSION_CLOSEAPP,
                              static_cast<LPARAM>(ENDSESSION_CRITICAL | ENDSESSION_LOGOFF)};
    // Queues two actions per reason, eight in all, before the program starts. Each round begins
    // with windows that the round before has put back.
    for (LPARAM reason : reasons) {
        sim::PushAction(ChangeBoth(w));
        // The reason is copied because the loop variable is gone when the action runs. The windows
        // may be held by reference, as they live until the program has ended.
        sim::PushAction([&w, reason] {
            SCOPED_TRACE(reason);
            ExpectChanged(w);
            // Drops the calls of start-up and of earlier rounds, so the counts below speak of this
            // logoff alone.
            sim::ClearCallLog();
            sim::EndSession(true, reason);
            // The program agrees to the logoff and has already put the windows back by then, since
            // it cannot know whether the session will really end.
            EXPECT_EQ(AnswerOf(MainWindow()), TRUE);
            ExpectPutBack(w);
            EXPECT_TRUE(TableEmpty());
            EXPECT_EQ(sim::ProgramHookCount(), 1);
            EXPECT_EQ(ProgramHotkeyCount(), 4);
            EXPECT_TRUE(sim::TrayIcon(MainWindow()).has_value());
            EXPECT_FALSE(sim::FindTimer(MainWindow(), TIMER_SWEEP)) << "nothing is left to sweep";
            for (const char *name : {"UnhookWindowsHookEx", "UnregisterHotKey", "Shell_NotifyIconW"}) {
                SCOPED_TRACE(name);
                EXPECT_EQ(sim::CountCalls(name), 0);
            }
            // Putting the windows back may stop the sweep timer, because nothing is tracked any
            // more. Any other timer still running has to be left alone.
            for (const sim::Call &call : sim::CallLog()) {
                if (call.name == "KillTimer") {
                    EXPECT_EQ(call.args.at(0), static_cast<long long>(TIMER_SWEEP)) << "no other timer goes";
                }
            }
        });
    }
    // RunProgram is called directly here, so the queue needs its own last action that ends the
    // program.
    sim::PushAction(ExitProgram());
    EXPECT_EQ(sim::RunProgram().exitCode, 0);
}

TEST_F(Session, EndingSessionPutsWindowsBackAndReleasesNothingElse)
{
    TwoWindows w = CreateTwoWindows();
    HWND main = nullptr;
    sim::PushActions({ChangeBoth(w), [&] {
                          ExpectChanged(w);
                          // Read while the program runs; the answer is looked up by this handle
                          // after it has ended.
                          main = MainWindow();
                          sim::ClearCallLog();
                          sim::EndSession(false, static_cast<LPARAM>(ENDSESSION_LOGOFF));
                      }});
    // No exit action is queued: the end of the session ends the program.
    sim::ProgramResult result = sim::RunProgram();
    EXPECT_TRUE(result.endedBySession);
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(AnswerOf(main), TRUE);
    ExpectPutBack(w);
    // The system frees these with the process. The user's windows are different: nobody else would
    // put them back, so that is the one thing the program must do here.
    for (const char *name : {"UnhookWindowsHookEx", "UnregisterHotKey", "Shell_NotifyIconW", "PostQuitMessage",
                             "ReleaseMutex"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(sim::CountCalls(name), 0);
    }
    // Equal counts mean one close per thread started, which leaves no close over for the mutex.
    EXPECT_EQ(sim::CountCalls("CloseHandle"), sim::CountCalls("CreateThread")) << "only the style writes' threads";
}

using Shutdown = SimTest;

TEST_F(Shutdown, CloseFromAnotherProgramPutsWindowsBackAndGivesEverythingBack)
{
    TwoWindows w = CreateTwoWindows();
    HWND main = nullptr;
    HHOOK hook = nullptr;
    HFONT font = nullptr;
    sim::ProgramResult result = RunScenario({ChangeBoth(w), [&] {
                                                 ExpectChanged(w);
                                                 main = MainWindow();
                                                 // The hook and font handles are copied while they
                                                 // are in use, so that the calls that free them can
                                                 // be recognised after the run.
                                                 hook = g_mouseHook;
                                                 font = g_osdFont;
                                                 EXPECT_EQ(sim::LiveFonts(), 1);
                                                 // From here on the log holds just the closing, so
                                                 // its totals and positions are not mixed with
                                                 // start-up.
                                                 sim::ClearCallLog();
                                             }});
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_FALSE(result.endedBySession);
    ExpectPutBack(w);
    // The close is passed to the default procedure, which destroys the window. The giving back is
    // therefore expected behind this call, and its index is the starting point for the searches
    // below.
    int close = FindCallWhere("DefWindowProcW", Both(OnWindow(main), ArgsBegin({WM_CLOSE})));
    ASSERT_GE(close, 0);
    int unhook = FindCallWhere("UnhookWindowsHookEx", ArgsBegin({Arg(hook)}), close);
    ASSERT_GT(unhook, close);
    // Every window is back before anything else is given back.
    EXPECT_LT(FindCallWhere("RedrawWindow", OnWindow(w.seeThrough), close), unhook);
    EXPECT_LT(FindCallWhere("RedrawWindow", OnWindow(w.ghost), close), unhook);
    // Given back after the close, in any order: the hotkeys, the icon; then the loop ends.
    for (int id : {HOTKEY_MORE_TRANSPARENT, HOTKEY_MORE_SOLID, HOTKEY_FULLY_SOLID, HOTKEY_GHOST}) {
        // A call that is not found has index -1, which is not greater than the close, so a hotkey
        // left registered fails as well.
        SCOPED_TRACE(id);
        EXPECT_GT(FindCallWhere("UnregisterHotKey", HotkeyId(main, id), close), close);
    }
    EXPECT_GT(FindCallWhere("Shell_NotifyIconW", Both(OnWindow(main), ArgsBegin({NIM_DELETE})), close), close);
    EXPECT_GT(FindCallWhere("PostQuitMessage", ArgsBegin({0}), close), close);
    // The font and the mutex go once the loop has ended, when no paint can come and every window
    // is back for a new copy; the mutex is released before its handle is closed.
    int lastMessage = static_cast<int>(sim::CallLog().size()) - 1;
    // Walks back from the end to the last GetMessageW, the one that ended the loop. What comes
    // after it can no longer be disturbed by a message.
    while (lastMessage >= 0 && sim::CallLog()[lastMessage].name != "GetMessageW")
        --lastMessage;
    EXPECT_GT(FindCallWhere("DeleteObject", ArgsBegin({Arg(font)})), lastMessage);
    EXPECT_GT(FindCallWhere("ReleaseMutex"), lastMessage);
    EXPECT_GT(sim::FindCall("CloseHandle", FindCallWhere("ReleaseMutex")), 0);
    // Exact totals: giving something back twice would be as wrong as forgetting it.
    EXPECT_EQ(sim::CountCalls("UnhookWindowsHookEx"), 1);
    EXPECT_EQ(sim::CountCalls("UnregisterHotKey"), 4);
    EXPECT_EQ(sim::TrayIconCount(), 0);
    EXPECT_EQ(sim::LiveFonts(), 0);
    int release = sim::FindCall("ReleaseMutex");
    ASSERT_GE(release, 0);
    // The handle closed behind the release must be the mutex's own, not that of some other object.
    EXPECT_EQ(sim::CallLog()[release].args, sim::CallLog()[sim::FindCall("CloseHandle", release)].args);
}

using Sweep = SimTest;

// The checks are split over several actions so that the program can handle its timer message each
// time the clock has moved.
TEST_F(Sweep, EveryFiveSecondsFreesTheSlotsOfVanishedWindows)
{
    TwoWindows w = CreateTwoWindows();
    RunScenario({ChangeBoth(w),
                 [&] {
                     ASSERT_TRUE(g_trackedWindows[0].inUse);
                     // Slots fill in the order of the changes: the wheel acts first and takes slot
                     // 0, the ghost hotkey takes slot 1.
                     ASSERT_EQ(g_trackedWindows[0].hwnd, w.seeThrough);
                     ASSERT_EQ(g_trackedWindows[1].hwnd, w.ghost);
                     std::optional<sim::TimerView> timer = sim::FindTimer(MainWindow(), TIMER_SWEEP);
                     ASSERT_TRUE(timer.has_value());
                     EXPECT_EQ(timer->elapse, 5000u);
                     sim::DestroyForeignWindow(w.seeThrough);
                     // Stops one millisecond short of the interval of 5000.
                     sim::AdvanceClock(4999);
                 },
                 [&] {
                     // The window has been gone for almost five seconds and its slot is still
                     // taken: it is the sweep that frees it, not the closing of the window. The
                     // next millisecond makes the sweep due.
                     EXPECT_TRUE(g_trackedWindows[0].inUse);
                     sim::AdvanceClock(1);
                 },
                 [&] {
                     EXPECT_FALSE(g_trackedWindows[0].inUse);
                     EXPECT_EQ(FindTrackedWindow(w.seeThrough), nullptr);
                     EXPECT_TRUE(g_trackedWindows[1].inUse);  // alive: kept
                     sim::DestroyForeignWindow(w.ghost);
                     // Again one millisecond short, now counted from the first sweep, which shows
                     // that the timer repeats at the same interval.
                     sim::AdvanceClock(4999);
                 },
                 [&] {
                     EXPECT_TRUE(g_trackedWindows[1].inUse);
                     sim::AdvanceClock(1);
                 },
                 [&] {
                     EXPECT_TRUE(TableEmpty());
                     EXPECT_FALSE(sim::FindTimer(MainWindow(), TIMER_SWEEP)) << "nothing is left to sweep";
                 }});
}

// Actions on one window, given once the program runs.
using WindowActions = std::vector<std::function<void()>> (*)(HWND);

// Two separate actions: the click opens the menu, and the choice is made while the program is
// waiting in it.
std::vector<std::function<void()>> MenuCommand(UINT id)
{
    return {sim::act::ClickTrayIcon(), sim::act::ChooseMenuItem(id)};
}

struct SweepTimerRow {
    const char *name;
    WindowActions change;  // leaves the sweep something to do, or nothing
    bool runs;             // the sweep timer runs afterwards
    WindowActions end;     // then takes that away; null: none
};

class SweepTimer : public SimTableTest<SweepTimerRow> {};

// An idle program with nothing changed never wakes: the sweep runs only while it has work.
TEST_P(SweepTimer, RunsOnlyWhileAWindowIsTrackedOrWaits)
{
    const SweepTimerRow &row = GetParam();
    HWND hwnd = CreateWindowAt(RectAround(kLeftCentre));
    // The look before any change; where the row undoes its change, the window must match it at the
    // end.
    std::string created = LookOf(hwnd);
    // Builds a check to be queued and run later. Both values are copied into it, since it is
    // called when this call is long over.
    auto expectTimer = [](bool runs, const char *when) {
        return [runs, when] {
            SCOPED_TRACE(when);
            std::optional<sim::TimerView> timer = sim::FindTimer(MainWindow(), TIMER_SWEEP);
            EXPECT_EQ(timer.has_value(), runs);
            if (timer) {
                EXPECT_EQ(timer->elapse, SWEEP_INTERVAL_MS);
            }
        };
    };
    sim::PushAction(expectTimer(false, "at start-up"));
    // The row's function runs now and just returns its actions; they take effect in queue order
    // once the program is running.
    for (auto &action : row.change(hwnd))
        sim::PushAction(action);
    sim::PushAction(expectTimer(row.runs, "after the change"));
    if (row.end) {
        for (auto &action : row.end(hwnd))
            sim::PushAction(action);
        // One interval is allowed to pass because some ends are noticed by the sweep itself, such
        // as a closed window or one that answers again. The timer may stop only after that sweep.
        sim::PushActions({sim::act::AdvanceClock(SWEEP_INTERVAL_MS), expectTimer(false, "after the end")});
    }
    // Counts all sweeps since start-up, so the caller has to take the difference of two counts.
    auto sweepsSeen = [] {
        int sweeps = 0;
        for (const sim::ReceivedMessage &m : sim::MessagesOf(MainWindow()))
            sweeps += m.message == WM_TIMER && m.wParam == TIMER_SWEEP;
        return sweeps;
    };
    // Shared by the two actions below through references, which is fine because the run takes
    // place further down in this same function.
    uint64_t idleFrom = 0;
    int sweepsBefore = 0;
    sim::PushActions({[&] {
                          idleFrom = sim::Now();
                          sweepsBefore = sweepsSeen();
                          sim::AdvanceClock(60000);
                      },
                      [&] {
                          EXPECT_GE(sim::Now() - idleFrom, 60000u);
                          // 60000 / 5000 = 12 sweeps while the window stays tracked. With nothing
                          // changed, or after the end, the count must be 0.
                          EXPECT_EQ(sweepsSeen() - sweepsBefore, row.runs && !row.end ? 12 : 0)
                              << "wake-ups in a minute of idling";
                          // The row that closes its window leaves nothing to compare.
                          if (row.end && sim::Inspect(hwnd).exists) {
                              EXPECT_EQ(LookOf(hwnd), created);
                          }
                      }});
    // Adds no actions of its own: it runs the ones queued above and then ends the program.
    EXPECT_EQ(RunScenario({}).exitCode, 0);
}

// Each way for the work to disappear has a row: reset of one window, reset of all, a cancelled
// logoff, the window closed, and a late answer. The first two rows have no end and show the idle
// and the lasting state.
const SweepTimerRow kSweepTimerRows[] = {
    {"nothing_changed", [](HWND) { return std::vector<std::function<void()>>{}; }, false, nullptr},
    {"stepped", [](HWND w) { return std::vector<std::function<void()>>{HotkeyOn(w, VK_NEXT)}; }, true, nullptr},
    {"stepped_then_reset", [](HWND w) { return std::vector<std::function<void()>>{HotkeyOn(w, VK_NEXT)}; }, true,
     [](HWND w) { return std::vector<std::function<void()>>{HotkeyOn(w, VK_HOME)}; }},
    {"ghost_then_reset_all", [](HWND w) { return std::vector<std::function<void()>>{HotkeyOn(w, VK_END)}; }, true,
     [](HWND) { return MenuCommand(IDM_RESET_ALL); }},
    {"ghost_then_logoff_cancelled", [](HWND w) { return std::vector<std::function<void()>>{HotkeyOn(w, VK_END)}; },
     true, [](HWND) { return std::vector<std::function<void()>>{sim::act::EndSession(true)}; }},
    {"stepped_then_closed", [](HWND w) { return std::vector<std::function<void()>>{HotkeyOn(w, VK_NEXT)}; }, true,
     [](HWND w) { return std::vector<std::function<void()>>{[w] { sim::DestroyForeignWindow(w); }}; }},
    // The reset it could not take waits for it, and is made once it answers.
    {"reset_of_a_hung_window_waits",
     [](HWND w) {
         // The order matters: the step has to reach the window while it still answers, and only
         // then does it hang. The reset chosen from the menu afterwards cannot be carried out, so
         // the window must stay tracked and the sweep must keep running.
         std::vector<std::function<void()>> actions = {HotkeyOn(w, VK_NEXT),
                                                       [w] { sim::SetAnswerDelay(w, sim::kNeverAnswers); }};
         for (auto &action : MenuCommand(IDM_RESET_WINDOW_BASE))
             actions.push_back(action);
         return actions;
     },
     true, [](HWND w) { return std::vector<std::function<void()>>{[w] { sim::SetAnswerDelay(w, 0); }}; }},
};
INSTANTIATE_TEST_SUITE_P(Rows, SweepTimer, ::testing::ValuesIn(kSweepTimerRows), RowName());

}  // namespace
