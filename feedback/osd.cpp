#include "feedback/osd.h"

#include "shared/identifiers.h"
#include "shared/process_values.h"
#include "shared/text.h"

static const int BOX_WIDTH = 220;
static const int BOX_HEIGHT = 46;
static const int CURSOR_GAP = 24;
static const int CORNER = 12;
static const int TEXT_MARGIN = 16;  // each side of a text wider than the box
static const COLORREF BACKGROUND = 0x2C2420;
static const COLORREF TEXT_COLOR = RGB(255, 255, 255);
static const BYTE WINDOW_ALPHA = 225;

static const int MDT_EFFECTIVE_DPI = 0;

typedef HRESULT(WINAPI *GetDpiForMonitorFn)(HMONITOR, int, UINT *, UINT *);

static wchar_t s_osdText[128];                  // text on display, always terminated
static HMODULE s_shcore;                        // null before Windows 8.1
static GetDpiForMonitorFn s_getDpiForMonitor;  // shcore's, null where missing
static int s_fontDpi;                           // dpi the OSD font was made for
static int s_textWidth = -1;                    // of the text on display in the OSD font; -1 unmeasured
static SIZE s_shapeSize;                        // of the box the region was made for
static int s_shapeCorner;

// The monitor of the window the box was last shown over, while the box shows.
struct OsdMonitor {
    UINT known;
    RECT over;  // the window's rectangle then
    RECT work;
    int dpi;
};

static OsdMonitor s_osdMonitor;

int ScaleForDpi(int value, int dpi)
{
    return MulDiv(value, dpi, 96);
}

// Looked up by name: shcore.dll and the function exist from Windows 8.1 on only. Loaded from the
// system folder alone, and kept loaded for the life of the process.
void FindMonitorDpiFunction()
{
    s_shcore = LoadLibraryExW(L"shcore.dll", NULL, LOAD_LIBRARY_SEARCH_SYSTEM32);
    FARPROC found = s_shcore ? GetProcAddress(s_shcore, "GetDpiForMonitor") : NULL;
    s_getDpiForMonitor = (GetDpiForMonitorFn)(void *)found;
}

// The monitor's own dpi where the system tells it, else the screen dpi read at start-up. False
// when the system failed to tell it.
static bool GetMonitorDpi(HMONITOR monitor, int *dpi)
{
    *dpi = g_screenDpi;
    if (!s_getDpiForMonitor)
        return true;
    UINT dpiX = 0, dpiY = 0;
    if (FAILED(s_getDpiForMonitor(monitor, MDT_EFFECTIVE_DPI, &dpiX, &dpiY)))
        return false;
    *dpi = dpiY > 95 ? (int)dpiY : 96;
    return true;
}

static HFONT CreateFontForDpi(int dpi)
{
    return CreateFontW(-MulDiv(12, dpi, 72), 0, 0, 0, FW_SEMIBOLD, FALSE, FALSE, FALSE,
                       DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, CLEARTYPE_QUALITY, 0,
                       L"Segoe UI");
}

void CreateOsdFont()
{
    g_osdFont = CreateFontForDpi(g_screenDpi);
    s_fontDpi = g_screenDpi;
}

// One font at a time; where a new one can't be made the old one goes on serving. True when the
// font was replaced.
static bool UseFontForDpi(int dpi)
{
    if (g_osdFont && s_fontDpi == dpi)
        return false;
    HFONT font = CreateFontForDpi(dpi);
    if (!font)
        return false;
    if (g_osdFont)
        DeleteObject(g_osdFont);
    g_osdFont = font;
    s_fontDpi = dpi;
    return true;
}

