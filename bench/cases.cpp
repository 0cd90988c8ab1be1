#include "bench/cases.h"

#include <windows.h>

#include <cstring>
#include <string>

#include "engine/program_memory.h"
#include "engine/tracked_windows.h"
#include "feedback/tray.h"
#include "input/input.h"
#include "shared/process_values.h"
#include "simwin/simwin.h"

namespace {

const POINT OVER_WINDOW = {500, 400};
const int CALLS_PER_TIDY = 256;  // keeps the simulated call log short

// Where the program's hidden main window would be: the target of the hook's post and the menu's owner.
void CreateStandInMainWindow()
{
    // DefWindowProcW does nothing with the wheel requests posted here, so a pump drains them
    // without changing a window.
    WNDCLASSEXW wc = {};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = sim::ProgramInstance();
    wc.lpszClassName = L"HalvaneBenchMain";
    RegisterClassExW(&wc);
    g_mainWindow = CreateWindowExW(0, wc.lpszClassName, L"Halvane", 0, 0, 0, 0, 0, nullptr, nullptr,
                                   wc.hInstance, nullptr);
}

void TidyMessages()
{
    // The log is cleared last, so that whatever the pump adds to it goes too.
    sim::PumpMessages();
    sim::ClearCallLog();
}

// ---- Hook: one event of each kind, straight into MouseWheelHook ---------------------------------

struct HookEvent {
    UINT message;
    int keys[3];  // held while the event arrives; 0 ends the list
};

HookEvent g_hookEvent;
MSLLHOOKSTRUCT g_hookData;

// Message and keys are template arguments because BenchCase::setUp points to a function without
// parameters. A key of 0 means none.
template <UINT message, int key1 = 0, int key2 = 0, int key3 = 0>
void SetUpHook()
{
    sim::ResetDesktop();
    CreateStandInMainWindow();
    sim::CreateForeignWindow({});
    g_hookEvent = {message, {key1, key2, key3}};
    for (int key : g_hookEvent.keys) {
        if (key)
            sim::HoldKey(key);
    }
    sim::SetCursorPosition(OVER_WINDOW);
    g_hookData = {};
    g_hookData.pt = OVER_WINDOW;
    // The wheel distance sits in the high word: -120 becomes 0xFF880000, whose high word reads
    // back as -120 when taken as a signed short.
    g_hookData.mouseData = message == WM_MOUSEMOVE ? 0 : static_cast<DWORD>(-WHEEL_DELTA) << 16;
}

void RunHook()
{
    MouseWheelHook(HC_ACTION, g_hookEvent.message, reinterpret_cast<LPARAM>(&g_hookData));
}

// ---- Table: 127 or 128 slots in use -------------------------------------------------------------

HWND g_windows[MAX_TRACKED_WINDOWS];

void SetUpTable(int slotsInUse)
{
    sim::ResetDesktop();
    CreateStandInMainWindow();
    // All 128 windows are created even when only 127 are acquired, so RunAcquireNew has a live
    // window that the table does not hold.
    for (int i = 0; i < MAX_TRACKED_WINDOWS; ++i) {
        sim::WindowSpec shape;
        shape.title = L"Quarterly report " + std::to_wstring(i + 1) + L".txt - Editor";
        g_windows[i] = sim::CreateForeignWindow(shape);
    }
    const wchar_t *errorText = nullptr;
    for (int i = 0; i < slotsInUse; ++i)
        AcquireTrackedWindow(g_windows[i], &errorText);
    sim::ClearCallLog();
}

void SetUpTable127() { SetUpTable(MAX_TRACKED_WINDOWS - 1); }

// The worst case: both scans run to the end, the new window takes the last slot.
void RunAcquireNew()
{
    const wchar_t *errorText = nullptr;
    AcquireTrackedWindow(g_windows[MAX_TRACKED_WINDOWS - 1], &errorText);
    // Frees the slot, so the next call meets the same window as a new one again.
    g_trackedWindows[MAX_TRACKED_WINDOWS - 1].inUse = 0;
}

void RunAcquireKnown()
{
    const wchar_t *errorText = nullptr;
    AcquireTrackedWindow(g_windows[MAX_TRACKED_WINDOWS - 2], &errorText);
}

void SetUpMenu()
{
    SetUpTable(MAX_TRACKED_WINDOWS);
    // Every third slot is faded and every fourth is a ghost: 43 and 32 slots, 11 of them both, so
    // the menu meets each combination. Only the table is written; the simulated windows stay as
    // they are.
    for (int i = 0; i < MAX_TRACKED_WINDOWS; i += 3)
        g_trackedWindows[i].opacityPercent = 45;
    for (int i = 0; i < MAX_TRACKED_WINDOWS; i += 4)
        g_trackedWindows[i].ghost = 1;
}

// TrackPopupMenu plays the next scripted action: the user closes the menu unchosen.
void RunMenu()
{
    sim::PushAction(sim::act::DismissMenu());
    ShowTrayMenu();
}

// ---- A window shown, as the window-event hook hands it on --------------------------------------

const DWORD SHOWN_PID = 7001;
const int SHOWN_WINDOWS = 4096;  // more than the windows the memory keeps as seen, so each comes new
HWND g_shown[SHOWN_WINDOWS];
int g_nextShown;

// Option on, one program remembered; the shown windows are another program's, top-level.
void SetUpShows(bool on, bool children)
{
    sim::ResetDesktop();
    CreateStandInMainWindow();
    sim::StartProcess(SHOWN_PID, L"C:\\Programs\\Viewer\\viewer.exe", 1000);
    sim::SetRegDword(L"Software\\Halvane", L"RememberPrograms", on ? 1 : 0);
    sim::SetRegDword(L"Software\\Halvane\\Programs", L"C:\\Programs\\Editor\\editor.exe", 70);
    StartProgramMemory();
    sim::WindowSpec shape;
    shape.pid = SHOWN_PID;
    HWND parent = sim::CreateForeignWindow(shape);
    if (children)
        shape.parent = parent;
    for (HWND &hwnd : g_shown) hwnd = sim::CreateForeignWindow(shape);
    g_nextShown = 0;
    sim::ClearCallLog();
}

void SetUpShowsOff() { SetUpShows(false, false); }
void SetUpShowsOn() { SetUpShows(true, false); }
void SetUpChildShowsOn() { SetUpShows(true, true); }

void RunNewShow()
{
    IsFirstShowOfRememberedProgram(g_shown[g_nextShown]);
    g_nextShown = (g_nextShown + 1) % SHOWN_WINDOWS;
}

void RunShowAgain() { IsFirstShowOfRememberedProgram(g_shown[0]); }

}  // namespace

