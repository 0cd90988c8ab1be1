// Ctrl+Shift+wheel hook and the four Ctrl+Alt hotkeys.
#pragma once
#include <windows.h>

LRESULT CALLBACK MouseWheelHook(int code, WPARAM wParam, LPARAM lParam);
void InstallWheelHook();
void RemoveWheelHook();
void HandleWheelRequest(HWND target, LPARAM lParam);  // the main window's, for each request the hook posts

UINT RegisterAllHotkeys();  // the hotkeys another program holds, as HotkeyBit(id)s
void UnregisterAllHotkeys();
void HandleHotkey(WPARAM id);

void UpdateShowHook();  // after anything that may change what is remembered
void RemoveShowHook();
void HandleRememberedShow(HWND hwnd);  // WM_REMEMBERED_SHOW
