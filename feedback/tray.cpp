#include "feedback/tray.h"

#include <string.h>
#include <wchar.h>

#include "engine/eligible_windows.h"
#include "engine/program_memory.h"
#include "engine/tracked_windows.h"
#include "engine/window_calls.h"
#include "feedback/osd.h"
#include "feedback/menu_label.h"
#include "feedback/menu_layout.h"
#include "feedback/shortcut_help.h"
#include "feedback/shield_bitmap.h"
#include "settings/registry_settings.h"
#include "shared/identifiers.h"
#include "shared/process_values.h"
#include "shared/text.h"

static const wchar_t TEXT_WELCOME_TITLE[] = L"Halvane is running";
static const wchar_t TEXT_WELCOME[] = L"Hold Ctrl+Shift and scroll over any window to make it "
                                      L"see-through. Right-click this icon for more.";
static const wchar_t TEXT_PATH_TOO_LONG[] = L"Halvane can't start with Windows: the path to Halvane.exe is "
                                            L"longer than 259 characters. Move it to a shorter folder and "
                                            L"choose Start with Windows again.";
static const wchar_t TEXT_ONE_WINDOW_WAITS[] = L"%d window is not responding. It goes back to normal as soon "
                                               L"as it answers.";
static const wchar_t TEXT_WINDOWS_WAIT[] = L"%d windows are not responding. They go back to normal as soon "
                                           L"as they answer.";
static const wchar_t TEXT_MENU_MORE_WINDOWS[] = L"More windows";
static const wchar_t TEXT_MENU_RESET_ALL[] = L"Reset all windows";
static const wchar_t TEXT_MENU_REMEMBER[] = L"Remember opacity per program";
static const wchar_t TEXT_MENU_AUTOSTART[] = L"Start with Windows";
static const wchar_t TEXT_MENU_RESTART_AS_ADMIN[] = L"Restart as administrator";
static const wchar_t TEXT_MENU_HOW_TO_USE[] = L"How to use";
static const wchar_t TEXT_MENU_EXIT[] = L"Exit (puts windows back to normal)";
static const wchar_t TEXT_MEMORY_NOT_KEPT[] = L"Halvane can't save what it remembers in the registry. "
                                              L"It will be forgotten when Halvane ends.";
static const wchar_t TEXT_HELP_CAPTION[] = L"How to use Halvane";

// The window each per-window item of the last menu shown named, by slot; null for no item.
static HWND s_itemWindows[MAX_TRACKED_WINDOWS];

static bool s_trayIconAddPending;  // the taskbar did not answer the last add

// Shell_NotifyIconW sends to the taskbar's window and waits for its thread for seconds: the
// thread is asked first, within the bound of any window. With no taskbar, the call fails at once.
static bool TaskbarAnswers()
{
    HWND taskbar = FindWindowW(L"Shell_TrayWnd", NULL);
    return !taskbar || WindowAnswers(taskbar);
}

bool TrayIconAddPending()
{
    return s_trayIconAddPending;
}

// A taskbar that does not answer is asked again at the next sweep.
void AddTrayIcon()
{
    // Loaded once: every taskbar restart adds the icon again.
    HICON icon = g_trayIcon.hIcon;
    memset(&g_trayIcon, 0, sizeof(g_trayIcon));
    g_trayIcon.cbSize = sizeof(g_trayIcon);
    g_trayIcon.hWnd = g_mainWindow;
    g_trayIcon.uID = 1;
    g_trayIcon.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
    g_trayIcon.uCallbackMessage = WM_TRAY_CALLBACK;
    if (!icon)
        icon = (HICON)LoadImageW(g_instance, MAKEINTRESOURCEW(1), IMAGE_ICON, GetSystemMetrics(SM_CXSMICON),
                                 GetSystemMetrics(SM_CYSMICON), LR_DEFAULTCOLOR);
    g_trayIcon.hIcon = icon;
    CopyTextCut(g_trayIcon.szTip, TEXT_PRODUCT_NAME);
    s_trayIconAddPending = !TaskbarAnswers();
    if (!s_trayIconAddPending)
        Shell_NotifyIconW(NIM_ADD, &g_trayIcon);
}

// Only cbSize, hWnd and uID name the icon, so this works whatever the record last carried.
void RemoveTrayIcon()
{
    // Left to a taskbar that does not answer: the icon goes when it next looks at it.
    if (TaskbarAnswers())
        Shell_NotifyIconW(NIM_DELETE, &g_trayIcon);
    if (g_trayIcon.hIcon)
        DestroyIcon(g_trayIcon.hIcon);  // the shell keeps a copy of its own
    g_trayIcon.hIcon = NULL;
}

