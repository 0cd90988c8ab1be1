// user32: windows, messages, timers, painting, input, hooks, hotkeys, menus, boxes, monitors.
#pragma once
#include "windef.h"

// Declares the windowing interface: window classes, messages, styles, timers, painting, menus,
// hooks and monitors. A program registers a class with a WNDPROC, creates windows of it, and runs
// a loop in which GetMessageW fetches queued messages and DispatchMessageW hands them to that
// procedure. Sent messages bypass the queue and reach the procedure directly, and DefWindowProcW
// takes what it leaves unhandled. Hooks, event callbacks and timers depend on the same loop, so a
// blocked thread holds up all of them. Many structures carry a size field that the caller sets
// before the call.
typedef LRESULT (CALLBACK *WNDPROC)(HWND, UINT, WPARAM, LPARAM);
typedef LRESULT (CALLBACK *HOOKPROC)(int code, WPARAM wParam, LPARAM lParam);
typedef void (CALLBACK *TIMERPROC)(HWND, UINT, UINT_PTR, DWORD);
typedef BOOL (CALLBACK *WNDENUMPROC)(HWND, LPARAM);

// Packs a 16-bit number into a pointer-typed argument. The result is no address and must never be
// dereferenced.
#define MAKEINTRESOURCEW(i) ((LPWSTR)((ULONG_PTR)((WORD)(i))))
#define MAKEINTRESOURCEA(i) ((LPSTR)((ULONG_PTR)((WORD)(i))))
#ifdef UNICODE
#define MAKEINTRESOURCE MAKEINTRESOURCEW
#else
#define MAKEINTRESOURCE MAKEINTRESOURCEA
#endif
// True when everything above the low 16 bits is zero: 32512 >> 16 is 0, so IDC_ARROW passes. Test
// this before treating a resource name as a string.
#define IS_INTRESOURCE(r) ((((ULONG_PTR)(r)) >> 16) == 0)
// MAKELONG gives a signed LONG, and the DWORD cast stops its sign from spreading into the upper
// half on 64-bit builds: MAKEWPARAM(0, 0x8000) stays 0x80000000.
#define MAKEWPARAM(lo, hi) ((WPARAM)(DWORD)MAKELONG(lo, hi))
#define MAKELPARAM(lo, hi) ((LPARAM)(DWORD)MAKELONG(lo, hi))
#define MAKELRESULT(lo, hi) ((LRESULT)(DWORD)MAKELONG(lo, hi))
// The cast to short restores the sign. A high word of 0xFF88 becomes -120, one notch back, instead
// of 65416.
#define GET_WHEEL_DELTA_WPARAM(w) ((short)HIWORD(w))
#define GET_KEYSTATE_WPARAM(w) (LOWORD(w))
// One wheel notch. Fine-grained devices can send smaller steps, so a handler should add them up:
// three events of 40 make one notch.
#define WHEEL_DELTA 120

typedef struct tagMSG {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    DWORD time;
    POINT pt;
} MSG, *PMSG, *LPMSG;

typedef struct tagWNDCLASSEXW {
    UINT cbSize;
    UINT style;
    WNDPROC lpfnWndProc;
    int cbClsExtra;
    int cbWndExtra;
    HINSTANCE hInstance;
    HICON hIcon;
    HCURSOR hCursor;
    HBRUSH hbrBackground;
    LPCWSTR lpszMenuName;
    LPCWSTR lpszClassName;
    HICON hIconSm;
} WNDCLASSEXW, *PWNDCLASSEXW, *LPWNDCLASSEXW;

typedef struct tagCREATESTRUCTW {
    LPVOID lpCreateParams;
    HINSTANCE hInstance;
    HMENU hMenu;
    HWND hwndParent;
    // Height stands before width and y before x, the reverse of the CreateWindowExW argument
    // order. An initializer written by position must follow this layout.
    int cy;
    int cx;
    int y;
    int x;
    LONG style;
    LPCWSTR lpszName;
    LPCWSTR lpszClass;
    DWORD dwExStyle;
} CREATESTRUCTW, *LPCREATESTRUCTW;

typedef struct tagSTYLESTRUCT {
    DWORD styleOld;
    // During WM_STYLECHANGING the handler may alter this value before it takes effect; by
    // WM_STYLECHANGED the change is already made.
    DWORD styleNew;
} STYLESTRUCT, *LPSTYLESTRUCT;

typedef struct tagPAINTSTRUCT {
    HDC hdc;
    BOOL fErase;
    RECT rcPaint;
    BOOL fRestore;
    BOOL fIncUpdate;
    BYTE rgbReserved[32];
} PAINTSTRUCT, *PPAINTSTRUCT, *LPPAINTSTRUCT;

typedef struct tagMONITORINFO {
    // Must hold the structure's size before GetMonitorInfoW, or the call fails.
    DWORD cbSize;
    RECT rcMonitor;
    // The monitor area without the taskbar and docked bars. Like rcMonitor it is in virtual-screen
    // coordinates, so left and top can be negative on a secondary monitor.
    RECT rcWork;
    DWORD dwFlags;
} MONITORINFO, *LPMONITORINFO;

