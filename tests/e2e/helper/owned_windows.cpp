// Windows that play the foreign applications, and the hotkeys and tray icons the helper holds.
// Everything here runs on the helper's GUI thread. Counters live in window properties, so any
// process (and the helper's reader thread) can read them without a message round trip.
#include "helper.h"

#include <shellapi.h>

#include <algorithm>
#include <cwchar>
#include <vector>

static const wchar_t kClassName[] = L"E2EHelperWindow";
static const wchar_t kPropWheel[] = L"E2E.wheel";
static const wchar_t kPropHWheel[] = L"E2E.hwheel";
static const wchar_t kPropClicks[] = L"E2E.clicks";
static const wchar_t kPropHotkeys[] = L"E2E.hotkeys";
static const wchar_t kPropLastDelta[] = L"E2E.lastDelta";
static const wchar_t kPropLastKeys[] = L"E2E.lastKeys";
static const wchar_t kPropCounted[] = L"E2E.counted";
static const wchar_t kPropFill[] = L"E2E.fill";
static const wchar_t kPropRefuse[] = L"E2E.refuse";
static const wchar_t kPropOldProc[] = L"E2E.oldProc";
static const wchar_t kPropOwnThread[] = L"E2E.ownThread";    // its thread ends with it
static const wchar_t kPropStyleDelay[] = L"E2E.styleDelay";  // ms slept in each WM_STYLECHANGING
static const wchar_t kPropBusyAfterStyle[] = L"E2E.busyAfterStyle";  // ms busy after each WM_STYLECHANGED
static const wchar_t kPropResume[] = L"E2E.resume";          // the event a stalled thread waits for
static const wchar_t kPropPumpEvery[] = L"E2E.pumpEvery";    // ms a stalled thread waits between two pumps; 0: never
static const UINT WM_E2E_STALL = WM_APP + 40;

static int g_openWindows;
static std::vector<DWORD> g_windowThreads;  // of windows opened with "thread"; written before they can stall
static bool g_quitWithLastWindow;

struct OpenOptions {
    int x = 300, y = 200, width = 600, height = 400;
    DWORD exStyle = 0;
    DWORD style = WS_OVERLAPPEDWINDOW;
    COLORREF fill = RGB(240, 240, 240);
    COLORREF colorKey = 0;
    int alpha = -1;  // -1: no LWA_ALPHA
    bool useColorKey = false;
    bool updateLayered = false;
    bool refuse = false;
    bool controls = false;
    bool ownThread = false;
    std::wstring className = kClassName;
};

static intptr_t ReadProp(HWND window, const wchar_t* name) {
    return reinterpret_cast<intptr_t>(GetPropW(window, name));
}

static void WriteProp(HWND window, const wchar_t* name, intptr_t value) {
    SetPropW(window, name, reinterpret_cast<HANDLE>(value));
}

// Counts the wheel turns, left clicks and hotkeys that reached the window.
static void CountInput(HWND window, UINT message, WPARAM wParam) {
    switch (message) {
    case WM_MOUSEWHEEL:
    case WM_MOUSEHWHEEL:
        WriteProp(window, message == WM_MOUSEWHEEL ? kPropWheel : kPropHWheel,
                  ReadProp(window, message == WM_MOUSEWHEEL ? kPropWheel : kPropHWheel) + 1);
        WriteProp(window, kPropLastDelta, GET_WHEEL_DELTA_WPARAM(wParam));
        WriteProp(window, kPropLastKeys, GET_KEYSTATE_WPARAM(wParam));
        break;
    case WM_LBUTTONDOWN:
        WriteProp(window, kPropClicks, ReadProp(window, kPropClicks) + 1);
        break;
    case WM_HOTKEY:
        WriteProp(window, kPropHotkeys, ReadProp(window, kPropHotkeys) + 1);
        break;
    }
}

static void PaintFill(HWND window) {
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(window, &paint);
    HBRUSH brush = CreateSolidBrush(static_cast<COLORREF>(ReadProp(window, kPropFill)));
    RECT client;
    GetClientRect(window, &client);
    FillRect(dc, &client, brush);
    DeleteObject(brush);
    EndPaint(window, &paint);
}

