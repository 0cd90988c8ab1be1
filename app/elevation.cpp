#include "app/elevation.h"

#include <windows.h>
#include <shellapi.h>
#include <string.h>

#include "app/lifetime.h"
#include "feedback/tray.h"
#include "shared/identifiers.h"
#include "shared/process_values.h"

static const wchar_t TEXT_RESTART_FAILED[] = L"Halvane could not restart as administrator.";

typedef BOOL(WINAPI *ChangeMessageFilterFn)(HWND, UINT, DWORD, PCHANGEFILTERSTRUCT);

void ReadAdminRights()
{
    HANDLE token = NULL;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token))
        return;
    TOKEN_ELEVATION elevation;
    elevation.TokenIsElevated = 0;
    DWORD size = 0;
    // Unanswered before Windows Vista, where an administrator's programs all have the rights.
    if (GetTokenInformation(token, TokenElevation, &elevation, sizeof(elevation), &size))
        g_withoutAdminRights = elevation.TokenIsElevated == 0;
    CloseHandle(token);
}

// A window with administrator rights gets no message above WM_USER from the taskbar, which runs
// without them: the icon would never come back after Explorer restarts, nor answer a click.
void AllowTaskbarMessages()
{
    if (g_withoutAdminRights)
        return;
    // Looked up by name: the executable must also start before Windows 7, which lacks it.
    FARPROC found = GetProcAddress(GetModuleHandleW(L"user32.dll"), "ChangeWindowMessageFilterEx");
    ChangeMessageFilterFn allow = (ChangeMessageFilterFn)(void *)found;
    if (!allow)
        return;
    if (g_taskbarCreatedMessage != 0)
        allow(g_mainWindow, g_taskbarCreatedMessage, MSGFLT_ALLOW, NULL);
    allow(g_mainWindow, WM_TRAY_CALLBACK, MSGFLT_ALLOW, NULL);
}

// ERROR_SUCCESS once the copy with the rights is started, ERROR_CANCELLED when the user said no.
static DWORD StartElevatedCopy(const wchar_t *path)
{
    SHELLEXECUTEINFOW start;
    memset(&start, 0, sizeof(start));
    start.cbSize = sizeof(start);
    // The shell shows no error box of its own, and has started the copy before this one ends.
    start.fMask = SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI;
    start.hwnd = g_mainWindow;
    start.lpVerb = L"runas";
    start.lpFile = path;
    start.nShow = SW_SHOWNORMAL;
    if (ShellExecuteExW(&start))
        return ERROR_SUCCESS;
    DWORD error = GetLastError();
    return error != ERROR_SUCCESS ? error : ERROR_GEN_FAILURE;
}

// The new copy finds every window as it was and the lock free; a copy that is not started leaves
// this one running as before.
void RestartAsAdministrator()
{
    // Offered only without the rights: for a copy that has them the number names no command.
    if (!g_withoutAdminRights)
        return;
    wchar_t path[MAX_PATH];
    DWORD length = GetModuleFileNameW(NULL, path, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) {
        ShowBalloon(TEXT_PRODUCT_NAME, TEXT_RESTART_FAILED);
        return;
    }
    LeaveDesktop();
    ReleaseInstanceLock();
    DWORD error = StartElevatedCopy(path);
    // Closed or logged off while the prompt showed: the shutdown has run already.
    if (!IsWindow(g_mainWindow))
        return;
    if (error == ERROR_SUCCESS || !TakeInstanceLock()) {
        DestroyWindow(g_mainWindow);
        return;
    }
    JoinDesktop();
    if (error != ERROR_CANCELLED)
        ShowBalloon(TEXT_PRODUCT_NAME, TEXT_RESTART_FAILED);
}