typedef struct tagMSLLHOOKSTRUCT {
    POINT pt;
    // For wheel messages the signed delta is in the high word, as in a wheel message's wParam.
    DWORD mouseData;
    DWORD flags;
    DWORD time;
    ULONG_PTR dwExtraInfo;
} MSLLHOOKSTRUCT, *PMSLLHOOKSTRUCT, *LPMSLLHOOKSTRUCT;

#ifdef UNICODE
typedef WNDCLASSEXW WNDCLASSEX;
typedef CREATESTRUCTW CREATESTRUCT;
#endif

// Window messages.
#define WM_NULL 0x0000
#define WM_CREATE 0x0001
#define WM_DESTROY 0x0002
#define WM_MOVE 0x0003
#define WM_SIZE 0x0005
#define WM_ACTIVATE 0x0006
#define WM_SETFOCUS 0x0007
#define WM_KILLFOCUS 0x0008
#define WM_ENABLE 0x000A
#define WM_SETTEXT 0x000C
#define WM_GETTEXT 0x000D
#define WM_GETTEXTLENGTH 0x000E
#define WM_PAINT 0x000F
#define WM_CLOSE 0x0010
#define WM_QUERYENDSESSION 0x0011
// GetMessageW returns zero for this message, which ends the usual loop. It goes to the thread, so
// a window procedure does not see it.
#define WM_QUIT 0x0012
#define WM_ERASEBKGND 0x0014
#define WM_ENDSESSION 0x0016
#define WM_SHOWWINDOW 0x0018
#define WM_SETTINGCHANGE 0x001A
// Not a message: it is the wParam value of WM_SETTINGCHANGE that reports a changed work area.
#define SPI_SETWORKAREA 0x002F
#define WM_ACTIVATEAPP 0x001C
#define WM_CANCELMODE 0x001F
#define WM_SETCURSOR 0x0020
#define WM_MOUSEACTIVATE 0x0021
#define WM_GETMINMAXINFO 0x0024
#define WM_WINDOWPOSCHANGING 0x0046
#define WM_WINDOWPOSCHANGED 0x0047
#define WM_NOTIFY 0x004E
#define WM_CONTEXTMENU 0x007B
#define WM_STYLECHANGING 0x007C
#define WM_STYLECHANGED 0x007D
#define WM_DISPLAYCHANGE 0x007E
// Comes before WM_CREATE and carries the CREATESTRUCTW in lParam, so it is the usual place to
// attach per-window data. Returning FALSE cancels the creation.
#define WM_NCCREATE 0x0081
// Arrives after WM_DESTROY, as the window's last message, so data attached to the window is
// normally released here and not earlier.
#define WM_NCDESTROY 0x0082
#define WM_NCCALCSIZE 0x0083
#define WM_NCHITTEST 0x0084
#define WM_NCPAINT 0x0085
#define WM_NCACTIVATE 0x0086
#define WM_KEYDOWN 0x0100
#define WM_KEYUP 0x0101
#define WM_CHAR 0x0102
#define WM_SYSKEYDOWN 0x0104
#define WM_SYSKEYUP 0x0105
#define WM_COMMAND 0x0111
#define WM_SYSCOMMAND 0x0112
// A low-priority message produced when the queue has nothing more urgent. Missed periods are
// merged, so counting these does not measure elapsed time.
#define WM_TIMER 0x0113
#define WM_INITMENU 0x0116
#define WM_INITMENUPOPUP 0x0117
#define WM_MENUSELECT 0x011F
#define WM_ENTERIDLE 0x0121
#define WM_UNINITMENUPOPUP 0x0125
#define WM_MOUSEFIRST 0x0200
#define WM_MOUSEMOVE 0x0200
#define WM_LBUTTONDOWN 0x0201
#define WM_LBUTTONUP 0x0202
#define WM_LBUTTONDBLCLK 0x0203
#define WM_RBUTTONDOWN 0x0204
#define WM_RBUTTONUP 0x0205
#define WM_RBUTTONDBLCLK 0x0206
#define WM_MBUTTONDOWN 0x0207
#define WM_MBUTTONUP 0x0208
#define WM_MBUTTONDBLCLK 0x0209
#define WM_MOUSEWHEEL 0x020A
#define WM_MOUSEHWHEEL 0x020E
// Shares its value with WM_MOUSEHWHEEL, so a filter from WM_MOUSEFIRST to WM_MOUSELAST covers
// 0x0200 to 0x020E, both wheels included.
#define WM_MOUSELAST 0x020E
#define WM_ENTERMENULOOP 0x0211
#define WM_EXITMENULOOP 0x0212
// The wParam holds the new DPI and lParam points to a suggested window rectangle. Applying that
// rectangle keeps the window from bouncing between two monitors of different scale.
#define WM_DPICHANGED 0x02E0
#define WM_HOTKEY 0x0312
// Values from here to 0x7FFF belong to the window class that defines them; those from WM_APP to
// 0xBFFF are for the application's own use.
#define WM_USER 0x0400
#define WM_APP 0x8000

