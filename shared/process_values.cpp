#include "shared/process_values.h"

HINSTANCE g_instance;
int g_screenDpi = 96;
HFONT g_osdFont;
HWND g_mainWindow;
HWND g_osdWindow;
UINT g_taskbarCreatedMessage;
HHOOK g_mouseHook;
HWINEVENTHOOK g_showHook;
NOTIFYICONDATAW g_trayIcon;
bool g_sweepTimerSet;
bool g_withoutAdminRights;
