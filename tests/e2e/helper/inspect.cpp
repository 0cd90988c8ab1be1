// Reading any window of the desktop, and the messages a test sends to other programs.
#include "helper.h"

#include <shellapi.h>

#include <cwchar>
#include <map>

long long ParseNumber(const std::wstring& token) { return std::wcstoll(token.c_str(), nullptr, 0); }

std::wstring WindowTitle(HWND window) {
    wchar_t title[512] = L"";
    // GetWindowTextW sends WM_GETTEXT to a window of this process, and a stalled thread never answers.
    if (OnStallableThread(window)) InternalGetWindowText(window, title, 512);
    else GetWindowTextW(window, title, 512);
    return title;
}

std::wstring WindowClass(HWND window) {
    wchar_t name[256] = L"";
    GetClassNameW(window, name, 256);
    return name;
}

HWND ResolveTarget(const std::wstring& token) {
    if (!token.empty() && token[0] == L'#') return reinterpret_cast<HWND>(static_cast<intptr_t>(ParseNumber(token.substr(1))));
    if (token.rfind(L"class=", 0) == 0) return FindWindowW(token.substr(6).c_str(), nullptr);
    return FindWindowW(nullptr, token.c_str());
}

static HWND RequireTarget(const std::wstring& token, JsonReply& reply) {
    HWND window = ResolveTarget(token);
    if (window && IsWindow(window)) return window;
    reply.fail(L"no such window: " + token);
    return nullptr;
}

static void AddRect(const char* key, const RECT& rect, JsonReply& reply) {
    reply.beginArray(key).number(nullptr, rect.left).number(nullptr, rect.top).number(nullptr, rect.right)
        .number(nullptr, rect.bottom).endArray();
}

static void AddClientRectOnScreen(HWND window, JsonReply& reply) {
    RECT client = {};
    GetClientRect(window, &client);
    POINT topLeft = {0, 0};
    ClientToScreen(window, &topLeft);
    OffsetRect(&client, topLeft.x, topLeft.y);
    AddRect("client", client, reply);
}

static void DescribeWindow(HWND window, JsonReply& reply) {
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    auto exStyle = static_cast<DWORD>(GetWindowLongW(window, GWL_EXSTYLE));
    RECT rect = {};
    GetWindowRect(window, &rect);
    reply.number("hwnd", reinterpret_cast<intptr_t>(window))
        .text("title", WindowTitle(window))
        .text("class", WindowClass(window))
        .number("pid", process)
        .flag("visible", IsWindowVisible(window) != FALSE)
        .number("style", static_cast<DWORD>(GetWindowLongW(window, GWL_STYLE)))
        .number("exStyle", exStyle)
        .flag("topmost", (exStyle & WS_EX_TOPMOST) != 0)
        .flag("layered", (exStyle & WS_EX_LAYERED) != 0)
        .flag("transparent", (exStyle & WS_EX_TRANSPARENT) != 0)
        .flag("halvaneStamp", GetPropW(window, L"Halvane.SavedState") || GetPropW(window, L"Halvane.SavedColorKey"));
    AddRect("rect", rect, reply);
    AddClientRectOnScreen(window, reply);
}

// GetDlgItemTextW with 0xFFFF reads a message box's text from any process.
static void AddMessageBoxText(HWND window, JsonReply& reply) {
    if (WindowClass(window) != L"#32770") return;
    wchar_t text[2048] = L"";
    GetDlgItemTextW(window, 0xFFFF, text, 2048);
    reply.text("text", text);
}

static void AddLayeredAttributes(HWND window, JsonReply& reply) {
    COLORREF key = 0;
    BYTE alpha = 0;
    DWORD flags = 0;
    SetLastError(0);
    BOOL read = GetLayeredWindowAttributes(window, &key, &alpha, &flags);
    reply.beginObject("attrs").flag("read", read != FALSE).number("lastError", read ? 0 : GetLastError());
    if (read) reply.number("key", key).number("alpha", alpha).number("flags", flags);
    reply.endObject();
}

static BOOL CALLBACK AddChild(HWND child, LPARAM context) {
    auto& reply = *reinterpret_cast<JsonReply*>(context);
    reply.beginObject(nullptr)
        .number("hwnd", reinterpret_cast<intptr_t>(child))
        .text("class", WindowClass(child))
        .number("id", GetDlgCtrlID(child))
        .text("text", WindowTitle(child))
        .number("style", static_cast<DWORD>(GetWindowLongW(child, GWL_STYLE)))
        .number("exStyle", static_cast<DWORD>(GetWindowLongW(child, GWL_EXSTYLE)));
    AddCounts(child, reply);
    reply.endObject();
    return TRUE;
}

