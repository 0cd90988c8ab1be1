// The on-screen display that confirms each change.
#pragma once
#include <windows.h>

int ScaleForDpi(int value, int dpi);
void FindMonitorDpiFunction();
void CreateOsdFont();
void RegisterOsdClass();
void CreateOsdWindow();
void ShowOsd(HWND window, const wchar_t *text);
void HideOsd();
void ForgetOsdMonitor();  // the displays, a work area or a scale changed
void KeepOsdAbove();
void CheckOsdCovered();
LRESULT CALLBACK OsdWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
