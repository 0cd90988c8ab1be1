// Process-wide values, used on the program's only thread; each is written only by the file named
// beside it.
#pragma once
#include <windows.h>
#include <shellapi.h>

extern HINSTANCE g_instance;          // this module; app/main.cpp
extern int g_screenDpi;               // LOGPIXELSY read at start-up, never below 96; app/main.cpp
extern HFONT g_osdFont;               // OSD text font, may be null; feedback/osd.cpp
extern HWND g_mainWindow;             // hidden "HalvaneMain" window, the switchboard; app/main.cpp
extern HWND g_osdWindow;              // "HalvaneOSD" popup; feedback/osd.cpp
extern UINT g_taskbarCreatedMessage;  // registered "TaskbarCreated", 0 when none; app/main.cpp
extern HHOOK g_mouseHook;             // WH_MOUSE_LL hook, null when not installed; input/wheel_hook.cpp
extern HWINEVENTHOOK g_showHook;      // EVENT_OBJECT_SHOW hook, null when not installed; input/window_shows.cpp
extern NOTIFYICONDATAW g_trayIcon;    // the tray icon record; feedback/tray.cpp
extern bool g_sweepTimerSet;          // TIMER_SWEEP runs; app/main.cpp
extern bool g_withoutAdminRights;     // the token reads not elevated; app/elevation.cpp
