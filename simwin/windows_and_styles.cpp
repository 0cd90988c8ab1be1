// Windows: visibility, process and class, text, styles, layered attributes, position and size.
#include "desktop.h"

#include <algorithm>

namespace sim::detail {

// The one test for a usable window: the handle is known and its record is still alive. Destroyed
// windows keep their records, so reading the map directly would bring them back.
WindowRec *Find(HWND hwnd)
{
    if (!hwnd) return nullptr;
    auto it = D().windows.find(Key(hwnd));
    if (it == D().windows.end() || !it->second.alive) return nullptr;
    return &it->second;
}

bool IsProgramWindow(const WindowRec &w) { return w.pid == kProgramPid; }

// A window counts as visible only if it and every ancestor carry WS_VISIBLE, so a shown child of a
// hidden parent is not visible.
bool IsVisible(const WindowRec &w)
{
    for (const WindowRec *p = &w; p; p = Find(p->parent))
        if (!(p->style & WS_VISIBLE)) return false;
    return true;
}

// Climbs while the parent is alive, so a top-level window is its own root. An unknown handle gives
// null.
HWND RootOf(HWND hwnd)
{
    WindowRec *w = Find(hwnd);
    while (w && w->parent && Find(w->parent)) w = Find(w->parent);
    return w ? w->handle : nullptr;
}

void ApplyExStyle(WindowRec &w, LONG exStyle)
{
    // Changing the bit without moving the window would break the order that FirstNonTopmost relies
    // on. A topmost window given the value 0 therefore keeps WS_EX_TOPMOST.
    exStyle = (exStyle & ~WS_EX_TOPMOST) | (w.exStyle & WS_EX_TOPMOST);  // the band decides this bit
    // Compares against the old style, so w.exStyle may only be assigned afterwards. Resetting
    // perPixel is also what lets SetLayeredWindowAttributes work again once the bit is put back.
    if ((w.exStyle & WS_EX_LAYERED) && !(exStyle & WS_EX_LAYERED)) {
        w.layeredSet = false;  // clearing the layered bit drops the attributes
        w.perPixel = false;
        w.alpha = 0;
        w.colorKey = 0;
        w.layeredFlags = 0;
    }
    w.exStyle = exStyle;
}

// Children hold screen coordinates too, so the whole subtree has to shift by the same amount to
// stay in place within its parent.
void MoveBy(WindowRec &w, int dx, int dy)
{
    w.rect.left += dx;
    w.rect.right += dx;
    w.rect.top += dy;
    w.rect.bottom += dy;
    for (HWND c : w.children)
        if (WindowRec *child = Find(c)) MoveBy(*child, dx, dy);
}

// Sends WM_SHOWWINDOW before the bit changes, so the handler still sees the old state. Nothing is
// sent when the state already matches, but activation still applies: showing a visible window can
// bring it to the front.
void Show(WindowRec &w, bool show, bool activate)
{
    bool was = (w.style & WS_VISIBLE) != 0;
    if (show != was) {
        if (w.proc) Send(w.handle, WM_SHOWWINDOW, show ? TRUE : FALSE, 0, kSystemPid);
        // The handler may have destroyed the window. The reference can still be read, because
        // Forget leaves the record in the map.
        if (!Find(w.handle)) return;
        if (show)
            w.style |= WS_VISIBLE;
        else
            w.style &= ~WS_VISIBLE;
        if (show) Invalidate(w, true);
        if (show) RaiseWinEvent(EVENT_OBJECT_SHOW, w);
    }
    // Hiding the foreground window leaves no foreground window; no other one is picked.
    if (!show && D().foreground == w.handle) D().foreground = nullptr;
    // Only top-level windows have a place in the z-order and can become the foreground window.
    if (show && activate && !w.parent) {
        RaiseInBand(w);
        D().foreground = w.handle;
    }
}

// For calls that must report a bad handle: like Find, but a miss also sets
// ERROR_INVALID_WINDOW_HANDLE.
WindowRec *FindOrFail(HWND hwnd)
{
    WindowRec *w = Find(hwnd);
    if (!w) Fail(ERROR_INVALID_WINDOW_HANDLE);
    return w;
}

}  // namespace sim::detail

using namespace sim;
using namespace sim::detail;

