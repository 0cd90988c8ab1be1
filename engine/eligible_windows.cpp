#include "engine/eligible_windows.h"

#include <wchar.h>

#include "shared/text.h"

// The desktop background, the taskbars and the notification area's overflow flyouts: ghost mode
// on one of them would hide the tray icon that turns it off.
static const wchar_t *const REFUSED_CLASSES[] = {L"Progman",
                                                 L"WorkerW",
                                                 L"Shell_TrayWnd",
                                                 L"Shell_SecondaryTrayWnd",
                                                 L"NotifyIconOverflowWindow",
                                                 L"TopLevelWindowForOverflowXamlIsland"};

// Another program's top-level window, and none that makes up the desktop, a taskbar or the tray's
// flyouts. The desktop window itself has no root.
bool IsEligibleWindow(HWND hwnd)
{
    if (GetAncestor(hwnd, GA_ROOT) != hwnd)
        return false;
    DWORD processId = 0;
    GetWindowThreadProcessId(hwnd, &processId);
    if (processId == GetCurrentProcessId())
        return false;
    // A window that vanished meanwhile has no name to compare: leave it alone.
    wchar_t className[64];
    if (GetClassNameW(hwnd, className, CountOf(className)) == 0)
        return false;
    for (const wchar_t *refused : REFUSED_CLASSES) {
        if (wcscmp(className, refused) == 0)
            return false;
    }
    return true;
}
