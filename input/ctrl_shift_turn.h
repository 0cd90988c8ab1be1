// A wheel turn that the hook did not pass on at its first test. Kept out of the hook's own file, so
// that the compiler cannot fold it into the hook and make every other mouse event pay for it.
#pragma once
#include <windows.h>

LRESULT ForwardCtrlShiftTurn(int code, WPARAM wParam, LPARAM lParam);