// state TARGET: styles, layered attributes, place, counters and children of one window.
void RunState(const Args& args, JsonReply& reply) {
    HWND window = RequireTarget(args[1], reply);
    if (!window) return;
    DescribeWindow(window, reply);
    AddLayeredAttributes(window, reply);
    AddMessageBoxText(window, reply);
    AddCounts(window, reply);
    reply.beginArray("children");
    EnumChildWindows(window, AddChild, reinterpret_cast<LPARAM>(&reply));
    reply.endArray();
}

struct WindowListing {
    JsonReply* reply;
    std::wstring className;  // empty: every class
};

static BOOL CALLBACK AddTopLevel(HWND window, LPARAM context) {
    auto& listing = *reinterpret_cast<WindowListing*>(context);
    if (!listing.className.empty() && WindowClass(window) != listing.className) return TRUE;
    listing.reply->beginObject(nullptr);
    DescribeWindow(window, *listing.reply);
    AddMessageBoxText(window, *listing.reply);
    listing.reply->endObject();
    return TRUE;
}

// windows [CLASS]: the top-level windows from the top of the z-order down.
void RunWindows(const Args& args, JsonReply& reply) {
    WindowListing listing = {&reply, args.size() > 1 ? args[1] : L""};
    reply.beginArray("windows");
    EnumWindows(AddTopLevel, reinterpret_cast<LPARAM>(&listing));
    reply.endArray();
}

// point X Y: the window a click at that screen point reaches, and its root window.
void RunPoint(const Args& args, JsonReply& reply) {
    POINT point = {static_cast<LONG>(ParseNumber(args[1])), static_cast<LONG>(ParseNumber(args[2]))};
    HWND window = WindowFromPoint(point);
    HWND root = window ? GetAncestor(window, GA_ROOT) : nullptr;
    reply.number("hwnd", reinterpret_cast<intptr_t>(window))
        .text("class", window ? WindowClass(window) : L"")
        .number("root", reinterpret_cast<intptr_t>(root))
        .text("rootTitle", root ? WindowTitle(root) : L"")
        .text("rootClass", root ? WindowClass(root) : L"");
}

// The keys pressed with xdotool reach the key state a moment later: turn only once both are seen.
void RunWheelInput(const Args& args, JsonReply& reply) {
    for (int waited = 0; !((GetAsyncKeyState(VK_CONTROL) & 0x8000) && (GetAsyncKeyState(VK_SHIFT) & 0x8000));
         waited += 10) {
        if (waited >= 3000) {
            reply.fail(L"Ctrl and Shift never read down");
            return;
        }
        Sleep(10);
    }
    UINT sent = 0;
    for (size_t i = 1; i < args.size(); ++i) {
        INPUT input = {};
        input.type = INPUT_MOUSE;
        input.mi.dwFlags = MOUSEEVENTF_WHEEL;
        input.mi.mouseData = static_cast<DWORD>(ParseNumber(args[i]));
        sent += SendInput(1, &input, sizeof input);
    }
    reply.number("sent", sent);
}

void RunForeground(const Args&, JsonReply& reply) {
    HWND window = GetForegroundWindow();
    GUITHREADINFO info = {};
    info.cbSize = sizeof info;
    if (window) GetGUIThreadInfo(GetWindowThreadProcessId(window, nullptr), &info);
    reply.number("hwnd", reinterpret_cast<intptr_t>(window))
        .text("title", window ? WindowTitle(window) : L"")
        .text("class", window ? WindowClass(window) : L"")
        .number("focus", reinterpret_cast<intptr_t>(info.hwndFocus))
        .number("active", reinterpret_cast<intptr_t>(info.hwndActive));
}

// post TARGET MESSAGE WPARAM LPARAM
void RunPost(const Args& args, JsonReply& reply) {
    HWND window = RequireTarget(args[1], reply);
    if (!window) return;
    BOOL posted = PostMessageW(window, static_cast<UINT>(ParseNumber(args[2])), static_cast<WPARAM>(ParseNumber(args[3])),
                               static_cast<LPARAM>(ParseNumber(args[4])));
    reply.flag("posted", posted != FALSE).number("lastError", posted ? 0 : GetLastError());
}

// send TARGET MESSAGE WPARAM LPARAM [TIMEOUT_MS]: the answer of the window procedure.
void RunSend(const Args& args, JsonReply& reply) {
    HWND window = RequireTarget(args[1], reply);
    if (!window) return;
    UINT timeout = args.size() > 5 ? static_cast<UINT>(ParseNumber(args[5])) : 5000;
    DWORD_PTR result = 0;
    LRESULT sent = SendMessageTimeoutW(window, static_cast<UINT>(ParseNumber(args[2])),
                                       static_cast<WPARAM>(ParseNumber(args[3])), static_cast<LPARAM>(ParseNumber(args[4])),
                                       SMTO_NORMAL, timeout, &result);
    reply.flag("sent", sent != 0).number("result", static_cast<long long>(result)).number("lastError", sent ? 0 : GetLastError());
}

