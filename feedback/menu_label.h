// The label of a tray menu item that names a window.
#pragma once
#include <windows.h>

const int MENU_TITLE_UNITS = 59;  // GetWindowTextW with a count of 60

// "Reset: " 7, the isolate 1 + 2 per title unit ("&&", or an isolate with the closer added for it)
// + 1, "  (" 3, "100" 3, "%" 1, ", ghost" 7, ")" 1, the terminator 1: no label is ever cut.
const int MENU_LABEL_LENGTH = 7 + 1 + 2 * MENU_TITLE_UNITS + 1 + 3 + 3 + 1 + 7 + 1 + 1;

void FormatMenuLabel(wchar_t (&label)[MENU_LABEL_LENGTH], const wchar_t *title, int opacityPercent, bool ghost);
