// shell32: the notification-area icon.
#pragma once
#include "windows.h"

// Declares the shell records, flags and entry points for a notification-area icon, for launching a
// program and for stock icon data. A caller fills a record, sets its cbSize and the flags that say
// which fields count, then passes its address to the matching function. Icon news comes back
// through the window in hWnd as the message in uCallbackMessage. The pair hWnd and uID names the
// icon from NIM_ADD to NIM_DELETE, unless NIF_GUID selects guidItem.
typedef struct _NOTIFYICONDATAW {
    DWORD cbSize;
    HWND hWnd;
    UINT uID;
    UINT uFlags;
    UINT uCallbackMessage;
    HICON hIcon;
    WCHAR szTip[128];
    DWORD dwState;
    DWORD dwStateMask;
    WCHAR szInfo[256];
    // Both names share one slot, so a timeout written after a version replaces it. Set uVersion
    // just before the NIM_SETVERSION call.
    union {
        UINT uTimeout;
        UINT uVersion;
    };
    WCHAR szInfoTitle[64];
    DWORD dwInfoFlags;
    GUID guidItem;
    HICON hBalloonIcon;
} NOTIFYICONDATAW, *PNOTIFYICONDATAW;
#ifdef UNICODE
typedef NOTIFYICONDATAW NOTIFYICONDATA;
#endif

#define NIM_ADD 0x00000000
#define NIM_MODIFY 0x00000001
#define NIM_DELETE 0x00000002
#define NIM_SETFOCUS 0x00000003
#define NIM_SETVERSION 0x00000004

#define NIF_MESSAGE 0x00000001
#define NIF_ICON 0x00000002
#define NIF_TIP 0x00000004
#define NIF_STATE 0x00000008
#define NIF_INFO 0x00000010
#define NIF_GUID 0x00000020
#define NIF_REALTIME 0x00000040
#define NIF_SHOWTIP 0x00000080

#define NIS_HIDDEN 0x00000001
#define NIS_SHAREDICON 0x00000002

#define NIIF_NONE 0x00000000
#define NIIF_INFO 0x00000001
#define NIIF_WARNING 0x00000002
#define NIIF_ERROR 0x00000003
#define NIIF_USER 0x00000004
#define NIIF_NOSOUND 0x00000010
#define NIIF_LARGE_ICON 0x00000020
#define NIIF_RESPECT_QUIET_TIME 0x00000080

#define NOTIFYICON_VERSION 3
#define NOTIFYICON_VERSION_4 4

// These codes arrive inside the callback message's lParam, not as window messages of their own.
// NIN_BALLOONUSERCLICK is 0x0400 + 5 = 0x0405.
#define NIN_SELECT (WM_USER + 0)
#define NIN_KEYSELECT (WM_USER + 1)
#define NIN_BALLOONSHOW (WM_USER + 2)
#define NIN_BALLOONHIDE (WM_USER + 3)
#define NIN_BALLOONTIMEOUT (WM_USER + 4)
#define NIN_BALLOONUSERCLICK (WM_USER + 5)
#define NIN_POPUPOPEN (WM_USER + 6)
#define NIN_POPUPCLOSE (WM_USER + 7)

BOOL WINAPI Shell_NotifyIconW(DWORD message, PNOTIFYICONDATAW data);

// Starting a program through the shell.
typedef struct _SHELLEXECUTEINFOW {
    DWORD cbSize;
    ULONG fMask;
    HWND hwnd;
    LPCWSTR lpVerb;
    LPCWSTR lpFile;
    LPCWSTR lpParameters;
    LPCWSTR lpDirectory;
    int nShow;
    HINSTANCE hInstApp;
    void *lpIDList;
    LPCWSTR lpClass;
    HKEY hkeyClass;
    DWORD dwHotKey;
    union {
        HANDLE hIcon;
        HANDLE hMonitor;
    };
    // Filled when fMask has SEE_MASK_NOCLOSEPROCESS. The caller then owns the handle and must
    // close it; it can be null even after success if no new process was started.
    HANDLE hProcess;
} SHELLEXECUTEINFOW, *LPSHELLEXECUTEINFOW;
#define SEE_MASK_DEFAULT 0x00000000
#define SEE_MASK_NOCLOSEPROCESS 0x00000040
#define SEE_MASK_FLAG_NO_UI 0x00000400
#define SEE_MASK_NOASYNC 0x00000100
BOOL WINAPI ShellExecuteExW(SHELLEXECUTEINFOW *info);

// Stock icons (shell32 of Windows Vista and later: looked up by name).
enum SHSTOCKICONID : int {};
// The enum has no enumerators, but its fixed int base makes the cast of 77 well defined.
#define SIID_SHIELD ((SHSTOCKICONID)77)
typedef struct _SHSTOCKICONINFO {
    DWORD cbSize;
    HICON hIcon;
    int iSysImageIndex;
    int iIcon;
    WCHAR szPath[MAX_PATH];
} SHSTOCKICONINFO;
#define SHGSI_ICON 0x000000100
#define SHGSI_SMALLICON 0x000000001