// Stands in for a window of a program with higher rights: its layered and click-through bits
// cannot be changed from another process, although SetWindowLongW reports success. (Wine drops
// the change made here when the caller is another thread of the helper's own process.)
static void RefuseStyleChange(WPARAM which, LPARAM lParam) {
    if (static_cast<int>(which) != GWL_EXSTYLE) return;
    auto* change = reinterpret_cast<STYLESTRUCT*>(lParam);
    const DWORD kept = WS_EX_LAYERED | WS_EX_TRANSPARENT;
    change->styleNew = (change->styleNew & ~kept) | (change->styleOld & kept);
}

static void StallUntilResumed(HWND window) {
    auto resume = reinterpret_cast<HANDLE>(ReadProp(window, kPropResume));
    auto every = static_cast<DWORD>(ReadProp(window, kPropPumpEvery));
    while (WaitForSingleObject(resume, every ? every : INFINITE) == WAIT_TIMEOUT) {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }
    CloseHandle(reinterpret_cast<HANDLE>(RemovePropW(window, kPropResume)));
}

static LRESULT CALLBACK HelperWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    CountInput(window, message, wParam);
    switch (message) {
    case WM_PAINT:
        PaintFill(window);
        return 0;
    case WM_STYLECHANGING:
        if (ReadProp(window, kPropStyleDelay)) Sleep(static_cast<DWORD>(ReadProp(window, kPropStyleDelay)));
        if (ReadProp(window, kPropRefuse)) RefuseStyleChange(wParam, lParam);
        return 0;
    case WM_STYLECHANGED:
        // The caller goes on at once; this thread takes its next message (a posted move) only later.
        if (ReadProp(window, kPropBusyAfterStyle)) {
            ReplyMessage(0);
            Sleep(static_cast<DWORD>(ReadProp(window, kPropBusyAfterStyle)));
        }
        return 0;
    case WM_E2E_STALL:
        // The thread stops taking messages, sent ones too, until the test resumes it, or takes
        // what came only every so often: never long enough for the system to call it hung.
        StallUntilResumed(window);
        return 0;
    case WM_SYSCOMMAND:
        // Alt pressed and released around a wheel turn must not open a modal menu loop.
        if ((wParam & 0xFFF0) == SC_KEYMENU) return 0;
        break;
    case WM_DESTROY:
        if (ReadProp(window, kPropOwnThread)) {
            PostQuitMessage(0);
            return 0;
        }
        if (--g_openWindows == 0 && g_quitWithLastWindow) PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

static LRESULT CALLBACK CountingControlProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    CountInput(window, message, wParam);
    auto original = reinterpret_cast<WNDPROC>(ReadProp(window, kPropOldProc));
    return CallWindowProcW(original, window, message, wParam, lParam);
}

// Any class name the helper's windows use (such as "Progman", the desktop's) has this procedure.
static void RegisterClassNamed(const wchar_t* name) {
    WNDCLASSEXW windowClass = {};
    windowClass.cbSize = sizeof windowClass;
    if (GetClassInfoExW(GetModuleHandleW(nullptr), name, &windowClass)) return;
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = HelperWindowProc;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    windowClass.lpszClassName = name;
    RegisterClassExW(&windowClass);
}

void RegisterHelperWindowClass() { RegisterClassNamed(kClassName); }

void SetQuitWithLastWindow(bool quit) { g_quitWithLastWindow = quit; }

static COLORREF ParseColor(const std::wstring& hex) {
    auto value = static_cast<unsigned long>(std::wcstoul(hex.c_str(), nullptr, 16));
    return RGB((value >> 16) & 0xFF, (value >> 8) & 0xFF, value & 0xFF);
}

static bool ParseOption(const std::wstring& option, OpenOptions& options) {
    auto equals = option.find(L'=');
    std::wstring name = option.substr(0, equals);
    std::wstring value = equals == std::wstring::npos ? L"" : option.substr(equals + 1);
    if (name == L"at") {
        return std::swscanf(value.c_str(), L"%d,%d,%d,%d", &options.x, &options.y, &options.width,
                            &options.height) == 4;
    }
    if (name == L"fill") options.fill = ParseColor(value);
    else if (name == L"alpha") options.alpha = static_cast<int>(ParseNumber(value));
    else if (name == L"colorkey") {
        options.colorKey = ParseColor(value);
        options.useColorKey = true;
    }
    else if (name == L"layered") options.exStyle |= WS_EX_LAYERED;
    else if (name == L"transparent") options.exStyle |= WS_EX_TRANSPARENT;
    else if (name == L"topmost") options.exStyle |= WS_EX_TOPMOST;
    else if (name == L"toolwindow") options.exStyle |= WS_EX_TOOLWINDOW;
    else if (name == L"popup") options.style = WS_POPUP;
    else if (name == L"ulw") options.updateLayered = true;
    else if (name == L"refuse") options.refuse = true;
    else if (name == L"controls") options.controls = true;
    else if (name == L"thread") options.ownThread = true;
    else if (name == L"class" && !value.empty()) options.className = value;
    else return false;
    return true;
}

