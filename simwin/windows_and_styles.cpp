// Windows: classes, creation and destruction, styles, layered attributes, z-order with its topmost band.
#include "desktop.h"

#include <algorithm>

namespace sim::detail {

WindowRec *Find(HWND hwnd)
{
    if (!hwnd) return nullptr;
    auto it = D().windows.find(Key(hwnd));
    if (it == D().windows.end() || !it->second.alive) return nullptr;
    return &it->second;
}

bool IsProgramWindow(const WindowRec &w) { return w.pid == kProgramPid; }

bool IsVisible(const WindowRec &w)
{
    for (const WindowRec *p = &w; p; p = Find(p->parent))
        if (!(p->style & WS_VISIBLE)) return false;
    return true;
}

HWND RootOf(HWND hwnd)
{
    WindowRec *w = Find(hwnd);
    while (w && w->parent && Find(w->parent)) w = Find(w->parent);
    return w ? w->handle : nullptr;
}

static void Unlink(HWND hwnd)
{
    auto &z = D().zorder;
    z.erase(std::remove(z.begin(), z.end(), hwnd), z.end());
}

static size_t FirstNonTopmost()
{
    auto &z = D().zorder;
    size_t i = 0;
    while (i < z.size() && (Find(z[i])->exStyle & WS_EX_TOPMOST)) ++i;
    return i;
}

static void RaiseInBand(WindowRec &w)
{
    Unlink(w.handle);
    size_t at = (w.exStyle & WS_EX_TOPMOST) ? 0 : FirstNonTopmost();
    D().zorder.insert(D().zorder.begin() + static_cast<long>(at), w.handle);
}

void SetTopmost(WindowRec &w, bool topmost)
{
    if (topmost)
        w.exStyle |= WS_EX_TOPMOST;
    else
        w.exStyle &= ~WS_EX_TOPMOST;
    RaiseInBand(w);
}

void PlaceInZOrder(HWND hwnd, HWND insertAfter)
{
    WindowRec *w = Find(hwnd);
    if (!w || w->parent) return;
    if (insertAfter == HWND_TOPMOST) return SetTopmost(*w, true);
    if (insertAfter == HWND_NOTOPMOST) {
        if (w->exStyle & WS_EX_TOPMOST) SetTopmost(*w, false);  // no effect on a window outside the band
        return;
    }
    if (insertAfter == HWND_TOP) return RaiseInBand(*w);
    if (insertAfter == HWND_BOTTOM) {
        w->exStyle &= ~WS_EX_TOPMOST;  // a topmost window sent to the bottom leaves the band
        Unlink(hwnd);
        D().zorder.push_back(hwnd);
        return;
    }
    WindowRec *after = Find(insertAfter);
    if (!after || after->parent || insertAfter == hwnd) return;
    bool afterTopmost = after->exStyle & WS_EX_TOPMOST;
    if ((w->exStyle & WS_EX_TOPMOST) && !afterTopmost) w->exStyle &= ~WS_EX_TOPMOST;
    if (!(w->exStyle & WS_EX_TOPMOST) && afterTopmost) return RaiseInBand(*w);
    Unlink(hwnd);
    auto &z = D().zorder;
    z.insert(std::find(z.begin(), z.end(), insertAfter) + 1, hwnd);
}

WindowRec &Create(WindowRec rec, bool topmost)
{
    HWND handle = NewHandle<HWND>();
    rec.handle = handle;
    rec.alive = true;
    if (topmost) rec.exStyle |= WS_EX_TOPMOST;
    WindowRec &w = D().windows[Key(handle)] = std::move(rec);
    if (WindowRec *parent = Find(w.parent)) {
        w.exStyle &= ~WS_EX_TOPMOST;
        parent->children.insert(parent->children.begin(), w.handle);
    } else {
        w.parent = nullptr;
        RaiseInBand(w);
    }
    return w;
}

void ApplyExStyle(WindowRec &w, LONG exStyle)
{
    exStyle = (exStyle & ~WS_EX_TOPMOST) | (w.exStyle & WS_EX_TOPMOST);  // the band decides this bit
    if ((w.exStyle & WS_EX_LAYERED) && !(exStyle & WS_EX_LAYERED)) {
        w.layeredSet = false;  // clearing the layered bit drops the attributes
        w.perPixel = false;
        w.alpha = 0;
        w.colorKey = 0;
        w.layeredFlags = 0;
    }
    w.exStyle = exStyle;
}

static void Forget(WindowRec &w)
{
    HWND h = w.handle;
    w.alive = false;
    w.style &= ~WS_VISIBLE;
    Unlink(h);
    if (WindowRec *parent = Find(w.parent)) {
        auto &c = parent->children;
        c.erase(std::remove(c.begin(), c.end(), h), c.end());
    }
    RemoveTimersOf(h);
    RemoveHotkeysOf(h);
    auto &q = D().posted;
    q.erase(std::remove_if(q.begin(), q.end(), [h](const MSG &m) { return m.hwnd == h; }), q.end());
    if (w.region) FreeRegion(w.region);
    w.region = nullptr;
    if (D().foreground == h) D().foreground = nullptr;
}

static void SendDestroy(HWND hwnd)
{
    WindowRec *w = Find(hwnd);
    if (!w) return;
    Send(hwnd, WM_DESTROY, 0, 0, kSystemPid);
    w = Find(hwnd);
    if (!w) return;
    for (HWND child : std::vector<HWND>(w->children)) SendDestroy(child);
}

static void Finish(HWND hwnd, bool sendMessages)
{
    WindowRec *w = Find(hwnd);
    if (!w) return;
    for (HWND child : std::vector<HWND>(w->children)) Finish(child, sendMessages);
    w = Find(hwnd);
    if (!w) return;
    if (sendMessages) Send(hwnd, WM_NCDESTROY, 0, 0, kSystemPid);
    if ((w = Find(hwnd))) Forget(*w);
}

void DestroyTree(HWND hwnd, bool sendMessages)
{
    WindowRec *w = Find(hwnd);
    if (!w || w->beingDestroyed) return;
    w->beingDestroyed = true;
    w->style &= ~WS_VISIBLE;
    if (sendMessages) SendDestroy(hwnd);
    Finish(hwnd, sendMessages);
}

Leftovers ReclaimProgramProcess()
{
    Leftovers left;
    for (auto &entry : D().windows) left.windows += entry.second.alive && IsProgramWindow(entry.second);
    for (const TimerRec &t : D().timers) left.timers += !t.hwnd || (Find(t.hwnd) && IsProgramWindow(*Find(t.hwnd)));
    left.hooks = ProgramHookCount();
    for (const HotkeyRec &r : D().hotkeys) left.hotkeys += r.pid == kProgramPid;
    left.mutexHandles = static_cast<int>(D().mutexHandles.size());
    left.keyHandles = static_cast<int>(D().openKeys.size());
    for (auto &entry : D().windows)
        if (entry.second.alive && IsProgramWindow(entry.second)) DestroyTree(entry.second.handle, false);
    RemoveProgramHooks();
    auto &hk = D().hotkeys;
    hk.erase(std::remove_if(hk.begin(), hk.end(), [](const HotkeyRec &r) { return r.pid == kProgramPid; }), hk.end());
    auto &t = D().timers;
    t.erase(std::remove_if(t.begin(), t.end(), [](const TimerRec &r) { return !r.hwnd; }), t.end());
    CloseProgramMutexHandles();
    D().posted.clear();
    D().quitPending = false;
    D().classes.clear();
    D().menuTracking = false;
    D().openBoxes.clear();
    D().awareness = DpiAwareness::Unaware;
    D().loopDepth = 0;
    D().openKeys.clear();
    return left;
}

static void MoveBy(WindowRec &w, int dx, int dy)
{
    w.rect.left += dx;
    w.rect.right += dx;
    w.rect.top += dy;
    w.rect.bottom += dy;
    for (HWND c : w.children)
        if (WindowRec *child = Find(c)) MoveBy(*child, dx, dy);
}

static const ClassRec *FindClass(LPCWSTR name)
{
    for (const ClassRec &c : D().classes) {
        if (IS_INTRESOURCE(name) ? c.atom == static_cast<ATOM>(reinterpret_cast<uintptr_t>(name))
                                 : SameText(c.name, name))
            return &c;
    }
    return nullptr;
}

static void Show(WindowRec &w, bool show, bool activate)
{
    bool was = (w.style & WS_VISIBLE) != 0;
    if (show != was) {
        if (w.proc) Send(w.handle, WM_SHOWWINDOW, show ? TRUE : FALSE, 0, kSystemPid);
        if (!Find(w.handle)) return;
        if (show)
            w.style |= WS_VISIBLE;
        else
            w.style &= ~WS_VISIBLE;
        if (show) Invalidate(w, true);
    }
    if (!show && D().foreground == w.handle) D().foreground = nullptr;
    if (show && activate && !w.parent) {
        RaiseInBand(w);
        D().foreground = w.handle;
    }
}

static WindowRec *FindOrFail(HWND hwnd)
{
    WindowRec *w = Find(hwnd);
    if (!w) Fail(ERROR_INVALID_WINDOW_HANDLE);
    return w;
}

}  // namespace sim::detail