// Mouse key state in wheel and button messages.
#define MK_LBUTTON 0x0001
#define MK_RBUTTON 0x0002
#define MK_SHIFT 0x0004
#define MK_CONTROL 0x0008
#define MK_MBUTTON 0x0010

// Window styles.
#define WS_OVERLAPPED 0x00000000
#define WS_POPUP 0x80000000
#define WS_CHILD 0x40000000
#define WS_MINIMIZE 0x20000000
#define WS_VISIBLE 0x10000000
#define WS_DISABLED 0x08000000
#define WS_CLIPSIBLINGS 0x04000000
#define WS_CLIPCHILDREN 0x02000000
#define WS_MAXIMIZE 0x01000000
// Combines two styles: WS_BORDER 0x00800000 | WS_DLGFRAME 0x00400000 = 0x00C00000. A plain & test
// is also true for a window with just a border, so compare the masked value with WS_CAPTION.
#define WS_CAPTION 0x00C00000
#define WS_BORDER 0x00800000
#define WS_DLGFRAME 0x00400000
#define WS_VSCROLL 0x00200000
#define WS_HSCROLL 0x00100000
#define WS_SYSMENU 0x00080000
#define WS_THICKFRAME 0x00040000
#define WS_GROUP 0x00020000
#define WS_TABSTOP 0x00010000
// Has the same bit as WS_GROUP, and WS_MAXIMIZEBOX the same as WS_TABSTOP. The meaning depends on
// whether the window is a top-level one or a control.
#define WS_MINIMIZEBOX 0x00020000
#define WS_MAXIMIZEBOX 0x00010000
// Adds up to 0x00CF0000. WS_OVERLAPPED contributes nothing, being zero, so it cannot be tested
// with &.
#define WS_OVERLAPPEDWINDOW (WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX)
#define WS_POPUPWINDOW (WS_POPUP | WS_BORDER | WS_SYSMENU)

// Extended window styles.
#define WS_EX_DLGMODALFRAME 0x00000001
#define WS_EX_NOPARENTNOTIFY 0x00000004
#define WS_EX_TOPMOST 0x00000008
#define WS_EX_ACCEPTFILES 0x00000010
#define WS_EX_TRANSPARENT 0x00000020
#define WS_EX_MDICHILD 0x00000040
#define WS_EX_TOOLWINDOW 0x00000080
#define WS_EX_WINDOWEDGE 0x00000100
#define WS_EX_CLIENTEDGE 0x00000200
#define WS_EX_CONTEXTHELP 0x00000400
#define WS_EX_RIGHT 0x00001000
#define WS_EX_APPWINDOW 0x00040000
// A window created with this style is not shown until SetLayeredWindowAttributes or a layered
// update gives it its content.
#define WS_EX_LAYERED 0x00080000
#define WS_EX_NOINHERITLAYOUT 0x00100000
#define WS_EX_NOREDIRECTIONBITMAP 0x00200000
#define WS_EX_LAYOUTRTL 0x00400000
#define WS_EX_COMPOSITED 0x02000000
#define WS_EX_NOACTIVATE 0x08000000
#define WS_EX_OVERLAPPEDWINDOW (WS_EX_WINDOWEDGE | WS_EX_CLIENTEDGE)

#define CW_USEDEFAULT ((int)0x80000000)

#define GWL_WNDPROC (-4)
#define GWL_HINSTANCE (-6)
#define GWL_HWNDPARENT (-8)
#define GWL_ID (-12)
#define GWL_STYLE (-16)
#define GWL_EXSTYLE (-20)
#define GWL_USERDATA (-21)
#define GWLP_WNDPROC (-4)
#define GWLP_HINSTANCE (-6)
#define GWLP_ID (-12)
#define GWLP_USERDATA (-21)

#define HWND_TOP ((HWND)0)
#define HWND_BOTTOM ((HWND)1)
// Special positions for the insertAfter argument, not real windows. Calls on a window must not be
// given them as a target.
#define HWND_TOPMOST ((HWND)-1)
#define HWND_NOTOPMOST ((HWND)-2)
// Passed as the parent to create a message-only window, which is invisible, is skipped by
// EnumWindows and receives no broadcasts.
#define HWND_MESSAGE ((HWND)-3)
#define HWND_BROADCAST ((HWND)0xFFFF)

#define SWP_NOSIZE 0x0001
#define SWP_NOMOVE 0x0002
#define SWP_NOZORDER 0x0004
#define SWP_NOREDRAW 0x0008
#define SWP_NOACTIVATE 0x0010
// Needed after SetWindowLongW changes a frame style, because the frame data is cached and the new
// style otherwise does not fully show.
#define SWP_FRAMECHANGED 0x0020
#define SWP_SHOWWINDOW 0x0040
#define SWP_HIDEWINDOW 0x0080
#define SWP_NOCOPYBITS 0x0100
#define SWP_NOOWNERZORDER 0x0200
#define SWP_NOSENDCHANGING 0x0400
#define SWP_DRAWFRAME SWP_FRAMECHANGED
#define SWP_NOREPOSITION SWP_NOOWNERZORDER
#define SWP_DEFERERASE 0x2000
#define SWP_ASYNCWINDOWPOS 0x4000