// Per-pixel alpha: the window's whole surface is the fill colour at one alpha, premultiplied.
static void DrawPerPixelAlpha(HWND window, const OpenOptions& options) {
    int alpha = options.alpha < 0 ? 200 : options.alpha;
    Surface surface = CreateSurface(options.width, options.height);
    auto premultiply = [alpha](int channel) { return static_cast<DWORD>(channel * alpha / 255); };
    DWORD pixel = (static_cast<DWORD>(alpha) << 24) | (premultiply(GetRValue(options.fill)) << 16) |
                  (premultiply(GetGValue(options.fill)) << 8) | premultiply(GetBValue(options.fill));
    for (int i = 0; i < options.width * options.height; ++i) surface.pixels[i] = pixel;
    POINT position = {options.x, options.y}, origin = {0, 0};
    SIZE size = {options.width, options.height};
    BLENDFUNCTION blend = {AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    HDC screen = GetDC(nullptr);
    UpdateLayeredWindow(window, screen, &position, &size, surface.dc, &origin, 0, &blend, ULW_ALPHA);
    ReleaseDC(nullptr, screen);
    DeleteSurface(surface);
}

static HWND AddCountingControl(HWND parent, const wchar_t* className, const wchar_t* text, DWORD style,
                               const RECT& place, int id) {
    HWND control = CreateWindowExW(0, className, text, WS_CHILD | WS_VISIBLE | style, place.left, place.top,
                                   place.right - place.left, place.bottom - place.top, parent,
                                   reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleW(nullptr),
                                   nullptr);
    WriteProp(control, kPropCounted, 1);
    WriteProp(control, kPropOldProc, GetWindowLongPtrW(control, GWLP_WNDPROC));
    SetWindowLongPtrW(control, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(CountingControlProc));
    return control;
}

// A dialog-like window: a multi-line edit on the left half and a button on the right half.
static void AddControls(HWND window, JsonReply& reply) {
    RECT client;
    GetClientRect(window, &client);
    int middle = client.right / 2;
    RECT editPlace = {10, 10, middle - 10, client.bottom - 10};
    RECT buttonPlace = {middle + 10, 10, client.right - 10, client.bottom - 10};
    HWND edit = AddCountingControl(window, L"EDIT", L"line 1\r\nline 2\r\nline 3",
                                   ES_MULTILINE | ES_AUTOVSCROLL | WS_VSCROLL | WS_BORDER, editPlace, 1);
    HWND button = AddCountingControl(window, L"BUTTON", L"Press", BS_PUSHBUTTON, buttonPlace, 2);
    reply.number("edit", reinterpret_cast<intptr_t>(edit)).number("button", reinterpret_cast<intptr_t>(button));
}

static void CreateOpenedWindow(const Args& args, const OpenOptions& options, JsonReply& reply);

struct ThreadStart {
    const Args* args;
    const OpenOptions* options;
    JsonReply* reply;
    HANDLE created;
};

// A window on a thread of its own, which pumps its messages until the window is destroyed.
static DWORD WINAPI RunWindowThread(void* context) {
    auto* start = static_cast<ThreadStart*>(context);
    CreateOpenedWindow(*start->args, *start->options, *start->reply);
    SetEvent(start->created);  // start is gone from here on
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return 0;
}

// open TITLE [at=X,Y,W,H] [fill=RRGGBB] [alpha=N] [colorkey=RRGGBB] [layered] [transparent]
//      [topmost] [toolwindow] [popup] [ulw] [refuse] [controls] [class=NAME] [thread]
void RunOpen(const Args& args, JsonReply& reply) {
    OpenOptions options;
    for (size_t i = 2; i < args.size(); ++i) {
        if (!ParseOption(args[i], options)) {
            reply.fail(L"unknown option " + args[i]);
            return;
        }
    }
    if (!options.ownThread) return CreateOpenedWindow(args, options, reply);
    ThreadStart start = {&args, &options, &reply, CreateEventW(nullptr, TRUE, FALSE, nullptr)};
    DWORD thread = 0;
    CloseHandle(CreateThread(nullptr, 0, RunWindowThread, &start, 0, &thread));
    g_windowThreads.push_back(thread);
    WaitForSingleObject(start.created, INFINITE);
    CloseHandle(start.created);
}

static void CreateOpenedWindow(const Args& args, const OpenOptions& options, JsonReply& reply) {
    OpenOptions shape = options;
    if (shape.alpha >= 0 || shape.useColorKey || shape.updateLayered) shape.exStyle |= WS_EX_LAYERED;
    RegisterClassNamed(shape.className.c_str());
    HWND window = CreateWindowExW(shape.exStyle, shape.className.c_str(), args[1].c_str(), shape.style, shape.x,
                                  shape.y, shape.width, shape.height, nullptr, nullptr,
                                  GetModuleHandleW(nullptr), nullptr);
    if (!window) {
        reply.fail(L"CreateWindowExW failed").number("lastError", GetLastError());
        return;
    }
    if (shape.ownThread) WriteProp(window, kPropOwnThread, 1);
    else ++g_openWindows;
    WriteProp(window, kPropCounted, 1);
    WriteProp(window, kPropFill, static_cast<intptr_t>(shape.fill));
    WriteProp(window, kPropRefuse, shape.refuse);
    if (shape.updateLayered) {
        DrawPerPixelAlpha(window, shape);
    } else if (shape.alpha >= 0 || shape.useColorKey) {
        DWORD flags = (shape.alpha >= 0 ? LWA_ALPHA : 0) | (shape.useColorKey ? LWA_COLORKEY : 0);
        SetLayeredWindowAttributes(window, shape.colorKey, static_cast<BYTE>(shape.alpha < 0 ? 0 : shape.alpha),
                                   flags);
    }
    reply.number("hwnd", reinterpret_cast<intptr_t>(window));
    if (shape.controls) AddControls(window, reply);
    ShowWindow(window, SW_SHOWNORMAL);
    UpdateWindow(window);
}

static HWND ResolveOwnWindow(const std::wstring& token, JsonReply& reply) {
    HWND window = ResolveTarget(token);
    DWORD process = 0;
    if (window) GetWindowThreadProcessId(window, &process);
    if (!window || process != GetCurrentProcessId()) {
        reply.fail(L"no window of the helper: " + token);
        return nullptr;
    }
    return window;
}

// close TARGET: destroys one of the helper's own windows (one on a thread of its own is resumed
// and asked to close itself, as only its thread can destroy it).
void RunClose(const Args& args, JsonReply& reply) {
    HWND window = ResolveOwnWindow(args[1], reply);
    if (!window) return;
    if (ReadProp(window, kPropOwnThread)) {
        if (HANDLE resume = reinterpret_cast<HANDLE>(ReadProp(window, kPropResume))) SetEvent(resume);
        reply.flag("destroyed", PostMessageW(window, WM_CLOSE, 0, 0) != FALSE);
        return;
    }
    reply.flag("destroyed", DestroyWindow(window) != FALSE);
}

// stall TARGET [MS]: the thread of a window opened with "thread" stops pumping, or pumps only every MS;
// resume TARGET ends that.
void RunStall(const Args& args, JsonReply& reply) {
    HWND window = ResolveOwnWindow(args[1], reply);
    if (!window) return;
    if (!ReadProp(window, kPropOwnThread) || ReadProp(window, kPropResume)) {
        reply.fail(L"not a window on a thread of its own, or stalled already: " + args[1]);
        return;
    }
    WriteProp(window, kPropResume, reinterpret_cast<intptr_t>(CreateEventW(nullptr, TRUE, FALSE, nullptr)));
    WriteProp(window, kPropPumpEvery, args.size() > 2 ? ParseNumber(args[2]) : 0);
    reply.flag("stalled", PostMessageW(window, WM_E2E_STALL, 0, 0) != FALSE);
}

void RunResume(const Args& args, JsonReply& reply) {
    HWND window = ResolveOwnWindow(args[1], reply);
    if (!window) return;
    auto resume = reinterpret_cast<HANDLE>(ReadProp(window, kPropResume));
    reply.flag("resumed", resume && SetEvent(resume));
}

// styledelay TARGET MS: each WM_STYLECHANGING of the window then takes this long.
void RunStyleDelay(const Args& args, JsonReply& reply) {
    if (HWND window = ResolveOwnWindow(args[1], reply)) WriteProp(window, kPropStyleDelay, ParseNumber(args[2]));
}

// busyafterstyle TARGET MS: each WM_STYLECHANGED is answered at once, and the thread is then busy this long.
void RunBusyAfterStyle(const Args& args, JsonReply& reply) {
    if (HWND window = ResolveOwnWindow(args[1], reply)) WriteProp(window, kPropBusyAfterStyle, ParseNumber(args[2]));
}

bool OnStallableThread(HWND window) {
    DWORD thread = GetWindowThreadProcessId(window, nullptr);
    return std::find(g_windowThreads.begin(), g_windowThreads.end(), thread) != g_windowThreads.end();
}

// activate TARGET: makes one of the helper's windows the foreground window, without a click.
void RunActivate(const Args& args, JsonReply& reply) {
    if (HWND window = ResolveOwnWindow(args[1], reply)) {
        reply.flag("foreground", SetForegroundWindow(window) != FALSE);
        SetFocus(window);
    }
}

// The message-only window that owns the helper's hotkeys and tray icons, and counts WM_HOTKEY.
static HWND HotkeyWindow() {
    static HWND window;
    if (!window) {
        window = CreateWindowExW(0, kClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, GetModuleHandleW(nullptr),
                                 nullptr);
        WriteProp(window, kPropCounted, 1);
    }
    return window;
}

// hotkey ID MODIFIERS VK: takes a global hotkey so that another program's registration fails.
void RunHotkey(const Args& args, JsonReply& reply) {
    BOOL done = RegisterHotKey(HotkeyWindow(), static_cast<int>(ParseNumber(args[1])),
                               static_cast<UINT>(ParseNumber(args[2])), static_cast<UINT>(ParseNumber(args[3])));
    reply.flag("registered", done != FALSE)
        .number("lastError", done ? 0 : GetLastError())
        .number("hwnd", reinterpret_cast<intptr_t>(HotkeyWindow()));
}

void RunUnhotkey(const Args& args, JsonReply& reply) {
    reply.flag("unregistered", UnregisterHotKey(HotkeyWindow(), static_cast<int>(ParseNumber(args[1]))) != FALSE);
}

// balloon UID TEXT: an icon of the helper's in the notification area, with a balloon; a
// barrier for balloons of programs whose icons came earlier, which the tray shows first.
void RunBalloon(const Args& args, JsonReply& reply) {
    NOTIFYICONDATAW icon = {};
    icon.cbSize = sizeof icon;
    icon.hWnd = HotkeyWindow();
    icon.uID = static_cast<UINT>(ParseNumber(args[1]));
    icon.uFlags = NIF_ICON;
    icon.hIcon = LoadIconW(nullptr, IDI_APPLICATION);
    bool added = Shell_NotifyIconW(NIM_ADD, &icon) != FALSE;
    icon.uFlags = NIF_INFO;
    lstrcpynW(icon.szInfo, args[2].c_str(), ARRAYSIZE(icon.szInfo));
    lstrcpynW(icon.szInfoTitle, L"E2E", ARRAYSIZE(icon.szInfoTitle));
    reply.flag("added", added).flag("shown", Shell_NotifyIconW(NIM_MODIFY, &icon) != FALSE);
}

// unballoon UID: takes the helper's icon away again.
void RunUnballoon(const Args& args, JsonReply& reply) {
    NOTIFYICONDATAW icon = {};
    icon.cbSize = sizeof icon;
    icon.hWnd = HotkeyWindow();
    icon.uID = static_cast<UINT>(ParseNumber(args[1]));
    reply.flag("removed", Shell_NotifyIconW(NIM_DELETE, &icon) != FALSE);
}

void AddCounts(HWND window, JsonReply& reply) {
    if (!ReadProp(window, kPropCounted)) return;
    reply.beginObject("counts")
        .number("wheel", ReadProp(window, kPropWheel))
        .number("hwheel", ReadProp(window, kPropHWheel))
        .number("clicks", ReadProp(window, kPropClicks))
        .number("hotkeys", ReadProp(window, kPropHotkeys))
        .number("lastDelta", ReadProp(window, kPropLastDelta))
        .number("lastKeys", ReadProp(window, kPropLastKeys))
        .endObject();
}