const BenchCase BENCH_CASES[] = {
    {"hook-move", "mouse move", "MouseWheelHook", SetUpHook<WM_MOUSEMOVE>, RunHook, TidyMessages, CALLS_PER_TIDY},
    {"hook-hwheel-ctrl-shift", "horizontal wheel, Ctrl+Shift", "MouseWheelHook",
     SetUpHook<WM_MOUSEHWHEEL, VK_CONTROL, VK_SHIFT>, RunHook, TidyMessages, CALLS_PER_TIDY},
    {"hook-wheel", "wheel, no keys", "MouseWheelHook", SetUpHook<WM_MOUSEWHEEL>, RunHook, TidyMessages, CALLS_PER_TIDY},
    {"hook-wheel-ctrl", "wheel, Ctrl only", "MouseWheelHook", SetUpHook<WM_MOUSEWHEEL, VK_CONTROL>, RunHook,
     TidyMessages, CALLS_PER_TIDY},
    {"hook-wheel-ctrl-shift-alt", "wheel, Ctrl+Shift+Alt (passed on)", "MouseWheelHook",
     SetUpHook<WM_MOUSEWHEEL, VK_CONTROL, VK_SHIFT, VK_MENU>, RunHook, TidyMessages, CALLS_PER_TIDY},
    {"hook-wheel-ctrl-shift", "wheel, Ctrl+Shift (qualifying: swallowed, posted)", "MouseWheelHook",
     SetUpHook<WM_MOUSEWHEEL, VK_CONTROL, VK_SHIFT>, RunHook, TidyMessages, CALLS_PER_TIDY},
    {"acquire-new", "AcquireTrackedWindow, new window, 127 slots in use", "AcquireTrackedWindow",
     SetUpTable127, RunAcquireNew, TidyMessages, CALLS_PER_TIDY},
    {"acquire-known", "AcquireTrackedWindow, window in slot 126, 127 slots in use", "AcquireTrackedWindow",
     SetUpTable127, RunAcquireKnown, TidyMessages, CALLS_PER_TIDY},
    {"menu", "tray menu built and shown, 128 slots in use", "ShowTrayMenu", SetUpMenu, RunMenu, TidyMessages, 1},
    {"show-off", "window shown, memory off (no hook is installed then)", "IsFirstShowOfRememberedProgram",
     SetUpShowsOff, RunNewShow, TidyMessages, CALLS_PER_TIDY},
    {"show-child", "child window shown, memory on", "IsFirstShowOfRememberedProgram", SetUpChildShowsOn,
     RunNewShow, TidyMessages, CALLS_PER_TIDY},
    {"show-new", "new top-level window of a process asked before, memory on", "IsFirstShowOfRememberedProgram",
     SetUpShowsOn, RunNewShow, TidyMessages, CALLS_PER_TIDY},
    {"show-again", "top-level window shown again, memory on", "IsFirstShowOfRememberedProgram", SetUpShowsOn,
     RunShowAgain, TidyMessages, CALLS_PER_TIDY},
};

// Computed here because the header declares the array without its length.
const size_t BENCH_CASE_COUNT = sizeof(BENCH_CASES) / sizeof(BENCH_CASES[0]);

const BenchCase *FindBenchCase(const char *name)
{
    for (const BenchCase &c : BENCH_CASES) {
        if (std::strcmp(c.name, name) == 0)
            return &c;
    }
    return nullptr;
}
