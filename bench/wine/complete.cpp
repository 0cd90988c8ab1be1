// A complete program for Halvane's whole job, written plainly, to measure Halvane against under
// Wine: the wheel hook and the four hotkeys, a table of the windows it changed that it puts back
// on exit and at logoff, ghost mode, a rounded box that confirms each change, and a tray icon
// with a menu. Each request is handled on its own, as a simple competent program would: the box
// is sized once, its region set once, and it is painted through WM_PAINT.
#include <windows.h>
#include <shellapi.h>

#include <stdio.h>
#include <wchar.h>

static const UINT WM_TRAY_CALLBACK = WM_APP + 1;
static const UINT WM_WHEEL_REQUEST = WM_APP + 2;
static const wchar_t MAIN_CLASS[] = L"HalvaneComplete";
static const wchar_t BOX_CLASS[] = L"HalvaneCompleteBox";
static const UINT_PTR TIMER_HIDE_BOX = 1;
static const UINT HIDE_DELAY_MS = 1100;
static const int MAX_WINDOWS = 128, MIN_PERCENT = 5, GHOST_MAX_PERCENT = 60;
static const UINT MENU_RESET_ALL = 100, MENU_EXIT = 101;
// The index is the hotkey id that HandleHotkey receives: 0 Page Down lowers, 1 Page Up raises, 2
// Home resets, 3 End toggles ghost mode.
static const int HOTKEY_KEYS[] = {VK_NEXT, VK_PRIOR, VK_HOME, VK_END};

// A window's state as found, for PutBack, together with the percent and ghost mode now wanted. A
// null hwnd marks a free entry; key, alpha and flags hold values only when wasLayered is set.
struct ChangedWindow {
    HWND hwnd;
    LONG exStyle;
    COLORREF key;
    BYTE alpha;
    DWORD flags;
    bool wasLayered, wasTopmost, ghost;
    int percent;
};

static ChangedWindow g_changed[MAX_WINDOWS];
static HINSTANCE g_instance;
static HWND g_main, g_box;
static HHOOK g_hook;
static HFONT g_font;
static HBRUSH g_boxBrush;
static int g_boxWidth, g_boxHeight;
static wchar_t g_boxText[64];
static NOTIFYICONDATAW g_tray;
static UINT g_taskbarCreated;

static bool IsKeyDown(int vk)
{
    return (GetAsyncKeyState(vk) & 0x8000) != 0;
}

// Mouse input waits while a low-level hook runs, so this only posts the request and leaves the
// work to MainProc. Returning 1 keeps the wheel from the window underneath.
static LRESULT CALLBACK WheelHook(int code, WPARAM wParam, LPARAM lParam)
{
    if (code == HC_ACTION && wParam == WM_MOUSEWHEEL && IsKeyDown(VK_CONTROL) &&
        IsKeyDown(VK_SHIFT) && !IsKeyDown(VK_MENU)) {
        const MSLLHOOKSTRUCT *event = (const MSLLHOOKSTRUCT *)lParam;
        HWND root = GetAncestor(WindowFromPoint(event->pt), GA_ROOT);
        if (root) {
            // The cast to short keeps the sign: a high word of 0xFF88 is -120, one notch down.
            PostMessageW(g_main, WM_WHEEL_REQUEST, (WPARAM)root, (short)HIWORD(event->mouseData));
            return 1;
        }
    }
    return CallNextHookEx(g_hook, code, wParam, lParam);
}

// Refuses null and dead handles, the program's own windows, the desktop and the taskbar. wcscmp
// gives 0 on a match, so one match makes the result false.
static bool IsTarget(HWND hwnd)
{
    DWORD process = 0;
    wchar_t name[64];
    if (!hwnd || !IsWindow(hwnd) || !GetWindowThreadProcessId(hwnd, &process) ||
        process == GetCurrentProcessId() || !GetClassNameW(hwnd, name, 64))
        return false;
    return wcscmp(name, L"Progman") && wcscmp(name, L"WorkerW") && wcscmp(name, L"Shell_TrayWnd");
}