#define RDW_INVALIDATE 0x0001
#define RDW_INTERNALPAINT 0x0002
#define RDW_ERASE 0x0004
#define RDW_VALIDATE 0x0008
#define RDW_NOINTERNALPAINT 0x0010
#define RDW_NOERASE 0x0020
#define RDW_NOCHILDREN 0x0040
#define RDW_ALLCHILDREN 0x0080
#define RDW_UPDATENOW 0x0100
#define RDW_ERASENOW 0x0200
#define RDW_FRAME 0x0400
#define RDW_NOFRAME 0x0800

#define LWA_COLORKEY 0x00000001
#define LWA_ALPHA 0x00000002

#define SW_HIDE 0
#define SW_SHOWNORMAL 1
#define SW_NORMAL 1
#define SW_SHOWMINIMIZED 2
#define SW_SHOWMAXIMIZED 3
#define SW_MAXIMIZE 3
#define SW_SHOWNOACTIVATE 4
#define SW_SHOW 5
#define SW_MINIMIZE 6
#define SW_SHOWMINNOACTIVE 7
#define SW_SHOWNA 8
#define SW_RESTORE 9
#define SW_SHOWDEFAULT 10

#define GA_PARENT 1
#define GA_ROOT 2
#define GA_ROOTOWNER 3

#define MA_ACTIVATE 1
#define MA_ACTIVATEANDEAT 2
// Keeps a click from activating the window but still delivers it; MA_NOACTIVATEANDEAT discards the
// click too.
#define MA_NOACTIVATE 3
#define MA_NOACTIVATEANDEAT 4

#define HTERROR (-2)
// Passes the hit test on to windows beneath that belong to the same thread, not to those of other
// programs.
#define HTTRANSPARENT (-1)
#define HTNOWHERE 0
#define HTCLIENT 1
#define HTCAPTION 2

#define ENDSESSION_CLOSEAPP 0x00000001
#define ENDSESSION_CRITICAL 0x40000000
#define ENDSESSION_LOGOFF 0x80000000

// Shorter intervals are raised to this one: a request for 1 ms behaves as 10 ms.
#define USER_TIMER_MINIMUM 0x0000000A
#define USER_TIMER_MAXIMUM 0x7FFFFFFF

// Hooks.
#define WH_KEYBOARD 2
#define WH_GETMESSAGE 3
#define WH_CALLWNDPROC 4
#define WH_MOUSE 7
#define WH_KEYBOARD_LL 13
#define WH_MOUSE_LL 14
#define HC_ACTION 0
#define HC_NOREMOVE 3
#define LLMHF_INJECTED 0x00000001

// Hotkey modifiers and virtual keys.
#define MOD_ALT 0x0001
#define MOD_CONTROL 0x0002
#define MOD_SHIFT 0x0004
#define MOD_WIN 0x0008
// Suppresses the repeated WM_HOTKEY messages that a held key would otherwise produce.
#define MOD_NOREPEAT 0x4000

#define VK_LBUTTON 0x01
#define VK_RBUTTON 0x02
#define VK_CANCEL 0x03
#define VK_MBUTTON 0x04
#define VK_BACK 0x08
#define VK_TAB 0x09
#define VK_RETURN 0x0D
#define VK_SHIFT 0x10
#define VK_CONTROL 0x11
#define VK_MENU 0x12
#define VK_PAUSE 0x13
#define VK_CAPITAL 0x14
#define VK_ESCAPE 0x1B
#define VK_SPACE 0x20
#define VK_PRIOR 0x21
#define VK_NEXT 0x22
#define VK_END 0x23
#define VK_HOME 0x24
#define VK_LEFT 0x25
#define VK_UP 0x26
#define VK_RIGHT 0x27
#define VK_DOWN 0x28
#define VK_INSERT 0x2D
#define VK_DELETE 0x2E
#define VK_LWIN 0x5B
#define VK_RWIN 0x5C
#define VK_APPS 0x5D
#define VK_F1 0x70
#define VK_F12 0x7B
#define VK_LSHIFT 0xA0
#define VK_RSHIFT 0xA1
#define VK_LCONTROL 0xA2
#define VK_RCONTROL 0xA3
#define VK_LMENU 0xA4
#define VK_RMENU 0xA5

// Menus.
#define MF_STRING 0x00000000
#define MF_ENABLED 0x00000000
#define MF_UNCHECKED 0x00000000
#define MF_BYCOMMAND 0x00000000
#define MF_GRAYED 0x00000001
#define MF_DISABLED 0x00000002
#define MF_BITMAP 0x00000004
#define MF_CHECKED 0x00000008
#define MF_POPUP 0x00000010
#define MF_MENUBARBREAK 0x00000020
#define MF_MENUBREAK 0x00000040
#define MF_OWNERDRAW 0x00000100
// Makes the item argument a zero-based index. Without it the number is a command identifier, and
// the wrong choice can address another item.
#define MF_BYPOSITION 0x00000400
#define MF_SEPARATOR 0x00000800
#define MF_DEFAULT 0x00001000