void ShowBalloon(const wchar_t *title, const wchar_t *text)
{
    g_trayIcon.uFlags = NIF_INFO;
    CopyTextCut(g_trayIcon.szInfoTitle, title);
    CopyTextCut(g_trayIcon.szInfo, text);
    g_trayIcon.dwInfoFlags = NIIF_INFO;
    if (TaskbarAnswers())
        Shell_NotifyIconW(NIM_MODIFY, &g_trayIcon);
}

void ShowMemoryNotKept()
{
    static bool shown;
    if (!shown)
        ShowBalloon(TEXT_PRODUCT_NAME, TEXT_MEMORY_NOT_KEPT);
    shown = true;
}

// Named in the help text too, for as long as this copy runs.
static UINT s_takenHotkeys;

// One balloon: on a first start the welcome, and with it any shortcut that another program holds.
void ShowStartupNotice(bool firstRun, UINT takenHotkeys)
{
    s_takenHotkeys = takenHotkeys;
    if (!firstRun && !takenHotkeys)
        return;
    wchar_t text[BALLOON_TEXT_LENGTH];
    FormatTakenHotkeys(text, firstRun ? TEXT_WELCOME : L"", takenHotkeys);
    ShowBalloon(firstRun ? TEXT_WELCOME_TITLE : TEXT_PRODUCT_NAME, text);
}

// Slots listed in the menu, in index order, and the window each one names.
static int ListWindows(int (&slots)[MAX_TRACKED_WINDOWS], HWND (&windows)[MAX_TRACKED_WINDOWS])
{
    int listed = 0;
    for (int i = 0; i < MAX_TRACKED_WINDOWS; ++i) {
        const TrackedWindow &slot = g_trackedWindows[i];
        windows[i] = slot.inUse && IsWindow(slot.hwnd) ? slot.hwnd : NULL;
        if (windows[i])
            slots[listed++] = i;
    }
    return listed;
}

static void InsertWindowItem(HMENU menu, UINT position, UINT flags, int index)
{
    const TrackedWindow &slot = g_trackedWindows[index];
    wchar_t title[MENU_TITLE_UNITS + 1];
    if (GetWindowTextW(slot.hwnd, title, CountOf(title)) <= 0)
        title[0] = L'\0';
    wchar_t label[MENU_LABEL_LENGTH];
    FormatMenuLabel(label, title, slot.opacityPercent, slot.ghost != 0);
    InsertMenuW(menu, position, MF_BYPOSITION | MF_STRING | flags, IDM_RESET_WINDOW_BASE + index, label);
}

static const UINT FIRST_WINDOW_POSITION = 2;  // after the title and the separator under it
static const UINT APPEND_POSITION = (UINT)-1;

// The menu the program shows now and where it opened: measured once it is on the screen.
static HMENU s_menuShowing;
static POINT s_menuCursor;

// The windows past what fits go into "More windows", in as many columns as its monitor needs:
// a menu taller than its monitor scrolls, and "Reset all windows" and "Exit" would be out of reach.
static void InsertWindowItems(HMENU menu, POINT cursor, const int *slots, int listed)
{
    MenuSpace space = MeasureMenuSpace(menu, cursor);
    int inMenu = listed;
    HMENU more = NULL;
    if (listed > space.windowRows) {
        more = CreatePopupMenu();
        if (more)
            inMenu = space.windowRows > 1 ? space.windowRows - 1 : 0;
    }
    for (int i = 0; i < inMenu; ++i)
        InsertWindowItem(menu, FIRST_WINDOW_POSITION + (UINT)i, 0, slots[i]);
    if (!more)
        return;
    for (int i = inMenu; i < listed; ++i) {
        int row = i - inMenu;
        InsertWindowItem(more, APPEND_POSITION, row > 0 && row % space.rowsPerColumn == 0 ? MF_MENUBARBREAK : 0,
                         slots[i]);
    }
    InsertMenuW(menu, FIRST_WINDOW_POSITION + (UINT)inMenu, MF_BYPOSITION | MF_POPUP, (UINT_PTR)more,
                TEXT_MENU_MORE_WINDOWS);
}

