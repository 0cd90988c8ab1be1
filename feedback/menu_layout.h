// How many windows the tray menu can list where: rows as tall as the menu shown last measured them,
// so that neither the menu nor its "More windows" is ever taller than its monitor.
#pragma once
#include <windows.h>

struct MenuSpace {
    int windowRows;     // window items that fit in the menu beside what it already holds
    int rowsPerColumn;  // items in one column of "More windows"
};

// `menu` holds every item but the windows' so far.
MenuSpace MeasureMenuSpace(HMENU menu, POINT cursor);

// While `menu` shows in `menuWindow` (WM_ENTERIDLE): its rows, separators and frame as drawn.
void RememberMenuMetrics(HMENU menu, HWND menuWindow, POINT cursor);