#define TPM_LEFTBUTTON 0x0000
#define TPM_RECURSE 0x0001
#define TPM_RIGHTBUTTON 0x0002
#define TPM_LEFTALIGN 0x0000
#define TPM_CENTERALIGN 0x0004
#define TPM_RIGHTALIGN 0x0008
#define TPM_TOPALIGN 0x0000
#define TPM_VCENTERALIGN 0x0010
#define TPM_BOTTOMALIGN 0x0020
#define TPM_HORIZONTAL 0x0000
#define TPM_VERTICAL 0x0040
#define TPM_NONOTIFY 0x0080
// Makes TrackPopupMenu return the chosen identifier despite its BOOL type. Zero then means no
// choice or an error, so no command should use identifier 0.
#define TPM_RETURNCMD 0x0100
#define TPM_NOANIMATION 0x4000

// Message boxes.
#define MB_OK 0x00000000
#define MB_OKCANCEL 0x00000001
#define MB_ABORTRETRYIGNORE 0x00000002
#define MB_YESNOCANCEL 0x00000003
#define MB_YESNO 0x00000004
#define MB_RETRYCANCEL 0x00000005
// The icon is a number in bits 4 to 7, not a set of flags: the warning value 0x30 equals 0x10 |
// 0x20. Mask with 0xF0 before comparing.
#define MB_ICONHAND 0x00000010
#define MB_ICONERROR 0x00000010
#define MB_ICONSTOP 0x00000010
#define MB_ICONQUESTION 0x00000020
#define MB_ICONEXCLAMATION 0x00000030
#define MB_ICONWARNING 0x00000030
#define MB_ICONASTERISK 0x00000040
#define MB_ICONINFORMATION 0x00000040
#define MB_DEFBUTTON1 0x00000000
#define MB_APPLMODAL 0x00000000
#define MB_SYSTEMMODAL 0x00001000
#define MB_TASKMODAL 0x00002000
#define MB_SETFOREGROUND 0x00010000
#define MB_TOPMOST 0x00040000

#define IDOK 1
#define IDCANCEL 2
#define IDABORT 3
#define IDRETRY 4
#define IDIGNORE 5
#define IDYES 6
#define IDNO 7
#define IDCLOSE 8
#define IDHELP 9

// System metrics, resources, monitors.
#define SM_CXSCREEN 0
#define SM_CYSCREEN 1
#define SM_CXICON 11
#define SM_CYICON 12
#define SM_CXCURSOR 13
#define SM_CYCURSOR 14
#define SM_CYMENU 15
#define SM_CXSMICON 49
#define SM_CYSMICON 50
// The origin of the area covering all monitors. It is negative when a monitor lies left of the
// primary one, so 0 is not a lower limit for window positions.
#define SM_XVIRTUALSCREEN 76
#define SM_YVIRTUALSCREEN 77
#define SM_CXVIRTUALSCREEN 78
#define SM_CYVIRTUALSCREEN 79
#define SM_CMONITORS 80

#define IMAGE_BITMAP 0
#define IMAGE_ICON 1
#define IMAGE_CURSOR 2
#define LR_DEFAULTCOLOR 0x00000000
#define LR_LOADFROMFILE 0x00000010
#define LR_DEFAULTSIZE 0x00000040
// The system keeps ownership of a shared image, so the caller must not destroy it. Without this
// flag a loaded icon is the caller's to free.
#define LR_SHARED 0x00008000

#define IDC_ARROW MAKEINTRESOURCEW(32512)
#define IDC_IBEAM MAKEINTRESOURCEW(32513)
#define IDC_WAIT MAKEINTRESOURCEW(32514)
#define IDC_HAND MAKEINTRESOURCEW(32649)
// Has the same number as IDC_ARROW, 32512. The loading function decides whether an icon or a
// cursor is meant.
#define IDI_APPLICATION MAKEINTRESOURCEW(32512)
#define IDI_INFORMATION MAKEINTRESOURCEW(32516)
#define IDI_SHIELD MAKEINTRESOURCEW(32518)

#define COLOR_WINDOW 5
#define COLOR_WINDOWTEXT 8
#define COLOR_BTNFACE 15

#define MONITOR_DEFAULTTONULL 0x00000000
#define MONITOR_DEFAULTTOPRIMARY 0x00000001
#define MONITOR_DEFAULTTONEAREST 0x00000002
#define MONITORINFOF_PRIMARY 0x00000001

// Small negative pseudo-handles, not pointers to anything. Contexts obtained from the system need
// not have these values, so they are not suited to a direct equality test.
#define DPI_AWARENESS_CONTEXT_UNAWARE ((DPI_AWARENESS_CONTEXT)-1)
#define DPI_AWARENESS_CONTEXT_SYSTEM_AWARE ((DPI_AWARENESS_CONTEXT)-2)
#define DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE ((DPI_AWARENESS_CONTEXT)-3)
#define DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2 ((DPI_AWARENESS_CONTEXT)-4)
#define DPI_AWARENESS_CONTEXT_UNAWARE_GDISCALED ((DPI_AWARENESS_CONTEXT)-5)

