// What a new process of the program starts with: every process-wide value at zero, as after a kill
// and a new start, so that several copies can run one after another on one simulated desktop.
#pragma once
#include <cstring>

#include "engine/tracked_windows.h"
#include "engine/window_calls.h"
#include "engine/window_stamps.h"
#include "shared/process_values.h"

inline void ForgetProgramMemory()
{
    std::memset(g_trackedWindows, 0, sizeof g_trackedWindows);
    std::memset(g_styleWrites, 0, sizeof g_styleWrites);
    g_instance = nullptr;
    g_screenDpi = 96;
    g_osdFont = nullptr;
    g_mainWindow = nullptr;
    g_osdWindow = nullptr;
    g_taskbarCreatedMessage = 0;
    g_mouseHook = nullptr;
    g_showHook = nullptr;
    std::memset(&g_trayIcon, 0, sizeof g_trayIcon);
    g_callsWaiting = 0;
    g_restoreDeadline = 0;
    g_restoreDeadlineSet = false;
    g_stampedWindowsLeft = false;
    g_sweepTimerSet = false;
}
