#include "feedback/tray.h"

#include <string.h>
#include <wchar.h>

#include "app/identifiers.h"
#include "app/process_values.h"
#include "app/registry_settings.h"
#include "app/text.h"
#include "engine/tracked_windows.h"

static const wchar_t PRODUCT_NAME[] = L"Halvane";
static const wchar_t TEXT_WELCOME_TITLE[] = L"Halvane is running";
static const wchar_t TEXT_WELCOME[] = L"Hold Ctrl+Shift and scroll over any window to make it "
                                      L"see-through. Right-click this icon for more.";
static const wchar_t TEXT_HOTKEYS_TAKEN[] = L"Some Ctrl+Alt shortcuts are taken by another program. "
                                            L"Ctrl+Shift+scroll still works.";
static const wchar_t TEXT_HELP_CAPTION[] = L"How to use Halvane";
static const wchar_t TEXT_HELP[] =
    L"Change how see-through a window is:\n"
    L"    Hold Ctrl+Shift and scroll the mouse wheel over any window.\n"
    L"    Scroll down for more see-through, up for more solid.\n"
    L"\n"
    L"Keyboard (works on the active window):\n"
    L"    Ctrl+Alt+Page Down    more see-through\n"
    L"    Ctrl+Alt+Page Up      more solid\n"
    L"    Ctrl+Alt+Home         back to fully solid\n"
    L"    Ctrl+Alt+End          ghost mode on or off\n"
    L"\n"
    L"Ghost mode keeps the window on top of everything and lets your\n"
    L"clicks pass straight through it to whatever is underneath.\n"
    L"To turn ghost mode off, click the window's taskbar button so it\n"
    L"becomes active, then press Ctrl+Alt+End again. You can also pick\n"
    L"the window from the Halvane tray menu to reset it.\n"
    L"\n"
    L"Windows can go as low as 5% opacity.\n"
    L"Exiting Halvane puts every window back to normal.";

BOOL AddTrayIcon()
{
    memset(&g_trayIcon, 0, sizeof(g_trayIcon));
    g_trayIcon.cbSize = sizeof(g_trayIcon);
    g_trayIcon.hWnd = g_mainWindow;
    g_trayIcon.uID = 1;
    g_trayIcon.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
    g_trayIcon.uCallbackMessage = WM_TRAY_CALLBACK;
    g_trayIcon.hIcon = (HICON)LoadImageW(g_instance, MAKEINTRESOURCEW(1), IMAGE_ICON,
                                         GetSystemMetrics(SM_CXSMICON),
                                         GetSystemMetrics(SM_CYSMICON), LR_DEFAULTCOLOR);
    CopyTextCut(g_trayIcon.szTip, PRODUCT_NAME);
    return Shell_NotifyIconW(NIM_ADD, &g_trayIcon);
}

// Only cbSize, hWnd and uID name the icon, so this works whatever the record last carried.
void RemoveTrayIcon()
{
    Shell_NotifyIconW(NIM_DELETE, &g_trayIcon);
}

void ShowBalloon(const wchar_t *title, const wchar_t *text)
{
    g_trayIcon.uFlags = NIF_INFO;
    CopyTextCut(g_trayIcon.szInfoTitle, title);
    CopyTextCut(g_trayIcon.szInfo, text);
    g_trayIcon.dwInfoFlags = NIIF_INFO;
    Shell_NotifyIconW(NIM_MODIFY, &g_trayIcon);
}

void ShowStartupNotice(bool firstRun, bool hotkeysRegistered)
{
    if (firstRun)
        ShowBalloon(TEXT_WELCOME_TITLE, TEXT_WELCOME);
    else if (!hotkeysRegistered)
        ShowBalloon(PRODUCT_NAME, TEXT_HOTKEYS_TAKEN);
}

static int AppendWindowItems(HMENU menu)
{
    int listed = 0;
    for (int i = 0; i < MAX_TRACKED_WINDOWS; ++i) {
        const TrackedWindow &slot = g_trackedWindows[i];
        if (!slot.inUse || !IsWindow(slot.hwnd))
            continue;
        wchar_t title[60];
        if (GetWindowTextW(slot.hwnd, title, 60) <= 0)
            title[0] = L'\0';
        wchar_t label[128];
        swprintf(label, 128, L"Reset: %ls  (%d%%%ls)", title[0] ? title : L"(untitled)",
                 slot.opacityPercent, slot.ghost ? L", ghost" : L"");
        AppendMenuW(menu, MF_STRING, IDM_RESET_WINDOW_BASE + i, label);
        ++listed;
    }
    return listed;
}

void ShowTrayMenu()
{
    HMENU menu = CreatePopupMenu();
    AppendMenuW(menu, MF_STRING | MF_GRAYED, 0, PRODUCT_NAME);
    AppendMenuW(menu, MF_SEPARATOR, 0, NULL);
    int listed = AppendWindowItems(menu);
    if (listed > 0)
        AppendMenuW(menu, MF_SEPARATOR, 0, NULL);
    AppendMenuW(menu, MF_STRING | (listed > 0 ? 0 : MF_GRAYED), IDM_RESET_ALL, L"Reset all windows");
    AppendMenuW(menu, MF_STRING | (IsAutostartEnabled() ? MF_CHECKED : 0), IDM_AUTOSTART,
                L"Start with Windows");
    AppendMenuW(menu, MF_STRING, IDM_HOW_TO_USE, L"How to use");
    AppendMenuW(menu, MF_SEPARATOR, 0, NULL);
    AppendMenuW(menu, MF_STRING, IDM_EXIT, L"Exit (puts windows back to normal)");

    POINT cursor = {0, 0};
    GetCursorPos(&cursor);
    // A menu whose owner is not in the foreground does not close when the user clicks elsewhere.
    SetForegroundWindow(g_mainWindow);
    TrackPopupMenu(menu, TPM_BOTTOMALIGN | TPM_RIGHTBUTTON, cursor.x, cursor.y, 0, g_mainWindow,
                   NULL);
    // Forces the task switch that lets the menu work again the next time it opens.
    PostMessageW(g_mainWindow, WM_NULL, 0, 0);
    DestroyMenu(menu);
    // Closed while the menu was open: some menu loops eat the WM_QUIT the shutdown posted.
    if (!IsWindow(g_mainWindow))
        PostQuitMessage(0);
}

void HandleTrayCallback(LPARAM lParam)
{
    UINT event = LOWORD(lParam);
    if (event == WM_RBUTTONUP || event == WM_LBUTTONUP)
        ShowTrayMenu();
}

void HandleMenuCommand(UINT id)
{
    if (id >= IDM_RESET_WINDOW_BASE && id < IDM_RESET_WINDOW_BASE + MAX_TRACKED_WINDOWS) {
        RestoreTrackedWindow(&g_trackedWindows[id - IDM_RESET_WINDOW_BASE]);
        return;
    }
    switch (id) {
    case IDM_RESET_ALL:
        RestoreAllWindows();
        break;
    case IDM_AUTOSTART:
        SetAutostart(!IsAutostartEnabled());
        break;
    case IDM_HOW_TO_USE:
        MessageBoxW(NULL, TEXT_HELP, TEXT_HELP_CAPTION, MB_OK | MB_ICONINFORMATION);
        break;
    case IDM_EXIT:
        DestroyWindow(g_mainWindow);
        break;
    }
}