using namespace sim;
using namespace sim::detail;

ATOM WINAPI RegisterClassExW(const WNDCLASSEXW *wc)
{
    Log("RegisterClassExW", nullptr, {wc ? Text(IS_INTRESOURCE(wc->lpszClassName) ? L"" : wc->lpszClassName) : Text(L"")});
    DWORD error;
    if (Injected("RegisterClassExW", &error)) {
        Fail(error);
        return 0;
    }
    if (!wc || wc->cbSize != sizeof(WNDCLASSEXW) || !wc->lpszClassName || IS_INTRESOURCE(wc->lpszClassName)) {
        Fail(ERROR_INVALID_PARAMETER);
        return 0;
    }
    for (const ClassRec &c : D().classes) {
        if (SameText(c.name, wc->lpszClassName) && c.wc.hInstance == wc->hInstance) {
            Fail(ERROR_CLASS_ALREADY_EXISTS);
            return 0;
        }
    }
    ClassRec rec;
    rec.name = wc->lpszClassName;
    rec.wc = *wc;
    rec.atom = D().nextAtom++;
    D().classes.push_back(rec);
    return rec.atom;
}

HWND WINAPI CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x, int y,
                            int width, int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param)
{
    Log("CreateWindowExW", nullptr,
        {exStyle, ResourceName(className), Text(windowName), style, x, y, width, height, parent, menu, instance});
    DWORD error;
    if (Injected("CreateWindowExW", &error)) {
        Fail(error);
        return nullptr;
    }
    const ClassRec *cls = FindClass(className);
    if (!cls) {
        Fail(ERROR_CANNOT_FIND_WND_CLASS);
        return nullptr;
    }
    WindowRec *parentRec = (style & WS_CHILD) ? Find(parent) : nullptr;
    if ((style & WS_CHILD) && !parentRec) {
        Fail(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    if (x == CW_USEDEFAULT) x = 26, y = 26;
    if (width == CW_USEDEFAULT) width = 1024, height = 768;
    WindowRec rec;
    rec.pid = kProgramPid;
    rec.className = cls->name;
    rec.title = windowName ? windowName : L"";
    int ox = parentRec ? parentRec->rect.left : 0, oy = parentRec ? parentRec->rect.top : 0;
    rec.rect = {ox + x, oy + y, ox + x + width, oy + y + height};
    rec.style = static_cast<LONG>(style & ~WS_VISIBLE);
    rec.exStyle = static_cast<LONG>(exStyle);
    rec.parent = parentRec ? parentRec->handle : nullptr;
    rec.proc = cls->wc.lpfnWndProc;
    rec.classBrush = cls->wc.hbrBackground;
    rec.instance = instance;
    rec.id = parentRec ? reinterpret_cast<LONG_PTR>(menu) : 0;
    HWND h = Create(std::move(rec), exStyle & WS_EX_TOPMOST).handle;

    CREATESTRUCTW cs{param, instance, menu, parent, height, width, y, x, static_cast<LONG>(style),
                     windowName, className, exStyle};
    if (!Send(h, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs), kSystemPid)) {
        DestroyTree(h, true);
        return nullptr;
    }
    RECT client = Find(h) ? Find(h)->rect : RECT{};
    Send(h, WM_NCCALCSIZE, FALSE, reinterpret_cast<LPARAM>(&client), kSystemPid);
    if (!Find(h) || Send(h, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs), kSystemPid) == -1) {
        DestroyTree(h, true);
        return nullptr;
    }
    Send(h, WM_SIZE, 0, MAKELPARAM(width, height), kSystemPid);
    Send(h, WM_MOVE, 0, MAKELPARAM(x, y), kSystemPid);
    WindowRec *w = Find(h);
    if (w && (style & WS_VISIBLE)) Show(*w, true, !(exStyle & WS_EX_NOACTIVATE));
    return w ? h : nullptr;
}