BOOL WINAPI IsWindow(HWND hwnd)
{
    Log("IsWindow", hwnd);
    return Find(hwnd) ? TRUE : FALSE;
}

BOOL WINAPI IsWindowVisible(HWND hwnd)
{
    Log("IsWindowVisible", hwnd);
    WindowRec *w = Find(hwnd);
    return w && IsVisible(*w) ? TRUE : FALSE;
}

BOOL WINAPI ShowWindow(HWND hwnd, int command)
{
    Log("ShowWindow", hwnd, {command});
    WindowRec *w = FindOrFail(hwnd);
    if (!w) return FALSE;
    // Read before Show changes it. This is the window's own bit, so a shown child of a hidden
    // parent gives TRUE here while IsWindowVisible gives FALSE.
    BOOL was = (w->style & WS_VISIBLE) ? TRUE : FALSE;
    bool show = command != SW_HIDE;
    // Every command but SW_HIDE shows the window, and these three do so without activating it.
    // Maximizing or minimizing commands leave the rectangle as it is.
    bool activate = command != SW_SHOWNA && command != SW_SHOWNOACTIVATE && command != SW_SHOWMINNOACTIVE;
    Show(*w, show, activate);
    return was;
}

DWORD WINAPI GetWindowThreadProcessId(HWND hwnd, LPDWORD processId)
{
    Log("GetWindowThreadProcessId", hwnd);
    WindowRec *w = FindOrFail(hwnd);
    if (!w) return 0;
    if (processId) *processId = w->pid;
    // Each process has one made-up window thread, numbered one above the process: process 100
    // gives thread 101.
    return w->pid + 1;
}

int WINAPI GetClassNameW(HWND hwnd, LPWSTR className, int maxCount)
{
    Log("GetClassNameW", hwnd, {maxCount});
    DWORD error;
    if (Injected("GetClassNameW", &error)) {  // as for a window that vanished after IsWindow
        Fail(error);
        return 0;
    }
    WindowRec *w = FindOrFail(hwnd);
    if (!w) return 0;
    if (!className || maxCount <= 0) {
        Fail(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    return CopyOut(w->className, className, maxCount);
}

int WINAPI GetWindowTextW(HWND hwnd, LPWSTR text, int maxCount)
{
    Log("GetWindowTextW", hwnd, {maxCount});
    // Done before the handle is checked, so a failed call leaves an empty string and not old
    // buffer contents.
    if (text && maxCount > 0) text[0] = L'\0';
    WindowRec *w = FindOrFail(hwnd);
    if (!w || !text || maxCount <= 0) return 0;
    // A window with a procedure answers for itself, so the text may differ from the stored title.
    if (w->proc) return static_cast<int>(Send(hwnd, WM_GETTEXT, static_cast<WPARAM>(maxCount),
                                              reinterpret_cast<LPARAM>(text), kProgramPid));
    return CopyOut(w->title, text, maxCount);  // another process's window: its text is read without a message
}

LONG WINAPI GetWindowLongW(HWND hwnd, int index)
{
    Log("GetWindowLongW", hwnd, {index});
    WindowRec *w = FindOrFail(hwnd);
    if (!w) return 0;
    switch (index) {
    case GWL_EXSTYLE: return w->exStyle;
    case GWL_STYLE: return w->style;
    case GWL_ID: return static_cast<LONG>(w->id);
    case GWL_USERDATA: return static_cast<LONG>(w->userData);
    default: Fail(ERROR_INVALID_INDEX); return 0;  // pointer-sized values need GetWindowLongPtrW on 64-bit
    }
}

// WM_STYLECHANGING answered: false when the owner stripped the change (or the window went).
static bool TakeStyleChange(HWND h, int index, LONG value, STYLESTRUCT &ss)
{
    // Looks the window up afresh, because time may have passed since the caller had its record:
    // ChangeStyle waits first, and a worker's step runs later.
    WindowRec *now = Find(h);
    if (!now || now->refusesStyleChanges) return false;  // the owner strips the change in WM_STYLECHANGING
    // The old style is read now, not when the change was asked for, so it includes changes made in
    // between.
    ss = STYLESTRUCT{static_cast<DWORD>(index == GWL_EXSTYLE ? now->exStyle : now->style), static_cast<DWORD>(value)};
    Send(h, WM_STYLECHANGING, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&ss), kProgramPid);
    // The handler may have edited styleNew, so the value applied below comes from ss and not from
    // the argument. It may also have destroyed the window.
    if (!(now = Find(h))) return false;
    if (index == GWL_EXSTYLE)
        ApplyExStyle(*now, static_cast<LONG>(ss.styleNew));
    else
        now->style = static_cast<LONG>(ss.styleNew);
    return true;
}

// From a thread of the program other than its main one: the two messages become its steps.
static void ChangeStyleOnWorker(HWND h, int index, LONG value)
{
    // Both steps run after this function has returned, so they share ownership of the structure.
    // Through it the second message carries the styles as the first one left them.
    auto ss = std::make_shared<STYLESTRUCT>();
    AddThreadStep({h, true, "SetWindowLongW", [=] { return TakeStyleChange(h, index, value, *ss) ? 0 : 1; }});
    AddThreadStep({h, false, "SetWindowLongW", [=] {
                       // The steps hold the handle and not the record, since the window may be
                       // gone when they run.
                       if (Find(h))
                           Send(h, WM_STYLECHANGED, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(ss.get()),
                                kProgramPid);
                       return 0;
                   }});
}

// Returns the style from before the call on every path, also when the owner refused the change. On
// a worker thread the change itself is only queued by then.
static LONG ChangeStyle(WindowRec &w, int index, LONG value)
{
    LONG old = index == GWL_EXSTYLE ? w.exStyle : w.style;
    HWND h = w.handle;
    if (OnWorkerThread()) {
        // A worker thread may only change windows of other threads; for the program's own window
        // the run is aborted with a message.
        if (!OnOtherThread(w)) {
            std::fprintf(stderr, "simwin: SetWindowLongW on the program's own window from another of its threads\n");
            std::abort();
        }
        ChangeStyleOnWorker(h, index, value);
        return old;
    }
    // Another thread's window is told before and after, and the call waits for each answer.
    WaitForAnswer(h, "SetWindowLongW", kWaitForever, false, static_cast<uint64_t>(w.styleChangingMs));
    STYLESTRUCT ss{};
    // From the wait on, only the handle is used, as the window may have gone. A refused change
    // sends no WM_STYLECHANGED.
    if (!TakeStyleChange(h, index, value, ss)) return old;
    WaitForAnswer(h, "SetWindowLongW", kWaitForever, false);
    Send(h, WM_STYLECHANGED, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&ss), kProgramPid);
    return old;
}

