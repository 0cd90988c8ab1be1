// Tray icon, start-up balloons, popup menu and its commands.
#pragma once
#include <windows.h>

void AddTrayIcon();
void RemoveTrayIcon();
void ShowBalloon(const wchar_t *title, const wchar_t *text);
bool TrayIconAddPending();  // the sweep is to add it again
void ShowStartupNotice(bool firstRun, UINT takenHotkeys);  // HotkeyBit(id)s another program holds
void ShowTrayMenu();
void HandleMenuIdle(WPARAM wParam, LPARAM lParam);  // WM_ENTERIDLE
void HandleTrayCallback(LPARAM lParam);
void HandleMenuCommand(UINT id);
void ShowMemoryNotKept();  // once a session
