// shell32: notification-area icons, balloons, the taskbar restarting, clicks on an icon.
#include "desktop.h"

#include <algorithm>

namespace sim::detail {

// Keeps the notification area as a list of icon records in D().trayIcons, which Shell_NotifyIconW
// edits for the program and tests read, click or clear. A request first has to get past injected
// failures, the size check, a stopped taskbar and a taskbar window that does not answer; only then
// is the icon looked up by window and id. When the taskbar comes back up the list is empty and a
// broadcast tells windows to add their icons again. A null hwnd here matches the first icon with
// that id, whichever window owns it.
static TrayIconRec *FindIcon(HWND hwnd, UINT id)
{
    for (TrayIconRec &icon : D().trayIcons)
        if ((!hwnd || icon.data.hWnd == hwnd) && icon.data.uID == id) return &icon;
    return nullptr;
}

// Text that fills the whole array without a terminator loses its last character, so the copy can
// be read as a string.
template <size_t N> static void CopyField(WCHAR (&dst)[N], const WCHAR (&src)[N])
{
    wmemcpy(dst, src, N);
    dst[N - 1] = L'\0';
}

// Fields whose flag is missing keep their old value. uVersion is not copied, so a NIM_MODIFY
// leaves the callback format chosen with NIM_SETVERSION in force.
static void Apply(TrayIconRec &icon, const NOTIFYICONDATAW &data)
{
    NOTIFYICONDATAW &d = icon.data;
    d.cbSize = data.cbSize;
    d.hWnd = data.hWnd;
    d.uID = data.uID;
    if (data.uFlags & NIF_MESSAGE) d.uCallbackMessage = data.uCallbackMessage;
    if (data.uFlags & NIF_ICON) d.hIcon = data.hIcon;
    if (data.uFlags & NIF_TIP) CopyField(d.szTip, data.szTip);
    // Only bits in the mask change: old state 3, mask 1 and new state 0 give (3 & ~1) | 0 = 2.
    if (data.uFlags & NIF_STATE) d.dwState = (d.dwState & ~data.dwStateMask) | (data.dwState & data.dwStateMask);
    if (data.uFlags & NIF_INFO) {
        CopyField(d.szInfo, data.szInfo);
        CopyField(d.szInfoTitle, data.szInfoTitle);
        d.dwInfoFlags = data.dwInfoFlags;
        // Empty text takes a balloon away rather than showing one, so it is not recorded.
        if (d.szInfo[0]) D().balloons.push_back({d.hWnd, d.uID, d.szInfoTitle, d.szInfo, d.dwInfoFlags});
    }
}

// How long Shell_NotifyIconW waits for a taskbar that does not answer (6.3 s was measured under Wine).
static const uint64_t kShellNotifyTimeoutMs = 7000;
static const DWORD kShellPid = 3131;

static HWND MakeTaskbarWindow()
{
    WindowSpec shape;
    shape.pid = kShellPid;
    shape.className = L"Shell_TrayWnd";
    shape.title = L"";
    shape.rect = {0, 1040, 1920, 1080};
    shape.style = WS_POPUP | WS_CLIPCHILDREN;
    shape.exStyle = WS_EX_TOPMOST | WS_EX_TOOLWINDOW;
    return CreateForeignWindow(shape);
}

static UINT TaskbarCreatedMessage()
{
    // emplace leaves an existing entry alone, so the message number stays the same across
    // restarts; the counter moves on only when the number was newly taken.
    auto [it, added] = D().registeredMessages.emplace(L"taskbarcreated", D().nextRegisteredMessage);
    if (added) ++D().nextRegisteredMessage;
    return it->second;
}

}  // namespace sim::detail

using namespace sim;
using namespace sim::detail;

