// gdi32 objects (fonts, brushes, regions, icons), device contexts, painting and what each window painted.
#include "desktop.h"

#include <cstdlib>

namespace sim::detail {

void InitGdi()
{
    GdiObject font;
    font.kind = GdiKind::Font;
    font.font = FontInfo{16, 7, 0, 0, FW_BOLD, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, L"System"};
    font.stock = true;
    D().stockFont = NewHandle<HGDIOBJ>();
    D().gdiObjects[Key(D().stockFont)] = font;
}

static HGDIOBJ AddObject(GdiObject object)
{
    HGDIOBJ handle = NewHandle<HGDIOBJ>();
    D().gdiObjects[Key(handle)] = std::move(object);
    return handle;
}

static GdiObject *FindObject(const void *handle)
{
    auto it = D().gdiObjects.find(Key(handle));
    return it == D().gdiObjects.end() ? nullptr : &it->second;
}

static int LiveOf(GdiKind kind)
{
    int n = 0;
    for (auto &entry : D().gdiObjects) n += entry.second.kind == kind && !entry.second.stock;
    return n;
}

void FreeRegion(HRGN region) { D().gdiObjects.erase(Key(region)); }

static DcRec *FindDc(HDC dc)
{
    auto it = D().dcs.find(Key(dc));
    return it == D().dcs.end() ? nullptr : &it->second;
}

static HDC NewDc(HWND hwnd, bool fromPaint)
{
    HDC dc = NewHandle<HDC>();
    DcRec rec;
    rec.hwnd = hwnd;
    rec.font = D().stockFont;
    rec.fromPaint = fromPaint;
    D().dcs[Key(dc)] = rec;
    return dc;
}

static void AddOp(const DcRec &dc, PaintOp op)
{
    if (WindowRec *w = Find(dc.hwnd)) w->paintOps.push_back(std::move(op));
}

void Invalidate(WindowRec &w, bool erase)
{
    if (!w.proc) return;  // another process paints its own windows
    w.invalid = true;
    w.erasePending = w.erasePending || erase;
}

void PaintNow(WindowRec &w)
{
    if (w.proc && w.invalid && IsVisible(w)) Send(w.handle, WM_PAINT, 0, 0, kSystemPid);
}

static HICON SharedIcon(GdiKind kind, uintptr_t id)
{
    uintptr_t key = (kind == GdiKind::Cursor ? 0x100000 : 0) + id;  // cursor and icon ids apart in one table
    auto it = D().sharedIcons.find(key);
    if (it != D().sharedIcons.end()) return it->second;
    GdiObject object;
    object.kind = kind;
    object.stock = true;
    HICON handle = static_cast<HICON>(AddObject(object));
    D().sharedIcons[key] = handle;
    return handle;
}

}  // namespace sim::detail

using namespace sim;
using namespace sim::detail;

HFONT WINAPI CreateFontW(int height, int width, int escapement, int orientation, int weight, DWORD italic,
                         DWORD underline, DWORD strikeOut, DWORD charSet, DWORD outPrecision, DWORD clipPrecision,
                         DWORD quality, DWORD pitchAndFamily, LPCWSTR faceName)
{
    Log("CreateFontW", nullptr,
        {height, width, escapement, orientation, weight, italic, underline, strikeOut, charSet, outPrecision,
         clipPrecision, quality, pitchAndFamily, Text(faceName)});
    DWORD error;
    if (Injected("CreateFontW", &error)) {
        Fail(error);
        return nullptr;
    }
    GdiObject object;
    object.kind = GdiKind::Font;
    object.font = FontInfo{height,   width,        escapement,    orientation, weight,         italic,
                           underline, strikeOut,   charSet,       outPrecision, clipPrecision, quality,
                           pitchAndFamily, faceName ? faceName : L""};
    D().fontsCreated.push_back(object.font);
    return static_cast<HFONT>(AddObject(object));
}

