#include "feedback/osd.h"

#include "app/identifiers.h"
#include "app/process_values.h"
#include "app/text.h"

static const int BOX_WIDTH = 220;
static const int BOX_HEIGHT = 46;
static const int CURSOR_GAP = 24;
static const int CORNER = 12;
static const COLORREF BACKGROUND = 0x2C2420;
static const COLORREF TEXT_COLOR = RGB(255, 255, 255);
static const BYTE WINDOW_ALPHA = 225;

static wchar_t s_osdText[128];  // text on display, always terminated

int ScaleForDpi(int value)
{
    return MulDiv(value, g_screenDpi, 96);
}

void CreateOsdFont()
{
    g_osdFont = CreateFontW(-MulDiv(12, g_screenDpi, 72), 0, 0, 0, FW_SEMIBOLD, FALSE, FALSE, FALSE,
                            DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                            CLEARTYPE_QUALITY, 0, L"Segoe UI");
}

void RegisterOsdClass()
{
    WNDCLASSEXW wc = {};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = OsdWindowProc;
    wc.hInstance = g_instance;
    wc.hCursor = LoadCursorW(NULL, IDC_ARROW);
    wc.lpszClassName = L"HalvaneOSD";
    RegisterClassExW(&wc);
}

void CreateOsdWindow()
{
    // Layered and transparent so clicks fall through; a tool window stays off the taskbar.
    g_osdWindow = CreateWindowExW(WS_EX_TOPMOST | WS_EX_TRANSPARENT | WS_EX_TOOLWINDOW |
                                      WS_EX_LAYERED | WS_EX_NOACTIVATE,
                                  L"HalvaneOSD", L"", WS_POPUP, 0, 0, 10, 10, NULL, NULL,
                                  g_instance, NULL);
    SetLayeredWindowAttributes(g_osdWindow, 0, WINDOW_ALPHA, LWA_ALPHA);
}

static int ClampCentre(int centre, int low, int high)
{
    int clamped = centre > low ? centre : low;
    return clamped < high ? clamped : high;
}

static bool GetUsableWindowRect(HWND window, RECT *rect)
{
    return window && IsWindow(window) && GetWindowRect(window, rect) && rect->right > rect->left;
}

static POINT PlaceOverWindow(HWND window, const RECT &rect, int w, int h)
{
    MONITORINFO monitor = {};
    monitor.cbSize = sizeof(monitor);
    GetMonitorInfoW(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &monitor);
    const RECT &work = monitor.rcWork;
    int hw = w / 2, hh = h / 2;
    int xc = ClampCentre((rect.left + rect.right) / 2, work.left + hw, work.right - hw);
    int yc = ClampCentre((rect.top + rect.bottom) / 2, work.top + hh, work.bottom - hh);
    POINT at = {xc - hw, yc - hh};
    return at;
}

static POINT PlaceBelowCursor(int w)
{
    POINT cursor = {0, 0};
    GetCursorPos(&cursor);
    POINT at = {cursor.x - w / 2, cursor.y + ScaleForDpi(CURSOR_GAP)};
    return at;
}

void ShowOsd(HWND window, const wchar_t *text)
{
    CopyTextCut(s_osdText, text);
    int w = ScaleForDpi(BOX_WIDTH), h = ScaleForDpi(BOX_HEIGHT);
    RECT rect;
    POINT at = GetUsableWindowRect(window, &rect) ? PlaceOverWindow(window, rect, w, h)
                                                  : PlaceBelowCursor(w);

    int corner = ScaleForDpi(CORNER);
    SetWindowRgn(g_osdWindow, CreateRoundRectRgn(0, 0, w + 1, h + 1, corner, corner), FALSE);
    // Back to the top of the topmost band each time, above ghost windows made topmost since.
    SetWindowPos(g_osdWindow, HWND_TOPMOST, at.x, at.y, w, h, SWP_SHOWWINDOW | SWP_NOACTIVATE);
    InvalidateRect(g_osdWindow, NULL, TRUE);
    UpdateWindow(g_osdWindow);
    SetTimer(g_mainWindow, TIMER_OSD_HIDE, OSD_HIDE_DELAY_MS, NULL);
}

void HideOsd()
{
    KillTimer(g_mainWindow, TIMER_OSD_HIDE);
    ShowWindow(g_osdWindow, SW_HIDE);
}

static void PaintOsd(HWND hwnd)
{
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    RECT client;
    GetClientRect(hwnd, &client);
    HBRUSH brush = CreateSolidBrush(BACKGROUND);
    FillRect(dc, &client, brush);
    DeleteObject(brush);
    SelectObject(dc, g_osdFont);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, TEXT_COLOR);
    DrawTextW(dc, s_osdText, -1, &client, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    EndPaint(hwnd, &ps);
}

LRESULT CALLBACK OsdWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_PAINT:
        PaintOsd(hwnd);
        return 0;
    case WM_MOUSEACTIVATE:
        return MA_NOACTIVATE;
    case WM_NCHITTEST:
        return HTTRANSPARENT;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}
