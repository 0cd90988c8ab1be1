// Window classes, creating the program's windows with their creation messages, destroying windows,
// and reclaiming what a program held when its process ends.
#include "desktop.h"

#include <algorithm>

namespace sim::detail {

// Gives the record a fresh handle and links it in exactly one place: the children of a live
// parent, or the top-level z-order. A parent that is not found makes the window top-level.
WindowRec &Create(WindowRec rec, bool topmost)
{
    HWND handle = NewHandle<HWND>();
    rec.handle = handle;
    rec.alive = true;
    if (topmost) rec.exStyle |= WS_EX_TOPMOST;
    // rec is moved from here, so everything below has to work on the stored record w.
    WindowRec &w = D().windows[Key(handle)] = std::move(rec);
    if (WindowRec *parent = Find(w.parent)) {
        // The topmost band exists only in the top-level z-order, so a child loses the bit even
        // when topmost was asked for.
        w.exStyle &= ~WS_EX_TOPMOST;
        // Sibling lists run top first, so a new child starts above its siblings.
        parent->children.insert(parent->children.begin(), w.handle);
    } else {
        w.parent = nullptr;
        RaiseInBand(w);
    }
    return w;
}

// Marks the record dead instead of erasing it from the map. Find then treats the handle as
// unknown, while references held by callers and the loop in ReclaimProgramProcess stay valid.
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
    // Cleared so that the region cannot be released a second time through this record.
    w.region = nullptr;
    if (D().foreground == h) D().foreground = nullptr;
}

// Sends WM_DESTROY to a parent before its children. The handler may destroy windows itself, so the
// record is looked up again after the message, and the walk uses a copy of the child list.
static void SendDestroy(HWND hwnd)
{
    WindowRec *w = Find(hwnd);
    if (!w) return;
    Send(hwnd, WM_DESTROY, 0, 0, kSystemPid);
    w = Find(hwnd);
    if (!w) return;
    for (HWND child : std::vector<HWND>(w->children)) SendDestroy(child);
}

// Works from the children up: for a parent P with a child C, WM_DESTROY goes to P then C, but
// WM_NCDESTROY to C then P. The list is copied because Forget removes each child from it.
static void Finish(HWND hwnd, bool sendMessages)
{
    WindowRec *w = Find(hwnd);
    if (!w) return;
    for (HWND child : std::vector<HWND>(w->children)) Finish(child, sendMessages);
    w = Find(hwnd);
    if (!w) return;
    if (sendMessages) Send(hwnd, WM_NCDESTROY, 0, 0, kSystemPid);
    // The WM_NCDESTROY handler may already have ended the window; Forget must only run on a live
    // one.
    if ((w = Find(hwnd))) Forget(*w);
}

void DestroyTree(HWND hwnd, bool sendMessages)
{
    WindowRec *w = Find(hwnd);
    // A handler that destroys its own window again during WM_DESTROY comes back here and is turned
    // away, so the messages are not sent twice.
    if (!w || w->beingDestroyed) return;
    w->beingDestroyed = true;
    w->style &= ~WS_VISIBLE;
    if (sendMessages) SendDestroy(hwnd);
    Finish(hwnd, sendMessages);
}

// Counts what the program still held, then releases it. Each count has to be taken before its
// container is cleared or its windows are destroyed, or it would come out as zero.
Leftovers ReclaimProgramProcess()
{
    Leftovers left;
    for (auto &entry : D().windows) left.windows += entry.second.alive && IsProgramWindow(entry.second);
    // A timer counts when it has no window or when its window is a live one of the program.
    for (const TimerRec &t : D().timers) left.timers += !t.hwnd || (Find(t.hwnd) && IsProgramWindow(*Find(t.hwnd)));
    left.hooks = ProgramHookCount();
    for (const HotkeyRec &r : D().hotkeys) left.hotkeys += r.pid == kProgramPid;
    left.mutexHandles = static_cast<int>(D().mutexHandles.size());
    left.keyHandles = static_cast<int>(D().openKeys.size());
    left.tokenHandles = static_cast<int>(D().tokenHandles.size());
    D().tokenHandles.clear();
    left.winEventHooks = static_cast<int>(D().winEventHooks.size());
    left.processHandles = static_cast<int>(D().processHandles.size());
    D().winEventHooks.clear();
    D().winEvents.clear();
    D().processHandles.clear();
    // Destroys without messages, so no window procedure runs for the ended process. Children taken
    // down along with their parent are already dead when the loop reaches them and are skipped.
    for (auto &entry : D().windows)
        if (entry.second.alive && IsProgramWindow(entry.second)) DestroyTree(entry.second.handle, false);
    RemoveProgramHooks();
    auto &hk = D().hotkeys;
    hk.erase(std::remove_if(hk.begin(), hk.end(), [](const HotkeyRec &r) { return r.pid == kProgramPid; }), hk.end());
    auto &t = D().timers;
    // This pass takes only the timers without a window; those of a window are left to Forget.
    t.erase(std::remove_if(t.begin(), t.end(), [](const TimerRec &r) { return !r.hwnd; }), t.end());
    CloseProgramMutexHandles();
    D().posted.clear();
    D().quitPending = false;
    // With the classes gone, a later run can register the same names without
    // ERROR_CLASS_ALREADY_EXISTS.
    D().classes.clear();
    D().menuTracking = false;
    D().openBoxes.clear();
    D().awareness = DpiAwareness::Unaware;
    D().loopDepth = 0;
    D().openKeys.clear();
    return left;
}

