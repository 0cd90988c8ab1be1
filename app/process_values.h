// Process-wide values, each written once on the program's only thread.
#pragma once
#include <windows.h>
#include <shellapi.h>

extern HINSTANCE g_instance;          // this module
extern int g_screenDpi;               // LOGPIXELSY read at start-up, never below 96
extern HFONT g_osdFont;               // OSD text font, may be null
extern HWND g_mainWindow;             // hidden "HalvaneMain" window, the switchboard
extern HWND g_osdWindow;              // "HalvaneOSD" popup
extern UINT g_taskbarCreatedMessage;  // registered "TaskbarCreated", 0 when none
extern HHOOK g_mouseHook;             // WH_MOUSE_LL hook, null when not installed
extern NOTIFYICONDATAW g_trayIcon;    // the tray icon record
