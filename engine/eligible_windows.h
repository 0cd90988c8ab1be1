// Which windows the program may change at all.
#pragma once
#include <windows.h>

bool IsEligibleWindow(HWND hwnd);