HBRUSH WINAPI CreateSolidBrush(COLORREF color)
{
    Log("CreateSolidBrush", nullptr, {color});
    DWORD error;
    if (Injected("CreateSolidBrush", &error)) {
        Fail(error);
        return nullptr;
    }
    GdiObject object;
    object.kind = GdiKind::Brush;
    object.color = color;
    return static_cast<HBRUSH>(AddObject(object));
}

HRGN WINAPI CreateRoundRectRgn(int x1, int y1, int x2, int y2, int w, int h)
{
    Log("CreateRoundRectRgn", nullptr, {x1, y1, x2, y2, w, h});
    DWORD error;
    if (Injected("CreateRoundRectRgn", &error)) {
        Fail(error);
        return nullptr;
    }
    GdiObject object;
    object.kind = GdiKind::Region;
    object.region = RegionInfo{x1, y1, x2, y2, w, h};
    return static_cast<HRGN>(AddObject(object));
}

BOOL WINAPI DeleteObject(HGDIOBJ object)
{
    Log("DeleteObject", nullptr, {object});
    GdiObject *o = FindObject(object);
    if (!o) {
        Fail(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (o->stock) return TRUE;
    if (o->ownerWindow) return FALSE;  // a window region belongs to the system
    for (auto &entry : D().dcs)
        if (entry.second.font == object || entry.second.brush == object) return FALSE;  // still selected
    D().gdiObjects.erase(Key(object));
    return TRUE;
}

HGDIOBJ WINAPI SelectObject(HDC dc, HGDIOBJ object)
{
    Log("SelectObject", nullptr, {dc, object});
    DcRec *d = FindDc(dc);
    GdiObject *o = FindObject(object);
    if (!d || !o) {
        Fail(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    HGDIOBJ previous = nullptr;
    if (o->kind == GdiKind::Font) {
        previous = d->font;
        d->font = object;
    } else if (o->kind == GdiKind::Brush) {
        previous = d->brush;
        d->brush = object;
    } else if (o->kind == GdiKind::Region) {
        previous = reinterpret_cast<HGDIOBJ>(uintptr_t{2});  // SIMPLEREGION
    }
    return previous;
}

int WINAPI SetBkMode(HDC dc, int mode)
{
    Log("SetBkMode", nullptr, {dc, mode});
    DcRec *d = FindDc(dc);
    if (!d || (mode != TRANSPARENT && mode != OPAQUE)) {
        Fail(ERROR_INVALID_PARAMETER);
        return 0;
    }
    int previous = d->bkMode;
    d->bkMode = mode;
    return previous;
}

COLORREF WINAPI SetTextColor(HDC dc, COLORREF color)
{
    Log("SetTextColor", nullptr, {dc, color});
    DcRec *d = FindDc(dc);
    if (!d) {
        Fail(ERROR_INVALID_HANDLE);
        return CLR_INVALID;
    }
    COLORREF previous = d->textColor;
    d->textColor = color;
    return previous;
}

int WINAPI GetDeviceCaps(HDC dc, int index)
{
    Log("GetDeviceCaps", nullptr, {dc, index});
    if (!FindDc(dc)) {
        Fail(ERROR_INVALID_HANDLE);
        return 0;
    }
    RECT primary = D().monitors.empty() ? RECT{} : D().monitors[0].rcMonitor;
    switch (index) {
    case LOGPIXELSX:
    case LOGPIXELSY: return EffectiveDpi();
    case HORZRES: return primary.right - primary.left;
    case VERTRES: return primary.bottom - primary.top;
    case BITSPIXEL: return 32;
    default: return 0;
    }
}

HDC WINAPI GetDC(HWND hwnd)
{
    Log("GetDC", hwnd);
    DWORD error;
    if (Injected("GetDC", &error)) {
        Fail(error);
        return nullptr;
    }
    if (hwnd && !Find(hwnd)) {
        Fail(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    return NewDc(hwnd, false);
}

int WINAPI ReleaseDC(HWND hwnd, HDC dc)
{
    Log("ReleaseDC", hwnd, {dc});
    DcRec *d = FindDc(dc);
    if (!d || d->fromPaint) return 0;
    D().dcs.erase(Key(dc));
    return 1;
}

HDC WINAPI BeginPaint(HWND hwnd, LPPAINTSTRUCT paint)
{
    Log("BeginPaint", hwnd);
    WindowRec *w = Find(hwnd);
    if (!w || !paint) {
        Fail(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    if (w->painting) ++w->paintMismatches;
    w->painting = true;
    ++w->paintsBegun;
    w->paintOps.clear();
    HDC dc = NewDc(hwnd, true);
    *paint = PAINTSTRUCT{};
    paint->hdc = dc;
    paint->rcPaint = {0, 0, w->rect.right - w->rect.left, w->rect.bottom - w->rect.top};
    bool erase = w->erasePending;
    w->invalid = false;
    w->erasePending = false;
    if (erase) paint->fErase = Send(hwnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0, kSystemPid) ? FALSE : TRUE;
    return dc;
}

BOOL WINAPI EndPaint(HWND hwnd, const PAINTSTRUCT *paint)
{
    Log("EndPaint", hwnd);
    WindowRec *w = Find(hwnd);
    if (!w || !paint) return FALSE;
    if (!w->painting)
        ++w->paintMismatches;
    else
        ++w->paintsEnded;
    w->painting = false;
    DcRec *d = FindDc(paint->hdc);
    if (d && d->fromPaint && d->hwnd == hwnd) D().dcs.erase(Key(paint->hdc));
    return TRUE;
}

int WINAPI FillRect(HDC dc, const RECT *rect, HBRUSH brush)
{
    Log("FillRect", nullptr, {dc, rect ? rect->left : 0, rect ? rect->top : 0, rect ? rect->right : 0,
                              rect ? rect->bottom : 0, brush});
    DcRec *d = FindDc(dc);
    if (!d || !rect) return 0;
    COLORREF color;
    uintptr_t value = Key(brush);
    if (value > 0 && value <= 31) {
        color = value - 1 == COLOR_WINDOW ? RGB(255, 255, 255) : RGB(240, 240, 240);  // a system colour + 1
    } else {
        GdiObject *o = FindObject(brush);
        if (!o || o->kind != GdiKind::Brush) {
            Fail(ERROR_INVALID_HANDLE);
            return 0;
        }
        color = o->color;
    }
    AddOp(*d, PaintOp{PaintOp::Fill, *rect, color, L"", 0, 0, nullptr, 0});
    return 1;
}

int WINAPI DrawTextW(HDC dc, LPCWSTR text, int count, LPRECT rect, UINT format)
{
    Log("DrawTextW", nullptr, {dc, count, format, Text(text)});
    DcRec *d = FindDc(dc);
    if (!d || !text || !rect) return 0;
    std::wstring drawn = count < 0 ? std::wstring(text) : std::wstring(text, static_cast<size_t>(count));
    GdiObject *font = FindObject(d->font);
    int height = font ? std::abs(font->font.height) : 16;
    if (format & DT_CALCRECT) {
        rect->right = rect->left + static_cast<LONG>(drawn.size()) * (height / 2);
        rect->bottom = rect->top + height;
        return height;
    }
    AddOp(*d, PaintOp{PaintOp::Text, *rect, d->textColor, drawn, count, format, static_cast<HFONT>(d->font),
                      d->bkMode});
    return height;
}

BOOL WINAPI InvalidateRect(HWND hwnd, const RECT *rect, BOOL erase)
{
    Log("InvalidateRect", hwnd, {rect ? 1 : 0, erase});
    if (!hwnd) {
        for (auto &entry : D().windows)
            if (entry.second.alive) Invalidate(entry.second, erase);
        return TRUE;
    }
    WindowRec *w = Find(hwnd);
    if (!w) {
        Fail(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    Invalidate(*w, erase);
    return TRUE;
}

BOOL WINAPI UpdateWindow(HWND hwnd)
{
    Log("UpdateWindow", hwnd);
    WindowRec *w = Find(hwnd);
    if (!w) {
        Fail(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    PaintNow(*w);
    return TRUE;
}

static void RedrawTree(WindowRec &w, UINT flags, bool top)
{
    if (top) ++w.redrawCount;
    if (flags & RDW_INVALIDATE) Invalidate(w, flags & RDW_ERASE);
    if (flags & RDW_VALIDATE) w.invalid = false;
    if (flags & RDW_ALLCHILDREN)
        for (HWND c : w.children)
            if (WindowRec *child = Find(c)) RedrawTree(*child, flags, false);
    if (flags & RDW_UPDATENOW) PaintNow(w);
}

BOOL WINAPI RedrawWindow(HWND hwnd, const RECT *update, HRGN region, UINT flags)
{
    Log("RedrawWindow", hwnd, {update ? 1 : 0, region, flags});
    WindowRec *w = Find(hwnd ? hwnd : D().desktopWindow);
    if (!w) {
        Fail(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    RedrawTree(*w, flags, true);
    return TRUE;
}

int WINAPI SetWindowRgn(HWND hwnd, HRGN region, BOOL redraw)
{
    Log("SetWindowRgn", hwnd, {region, redraw});
    WindowRec *w = Find(hwnd);
    if (!w) {
        Fail(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    if (!IsProgramWindow(*w)) {
        Fail(ERROR_ACCESS_DENIED);
        return 0;
    }
    GdiObject *o = FindObject(region);
    if (region && (!o || o->kind != GdiKind::Region || o->ownerWindow)) {
        Fail(ERROR_INVALID_HANDLE);
        return 0;
    }
    if (w->region) FreeRegion(w->region);  // the region handed over before is the system's to free
    w->region = region;
    if (o) o->ownerWindow = hwnd;
    if (redraw) Invalidate(*w, true);
    return 1;
}

HCURSOR WINAPI LoadCursorW(HINSTANCE instance, LPCWSTR cursorName)
{
    Log("LoadCursorW", nullptr, {instance, ResourceName(cursorName)});
    uintptr_t id = reinterpret_cast<uintptr_t>(cursorName);
    if (instance || !IS_INTRESOURCE(cursorName) || id < 32512 || id > 32651) {
        Fail(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    return SharedIcon(GdiKind::Cursor, id);
}

HICON WINAPI LoadIconW(HINSTANCE instance, LPCWSTR iconName)
{
    Log("LoadIconW", nullptr, {instance, ResourceName(iconName)});
    uintptr_t id = reinterpret_cast<uintptr_t>(iconName);
    bool programIcon = instance && instance == D().programInstance && IS_INTRESOURCE(iconName) && id == 1;
    bool systemIcon = !instance && IS_INTRESOURCE(iconName) && id >= 32512 && id <= 32518;
    if (!programIcon && !systemIcon) {
        Fail(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    return SharedIcon(GdiKind::Icon, programIcon ? 1 : id);
}

HANDLE WINAPI LoadImageW(HINSTANCE instance, LPCWSTR name, UINT type, int cx, int cy, UINT flags)
{
    Log("LoadImageW", nullptr, {instance, ResourceName(name), type, cx, cy, flags});
    uintptr_t id = reinterpret_cast<uintptr_t>(name);
    if (type != IMAGE_ICON || !instance || instance != D().programInstance || !IS_INTRESOURCE(name) || id != 1) {
        Fail(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    if (flags & LR_SHARED) return SharedIcon(GdiKind::Icon, 1);
    GdiObject object;
    object.kind = GdiKind::Icon;
    object.cx = cx;
    object.cy = cy;
    return AddObject(object);
}

namespace sim {

int LiveFonts() { return LiveOf(GdiKind::Font); }
int LiveBrushes() { return LiveOf(GdiKind::Brush); }
int LiveRegions() { return LiveOf(GdiKind::Region); }
int LiveIcons() { return LiveOf(GdiKind::Icon); }
int LiveDCs() { return static_cast<int>(D().dcs.size()); }

std::optional<FontInfo> FontOf(HFONT font)
{
    GdiObject *o = FindObject(font);
    if (!o || o->kind != GdiKind::Font) return std::nullopt;
    return o->font;
}

const std::vector<FontInfo> &FontsCreated() { return D().fontsCreated; }

}  // namespace sim