// Windows and classes.
ATOM WINAPI RegisterClassExW(const WNDCLASSEXW *windowClass);
// The last argument reaches the window procedure as lpCreateParams during creation. Messages
// arrive before this call returns, so the procedure cannot yet rely on a stored copy of the
// returned handle.
HWND WINAPI CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x, int y,
                            int width, int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param);
BOOL WINAPI DestroyWindow(HWND hwnd);
BOOL WINAPI IsWindow(HWND hwnd);
BOOL WINAPI IsWindowVisible(HWND hwnd);
#define GW_HWNDNEXT 2
#define GW_OWNER 4
#define GW_HWNDPREV 3
HWND WINAPI GetWindow(HWND hwnd, UINT command);
HWND WINAPI GetTopWindow(HWND hwnd);
BOOL WINAPI ShowWindow(HWND hwnd, int command);
DWORD WINAPI GetWindowThreadProcessId(HWND hwnd, LPDWORD processId);
int WINAPI GetClassNameW(HWND hwnd, LPWSTR className, int maxCount);
int WINAPI GetWindowTextW(HWND hwnd, LPWSTR text, int maxCount);
// Zero can be a genuine value as well as a failure. Clear the last error beforehand and check it
// afterwards to tell them apart.
LONG WINAPI GetWindowLongW(HWND hwnd, int index);
LONG WINAPI SetWindowLongW(HWND hwnd, int index, LONG newLong);
BOOL WINAPI GetLayeredWindowAttributes(HWND hwnd, COLORREF *colorKey, BYTE *alpha, DWORD *flags);
BOOL WINAPI SetLayeredWindowAttributes(HWND hwnd, COLORREF colorKey, BYTE alpha, DWORD flags);
BOOL WINAPI SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags);
BOOL WINAPI GetWindowRect(HWND hwnd, LPRECT rect);
BOOL WINAPI GetClientRect(HWND hwnd, LPRECT rect);
// After success the system owns the region: the caller must neither use nor delete it. After
// failure it still belongs to the caller.
int WINAPI SetWindowRgn(HWND hwnd, HRGN region, BOOL redraw);
HWND WINAPI GetDesktopWindow(void);
HWND WINAPI GetAncestor(HWND hwnd, UINT flags);
HWND WINAPI WindowFromPoint(POINT point);
HWND WINAPI GetForegroundWindow(void);
// The system may refuse this for a process that is not in the foreground, so the result should not
// be taken for granted.
BOOL WINAPI SetForegroundWindow(HWND hwnd);

// Messages and timers.
UINT WINAPI RegisterWindowMessageW(LPCWSTR name);
// Despite the BOOL type there are three outcomes: positive for a message, 0 for WM_QUIT and -1 for
// an error. A loop that tests only for nonzero would keep going on the error.
BOOL WINAPI GetMessageW(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax);
BOOL WINAPI PeekMessageW(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeMsg);
LONG WINAPI GetMessageTime(void);
#define PM_NOREMOVE 0x0000
#define PM_REMOVE 0x0001
#define QS_SENDMESSAGE 0x0040
// Peek flags take the queue mask in their high word: 0x0040 << 16 = 0x00400000, which limits the
// peek to sent messages.
#define PM_QS_SENDMESSAGE (QS_SENDMESSAGE << 16)
// Wakes the wait for input already in the queue, even if an earlier peek has seen it. Without it
// such input can lie there until something new arrives.
#define MWMO_INPUTAVAILABLE 0x0004
// Signalled handles give WAIT_OBJECT_0 plus their index, and waiting input gives WAIT_OBJECT_0 +
// count. With two handles, 2 means messages are ready.
DWORD WINAPI MsgWaitForMultipleObjectsEx(DWORD count, const HANDLE *handles, DWORD milliseconds, DWORD wakeMask,
                                         DWORD flags);
HWND WINAPI FindWindowW(LPCWSTR className, LPCWSTR windowName);
BOOL WINAPI TranslateMessage(const MSG *msg);
LRESULT WINAPI DispatchMessageW(const MSG *msg);
BOOL WINAPI PostMessageW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// The filter of messages from processes with fewer rights (Windows 7 and later: looked up by name).
#define MSGFLT_RESET 0
#define MSGFLT_ALLOW 1
#define MSGFLT_DISALLOW 2
typedef struct tagCHANGEFILTERSTRUCT {
    DWORD cbSize;
    DWORD ExtStatus;
} CHANGEFILTERSTRUCT, *PCHANGEFILTERSTRUCT;
LRESULT WINAPI SendMessageW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
#define SMTO_NORMAL 0x0000
#define SMTO_BLOCK 0x0001
#define SMTO_ABORTIFHUNG 0x0002
#define SMTO_NOTIMEOUTIFNOTHUNG 0x0008
#define SMTO_ERRORONEXIT 0x0020
// Zero means failure or timeout, while the receiver's own answer is stored through result. The two
// must be checked separately.
LRESULT WINAPI SendMessageTimeoutW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, UINT flags, UINT timeout,
                                   PDWORD_PTR result);