// Style changes go through the two messages, while the identifier and user data are replaced
// silently. Zero can be a previous value as well as a failure; only the failure sets the last
// error.
LONG WINAPI SetWindowLongW(HWND hwnd, int index, LONG newLong)
{
    Log("SetWindowLongW", hwnd, {index, newLong});
    WindowRec *w = FindOrFail(hwnd);
    if (!w) return 0;
    LONG old;
    switch (index) {
    case GWL_EXSTYLE:
    case GWL_STYLE: return ChangeStyle(*w, index, newLong);
    case GWL_ID: old = static_cast<LONG>(w->id); w->id = newLong; return old;
    case GWL_USERDATA: old = static_cast<LONG>(w->userData); w->userData = newLong; return old;
    default: Fail(ERROR_INVALID_INDEX); return 0;
    }
}

BOOL WINAPI GetLayeredWindowAttributes(HWND hwnd, COLORREF *colorKey, BYTE *alpha, DWORD *flags)
{
    Log("GetLayeredWindowAttributes", hwnd);
    WindowRec *w = FindOrFail(hwnd);
    if (!w) return FALSE;
    // The layered style alone is not enough: attributes must also have been set since the bit was
    // last cleared.
    if (!(w->exStyle & WS_EX_LAYERED) || !w->layeredSet) {
        Fail(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (w->perPixel) {  // drawn with UpdateLayeredWindow; Wine answers this error
        Fail(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    if (colorKey) *colorKey = w->colorKey;
    if (alpha) *alpha = w->alpha;
    if (flags) *flags = w->layeredFlags;
    return TRUE;
}

BOOL WINAPI SetLayeredWindowAttributes(HWND hwnd, COLORREF colorKey, BYTE alpha, DWORD flags)
{
    Log("SetLayeredWindowAttributes", hwnd, {colorKey, alpha, flags});
    WindowRec *w = FindOrFail(hwnd);
    if (!w) return FALSE;
    // A window drawn per pixel is refused until its layered bit has been cleared, which makes
    // ApplyExStyle reset perPixel.
    if (!(w->exStyle & WS_EX_LAYERED) || w->perPixel) {
        Fail(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (w->refusesAttributes) {  // user interface privilege isolation: a lower process may not
        Fail(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    w->layeredSet = true;
    w->colorKey = colorKey;
    w->alpha = alpha;
    w->layeredFlags = flags;
    return TRUE;
}

// Applies the parts in a fixed order: move, size, z-order, show or hide, foreground, repaint. Each
// SWP_NO flag leaves out its part.
BOOL WINAPI SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags)
{
    Log("SetWindowPos", hwnd, {insertAfter, x, y, cx, cy, flags});
    WindowRec *w = FindOrFail(hwnd);
    if (!w) return FALSE;
    if (hwnd == D().desktopWindow) {
        Fail(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    if (OnOtherThread(*w) && (flags & SWP_ASYNCWINDOWPOS) && (flags & SWP_NOMOVE) && (flags & SWP_NOSIZE)) {
        // Posted to the window's thread, which takes it once the caller has moved on: when the program
        // next waits, or the test looks; a thread that does not answer, once it answers (z-order only).
        if (!(flags & SWP_NOZORDER)) w->asyncZOrder.push_back(insertAfter);
        return TRUE;
    }
    if (OnOtherThread(*w)) {
        WaitForAnswer(hwnd, "SetWindowPos", kWaitForever, false);
        // The window may have been destroyed during the wait, so the earlier pointer must not be
        // used on.
        if (!(w = FindOrFail(hwnd))) return FALSE;
    }
    if (!(flags & SWP_NOMOVE)) {
        WindowRec *parent = Find(w->parent);
        // x and y are relative to the parent. With the parent at left 100 and x 20 the target is
        // 120, so a window at 110 moves by 10, children included.
        int nx = (parent ? parent->rect.left : 0) + x, ny = (parent ? parent->rect.top : 0) + y;
        MoveBy(*w, nx - w->rect.left, ny - w->rect.top);
    }
    bool resized = false;
    if (!(flags & SWP_NOSIZE)) {
        // Compared before the rectangle is overwritten. The new edges are measured from the
        // position after the move.
        resized = w->rect.right - w->rect.left != cx || w->rect.bottom - w->rect.top != cy;
        w->rect.right = w->rect.left + cx;
        w->rect.bottom = w->rect.top + cy;
    }
    if (!(flags & SWP_NOZORDER)) PlaceInZOrder(hwnd, insertAfter);
    if (flags & SWP_SHOWWINDOW) Show(*w, true, false);
    if (flags & SWP_HIDEWINDOW) Show(*w, false, false);
    // Show sends messages whose handlers may destroy the window; the call still counts as done.
    if (!(w = Find(hwnd))) return TRUE;
    if (!(flags & SWP_NOACTIVATE) && IsVisible(*w) && !w->parent) D().foreground = hwnd;
    // A move keeps the window's pixels; a new size repaints it (as a class with CS_HREDRAW | CS_VREDRAW).
    if (resized && !(flags & SWP_NOREDRAW) && IsVisible(*w)) Invalidate(*w, true);
    return TRUE;
}

BOOL WINAPI GetWindowRect(HWND hwnd, LPRECT rect)
{
    Log("GetWindowRect", hwnd);
    WindowRec *w = FindOrFail(hwnd);
    if (!w || !rect) return FALSE;
    *rect = w->rect;
    return TRUE;
}

// Windows have no frame here, so the client area is the full window size with its origin moved to
// 0,0.
BOOL WINAPI GetClientRect(HWND hwnd, LPRECT rect)
{
    Log("GetClientRect", hwnd);
    WindowRec *w = FindOrFail(hwnd);
    if (!w || !rect) return FALSE;
    *rect = {0, 0, w->rect.right - w->rect.left, w->rect.bottom - w->rect.top};
    return TRUE;
}

HWND WINAPI GetDesktopWindow(void)
{
    Log("GetDesktopWindow", nullptr);
    return D().desktopWindow;
}