// Offered only to a copy without administrator rights. Returns the shield bitmap beside the item, for
// the caller to delete once the menu is gone (a menu does not own its items' bitmaps), or null.
static HBITMAP AppendRestartItem(HMENU menu)
{
    if (!g_withoutAdminRights)
        return NULL;
    AppendMenuW(menu, MF_STRING, IDM_RESTART_AS_ADMIN, TEXT_MENU_RESTART_AS_ADMIN);
    HBITMAP shield = CreateShieldBitmap();
    if (!shield)
        return NULL;
    MENUITEMINFOW item;
    memset(&item, 0, sizeof(item));
    item.cbSize = sizeof(item);
    item.fMask = MIIM_BITMAP;
    item.hbmpItem = shield;
    SetMenuItemInfoW(menu, IDM_RESTART_AS_ADMIN, FALSE, &item);
    // The shield takes the check mark's place, as no item has both: no column of its own.
    MENUINFO style;
    memset(&style, 0, sizeof(style));
    style.cbSize = sizeof(style);
    style.fMask = MIM_STYLE;
    style.dwStyle = MNS_CHECKORBMP;
    SetMenuInfo(menu, &style);
    return shield;
}

// A window the user could have been working in: none of the shell's, no tooltip, input panel or ghost.
static bool CouldBeUsersWindow(HWND hwnd)
{
    if (!IsWindowVisible(hwnd) || !IsEligibleWindow(hwnd))
        return false;
    LONG style = GetWindowLongW(hwnd, GWL_STYLE);
    LONG exStyle = GetWindowLongW(hwnd, GWL_EXSTYLE);
    return !(style & WS_MINIMIZE) && !(exStyle & (WS_EX_TOOLWINDOW | WS_EX_TRANSPARENT | WS_EX_NOACTIVATE));
}

// The click on the icon made the window that holds it the foreground (the taskbar, or the tray's
// own window where there is none): the user's window is then the first below it in the z-order.
static HWND FindUsersWindow(POINT cursor)
{
    HWND foreground = GetForegroundWindow();
    if (!foreground)
        return NULL;
    HWND under = WindowFromPoint(cursor);
    bool clickedOn = under && GetAncestor(under, GA_ROOT) == foreground;
    if (!clickedOn && IsEligibleWindow(foreground))
        return foreground;
    for (HWND w = GetTopWindow(NULL); w; w = GetWindow(w, GW_HWNDNEXT)) {
        if (w != foreground && CouldBeUsersWindow(w))
            return w;
    }
    return NULL;
}

// The menu took the foreground from the user's window: without it back, the hotkeys would act on
// the hidden main window until the user clicks somewhere. Not when the user went elsewhere meanwhile,
// when that window is gone, or when the choice opens a box of this program, which takes it itself.
static void GiveForegroundBack(HWND previous)
{
    if (!previous || !IsWindow(previous) || GetForegroundWindow() != g_mainWindow)
        return;
    MSG chosen;
    if (PeekMessageW(&chosen, g_mainWindow, WM_COMMAND, WM_COMMAND, PM_NOREMOVE) &&
        LOWORD(chosen.wParam) == IDM_HOW_TO_USE)
        return;
    SetForegroundWindow(previous);
}

static void AppendRememberItem(HMENU menu)
{
    AppendMenuW(menu, MF_STRING | (g_rememberPrograms ? MF_CHECKED : 0), IDM_REMEMBER_PROGRAMS, TEXT_MENU_REMEMBER);
}

// Turned on, the open windows of the programs kept from before get their percent at once.
static void ToggleRememberPrograms()
{
    if (!SetRememberPrograms(!g_rememberPrograms))
        ShowMemoryNotKept();
    GiveOpenWindowsTheirPercent();
}