// move TARGET X Y W H: places any window (another program's too), keeping its z-order.
void RunMove(const Args& args, JsonReply& reply) {
    HWND window = RequireTarget(args[1], reply);
    if (!window) return;
    BOOL moved = SetWindowPos(window, nullptr, static_cast<int>(ParseNumber(args[2])), static_cast<int>(ParseNumber(args[3])),
                              static_cast<int>(ParseNumber(args[4])), static_cast<int>(ParseNumber(args[5])),
                              SWP_NOZORDER | SWP_NOACTIVATE);
    reply.flag("moved", moved != FALSE);
}

// gettext TARGET: WM_GETTEXT sent to the window, which answers from its own process (a tooltip
// answers with the text it shows; GetWindowTextW would read only the caption).
void RunGetText(const Args& args, JsonReply& reply) {
    HWND window = RequireTarget(args[1], reply);
    if (!window) return;
    wchar_t text[1024] = L"";
    DWORD_PTR length = 0;
    LRESULT sent = SendMessageTimeoutW(window, WM_GETTEXT, 1024, reinterpret_cast<LPARAM>(text), SMTO_NORMAL, 5000,
                                       &length);
    reply.flag("sent", sent != 0).text("text", text);
}

// monitor X Y: the monitor at that point, its work area, and the screen dpi of a new process.
void RunMonitor(const Args& args, JsonReply& reply) {
    POINT point = {static_cast<LONG>(ParseNumber(args[1])), static_cast<LONG>(ParseNumber(args[2]))};
    MONITORINFO info = {};
    info.cbSize = sizeof info;
    GetMonitorInfoW(MonitorFromPoint(point, MONITOR_DEFAULTTONEAREST), &info);
    HDC screen = GetDC(nullptr);
    int dpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    AddRect("monitor", info.rcMonitor, reply);
    AddRect("work", info.rcWork, reply);
    reply.number("dpi", dpi);
}

// trayremove TARGET UID: takes another program's icon off the notification area, as a taskbar
// that restarts loses every icon.
void RunTrayRemove(const Args& args, JsonReply& reply) {
    HWND window = RequireTarget(args[1], reply);
    if (!window) return;
    NOTIFYICONDATAW icon = {};
    icon.cbSize = sizeof icon;
    icon.hWnd = window;
    icon.uID = static_cast<UINT>(ParseNumber(args[2]));
    reply.flag("removed", Shell_NotifyIconW(NIM_DELETE, &icon) != FALSE);
}

// exstyle TARGET VALUE: SetWindowLongW(GWL_EXSTYLE) from outside the window's thread, and
// what reads back.
void RunExStyle(const Args& args, JsonReply& reply) {
    HWND window = RequireTarget(args[1], reply);
    if (!window) return;
    SetLastError(0);
    LONG previous = SetWindowLongW(window, GWL_EXSTYLE, static_cast<LONG>(ParseNumber(args[2])));
    reply.number("previous", static_cast<DWORD>(previous))
        .number("lastError", GetLastError())
        .number("exStyle", static_cast<DWORD>(GetWindowLongW(window, GWL_EXSTYLE)));
}

// setprop TARGET NAME VALUE: SetPropW from the helper's process, as any program may write one.
void RunSetProp(const Args& args, JsonReply& reply) {
    HWND window = RequireTarget(args[1], reply);
    if (!window) return;
    auto value = static_cast<intptr_t>(ParseNumber(args[3]));
    reply.flag("set", SetPropW(window, args[2].c_str(), reinterpret_cast<HANDLE>(value)) != FALSE);
}

// broadcast NAME: posts a registered message ("TaskbarCreated") to every top-level window.
void RunBroadcast(const Args& args, JsonReply& reply) {
    UINT message = RegisterWindowMessageW(args[1].c_str());
    BOOL posted = message ? PostMessageW(HWND_BROADCAST, message, 0, 0) : FALSE;
    reply.number("message", message).flag("posted", posted != FALSE);
}

// process PID: whether it runs, its image path, and its exit code once it ended. The first call keeps a handle,
// so the exit code stays readable after the process is gone.
void RunProcess(const Args& args, JsonReply& reply) {
    static std::map<DWORD, HANDLE> handles;
    auto id = static_cast<DWORD>(ParseNumber(args[1]));
    HANDLE& process = handles[id];
    if (!process) process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION | SYNCHRONIZE, FALSE, id);
    if (!process) {
        handles.erase(id);
        reply.fail(L"cannot open process").number("lastError", GetLastError());
        return;
    }
    DWORD code = 0;
    GetExitCodeProcess(process, &code);
    bool running = WaitForSingleObject(process, 0) == WAIT_TIMEOUT;
    wchar_t path[1024];
    DWORD units = 1024;
    if (!QueryFullProcessImageNameW(process, 0, path, &units)) path[0] = L'\0';
    reply.flag("running", running).number("exitCode", running ? -1 : static_cast<long long>(code)).text("path", path);
    if (running) reply.number("elevationType", ElevationTypeOf(process));
}