static int MeasureOsdText()
{
    RECT extent = {0, 0, 0, 0};
    HDC dc = GetDC(g_osdWindow);
    if (!dc)
        return -1;
    HGDIOBJ previous = SelectObject(dc, g_osdFont);
    DrawTextW(dc, s_osdText, -1, &extent, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
    SelectObject(dc, previous);
    ReleaseDC(g_osdWindow, dc);
    return extent.right - extent.left;
}

// Wide enough for the text and its margins, never narrower than the plain box, and widened no
// further than the work area.
static int FitBoxWidth(int dpi, const RECT &work)
{
    int plain = ScaleForDpi(BOX_WIDTH, dpi);
    int wanted = s_textWidth + 2 * ScaleForDpi(TEXT_MARGIN, dpi);
    int room = work.right - work.left;
    if (wanted > room)
        wanted = room;
    return wanted > plain ? wanted : plain;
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

// Empty where the monitor can't be asked. False then.
static bool GetWorkArea(HMONITOR monitor, RECT *work)
{
    MONITORINFO info = {};
    info.cbSize = sizeof(info);
    bool told = GetMonitorInfoW(monitor, &info) != FALSE;
    *work = info.rcWork;
    return told;
}

static bool IsSameRect(const RECT &a, const RECT &b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// The box is sized for the monitor it appears on: the window's, or the cursor's. Wine reads its
// display devices again for each monitor call, so while the box shows over a window that keeps
// its rectangle, that window's monitor is not asked for again.
static void FindOsdMonitor(bool overWindow, HWND window, const RECT &rect, POINT cursor, RECT *work, int *dpi)
{
    OsdMonitor &known = s_osdMonitor;
    if (overWindow && known.known && IsSameRect(known.over, rect)) {
        *work = known.work;
        *dpi = known.dpi;
        return;
    }
    HMONITOR monitor = overWindow ? MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST)
                                  : MonitorFromPoint(cursor, MONITOR_DEFAULTTONEAREST);
    bool told = GetWorkArea(monitor, work);
    told = GetMonitorDpi(monitor, dpi) && told;
    known.known = overWindow && told ? 1 : 0;
    known.over = rect;
    known.work = *work;
    known.dpi = *dpi;
}

void ForgetOsdMonitor()
{
    s_osdMonitor.known = 0;
}

static POINT PlaceOverWindow(const RECT &rect, const RECT &work, int w, int h)
{
    int hw = w / 2, hh = h / 2;
    int xc = ClampCentre((rect.left + rect.right) / 2, work.left + hw, work.right - hw);
    int yc = ClampCentre((rect.top + rect.bottom) / 2, work.top + hh, work.bottom - hh);
    POINT at = {xc - hw, yc - hh};
    return at;
}

static POINT PlaceBelowCursor(POINT cursor, int w, int dpi)
{
    POINT at = {cursor.x - w / 2, cursor.y + ScaleForDpi(CURSOR_GAP, dpi)};
    return at;
}

// The region follows the box's size; a new one only when that changed. True when it was set.
static bool ShapeOsd(int w, int h, int corner)
{
    if (w == s_shapeSize.cx && h == s_shapeSize.cy && corner == s_shapeCorner)
        return false;
    HRGN region = CreateRoundRectRgn(0, 0, w + 1, h + 1, corner, corner);
    // A region taken is the system's, which frees the one it replaces; one refused is still ours.
    // Without a region the box is a plain rectangle of its own size; the next show tries again.
    bool taken = SetWindowRgn(g_osdWindow, region, FALSE) != 0;
    if (region && !taken)
        DeleteObject(region);
    s_shapeSize.cx = region && taken ? w : 0;
    s_shapeSize.cy = region && taken ? h : 0;
    s_shapeCorner = corner;
    return true;
}

// Nothing shown lies above the box. The walk is bounded: the z-order may change under it.
static bool IsOsdOnTop()
{
    HWND above = GetWindow(g_osdWindow, GW_HWNDPREV);
    for (int steps = 0; above && steps < 64; ++steps) {
        if (IsWindowVisible(above))
            return false;
        above = GetWindow(above, GW_HWNDPREV);
    }
    return above == NULL;
}

// Back at the top of the topmost band when anything shown went above the box since, such as a
// window that ghost mode made topmost: its z-order alone, never its place.
static void RaiseShownOsdIfCovered()
{
    if (!IsOsdOnTop())
        SetWindowPos(g_osdWindow, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

// A ghost's move into the topmost band is posted to its thread, which takes it after the box was
// raised and so comes over it: until the box hides, it is raised again whenever covered.
void KeepOsdAbove()
{
    SetTimer(g_mainWindow, TIMER_OSD_RAISE, OSD_RAISE_CHECK_MS, NULL);
}

void CheckOsdCovered()
{
    if (IsWindowVisible(g_osdWindow))
        RaiseShownOsdIfCovered();
    else
        KillTimer(g_mainWindow, TIMER_OSD_RAISE);
}

// Moves, sizes and shows the box at the top of the topmost band; a box shown there already is
// only raised, if anything covers it.
static void PlaceOsd(POINT at, int w, int h)
{
    RECT now;
    bool there = IsWindowVisible(g_osdWindow) && GetWindowRect(g_osdWindow, &now) &&
                 now.left == at.x && now.top == at.y && now.right - now.left == w &&
                 now.bottom - now.top == h;
    if (there)
        RaiseShownOsdIfCovered();
    else
        SetWindowPos(g_osdWindow, HWND_TOPMOST, at.x, at.y, w, h, SWP_SHOWWINDOW | SWP_NOACTIVATE);
}

void ShowOsd(HWND window, const wchar_t *text)
{
    bool newText = wcsncmp(s_osdText, text, 127) != 0;
    CopyTextCut(s_osdText, text);
    RECT rect = {0, 0, 0, 0};
    bool overWindow = GetUsableWindowRect(window, &rect);
    POINT cursor = {0, 0};
    if (!overWindow)
        GetCursorPos(&cursor);
    RECT work;
    int dpi;
    FindOsdMonitor(overWindow, window, rect, cursor, &work, &dpi);
    bool newFont = UseFontForDpi(dpi);
    if (newText || newFont || s_textWidth < 0)
        s_textWidth = MeasureOsdText();
    int w = FitBoxWidth(dpi, work), h = ScaleForDpi(BOX_HEIGHT, dpi);
    POINT at = overWindow ? PlaceOverWindow(rect, work, w, h) : PlaceBelowCursor(cursor, w, dpi);

    bool newShape = ShapeOsd(w, h, ScaleForDpi(CORNER, dpi));
    PlaceOsd(at, w, h);
    // Painted by the loop's WM_PAINT once the queue is empty, so a burst of requests paints once. A
    // box moved keeps its pixels; one shown again is invalidated by the system.
    if (newText || newFont || newShape)
        InvalidateRect(g_osdWindow, NULL, TRUE);
    SetTimer(g_mainWindow, TIMER_OSD_HIDE, OSD_HIDE_DELAY_MS, NULL);
}

void HideOsd()
{
    ForgetOsdMonitor();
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
    case WM_DPICHANGED:
        ForgetOsdMonitor();
        break;
    case WM_MOUSEACTIVATE:
        return MA_NOACTIVATE;
    case WM_NCHITTEST:
        return HTTRANSPARENT;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}
