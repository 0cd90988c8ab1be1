#include <windows.h>
#include <shellapi.h>

#include "app/elevation.h"
#include "app/lifetime.h"
#include "engine/opacity_commands.h"
#include "engine/program_memory.h"
#include "engine/tracked_windows.h"
#include "engine/window_calls.h"
#include "feedback/osd.h"
#include "feedback/tray.h"
#include "input/input.h"
#include "settings/registry_settings.h"
#include "shared/identifiers.h"
#include "shared/process_values.h"

static const wchar_t MAIN_CLASS[] = L"HalvaneMain";
static const wchar_t TEXT_ALREADY_RUNNING[] =
    L"Halvane is already running. Look for its icon in the system tray.";

typedef BOOL(WINAPI *SetDpiAwarenessContextFn)(DPI_AWARENESS_CONTEXT);

static void SetDpiAwareness()
{
    // Looked up by name: the executable must also start where the function does not exist.
    FARPROC found = GetProcAddress(GetModuleHandleW(L"user32.dll"), "SetProcessDpiAwarenessContext");
    SetDpiAwarenessContextFn setContext = (SetDpiAwarenessContextFn)(void *)found;
    if (!setContext || !setContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2))
        SetProcessDPIAware();
}

static void ReadScreenDpi()
{
    HDC screen = GetDC(NULL);
    int dpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(NULL, screen);
    g_screenDpi = dpi > 95 ? dpi : 96;
}

static void ShutDown()
{
    LeaveDesktop();
    PostQuitMessage(0);
}

// The restart gives back what start-up took, which only this floor may do.
static void HandleCommand(UINT id)
{
    if (id == IDM_RESTART_AS_ADMIN)
        RestartAsAdministrator();
    else
        HandleMenuCommand(id);
}

static void Sweep()
{
    FinishEndedStyleWrites();
    SweepDeadWindows();
    if (TrayIconAddPending())
        AddTrayIcon();
}

static void HandleTimer(WPARAM id)
{
    if (id == TIMER_OSD_HIDE)
        HideOsd();
    else if (id == TIMER_SWEEP)
        Sweep();
    else if (id == TIMER_OSD_RAISE)
        CheckOsdCovered();
}

// Requests that change windows or the table, or end the program.
static bool IsWindowRequest(UINT message)
{
    return message == WM_COMMAND || message == WM_HOTKEY || message == WM_TIMER ||
           message == WM_TRAY_CALLBACK || message == WM_WHEEL_REQUEST || message == WM_CLOSE ||
           message == WM_STYLE_WRITTEN || message == WM_REMEMBERED_SHOW;
}

// Sent messages reach the program while a call into another program's window waits; such a
// request is handled after the call, so no command starts on a slot that the call still uses.
static bool DeferWhileWaiting(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (g_callsWaiting == 0 || !IsWindowRequest(message))
        return false;
    PostMessageW(hwnd, message, wParam, lParam);
    return true;
}

// The sweep runs only while it has work, so that a program with nothing changed never wakes.
// SetTimer is called only to start it: a timer set again would start its interval anew.
static void UpdateSweepTimer()
{
    bool needed = SweepNeeded() || TrayIconAddPending();
    if (needed == g_sweepTimerSet)
        return;
    if (needed)
        g_sweepTimerSet = SetTimer(g_mainWindow, TIMER_SWEEP, SWEEP_INTERVAL_MS, NULL) != 0;
    else
        g_sweepTimerSet = !KillTimer(g_mainWindow, TIMER_SWEEP);
}