void ShowTrayMenu()
{
    POINT cursor = {0, 0};
    GetCursorPos(&cursor);
    HMENU menu = CreatePopupMenu();
    int slots[MAX_TRACKED_WINDOWS];
    HWND windows[MAX_TRACKED_WINDOWS];
    int listed = ListWindows(slots, windows);
    AppendMenuW(menu, MF_STRING | MF_GRAYED, 0, TEXT_PRODUCT_NAME);
    AppendMenuW(menu, MF_SEPARATOR, 0, NULL);
    if (listed > 0)
        AppendMenuW(menu, MF_SEPARATOR, 0, NULL);
    AppendMenuW(menu, MF_STRING | (listed > 0 ? 0 : MF_GRAYED), IDM_RESET_ALL, TEXT_MENU_RESET_ALL);
    AppendRememberItem(menu);
    AppendMenuW(menu, MF_STRING | (IsAutostartEnabled() ? MF_CHECKED : 0), IDM_AUTOSTART,
                TEXT_MENU_AUTOSTART);
    HBITMAP shield = AppendRestartItem(menu);
    AppendMenuW(menu, MF_STRING, IDM_HOW_TO_USE, TEXT_MENU_HOW_TO_USE);
    AppendMenuW(menu, MF_SEPARATOR, 0, NULL);
    AppendMenuW(menu, MF_STRING, IDM_EXIT, TEXT_MENU_EXIT);
    InsertWindowItems(menu, cursor, slots, listed);

    HWND previous = FindUsersWindow(cursor);
    // A menu whose owner is not in the foreground does not close when the user clicks elsewhere.
    SetForegroundWindow(g_mainWindow);
    // Kept only when this menu was shown: one opened from inside another fails, and the outer
    // menu's choice arrives later, after this call has returned.
    HMENU outer = s_menuShowing;
    s_menuShowing = menu;
    s_menuCursor = cursor;
    BOOL shown = TrackPopupMenu(menu, TPM_BOTTOMALIGN | TPM_RIGHTBUTTON, cursor.x, cursor.y, 0, g_mainWindow, NULL);
    s_menuShowing = outer;
    if (shown) {
        memcpy(s_itemWindows, windows, sizeof(s_itemWindows));
        GiveForegroundBack(previous);
    }
    // Forces the task switch that lets the menu work again the next time it opens.
    PostMessageW(g_mainWindow, WM_NULL, 0, 0);
    DestroyMenu(menu);
    if (shield)
        DeleteObject(shield);
    // Closed while the menu was open: some menu loops eat the WM_QUIT the shutdown posted.
    if (!IsWindow(g_mainWindow))
        PostQuitMessage(0);
}

// The menu is on the screen: how tall its rows are there decides how many fit the next time.
void HandleMenuIdle(WPARAM wParam, LPARAM lParam)
{
    if (wParam != MSGF_MENU || !s_menuShowing)
        return;
    RememberMenuMetrics(s_menuShowing, (HWND)lParam, s_menuCursor);
    s_menuShowing = NULL;
}

void HandleTrayCallback(LPARAM lParam)
{
    UINT event = LOWORD(lParam);
    if (event == WM_RBUTTONUP || event == WM_LBUTTONUP)
        ShowTrayMenu();
}

// Windows that "Reset all windows" could not put back now: the user sees them stay changed.
static void ShowWindowsWaiting(int waiting)
{
    if (waiting <= 0)
        return;
    wchar_t text[128];
    swprintf(text, CountOf(text), waiting == 1 ? TEXT_ONE_WINDOW_WAITS : TEXT_WINDOWS_WAIT, waiting);
    ShowBalloon(TEXT_PRODUCT_NAME, text);
}

static void ShowHelp()
{
    wchar_t help[HELP_TEXT_LENGTH];
    FormatHelpText(help, s_takenHotkeys);
    MessageBoxW(NULL, help, TEXT_HELP_CAPTION, MB_OK | MB_ICONINFORMATION);
}

void HandleMenuCommand(UINT id)
{
    if (id >= IDM_RESET_WINDOW_BASE && id < IDM_RESET_WINDOW_BASE + MAX_TRACKED_WINDOWS) {
        // The window the item named, wherever it is now: another may have taken its slot.
        HWND shown = s_itemWindows[id - IDM_RESET_WINDOW_BASE];
        TrackedWindow *slot = shown ? FindTrackedWindow(shown) : NULL;
        if (!slot)
            return;
        if (!ForgetProgramOf(shown))
            ShowMemoryNotKept();
        if (!ResetTrackedWindow(slot))
            ShowOsd(shown, TEXT_NOT_RESPONDING);
        return;
    }
    switch (id) {
    case IDM_RESET_ALL:
        ShowWindowsWaiting(ResetAllWindows());
        break;
    case IDM_REMEMBER_PROGRAMS:
        ToggleRememberPrograms();
        break;
    case IDM_AUTOSTART:
        if (!SetAutostart(!IsAutostartEnabled()))
            ShowBalloon(TEXT_PRODUCT_NAME, TEXT_PATH_TOO_LONG);
        break;
    case IDM_HOW_TO_USE:
        ShowHelp();
        break;
    case IDM_EXIT:
        DestroyWindow(g_mainWindow);
        break;
    }
}