static void PutBack(ChangedWindow *w)
{
    // The style goes first, because layered attributes can only be set while WS_EX_LAYERED is on.
    // For a window that was not layered, losing that style also ends its transparency.
    SetWindowLongW(w->hwnd, GWL_EXSTYLE, w->exStyle);
    if (w->wasLayered)
        SetLayeredWindowAttributes(w->hwnd, w->key, w->alpha, w->flags);
    // Topmost cannot be changed through the style bits; it takes SetWindowPos.
    if (w->ghost && !w->wasTopmost)
        SetWindowPos(w->hwnd, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    // Frees the entry, so callers that still need the window must use their own copy of the
    // handle.
    w->hwnd = NULL;
}

// Entries already put back have a null hwnd, so a second call, as at logoff and then on exit, does
// nothing to them.
static void PutAllBack()
{
    for (ChangedWindow &w : g_changed)
        if (w.hwnd && IsWindow(w.hwnd))
            PutBack(&w);
}

// The window's entry, or a new one with its state as found; null when the table is full or the
// window draws its own transparency.
static ChangedWindow *EntryFor(HWND hwnd)
{
    // The handle must not be null, or it would match a free entry; callers check with IsTarget
    // first. The scan goes on after a free entry is found, since the window's own entry may come
    // later. Entries of closed windows are reused here.
    ChangedWindow *free = NULL;
    for (ChangedWindow &w : g_changed) {
        if (w.hwnd == hwnd)
            return &w;
        if (!free && (!w.hwnd || !IsWindow(w.hwnd)))
            free = &w;
    }
    if (!free)
        return NULL;
    // Filled in a local first, so a failed read leaves the table unchanged.
    ChangedWindow found = {};
    found.exStyle = GetWindowLongW(hwnd, GWL_EXSTYLE);
    found.wasLayered = (found.exStyle & WS_EX_LAYERED) != 0;
    found.wasTopmost = (found.exStyle & WS_EX_TOPMOST) != 0;
    found.percent = 100;
    if (found.wasLayered) {
        if (!GetLayeredWindowAttributes(hwnd, &found.key, &found.alpha, &found.flags))
            return NULL;
        // Rounds to the nearest percent, the reverse of the sum in Apply: 90 % is stored as alpha
        // 230, and 230 gives 90 again. Without LWA_ALPHA the percent stays 100.
        if (found.flags & LWA_ALPHA)
            found.percent = (found.alpha * 100 + 127) / 255;
    }
    found.hwnd = hwnd;
    *free = found;
    return free;
}

static void Apply(const ChangedWindow *w)
{
    // Starts from the present style, not the recorded one, so other bits the window has changed
    // since are kept. Outside ghost mode the click-through bit returns to what it was when found.
    LONG now = GetWindowLongW(w->hwnd, GWL_EXSTYLE);
    LONG wanted = now | WS_EX_LAYERED;
    wanted = w->ghost ? wanted | WS_EX_TRANSPARENT
                      : (wanted & ~WS_EX_TRANSPARENT) | (w->exStyle & WS_EX_TRANSPARENT);
    if (wanted != now)
        SetWindowLongW(w->hwnd, GWL_EXSTYLE, wanted);
    SetLayeredWindowAttributes(w->hwnd, 0, (BYTE)((w->percent * 255 + 50) / 100), LWA_ALPHA);
}

static void ShowBox(HWND over, const wchar_t *text)
{
    wcsncpy(g_boxText, text, 63);
    RECT r = {0, 0, 0, 0};
    GetWindowRect(over, &r);
    MONITORINFO monitor = {};
    monitor.cbSize = sizeof(monitor);
    GetMonitorInfoW(MonitorFromWindow(over, MONITOR_DEFAULTTONEAREST), &monitor);
    const RECT &work = monitor.rcWork;
    // Centred over the window, then held inside the monitor's work area. With a box 220 wide, a
    // window from 200 to 800 gives x = 390; one from -100 to 100 gives -110, which becomes the
    // work area's left edge.
    int x = (r.left + r.right - g_boxWidth) / 2, y = (r.top + r.bottom - g_boxHeight) / 2;
    x = x < work.left ? work.left : x > work.right - g_boxWidth ? work.right - g_boxWidth : x;
    y = y < work.top ? work.top : y > work.bottom - g_boxHeight ? work.bottom - g_boxHeight : y;
    SetWindowPos(g_box, HWND_TOPMOST, x, y, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
    // Moving a visible box need not repaint it, so the new text has to be asked for.
    InvalidateRect(g_box, NULL, FALSE);
    // Setting the same timer id again restarts the delay, so the box stays up during a run of
    // quick steps.
    SetTimer(g_main, TIMER_HIDE_BOX, HIDE_DELAY_MS, NULL);
}

static void ShowPercent(HWND over, const ChangedWindow *w)
{
    wchar_t text[64];
    swprintf(text, 64, w->ghost ? L"Opacity %d%%  (ghost)" : L"Opacity %d%%", w->percent);
    ShowBox(over, text);
}

// Changes the opacity by delta percent, held between 5 and 100. Reaching 100 outside ghost mode
// puts the window back and frees its entry; in ghost mode the entry stays, because there is still
// a state to undo.
static void Step(HWND target, int delta)
{
    ChangedWindow *w = IsTarget(target) ? EntryFor(target) : NULL;
    if (!w)
        return;
    w->percent += delta;
    if (w->percent < MIN_PERCENT)
        w->percent = MIN_PERCENT;
    if (w->percent >= 100 && !w->ghost) {
        PutBack(w);
        // PutBack has cleared the entry's handle, so the box is placed by target.
        ShowBox(target, L"Opacity 100%");
        return;
    }
    if (w->percent > 100)
        w->percent = 100;
    Apply(w);
    ShowPercent(target, w);
}

static void ToggleGhost(HWND target)
{
    ChangedWindow *w = IsTarget(target) ? EntryFor(target) : NULL;
    if (!w)
        return;
    w->ghost = !w->ghost;
    // Entering ghost mode takes 100 % down to 60 %, while a window at 40 % stays there.
    if (w->ghost && w->percent > GHOST_MAX_PERCENT)
        w->percent = GHOST_MAX_PERCENT;
    if (!w->ghost && w->percent >= 100) {
        PutBack(w);
        ShowBox(target, L"Ghost mode off");
        return;
    }
    Apply(w);
    // Ghost mode raises the window above the others; leaving it lowers the window again only if it
    // was not topmost when found.
    if (w->ghost || !w->wasTopmost)
        SetWindowPos(target, w->ghost ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0,
                     SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    ShowBox(target, w->ghost ? L"Ghost mode on" : L"Ghost mode off");
}

static void HandleHotkey(WPARAM id)
{
    HWND target = GetForegroundWindow();
    target = target ? GetAncestor(target, GA_ROOT) : NULL;
    if (id == 0 || id == 1) {
        Step(target, id == 0 ? -5 : 5);
    } else if (id == 2) {
        for (ChangedWindow &w : g_changed)
            if (w.hwnd == target)
                PutBack(&w);
        ShowBox(target, L"Opacity 100%");
    } else {
        ToggleGhost(target);
    }
}

// The record stays filled in g_tray, because MainProc uses it again to restore the icon and to
// delete it.
static void AddTrayIcon()
{
    g_tray.cbSize = sizeof(g_tray);
    g_tray.hWnd = g_main;
    g_tray.uID = 1;
    g_tray.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
    g_tray.uCallbackMessage = WM_TRAY_CALLBACK;
    g_tray.hIcon = (HICON)LoadImageW(g_instance, MAKEINTRESOURCEW(1), IMAGE_ICON,
                                     GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON),
                                     LR_DEFAULTCOLOR);
    wcscpy(g_tray.szTip, L"Complete reference");
    Shell_NotifyIconW(NIM_ADD, &g_tray);
}

static void ShowTrayMenu()
{
    HMENU menu = CreatePopupMenu();
    AppendMenuW(menu, MF_STRING, MENU_RESET_ALL, L"Reset all windows");
    AppendMenuW(menu, MF_STRING, MENU_EXIT, L"Exit");
    POINT at;
    GetCursorPos(&at);
    SetForegroundWindow(g_main);  // or the menu does not close when the user clicks elsewhere
    // Without TPM_RETURNCMD the choice reaches MainProc as WM_COMMAND.
    TrackPopupMenu(menu, TPM_RIGHTBUTTON, at.x, at.y, 0, g_main, NULL);
    // The documented companion to SetForegroundWindow: without it the menu may close at once the
    // next time it is opened.
    PostMessageW(g_main, WM_NULL, 0, 0);
    DestroyMenu(menu);
}

static LRESULT CALLBACK MainProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Broadcast when the taskbar is created anew, for instance after Explorer restarts; the icon
    // has to be added again.
    if (g_taskbarCreated && message == g_taskbarCreated) {
        Shell_NotifyIconW(NIM_ADD, &g_tray);
        return 0;
    }
    switch (message) {
    case WM_WHEEL_REQUEST:
        // One notch is 5 percent: -120 gives -5 and 240 gives 10.
        Step((HWND)wParam, (int)lParam / WHEEL_DELTA * 5);
        return 0;
    case WM_HOTKEY:
        HandleHotkey(wParam);
        return 0;
    case WM_TIMER:
        // A window timer repeats until it is killed. The program sets only this one, so the id is
        // not checked.
        KillTimer(hwnd, TIMER_HIDE_BOX);
        ShowWindow(g_box, SW_HIDE);
        return 0;
    case WM_TRAY_CALLBACK:
        if (lParam == WM_RBUTTONUP || lParam == WM_LBUTTONUP)
            ShowTrayMenu();
        return 0;
    case WM_COMMAND:
        if (LOWORD(wParam) == MENU_RESET_ALL)
            PutAllBack();
        else if (LOWORD(wParam) == MENU_EXIT)
            DestroyWindow(hwnd);
        return 0;
    case WM_QUERYENDSESSION:
        // Done now, because the process may be ended at logoff without a WM_DESTROY.
        PutAllBack();
        return TRUE;
    case WM_DESTROY:
        PutAllBack();
        UnhookWindowsHookEx(g_hook);
        for (int id = 0; id < 4; ++id)
            UnregisterHotKey(hwnd, id);
        Shell_NotifyIconW(NIM_DELETE, &g_tray);
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

static LRESULT CALLBACK BoxProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_PAINT) {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        RECT client;
        GetClientRect(hwnd, &client);
        FillRect(dc, &client, g_boxBrush);
        SelectObject(dc, g_font);
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, RGB(255, 255, 255));
        DrawTextW(dc, g_boxText, -1, &client, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
        EndPaint(hwnd, &ps);
        return 0;
    }
    if (message == WM_NCHITTEST)
        return HTTRANSPARENT;
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

static void AddWindowClass(const wchar_t *name, WNDPROC proc)
{
    WNDCLASSEXW wc = {};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = proc;
    wc.hInstance = g_instance;
    wc.hCursor = LoadCursorW(NULL, IDC_ARROW);
    wc.lpszClassName = name;
    RegisterClassExW(&wc);
}

static void CreateBox()
{
    HDC screen = GetDC(NULL);
    int dpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(NULL, screen);
    g_boxWidth = MulDiv(220, dpi, 96);
    g_boxHeight = MulDiv(46, dpi, 96);
    g_font = CreateFontW(-MulDiv(12, dpi, 72), 0, 0, 0, FW_SEMIBOLD, FALSE, FALSE, FALSE,
                         DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                         CLEARTYPE_QUALITY, 0, L"Segoe UI");
    // A COLORREF is ordered blue, green, red: this is red 0x20, green 0x24, blue 0x2C.
    g_boxBrush = CreateSolidBrush(0x2C2420);
    // Layered and transparent together let the mouse through, so the wheel still finds the window
    // under the box. WS_EX_NOACTIVATE leaves the foreground window, which the hotkeys act on, as
    // it is.
    g_box = CreateWindowExW(WS_EX_TOPMOST | WS_EX_TRANSPARENT | WS_EX_TOOLWINDOW | WS_EX_LAYERED |
                                WS_EX_NOACTIVATE,
                            BOX_CLASS, L"", WS_POPUP, 0, 0, g_boxWidth, g_boxHeight, NULL, NULL,
                            g_instance, NULL);
    // A layered window is not drawn until its attributes are set; 225 of 255 is about 88 %.
    SetLayeredWindowAttributes(g_box, 0, 225, LWA_ALPHA);
    int corner = MulDiv(12, dpi, 96);
    // The region leaves out its right and bottom edges, hence the + 1. Windows owns it after this
    // call, so it must not be deleted here.
    SetWindowRgn(g_box, CreateRoundRectRgn(0, 0, g_boxWidth + 1, g_boxHeight + 1, corner, corner),
                 FALSE);
}

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, LPWSTR, int)
{
    g_instance = instance;
    HANDLE mutex = CreateMutexW(NULL, TRUE, L"HalvaneComplete_Mutex");
    // CreateMutexW also succeeds when the mutex exists, so only the error code tells, and it must
    // be read before another call changes it.
    if (GetLastError() == ERROR_ALREADY_EXISTS || GetLastError() == ERROR_ACCESS_DENIED)
        return 0;
    // Must come before the windows are created and CreateBox reads the DPI, or scaled screens
    // would be reported as 96.
    SetProcessDPIAware();
    AddWindowClass(MAIN_CLASS, MainProc);
    AddWindowClass(BOX_CLASS, BoxProc);
    g_main = CreateWindowExW(0, MAIN_CLASS, L"Complete reference", 0, 0, 0, 0, 0, NULL, NULL,
                             instance, NULL);
    CreateBox();
    g_taskbarCreated = RegisterWindowMessageW(L"TaskbarCreated");
    AddTrayIcon();
    for (int id = 0; id < 4; ++id)
        RegisterHotKey(g_main, id, MOD_CONTROL | MOD_ALT | MOD_NOREPEAT, HOTKEY_KEYS[id]);
    // Windows calls the hook on this thread while it retrieves messages, so it depends on the loop
    // below.
    g_hook = SetWindowsHookExW(WH_MOUSE_LL, WheelHook, instance, 0);
    MSG msg;
    // Ends on WM_QUIT, which gives 0, and on an error, which gives -1.
    while (GetMessageW(&msg, NULL, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    DeleteObject(g_font);
    DeleteObject(g_boxBrush);
    if (mutex)
        CloseHandle(mutex);
    return 0;
}