BOOL WINAPI Shell_NotifyIconW(DWORD message, PNOTIFYICONDATAW data)
{
    if (!data) {
        Log("Shell_NotifyIconW", nullptr, {message});
        return FALSE;
    }
    Log("Shell_NotifyIconW", data->hWnd,
        {message, data->uID, data->uFlags, Text(data->szTip), Text(data->szInfoTitle), Text(data->szInfo)});
    // Stored ahead of the checks below, so LastTrayRecord also shows requests that were refused.
    D().lastTrayRecords[message] = *data;
    DWORD error;
    if (Injected("Shell_NotifyIconW", &error) || data->cbSize != sizeof(NOTIFYICONDATAW) || !D().taskbarRunning)
        return FALSE;
    // Sent to the taskbar's window, whose thread it waits for: a hung one costs the caller seconds.
    if (D().taskbarWindow && Find(D().taskbarWindow) &&
        !WaitForAnswer(D().taskbarWindow, "Shell_NotifyIconW", kShellNotifyTimeoutMs, true)) {
        Fail(ERROR_TIMEOUT);
        return FALSE;
    }
    // Looked up only after the wait, since an action played inside it may change D().trayIcons and
    // leave an earlier pointer dangling.
    TrayIconRec *icon = FindIcon(data->hWnd, data->uID);
    switch (message) {
    case NIM_ADD: {
        if (icon) return FALSE;  // an icon with this window and id is still there
        TrayIconRec fresh;
        Apply(fresh, *data);
        D().trayIcons.push_back(fresh);
        return TRUE;
    }
    case NIM_MODIFY:
        if (!icon) return FALSE;
        Apply(*icon, *data);
        return TRUE;
    case NIM_DELETE: {
        if (!icon) return FALSE;
        auto &icons = D().trayIcons;
        // The pointer's distance from the start of the vector is the icon's index; the third icon
        // gives 2.
        icons.erase(icons.begin() + (icon - icons.data()));
        return TRUE;
    }
    case NIM_SETVERSION:
        if (!icon) return FALSE;
        icon->data.uVersion = data->uVersion;
        return TRUE;
    case NIM_SETFOCUS: return icon ? TRUE : FALSE;
    default: return FALSE;
    }
}

namespace sim {

std::optional<TrayIconView> TrayIcon(HWND hwnd, UINT id)
{
    TrayIconRec *icon = FindIcon(hwnd, id);
    if (!icon) return std::nullopt;
    const NOTIFYICONDATAW &d = icon->data;
    return TrayIconView{d.hWnd, d.uID, d.uCallbackMessage, d.hIcon, d.szTip, d.uVersion};
}

int TrayIconCount() { return static_cast<int>(D().trayIcons.size()); }

std::optional<NOTIFYICONDATAW> LastTrayRecord(DWORD operation)
{
    auto it = D().lastTrayRecords.find(operation);
    if (it == D().lastTrayRecords.end()) return std::nullopt;
    return it->second;
}

const std::vector<Balloon> &Balloons() { return D().balloons; }

HWND TaskbarWindow()
{
    if (!D().taskbarWindow || !Find(D().taskbarWindow)) D().taskbarWindow = MakeTaskbarWindow();
    return D().taskbarWindow;
}

void SetTaskbarRunning(bool running)
{
    if (!running) D().trayIcons.clear();
    bool hasWindow = D().taskbarWindow != nullptr;  // once asked for, each taskbar that runs has one
    if (!running && hasWindow && Find(D().taskbarWindow)) DestroyForeignWindow(D().taskbarWindow);
    // The new window is made before the broadcast, so it exists by the time a program handles the
    // message.
    if (running && !D().taskbarRunning && hasWindow) D().taskbarWindow = MakeTaskbarWindow();
    // Must be worked out before taskbarRunning is overwritten; a call that finds the taskbar
    // already running broadcasts nothing.
    bool cameUp = running && !D().taskbarRunning;
    D().taskbarRunning = running;
    if (!cameUp) return;
    UINT message = TaskbarCreatedMessage();
    // Walks a copy of the z-order, so a change to the list during the loop cannot invalidate it.
    for (HWND h : std::vector<HWND>(D().zorder)) Post(h, message, 0, 0, kShellPid);
}

void RestartTaskbar()
{
    SetTaskbarRunning(false);
    SetTaskbarRunning(true);
}

bool ClickTrayIcon(Button button, UINT id)
{
    TrayIconRec *icon = FindIcon(nullptr, id);
    if (!icon) return false;
    D().cursor = D().trayClickPoint;
    NOTIFYICONDATAW d = icon->data;
    // The click still counts as made: false is kept for an icon that does not exist.
    if (!d.uCallbackMessage) return true;
    UINT down = button == Button::Left ? WM_LBUTTONDOWN : WM_RBUTTONDOWN;
    UINT up = button == Button::Left ? WM_LBUTTONUP : WM_RBUTTONUP;
    for (UINT mouse : {down, up}) {
        // For a right press on icon 1 at (1800, 1060), version 4 packs the point into wParam
        // (0x04240708) and message and id into lParam (0x00010204). Older versions send wParam 1
        // and lParam 0x0204.
        if (d.uVersion >= NOTIFYICON_VERSION_4)
            Post(d.hWnd, d.uCallbackMessage, MAKEWPARAM(D().cursor.x, D().cursor.y), MAKELPARAM(mouse, d.uID),
                 kShellPid);
        else
            Post(d.hWnd, d.uCallbackMessage, d.uID, static_cast<LPARAM>(mouse), kShellPid);
    }
    return true;
}

void SetTrayClickPoint(POINT pt) { D().trayClickPoint = pt; }

}  // namespace sim