// Accepts a name or an atom packed into the pointer. The first match in registration order wins,
// whatever its instance. The result points into the class list, so it must not be kept across a
// registration.
static const ClassRec *FindClass(LPCWSTR name)
{
    for (const ClassRec &c : D().classes) {
        if (IS_INTRESOURCE(name) ? c.atom == static_cast<ATOM>(reinterpret_cast<uintptr_t>(name))
                                 : SameText(c.name, name))
            return &c;
    }
    return nullptr;
}

}  // namespace sim::detail

using namespace sim;
using namespace sim::detail;

ATOM WINAPI RegisterClassExW(const WNDCLASSEXW *wc)
{
    Log("RegisterClassExW", nullptr, {wc ? Text(IS_INTRESOURCE(wc->lpszClassName) ? L"" : wc->lpszClassName) : Text(L"")});
    DWORD error;
    // An injected failure comes before the argument checks, so its error wins even when the
    // arguments are bad too.
    if (Injected("RegisterClassExW", &error)) {
        Fail(error);
        return 0;
    }
    if (!wc || wc->cbSize != sizeof(WNDCLASSEXW) || !wc->lpszClassName || IS_INTRESOURCE(wc->lpszClassName)) {
        Fail(ERROR_INVALID_PARAMETER);
        return 0;
    }
    for (const ClassRec &c : D().classes) {
        // A duplicate needs both the same name and the same instance; the same name under another
        // instance gets an atom of its own.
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

// Sends WM_NCCREATE, WM_NCCALCSIZE, WM_CREATE, WM_SIZE and WM_MOVE in that order, then shows the
// window if asked. Any handler may destroy the window, so only the handle is kept and it is looked
// up again between messages.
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
    // Without WS_CHILD the parent argument is not recorded, though handlers still see it in
    // CREATESTRUCTW.
    WindowRec *parentRec = (style & WS_CHILD) ? Find(parent) : nullptr;
    if ((style & WS_CHILD) && !parentRec) {
        Fail(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    // x alone decides: CW_USEDEFAULT there replaces y too, whatever was passed. Width does the
    // same for height.
    if (x == CW_USEDEFAULT) x = 26, y = 26;
    if (width == CW_USEDEFAULT) width = 1024, height = 768;
    WindowRec rec;
    rec.pid = kProgramPid;
    rec.className = cls->name;
    rec.title = windowName ? windowName : L"";
    int ox = parentRec ? parentRec->rect.left : 0, oy = parentRec ? parentRec->rect.top : 0;
    // Rectangles are kept in screen coordinates: with a parent at left 100, x 10 and width 200
    // give left 110 and right 310.
    rec.rect = {ox + x, oy + y, ox + x + width, oy + y + height};
    // The visible bit is held back for Show below, which sends WM_SHOWWINDOW and repaints only
    // when the bit changes.
    rec.style = static_cast<LONG>(style & ~WS_VISIBLE);
    rec.exStyle = static_cast<LONG>(exStyle);
    rec.parent = parentRec ? parentRec->handle : nullptr;
    rec.proc = cls->wc.lpfnWndProc;
    rec.classBrush = cls->wc.hbrBackground;
    rec.instance = instance;
    // For a child window the menu argument carries its identifier.
    rec.id = parentRec ? reinterpret_cast<LONG_PTR>(menu) : 0;
    HWND h = Create(std::move(rec), exStyle & WS_EX_TOPMOST).handle;

    CREATESTRUCTW cs{param, instance, menu, parent, height, width, y, x, static_cast<LONG>(style),
                     windowName, className, exStyle};
    if (!Send(h, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs), kSystemPid)) {
        DestroyTree(h, true);
        return nullptr;
    }
    // A local copy: what the WM_NCCALCSIZE handler writes does not reach the record.
    RECT client = Find(h) ? Find(h)->rect : RECT{};
    Send(h, WM_NCCALCSIZE, FALSE, reinterpret_cast<LPARAM>(&client), kSystemPid);
    if (!Find(h) || Send(h, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs), kSystemPid) == -1) {
        // Does nothing if the window is already gone, which is one of the ways to get here.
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

namespace sim {

// Returns a copy, so the result outlives later changes to the class list.
std::optional<WNDCLASSEXW> RegisteredClass(const std::wstring &className)
{
    const ClassRec *c = FindClass(className.c_str());
    if (!c) return std::nullopt;
    return c->wc;
}

}  // namespace sim
