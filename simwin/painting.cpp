// Device contexts and painting: invalidation, WM_PAINT, BeginPaint/EndPaint, and what each window painted.
#include "desktop.h"

#include <cstdlib>

namespace sim::detail {

// Keeps device contexts as records in D().dcs and records drawing as operations on the window
// instead of producing pixels. Invalidate marks a window and PaintNow sends it WM_PAINT;
// BeginPaint then clears the marks and hands out a paint DC, through which FillRect and DrawTextW
// append to the window's paintOps until EndPaint frees it. DCs from GetDC draw the same way but
// are given back through ReleaseDC. Counters on the window record unbalanced BeginPaint and
// EndPaint calls.
DcRec *FindDc(HDC dc)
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
    // When the DC's window can't be found the operation is dropped, though the drawing call still
    // reports success.
    if (WindowRec *w = Find(dc.hwnd)) w->paintOps.push_back(std::move(op));
}

void Invalidate(WindowRec &w, bool erase)
{
    if (!w.proc) return;  // another process paints its own windows
    w.invalid = true;
    // Erase requests add up: a later call without erase doesn't cancel an earlier one.
    w.erasePending = w.erasePending || erase;
}

void PaintNow(WindowRec &w)
{
    // A hidden window keeps its invalid mark, so it can still be painted once it is visible.
    if (w.proc && w.invalid && IsVisible(w)) Send(w.handle, WM_PAINT, 0, 0, kSystemPid);
}

}  // namespace sim::detail

using namespace sim;
using namespace sim::detail;

HDC WINAPI GetDC(HWND hwnd)
{
    Log("GetDC", hwnd);
    DWORD error;
    if (Injected("GetDC", &error)) {
        Fail(error);
        return nullptr;
    }
    // A null window is accepted and gives a DC that belongs to no window.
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
    // A DC from BeginPaint is refused here; EndPaint frees it.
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
    // The previous paint was never ended. It is counted, and the new one goes ahead.
    if (w->painting) ++w->paintMismatches;
    w->painting = true;
    ++w->paintsBegun;
    // The list holds only what was drawn since the latest BeginPaint.
    w->paintOps.clear();
    HDC dc = NewDc(hwnd, true);
    *paint = PAINTSTRUCT{};
    paint->hdc = dc;
    // The whole window in its own coordinates, whatever part was invalidated: a window at
    // 100,50..500,350 gets 0,0,400,300.
    paint->rcPaint = {0, 0, w->rect.right - w->rect.left, w->rect.bottom - w->rect.top};
    // The marks are cleared before WM_ERASEBKGND goes out, so an invalidation made by its handler
    // stays pending for the next paint.
    bool erase = w->erasePending;
    w->invalid = false;
    w->erasePending = false;
    // fErase is TRUE when the handler returned zero, telling the painter that the background is
    // still to be erased.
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
    // Frees only a paint DC of this same window, so a DC from GetDC or one of another window
    // survives.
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
    // Such small values are colour indexes, not handles, so they are sorted out before FindObject.
    // Value 6 is COLOR_WINDOW (5) + 1 and gives white; the others share one grey.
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
    // A negative count means the text is null-terminated; otherwise exactly count characters are
    // read.
    std::wstring drawn = count < 0 ? std::wstring(text) : std::wstring(text, static_cast<size_t>(count));
    GdiObject *font = FindObject(d->font);
    // A font height may be negative in Windows, so its size is used; 16 stands in when the font
    // isn't found.
    int height = font ? std::abs(font->font.height) : 16;
    if (format & DT_CALCRECT) {
        // Each character counts as half the height wide: 5 characters at height 16 measure 5 * 8 =
        // 40. Measuring records no operation.
        rect->right = rect->left + static_cast<LONG>(drawn.size()) * (height / 2);
        rect->bottom = rect->top + height;
        return height;
    }
    AddOp(*d, PaintOp{PaintOp::Text, *rect, d->textColor, drawn, count, format, static_cast<HFONT>(d->font),
                      d->bkMode});
    return height;
}

namespace sim {

void FinishPaint(HWND hwnd)
{
    if (WindowRec *w = Find(hwnd)) PaintNow(*w);
}

}  // namespace sim

BOOL WINAPI InvalidateRect(HWND hwnd, const RECT *rect, BOOL erase)
{
    Log("InvalidateRect", hwnd, {rect ? 1 : 0, erase});
    if (!hwnd) {
        // A null window means every live window; Invalidate passes over those without a procedure.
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
    // Runs after the invalidation, so with both flags the window ends up valid.
    if (flags & RDW_VALIDATE) w.invalid = false;
    if (flags & RDW_ALLCHILDREN)
        for (HWND c : w.children)
            if (WindowRec *child = Find(c)) RedrawTree(*child, flags, false);
    // Comes after the recursion, so children are painted before their parent.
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
    DWORD error;
    if (Injected("SetWindowRgn", &error)) {
        Fail(error);
        return 0;
    }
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
    // A region that already belongs to a window is refused, so two windows never own the same one
    // and the region freed below can't be the one being set. A null region passes and removes the
    // current one.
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

