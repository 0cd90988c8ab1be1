#include "feedback/menu_layout.h"

#include <string.h>

// What a menu on one monitor is made of, as measured on the last menu shown there.
struct MenuMetrics {
    HMONITOR monitor;
    int row;
    int separator;
    int frame;  // top and bottom together
};

static MenuMetrics s_menuMetrics;  // monitor null until a menu was measured
static const int UNLIMITED_ROWS = 1 << 16;

static HMONITOR MonitorAt(POINT cursor)
{
    return MonitorFromPoint(cursor, MONITOR_DEFAULTTONEAREST);
}

// Until a menu has been seen on this monitor: a text item is about SM_CYMENU tall, more with the
// padding of themed menus, so a row of twice that covers every theme and a separator counts as one.
static MenuMetrics MetricsFor(HMONITOR monitor)
{
    if (s_menuMetrics.monitor && s_menuMetrics.monitor == monitor)
        return s_menuMetrics;
    int row = 2 * GetSystemMetrics(SM_CYMENU);
    MenuMetrics guess = {monitor, row, row, 0};
    return guess;
}

static int WorkAreaHeight(HMONITOR monitor)
{
    MONITORINFO info;
    memset(&info, 0, sizeof(info));
    info.cbSize = sizeof(info);
    if (!monitor || !GetMonitorInfoW(monitor, &info))
        return GetSystemMetrics(SM_CYSCREEN);
    return info.rcWork.bottom - info.rcWork.top;
}

MenuSpace MeasureMenuSpace(HMENU menu, POINT cursor)
{
    HMONITOR monitor = MonitorAt(cursor);
    MenuMetrics metrics = MetricsFor(monitor);
    MenuSpace space = {UNLIMITED_ROWS, UNLIMITED_ROWS};
    if (metrics.row <= 0)
        return space;
    // Counted from what is there, so that every item anyone appends takes its room.
    int used = metrics.frame;
    int count = GetMenuItemCount(menu);
    for (int i = 0; i < count; ++i)
        used += (GetMenuState(menu, (UINT)i, MF_BYPOSITION) & MF_SEPARATOR) ? metrics.separator : metrics.row;
    int height = WorkAreaHeight(monitor);
    space.windowRows = height > used ? (height - used) / metrics.row : 0;
    space.rowsPerColumn = height > metrics.frame + metrics.row ? (height - metrics.frame) / metrics.row : 1;
    return space;
}

static bool ItemRect(HMENU menu, int index, RECT *rect)
{
    return GetMenuItemRect(NULL, menu, (UINT)index, rect) && rect->bottom > rect->top;
}

static bool HoldsItems(HWND window, const RECT &first, const RECT &last, RECT *rect)
{
    return window && GetWindowRect(window, rect) && first.top >= rect->top && last.bottom <= rect->bottom;
}

void RememberMenuMetrics(HMENU menu, HWND menuWindow, POINT cursor)
{
    RECT first;
    RECT separator;
    RECT last;
    int count = GetMenuItemCount(menu);
    // The title and the separator under it begin every menu.
    if (count < 3 || !ItemRect(menu, 0, &first) || !ItemRect(menu, 1, &separator) || !ItemRect(menu, count - 1, &last))
        return;
    // The window the idle message names; where that is the owner instead, the one the menu is drawn in.
    RECT window;
    POINT inFirst = {(first.left + first.right) / 2, (first.top + first.bottom) / 2};
    if (!HoldsItems(menuWindow, first, last, &window) && !HoldsItems(WindowFromPoint(inFirst), first, last, &window))
        return;
    int frame = (window.bottom - window.top) - (last.bottom - first.top);
    MenuMetrics measured = {MonitorAt(cursor), first.bottom - first.top, separator.bottom - separator.top, frame};
    s_menuMetrics = measured;
}