void WINAPI PostQuitMessage(int exitCode);
LRESULT WINAPI DefWindowProcW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// Reusing an identifier on the same window replaces the timer and restarts its period. With a null
// window the identifier is ignored and the returned one is needed for KillTimer.
UINT_PTR WINAPI SetTimer(HWND hwnd, UINT_PTR id, UINT elapse, TIMERPROC timerProc);
BOOL WINAPI KillTimer(HWND hwnd, UINT_PTR id);

// Window properties and enumeration.
BOOL WINAPI SetPropW(HWND hwnd, LPCWSTR name, HANDLE data);
HANDLE WINAPI GetPropW(HWND hwnd, LPCWSTR name);
// Returns the stored value but does not free what it refers to. Properties should be removed
// before their window is gone.
HANDLE WINAPI RemovePropW(HWND hwnd, LPCWSTR name);
// Continues while the callback returns TRUE. A callback that stops early makes the call itself
// return FALSE, which is then no error.
BOOL WINAPI EnumWindows(WNDENUMPROC enumProc, LPARAM lParam);
BOOL WINAPI EnumChildWindows(HWND parent, WNDENUMPROC enumProc, LPARAM lParam);

// Painting.
BOOL WINAPI RedrawWindow(HWND hwnd, const RECT *update, HRGN region, UINT flags);
BOOL WINAPI InvalidateRect(HWND hwnd, const RECT *rect, BOOL erase);
BOOL WINAPI UpdateWindow(HWND hwnd);
// Marks the update region as valid, so a WM_PAINT handler that skips it would be asked to paint
// again and again. Pair it with EndPaint, using the same structure.
HDC WINAPI BeginPaint(HWND hwnd, LPPAINTSTRUCT paint);
BOOL WINAPI EndPaint(HWND hwnd, const PAINTSTRUCT *paint);
HDC WINAPI GetDC(HWND hwnd);
// Pairs with GetDC, on the same thread. A context from BeginPaint ends with EndPaint instead.
int WINAPI ReleaseDC(HWND hwnd, HDC dc);
int WINAPI FillRect(HDC dc, const RECT *rect, HBRUSH brush);
int WINAPI DrawTextW(HDC dc, LPCWSTR text, int count, LPRECT rect, UINT format);

// Resources and metrics.
HCURSOR WINAPI LoadCursorW(HINSTANCE instance, LPCWSTR cursorName);
HICON WINAPI LoadIconW(HINSTANCE instance, LPCWSTR iconName);
HANDLE WINAPI LoadImageW(HINSTANCE instance, LPCWSTR name, UINT type, int cx, int cy, UINT flags);
BOOL WINAPI DestroyIcon(HICON icon);
#define DI_NORMAL 0x0003
BOOL WINAPI DrawIconEx(HDC dc, int x, int y, HICON icon, int cx, int cy, UINT step, HBRUSH flickerFreeBrush,
                       UINT flags);
int WINAPI GetSystemMetrics(int index);

typedef struct tagNONCLIENTMETRICSW {
    // Selects the structure version, since iPaddedBorderWidth is a later addition at the end.
    // SystemParametersInfoW can reject a size it does not know.
    UINT cbSize;
    int iBorderWidth;
    int iScrollWidth;
    int iScrollHeight;
    int iCaptionWidth;
    int iCaptionHeight;
    LOGFONTW lfCaptionFont;
    int iSmCaptionWidth;
    int iSmCaptionHeight;
    LOGFONTW lfSmCaptionFont;
    int iMenuWidth;
    int iMenuHeight;
    LOGFONTW lfMenuFont;
    LOGFONTW lfStatusFont;
    LOGFONTW lfMessageFont;
    int iPaddedBorderWidth;
} NONCLIENTMETRICSW;
#define SPI_GETNONCLIENTMETRICS 0x0029
BOOL WINAPI SystemParametersInfoW(UINT action, UINT param, PVOID data, UINT winIni);
BOOL WINAPI SetProcessDPIAware(void);

// Monitors and input.
HMONITOR WINAPI MonitorFromWindow(HWND hwnd, DWORD flags);
HMONITOR WINAPI MonitorFromPoint(POINT pt, DWORD flags);
BOOL WINAPI GetMonitorInfoW(HMONITOR monitor, LPMONITORINFO info);
BOOL WINAPI GetCursorPos(LPPOINT point);
// The top bit says that the key is down, which makes the SHORT negative. Test it with & 0x8000,
// not for nonzero, as the low bit can be set by an earlier press.
SHORT WINAPI GetAsyncKeyState(int key);
// Low-level hooks are called on the thread that installed them, which must therefore keep running
// a message loop. A slow callback delays input for the whole desktop.
HHOOK WINAPI SetWindowsHookExW(int idHook, HOOKPROC proc, HINSTANCE module, DWORD threadId);
LRESULT WINAPI CallNextHookEx(HHOOK hook, int code, WPARAM wParam, LPARAM lParam);
BOOL WINAPI UnhookWindowsHookEx(HHOOK hook);
// Fails if another program already holds the combination. The id returns as the wParam of
// WM_HOTKEY and is needed again to unregister.
BOOL WINAPI RegisterHotKey(HWND hwnd, int id, UINT modifiers, UINT vk);
BOOL WINAPI UnregisterHotKey(HWND hwnd, int id);

