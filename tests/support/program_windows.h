// The program's own two windows, found by their classes.
#pragma once
#include "simwin/simwin.h"

inline const wchar_t kMainClass[] = L"HalvaneMain";
inline const wchar_t kOsdClass[] = L"HalvaneOSD";

inline HWND MainWindow() { return sim::FindWindowOfClass(kMainClass); }
inline HWND OsdWindow() { return sim::FindWindowOfClass(kOsdClass); }
