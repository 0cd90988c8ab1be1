// The product's name, and the message, timer, hotkey and menu numbers shared across the program.
#pragma once
#include <windows.h>

const wchar_t TEXT_PRODUCT_NAME[] = L"Halvane";  // the tip, captions, the menu's title

const UINT WM_TRAY_CALLBACK = WM_APP + 1;   // tray icon callback
const UINT WM_WHEEL_REQUEST = WM_APP + 2;   // posted by the mouse hook
const UINT WM_REMEMBERED_SHOW = WM_APP + 3; // wParam: a remembered program's window, shown the first time
const UINT WM_STYLE_WRITTEN = WM_APP + 4;   // a style write's thread ended; wParam: the write's number

const UINT_PTR TIMER_OSD_HIDE = 1;
const UINT_PTR TIMER_SWEEP = 2;
const UINT_PTR TIMER_OSD_RAISE = 3;
const UINT OSD_HIDE_DELAY_MS = 1100;
const UINT SWEEP_INTERVAL_MS = 5000;
const UINT OSD_RAISE_CHECK_MS = 20;

const int HOTKEY_MORE_TRANSPARENT = 1;
const int HOTKEY_MORE_SOLID = 2;
const int HOTKEY_FULLY_SOLID = 3;
const int HOTKEY_GHOST = 4;

const UINT IDM_RESET_ALL = 100;
const UINT IDM_AUTOSTART = 101;
const UINT IDM_HOW_TO_USE = 102;
const UINT IDM_EXIT = 103;
const UINT IDM_RESTART_AS_ADMIN = 104;
const UINT IDM_REMEMBER_PROGRAMS = 105;
const UINT IDM_RESET_WINDOW_BASE = 1000;