// Menus and message boxes.
HMENU WINAPI CreatePopupMenu(void);
// With MF_POPUP, idNewItem is the submenu's handle instead of a command number. The submenu then
// belongs to this menu.
BOOL WINAPI AppendMenuW(HMENU menu, UINT flags, UINT_PTR idNewItem, LPCWSTR newItem);
BOOL WINAPI InsertMenuW(HMENU menu, UINT position, UINT flags, UINT_PTR idNewItem, LPCWSTR newItem);
int WINAPI GetMenuItemCount(HMENU menu);
// A missing item gives 0xFFFFFFFF, in which every flag appears set, so check for that value before
// testing bits.
UINT WINAPI GetMenuState(HMENU menu, UINT id, UINT flags);
BOOL WINAPI GetMenuItemRect(HWND hwnd, HMENU menu, UINT item, LPRECT rect);
#define MSGF_MENU 2
// Runs its own message loop until the menu closes, so window messages and timers are still handled
// meanwhile. For a notification icon, the owner must be in the foreground first, or the menu may
// not close on an outside click.
BOOL WINAPI TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int reserved, HWND owner, const RECT *rect);
// Also destroys attached submenus, so they must not be destroyed separately. Bitmaps set on items
// remain the caller's to delete.
BOOL WINAPI DestroyMenu(HMENU menu);
#define MIIM_BITMAP 0x00000080
typedef struct tagMENUITEMINFOW {
    UINT cbSize;
    UINT fMask;
    UINT fType;
    UINT fState;
    UINT wID;
    HMENU hSubMenu;
    HBITMAP hbmpChecked;
    HBITMAP hbmpUnchecked;
    ULONG_PTR dwItemData;
    LPWSTR dwTypeData;
    UINT cch;
    HBITMAP hbmpItem;
} MENUITEMINFOW, *LPMENUITEMINFOW;
typedef const MENUITEMINFOW *LPCMENUITEMINFOW;
BOOL WINAPI SetMenuItemInfoW(HMENU menu, UINT item, BOOL byPosition, LPCMENUITEMINFOW info);
#define MIM_STYLE 0x00000010
#define MNS_CHECKORBMP 0x04000000
typedef struct tagMENUINFO {
    DWORD cbSize;
    DWORD fMask;
    DWORD dwStyle;
    UINT cyMax;
    HBRUSH hbrBack;
    DWORD dwContextHelpID;
    ULONG_PTR dwMenuData;
} MENUINFO, *LPMENUINFO;
typedef const MENUINFO *LPCMENUINFO;
BOOL WINAPI SetMenuInfo(HMENU menu, LPCMENUINFO info);
int WINAPI MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type);

// Window events, delivered out of context on the thread that set the hook, from its message loop.
SIM_DECLARE_HANDLE(HWINEVENTHOOK);
typedef void (CALLBACK *WINEVENTPROC)(HWINEVENTHOOK hook, DWORD event, HWND hwnd, LONG idObject, LONG idChild,
                                      DWORD eventThread, DWORD eventTime);
#define EVENT_OBJECT_CREATE 0x8000
#define EVENT_OBJECT_DESTROY 0x8001
#define EVENT_OBJECT_SHOW 0x8002
#define EVENT_OBJECT_HIDE 0x8003
#define WINEVENT_OUTOFCONTEXT 0x0000
#define WINEVENT_SKIPOWNTHREAD 0x0001
#define WINEVENT_SKIPOWNPROCESS 0x0002
#define WINEVENT_INCONTEXT 0x0004
// Object events also report carets, cursors and parts of controls. A callback interested in
// windows should require this idObject together with CHILDID_SELF.
#define OBJID_WINDOW ((LONG)0x00000000)
#define OBJID_CARET ((LONG)0xFFFFFFF8)
#define OBJID_CURSOR ((LONG)0xFFFFFFF7)
#define CHILDID_SELF 0
// The minimum and maximum form an inclusive range: EVENT_OBJECT_SHOW to EVENT_OBJECT_HIDE covers
// 0x8002 and 0x8003. A process or thread identifier of 0 means no restriction.
HWINEVENTHOOK WINAPI SetWinEventHook(DWORD eventMin, DWORD eventMax, HMODULE module, WINEVENTPROC proc,
                                     DWORD processId, DWORD threadId, DWORD flags);
// Must be called on the thread that set the hook.
BOOL WINAPI UnhookWinEvent(HWINEVENTHOOK hook);
