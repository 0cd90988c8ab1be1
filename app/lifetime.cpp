#include "app/lifetime.h"

#include <windows.h>

#include "engine/tracked_windows.h"
#include "engine/window_calls.h"
#include "feedback/tray.h"
#include "input/input.h"

static HANDLE s_instanceMutex;  // the single-instance lock, null while not held
static bool s_joined;           // icon, hotkeys and hook are taken

bool TakeInstanceLock()
{
    // No namespace prefix: one copy per logon session.
    HANDLE mutex = CreateMutexW(NULL, TRUE, L"Halvane_SingleInstance_Mutex");
    // The mutex of a copy that runs with higher rights exists but may not be opened from here.
    DWORD error = GetLastError();
    // A copy that finds another ends, and its handle with it.
    if (error == ERROR_ALREADY_EXISTS || (!mutex && error == ERROR_ACCESS_DENIED))
        return false;
    s_instanceMutex = mutex;
    return true;
}

void ReleaseInstanceLock()
{
    if (!s_instanceMutex)
        return;
    ReleaseMutex(s_instanceMutex);
    CloseHandle(s_instanceMutex);
    s_instanceMutex = NULL;
}

UINT JoinDesktop()
{
    AddTrayIcon();
    UINT takenHotkeys = RegisterAllHotkeys();
    InstallWheelHook();
    s_joined = true;
    return takenHotkeys;
}

// The taskbar is asked within the bound of the restore too, as one more window after the others.
void LeaveDesktop()
{
    bool setDeadline = BeginRestoreDeadline();
    RestoreAllWindows(1);
    if (s_joined) {
        s_joined = false;
        RemoveWheelHook();
        RemoveShowHook();
        UnregisterAllHotkeys();
        RemoveTrayIcon();
    }
    if (setDeadline)
        EndRestoreDeadline();
}
