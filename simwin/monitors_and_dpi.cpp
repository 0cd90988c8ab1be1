// Monitors and their work areas, system metrics, the process's dpi awareness.
#include "desktop.h"

#include <algorithm>
#include <cstring>

namespace sim::detail {

// Answers questions about screens from the list D().monitors, whose first entry is the primary
// one, and scales system sizes by the dpi the process sees. A monitor is chosen by overlap first,
// and by distance when nothing overlaps. D().monitorHandles runs parallel to the monitors and is
// filled on demand, so EnsureMonitorHandles must run before a handle is read by index. SetMonitors
// replaces the list, renews the handles and then tells the program's top-level windows.
int EffectiveDpi()
{
    return D().awareness == DpiAwareness::Unaware ? 96 : D().screenDpi;  // an unaware process sees 96
}

// The shared area, or 0 for rectangles that just touch. Both sides are tested because two negative
// ones would multiply to a positive area.
static long long Overlap(const RECT &a, const RECT &b)
{
    long long w = std::min(a.right, b.right) - std::max(a.left, b.left);
    long long h = std::min(a.bottom, b.bottom) - std::max(a.top, b.top);
    return w > 0 && h > 0 ? w * h : 0;
}

// The square of the gap between two rectangles, 0 if they touch or overlap. If a ends at x = 100,
// b starts at x = 130 and their heights overlap, the result is 30 * 30 = 900. Squares sort like
// the distances themselves, so no root is needed.
static long long Distance(const RECT &a, const RECT &b)
{
    long long dx = std::max({0L, static_cast<long>(b.left - a.right), static_cast<long>(a.left - b.right)});
    long long dy = std::max({0L, static_cast<long>(b.top - a.bottom), static_cast<long>(a.top - b.bottom)});
    return dx * dx + dy * dy;
}

// Adds handles but removes none, which keeps handle i with monitor i. A change of the list must
// clear the handles first, as SetMonitors does.
static void EnsureMonitorHandles()
{
    while (D().monitorHandles.size() < D().monitors.size()) D().monitorHandles.push_back(NewHandle<HMONITOR>());
}

int MonitorIndex(HMONITOR monitor)
{
    EnsureMonitorHandles();
    auto &h = D().monitorHandles;
    auto it = std::find(h.begin(), h.end(), monitor);
    return it == h.end() || !monitor ? -1 : static_cast<int>(it - h.begin());
}

// The monitor sharing most of the rectangle, -1 for none.
static int MostOverlapped(const RECT &rect)
{
    int best = -1;
    long long bestOverlap = 0;
    for (size_t i = 0; i < D().monitors.size(); ++i) {
        long long o = Overlap(rect, D().monitors[i].rcMonitor);
        // The strict comparison gives a tie to the lower index and leaves -1 when the rectangle
        // merely touches a monitor.
        if (o > bestOverlap) best = static_cast<int>(i), bestOverlap = o;
    }
    return best;
}

// Returns 0 for an empty list as well, so callers check for monitors first. On a tie the lower
// index wins, and a bestDistance of -1 means that nothing has been measured yet.
static size_t Nearest(const RECT &rect)
{
    size_t best = 0;
    long long bestDistance = -1;
    for (size_t i = 0; i < D().monitors.size(); ++i) {
        long long d = Distance(rect, D().monitors[i].rcMonitor);
        if (bestDistance < 0 || d < bestDistance) best = i, bestDistance = d;
    }
    return best;
}

int MonitorIndexOf(const RECT &rect)
{
    if (D().monitors.empty()) return -1;
    int most = MostOverlapped(rect);
    return most >= 0 ? most : static_cast<int>(Nearest(rect));
}

void SendToProgramTopLevels(UINT message, WPARAM wParam, int onMonitor)
{
    // The handles are collected before anything is sent, because a window procedure may create,
    // destroy or reorder windows while D().zorder is being walked. For the same reason each one is
    // looked up again below. A negative onMonitor selects all monitors.
    std::vector<HWND> tops;
    for (HWND h : D().zorder) {
        WindowRec *w = Find(h);
        if (w && IsProgramWindow(*w) && (onMonitor < 0 || MonitorIndexOf(w->rect) == onMonitor)) tops.push_back(h);
    }
    for (HWND h : tops) {
        WindowRec *w = Find(h);
        if (!w) continue;
        // A copy, so the rectangle stays as it was even if the procedure moves the window. The
        // pointer is valid just during the Send.
        RECT suggested = w->rect;  // WM_DPICHANGED's; the others take no pointer
        Send(h, message, wParam, message == WM_DPICHANGED ? reinterpret_cast<LPARAM>(&suggested) : 0, kSystemPid);
    }
}

}  // namespace sim::detail

