// The wheel hook's slow path, kept out of the hook's own file.
#pragma once
#include <windows.h>

LRESULT HandleWheelEvent(int code, WPARAM wParam, LPARAM lParam);