BOOL WINAPI DestroyWindow(HWND hwnd)
{
    Log("DestroyWindow", hwnd);
    WindowRec *w = FindOrFail(hwnd);
    if (!w) return FALSE;
    if (!IsProgramWindow(*w)) {
        Fail(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    DestroyTree(hwnd, true);
    return TRUE;
}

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
    BOOL was = (w->style & WS_VISIBLE) ? TRUE : FALSE;
    bool show = command != SW_HIDE;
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
    return w->pid + 1;
}

int WINAPI GetClassNameW(HWND hwnd, LPWSTR className, int maxCount)
{
    Log("GetClassNameW", hwnd, {maxCount});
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
    if (text && maxCount > 0) text[0] = L'\0';
    WindowRec *w = FindOrFail(hwnd);
    if (!w || !text || maxCount <= 0) return 0;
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

static LONG ChangeStyle(WindowRec &w, int index, LONG value)
{
    LONG old = index == GWL_EXSTYLE ? w.exStyle : w.style;
    if (w.refusesStyleChanges) return old;  // the owner strips the change in WM_STYLECHANGING
    STYLESTRUCT ss{static_cast<DWORD>(old), static_cast<DWORD>(value)};
    HWND h = w.handle;
    Send(h, WM_STYLECHANGING, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&ss), kProgramPid);
    WindowRec *now = Find(h);
    if (!now) return old;
    if (index == GWL_EXSTYLE)
        ApplyExStyle(*now, static_cast<LONG>(ss.styleNew));
    else
        now->style = static_cast<LONG>(ss.styleNew);
    Send(h, WM_STYLECHANGED, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&ss), kProgramPid);
    return old;
}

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
    if (!(w->exStyle & WS_EX_LAYERED) || w->perPixel) {
        Fail(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    w->layeredSet = true;
    w->colorKey = colorKey;
    w->alpha = alpha;
    w->layeredFlags = flags;
    return TRUE;
}

BOOL WINAPI SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags)
{
    Log("SetWindowPos", hwnd, {insertAfter, x, y, cx, cy, flags});
    WindowRec *w = FindOrFail(hwnd);
    if (!w) return FALSE;
    if (hwnd == D().desktopWindow) {
        Fail(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    if (!(flags & SWP_NOMOVE)) {
        WindowRec *parent = Find(w->parent);
        int nx = (parent ? parent->rect.left : 0) + x, ny = (parent ? parent->rect.top : 0) + y;
        MoveBy(*w, nx - w->rect.left, ny - w->rect.top);
    }
    if (!(flags & SWP_NOSIZE)) {
        w->rect.right = w->rect.left + cx;
        w->rect.bottom = w->rect.top + cy;
    }
    if (!(flags & SWP_NOZORDER)) PlaceInZOrder(hwnd, insertAfter);
    if (flags & SWP_SHOWWINDOW) Show(*w, true, false);
    if (flags & SWP_HIDEWINDOW) Show(*w, false, false);
    if (!(w = Find(hwnd))) return TRUE;
    if (!(flags & SWP_NOACTIVATE) && IsVisible(*w) && !w->parent) D().foreground = hwnd;
    if (!(flags & (SWP_NOSIZE | SWP_NOREDRAW)) && IsVisible(*w)) Invalidate(*w, true);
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

namespace sim {

HWND CreateForeignWindow(const WindowSpec &spec)
{
    WindowRec rec;
    rec.pid = spec.pid;
    rec.className = spec.className;
    rec.title = spec.title;
    rec.rect = spec.rect;
    rec.style = spec.style | (spec.hidden ? 0 : static_cast<LONG>(WS_VISIBLE));
    if (spec.parent) rec.style |= WS_CHILD;
    rec.exStyle = spec.exStyle;
    rec.parent = spec.parent;
    bool layered = spec.exStyle & WS_EX_LAYERED;
    rec.perPixel = layered && spec.perPixel;
    rec.layeredSet = layered && spec.attributesSet;
    if (rec.layeredSet) {
        rec.alpha = spec.alpha;
        rec.colorKey = spec.colorKey;
        rec.layeredFlags = spec.layeredFlags;
    }
    rec.refusesStyleChanges = spec.refusesStyleChanges;
    return Create(std::move(rec), spec.exStyle & WS_EX_TOPMOST).handle;
}

void DestroyForeignWindow(HWND hwnd) { DestroyTree(hwnd, false); }

void SetExStyleAsOwner(HWND hwnd, LONG exStyle)
{
    if (WindowRec *w = Find(hwnd)) {
        bool topmost = exStyle & WS_EX_TOPMOST;
        ApplyExStyle(*w, exStyle);
        if (topmost != ((w->exStyle & WS_EX_TOPMOST) != 0)) SetTopmost(*w, topmost);
    }
}

void SetLayeredAsOwner(HWND hwnd, COLORREF colorKey, BYTE alpha, DWORD flags)
{
    if (WindowRec *w = Find(hwnd)) {
        w->layeredSet = true;
        w->perPixel = false;
        w->colorKey = colorKey;
        w->alpha = alpha;
        w->layeredFlags = flags;
    }
}

void SetPerPixel(HWND hwnd, bool perPixel)
{
    if (WindowRec *w = Find(hwnd)) w->perPixel = perPixel;
}

void SetRefusesStyleChanges(HWND hwnd, bool refuses)
{
    if (WindowRec *w = Find(hwnd)) w->refusesStyleChanges = refuses;
}

void SetWindowRectAsOwner(HWND hwnd, RECT rect)
{
    if (WindowRec *w = Find(hwnd)) {
        MoveBy(*w, rect.left - w->rect.left, rect.top - w->rect.top);
        w->rect = rect;
    }
}

void SetTitleAsOwner(HWND hwnd, const std::wstring &title)
{
    if (WindowRec *w = Find(hwnd)) w->title = title;
}

WindowView Inspect(HWND hwnd)
{
    WindowView v;
    auto it = D().windows.find(Key(hwnd));
    if (!hwnd || it == D().windows.end()) return v;
    const WindowRec &w = it->second;
    v.exists = w.alive;
    v.pid = w.pid;
    v.className = w.className;
    v.title = w.title;
    v.rect = w.rect;
    v.style = w.style;
    v.exStyle = w.exStyle;
    v.parent = w.parent;
    v.visible = w.alive && IsVisible(w);
    v.topmost = w.alive && !w.parent && (w.exStyle & WS_EX_TOPMOST);
    auto &z = D().zorder;
    auto at = std::find(z.begin(), z.end(), hwnd);
    v.zIndex = at == z.end() ? -1 : static_cast<int>(at - z.begin());
    v.layeredSet = w.layeredSet;
    v.alpha = w.alpha;
    v.colorKey = w.colorKey;
    v.layeredFlags = w.layeredFlags;
    v.perPixel = w.perPixel;
    v.refusesStyleChanges = w.refusesStyleChanges;
    if (w.region && D().gdiObjects.count(Key(w.region))) v.region = D().gdiObjects[Key(w.region)].region;
    v.redrawCount = w.redrawCount;
    v.paintsBegun = w.paintsBegun;
    v.paintsEnded = w.paintsEnded;
    v.paintMismatches = w.paintMismatches;
    v.invalid = w.invalid;
    return v;
}

std::vector<HWND> ZOrder() { return D().zorder; }

std::vector<HWND> ProgramWindows()
{
    std::vector<HWND> out;
    for (auto &entry : D().windows)
        if (entry.second.alive && IsProgramWindow(entry.second)) out.push_back(entry.second.handle);
    return out;
}

HWND FindWindowOfClass(const std::wstring &className)
{
    for (auto &entry : D().windows)
        if (entry.second.alive && entry.second.className == className) return entry.second.handle;
    return nullptr;
}

const std::vector<ReceivedMessage> &MessagesOf(HWND hwnd)
{
    static const std::vector<ReceivedMessage> none;
    auto it = D().windows.find(Key(hwnd));
    return it == D().windows.end() ? none : it->second.received;
}

int CountMessages(HWND hwnd, UINT message)
{
    int n = 0;
    for (const ReceivedMessage &m : MessagesOf(hwnd)) n += m.message == message;
    return n;
}

const std::vector<PaintOp> &PaintOpsOf(HWND hwnd)
{
    static const std::vector<PaintOp> none;
    auto it = D().windows.find(Key(hwnd));
    return it == D().windows.end() ? none : it->second.paintOps;
}

HWND DesktopWindow() { return D().desktopWindow; }

}  // namespace sim