using namespace sim;
using namespace sim::detail;

HMONITOR WINAPI MonitorFromWindow(HWND hwnd, DWORD flags)
{
    Log("MonitorFromWindow", hwnd, {flags});
    EnsureMonitorHandles();
    WindowRec *w = Find(hwnd);
    if (!w) {
        Fail(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    if (D().monitors.empty()) return nullptr;
    int most = MostOverlapped(w->rect);
    // The flags matter only from here on, when the window overlaps no monitor.
    if (most >= 0) return D().monitorHandles[static_cast<size_t>(most)];
    if (flags == MONITOR_DEFAULTTONULL) return nullptr;
    if (flags == MONITOR_DEFAULTTOPRIMARY) return D().monitorHandles[0];
    return D().monitorHandles[Nearest(w->rect)];
}

HMONITOR WINAPI MonitorFromPoint(POINT pt, DWORD flags)
{
    Log("MonitorFromPoint", nullptr, {pt.x, pt.y, flags});
    EnsureMonitorHandles();
    if (D().monitors.empty()) return nullptr;
    // The point becomes a rectangle of one pixel, since an empty one would overlap nothing. Right
    // and bottom edges are outside: on a monitor from 0 to 1920, x = 1919 is inside and x = 1920
    // is not.
    RECT dot = {pt.x, pt.y, pt.x + 1, pt.y + 1};
    size_t best = 0;
    long long bestDistance = -1;
    for (size_t i = 0; i < D().monitors.size(); ++i) {
        long long d = Overlap(dot, D().monitors[i].rcMonitor) > 0 ? -1 : Distance(dot, D().monitors[i].rcMonitor);
        if (d < 0) return D().monitorHandles[i];
        if (bestDistance < 0 || d < bestDistance) best = i, bestDistance = d;
    }
    if (flags == MONITOR_DEFAULTTONULL) return nullptr;
    if (flags == MONITOR_DEFAULTTOPRIMARY) return D().monitorHandles[0];
    return D().monitorHandles[best];
}

BOOL WINAPI GetMonitorInfoW(HMONITOR monitor, LPMONITORINFO info)
{
    Log("GetMonitorInfoW", nullptr, {monitor, info ? info->cbSize : 0});
    DWORD error;
    if (Injected("GetMonitorInfoW", &error)) {
        Fail(error);
        return FALSE;
    }
    const DWORD extendedSize = sizeof(MONITORINFO) + 32 * sizeof(WCHAR);
    // Two sizes are accepted, the plain structure and the one with 32 more wide characters. The
    // caller must set cbSize before the call.
    if (!info || (info->cbSize != sizeof(MONITORINFO) && info->cbSize != extendedSize)) {
        Fail(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    int index = MonitorIndex(monitor);
    if (index < 0) {
        Fail(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    size_t i = static_cast<size_t>(index);
    info->rcMonitor = D().monitors[i].rcMonitor;
    info->rcWork = D().monitors[i].rcWork;
    info->dwFlags = i == 0 ? MONITORINFOF_PRIMARY : 0;
    return TRUE;
}

int WINAPI GetSystemMetrics(int index)
{
    Log("GetSystemMetrics", nullptr, {index});
    RECT primary = D().monitors.empty() ? RECT{} : D().monitors[0].rcMonitor;
    // The union starts from the primary monitor and grows. With a primary from 0 to 1920 and a
    // second monitor from -1280 to 0, the virtual screen starts at -1280 and is 3200 wide.
    RECT all = primary;
    for (const Monitor &m : D().monitors) {
        all.left = std::min(all.left, m.rcMonitor.left);
        all.top = std::min(all.top, m.rcMonitor.top);
        all.right = std::max(all.right, m.rcMonitor.right);
        all.bottom = std::max(all.bottom, m.rcMonitor.bottom);
    }
    int dpi = EffectiveDpi();
    switch (index) {
    case SM_CXSCREEN: return primary.right - primary.left;
    case SM_CYSCREEN: return primary.bottom - primary.top;
    case SM_CXICON:
    // The multiplication comes first so that the integer division loses as little as possible: 32
    // * 144 / 96 is 48, while 144 / 96 alone would already be cut to 1.
    case SM_CYICON: return 32 * dpi / 96;
    case SM_CYMENU: return 20 * dpi / 96;
    case SM_CXSMICON:
    case SM_CYSMICON: return 16 * dpi / 96;
    case SM_CXCURSOR:
    case SM_CYCURSOR: return 32 * dpi / 96;
    case SM_XVIRTUALSCREEN: return all.left;
    case SM_YVIRTUALSCREEN: return all.top;
    case SM_CXVIRTUALSCREEN: return all.right - all.left;
    case SM_CYVIRTUALSCREEN: return all.bottom - all.top;
    case SM_CMONITORS: return static_cast<int>(D().monitors.size());
    default: return 0;
    }
}

BOOL WINAPI SetProcessDPIAware(void)
{
    Log("SetProcessDPIAware", nullptr);
    ++D().setProcessDpiAwareCalls;
    // Raises the awareness from Unaware and leaves other levels alone. From then on EffectiveDpi
    // returns the screen's dpi instead of 96.
    if (D().awareness == DpiAwareness::Unaware) D().awareness = DpiAwareness::SystemAware;
    return TRUE;
}

namespace sim {

void SetMonitors(const std::vector<Monitor> &monitors)
{
    // Compared before the list is replaced. The loop runs just when both lists have the same
    // length, so index i is valid in each.
    bool workAreasChanged = monitors.size() != D().monitors.size();
    for (size_t i = 0; !workAreasChanged && i < monitors.size(); ++i)
        workAreasChanged = std::memcmp(&monitors[i].rcWork, &D().monitors[i].rcWork, sizeof(RECT)) != 0;
    D().monitors = monitors;
    D().monitorHandles.clear();
    D().monitorDpis.clear();
    EnsureMonitorHandles();
    // Sent after the new list and handles are in place, so a window that asks about monitors while
    // handling the message gets the new answers.
    SendToProgramTopLevels(WM_DISPLAYCHANGE, 32, -1);
    if (workAreasChanged) SendToProgramTopLevels(WM_SETTINGCHANGE, SPI_SETWORKAREA, -1);
}

// Changes the value without telling the windows, so a message about it has to be sent separately.
void SetScreenDpi(int dpi) { D().screenDpi = dpi; }

}  // namespace sim

// The message and menu fonts are 12 pixels high at 96 dpi, scaled for the dpi the process sees.
BOOL WINAPI SystemParametersInfoW(UINT action, UINT param, PVOID data, UINT)
{
    Log("SystemParametersInfoW", nullptr, {action, param});
    DWORD error;
    if (Injected("SystemParametersInfoW", &error)) {
        Fail(error);
        return FALSE;
    }
    if (action != SPI_GETNONCLIENTMETRICS || !data) {
        Fail(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    NONCLIENTMETRICSW *metrics = static_cast<NONCLIENTMETRICSW *>(data);
    // The size must be right in both places, the argument and the structure's own cbSize.
    if (param != sizeof(NONCLIENTMETRICSW) || metrics->cbSize != sizeof(NONCLIENTMETRICSW)) {
        Fail(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *metrics = NONCLIENTMETRICSW{};
    // The reset above also cleared cbSize, so it is set again.
    metrics->cbSize = sizeof(NONCLIENTMETRICSW);
    metrics->iMenuHeight = GetSystemMetrics(SM_CYMENU);
    for (LOGFONTW *font : {&metrics->lfCaptionFont, &metrics->lfSmCaptionFont, &metrics->lfMenuFont,
                           &metrics->lfStatusFont, &metrics->lfMessageFont}) {
        // A negative lfHeight asks for a character height rather than a cell height. At a visible
        // dpi of 144 it is -18, from 12 * 144 / 96.
        font->lfHeight = -sim::SystemFontHeight();
        font->lfWeight = FW_NORMAL;
        wcscpy(font->lfFaceName, L"Segoe UI");
    }
    return TRUE;
}

namespace sim {

int SystemFontHeight() { return 12 * detail::EffectiveDpi() / 96; }

}  // namespace sim