static LRESULT HandleMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_DESTROY:
        ShutDown();
        return 0;
    case WM_QUERYENDSESSION:
        RestoreAllWindows();
        return TRUE;
    case WM_COMMAND:
        HandleCommand(LOWORD(wParam));
        UpdateShowHook();
        return 0;
    case WM_TIMER:
        HandleTimer(wParam);
        return 0;
    case WM_HOTKEY:
        HandleHotkey(wParam);
        UpdateShowHook();
        return 0;
    case WM_TRAY_CALLBACK:
        HandleTrayCallback(lParam);
        return 0;
    case WM_ENTERIDLE:
        HandleMenuIdle(wParam, lParam);
        break;
    case WM_WHEEL_REQUEST:
        HandleWheelRequest((HWND)wParam, lParam);
        UpdateShowHook();
        return 0;
    case WM_REMEMBERED_SHOW:
        HandleRememberedShow((HWND)wParam);
        return 0;
    case WM_STYLE_WRITTEN:
        FinishStyleWrite(wParam);
        return 0;
    case WM_DISPLAYCHANGE:
    case WM_SETTINGCHANGE:
    case WM_DPICHANGED:
        ForgetOsdMonitor();
        break;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

static LRESULT CALLBACK MainWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Registered at run time, so it cannot be a case label; 0 until registered matches nothing.
    if (g_taskbarCreatedMessage != 0 && message == g_taskbarCreatedMessage) {
        AddTrayIcon();
        UpdateSweepTimer();
        return 0;
    }
    if (DeferWhileWaiting(hwnd, message, wParam, lParam))
        return 0;
    LRESULT result = HandleMessage(hwnd, message, wParam, lParam);
    // Only these change the table or the windows waiting for a sweep.
    if (IsWindowRequest(message) || message == WM_QUERYENDSESSION)
        UpdateSweepTimer();
    return result;
}

static void RegisterMainClass()
{
    WNDCLASSEXW wc = {};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = MainWindowProc;
    wc.hInstance = g_instance;
    wc.hIcon = LoadIconW(g_instance, MAKEINTRESOURCEW(1));
    wc.lpszClassName = MAIN_CLASS;
    RegisterClassExW(&wc);
}

// Not a message-only window: those miss the TaskbarCreated broadcast and WM_QUERYENDSESSION.
static void CreateMainWindow()
{
    g_mainWindow = CreateWindowExW(0, MAIN_CLASS, TEXT_PRODUCT_NAME, 0, 0, 0, 0, 0, NULL, NULL, g_instance,
                                   NULL);
}

// The process is about to end: put back what can be put back in the time an exit is given.
static LONG WINAPI PutWindowsBackOnCrash(EXCEPTION_POINTERS *)
{
    RestoreAllWindows();
    return EXCEPTION_CONTINUE_SEARCH;
}

static void RunMessageLoop()
{
    MSG msg;
    while (GetMessageW(&msg, NULL, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

static void ReleaseProcessResources()
{
    if (g_osdFont)
        DeleteObject(g_osdFont);
    ReleaseInstanceLock();
}

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, LPWSTR, int)
{
    g_instance = instance;
    if (!TakeInstanceLock()) {
        MessageBoxW(NULL, TEXT_ALREADY_RUNNING, TEXT_PRODUCT_NAME, MB_ICONINFORMATION);
        return 0;
    }
    // Before anything else touches windows, so that none is captured as an earlier copy left it.
    PutBackStampedWindows();
    SetUnhandledExceptionFilter(PutWindowsBackOnCrash);
    SetDpiAwareness();
    FindMonitorDpiFunction();
    ReadScreenDpi();
    ReadAdminRights();
    CreateOsdFont();
    RegisterMainClass();
    RegisterOsdClass();
    CreateMainWindow();
    // Without the main window nothing could reach the program or end its loop.
    if (!g_mainWindow) {
        ReleaseProcessResources();
        return 0;
    }
    CreateOsdWindow();
    g_taskbarCreatedMessage = RegisterWindowMessageW(L"TaskbarCreated");
    AllowTaskbarMessages();
    UINT takenHotkeys = JoinDesktop();
    UpdateSweepTimer();  // windows an earlier copy left changed may not have answered yet
    ShowStartupNotice(CheckFirstRun(), takenHotkeys);
    StartProgramMemory();
    UpdateShowHook();
    GiveOpenWindowsTheirPercent();
    RunMessageLoop();
    ReleaseProcessResources();
    return 0;
}
