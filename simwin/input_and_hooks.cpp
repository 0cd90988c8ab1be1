// Input: cursor, keys held, window under a point, foreground, the low-level mouse hook chain, hotkeys.
#include "desktop.h"

#include <algorithm>

namespace sim::detail {

static bool Contains(const RECT &r, POINT pt)
{
    return pt.x >= r.left && pt.x < r.right && pt.y >= r.top && pt.y < r.bottom;
}

// A region narrows the area in which a window can be hit. A window without one, or whose region
// handle is no longer among the GDI objects, counts with its whole rectangle.
static bool InRegion(const WindowRec &w, POINT pt)
{
    if (!w.region || !D().gdiObjects.count(Key(w.region))) return true;
    const RegionInfo &r = D().gdiObjects[Key(w.region)].region;
    // Region coordinates start at the window's own corner, so the screen point is shifted first:
    // with the window at (100,50), the point (130,60) is tested as (30,10).
    POINT local{pt.x - w.rect.left, pt.y - w.rect.top};
    return Contains(RECT{r.left, r.top, r.right, r.bottom}, local);
}

// Goes down into the first visible, enabled child that holds the point and returns the deepest
// such window. Child rectangles are compared with the unshifted point, so they must be in screen
// coordinates too. A disabled child is passed over, which leaves the hit to a later sibling or to
// the parent.
static HWND Descend(WindowRec &w, POINT pt)
{
    for (HWND c : w.children) {
        WindowRec *child = Find(c);
        if (child && (child->style & WS_VISIBLE) && !(child->style & WS_DISABLED) && Contains(child->rect, pt))
            return Descend(*child, pt);
    }
    return w.handle;
}

HWND HitWindow(POINT pt)
{
    // The loop runs over a copy because WM_NCHITTEST below runs a window procedure, which may
    // create, destroy or reorder windows and so change the list.
    for (HWND h : std::vector<HWND>(D().zorder)) {
        WindowRec *w = Find(h);
        if (!w || !IsVisible(*w) || !Contains(w->rect, pt) || !InRegion(*w, pt)) continue;
        const LONG clickThrough = WS_EX_LAYERED | WS_EX_TRANSPARENT;
        // The mouse passes through only when both styles are set; a window with just one of them
        // still takes the hit.
        if ((w->exStyle & clickThrough) == clickThrough) continue;
        if (w->proc && Send(h, WM_NCHITTEST, 0, MAKELPARAM(pt.x, pt.y), kSystemPid) == HTTRANSPARENT) continue;
        // Looked up again since the procedure may have destroyed the window; the search then goes
        // on with the next one.
        if ((w = Find(h))) return Descend(*w, pt);
    }
    return D().desktopWindow;
}

// The codes without a side answer for both sides: while only VK_RCONTROL is held, VK_CONTROL reads
// as down and VK_LCONTROL as up.
static bool KeyDown(int vk)
{
    auto down = [](int k) {
        auto it = D().keysDown.find(k);
        return it != D().keysDown.end() && it->second;
    };
    switch (vk) {
    case VK_CONTROL: return down(VK_CONTROL) || down(VK_LCONTROL) || down(VK_RCONTROL);
    case VK_SHIFT: return down(VK_SHIFT) || down(VK_LSHIFT) || down(VK_RSHIFT);
    case VK_MENU: return down(VK_MENU) || down(VK_LMENU) || down(VK_RMENU);
    default: return down(vk);
    }
}

// Calls the hooks of the newest run from `index` on until one gives the answer. A program hook
// ends the loop here: later hooks get their turn when its procedure calls CallNextHookEx, which
// comes back in at the next position. A hook of the other process has no procedure to call, so its
// stored answer decides. A result of 0 means that nobody took the event. There must be a run in
// hookRuns.
static LRESULT CallHookAt(size_t index, int code, WPARAM wParam, LPARAM lParam)
{
    HookRun &run = D().hookRuns.back();
    for (; index < run.chain.size(); ++index) {
        auto it = std::find_if(D().hooks.begin(), D().hooks.end(),
                               [&](const HookRec &h) { return h.handle == run.chain[index]; });
        if (it == D().hooks.end()) continue;  // unhooked meanwhile
        // Stored before the procedure runs, because CallNextHookEx reads it to find out where to
        // go on.
        run.position = index;
        if (it->pid != kProgramPid) {
            ++it->calls;
            if (it->otherAnswer == HookAnswer::Swallow) return 1;
            continue;  // another program's hook that passes the event on
        }
        return it->proc(code, wParam, lParam);
    }
    return 0;
}

// The chain is a list of handles taken once per event, so a hook installed while the event is
// under way isn't called for it. Runs form a stack: a mouse event raised inside a hook procedure
// gets its own run, and the outer one is on top again after the pop.
static LRESULT RunMouseChain(UINT message, MSLLHOOKSTRUCT &info)
{
    HookRun run;
    for (const HookRec &h : D().hooks)
        if (h.idHook == WH_MOUSE_LL) run.chain.push_back(h.handle);
    D().hookRuns.push_back(run);
    LRESULT result = CallHookAt(0, HC_ACTION, message, reinterpret_cast<LPARAM>(&info));
    D().hookRuns.pop_back();
    return result;
}

// Returns true if a hook swallowed the event, and then no window gets a message. Otherwise the
// message is only posted, so the target's procedure sees it when the queue is read.
static bool MouseEvent(POINT pt, UINT message, int delta)
{
    // Set before the hooks run, so GetCursorPos inside a hook procedure already gives the new
    // point. It stays there even if the event is swallowed.
    D().cursor = pt;
    MSLLHOOKSTRUCT info{};
    info.pt = pt;
    // The delta belongs in the high word. The cast to WORD cuts a negative one to 16 bits: -120
    // becomes 0xFF88, and mouseData 0xFF880000.
    info.mouseData = static_cast<DWORD>(static_cast<WORD>(delta)) << 16;
    info.time = static_cast<DWORD>(D().now);
    if (RunMouseChain(message, info) != 0) return true;
    HWND target = HitWindow(pt);
    WindowRec *w = Find(target);
    if (!w) return false;
    WORD keys = static_cast<WORD>((KeyDown(VK_CONTROL) ? MK_CONTROL : 0) | (KeyDown(VK_SHIFT) ? MK_SHIFT : 0));
    if (message == WM_MOUSEMOVE) {
        // A move is measured from the window's corner, a wheel turn from the screen's: over a
        // window at (100,50), the point (130,60) is posted as (30,10) for a move and as (130,60)
        // for the wheel.
        Post(target, message, keys, MAKELPARAM(pt.x - w->rect.left, pt.y - w->rect.top), kSystemPid);
    } else {
        Post(target, message, MAKEWPARAM(keys, static_cast<WORD>(delta)), MAKELPARAM(pt.x, pt.y), kSystemPid);
    }
    return false;
}

void RemoveProgramHooks()
{
    auto &h = D().hooks;
    h.erase(std::remove_if(h.begin(), h.end(), [](const HookRec &r) { return r.pid == kProgramPid; }), h.end());
}

void RemoveHotkeysOf(HWND hwnd)
{
    auto &hk = D().hotkeys;
    hk.erase(std::remove_if(hk.begin(), hk.end(), [hwnd](const HotkeyRec &r) { return hwnd && r.hwnd == hwnd; }),
             hk.end());
}

// MOD_NOREPEAT is masked out because the list keeps it as a separate flag; the same keys with and
// without it are one combination. The result points into the vector and is void once the list
// changes.
static HotkeyRec *FindCombination(UINT modifiers, UINT vk)
{
    for (HotkeyRec &r : D().hotkeys)
        if (r.modifiers == (modifiers & ~MOD_NOREPEAT) && r.vk == vk) return &r;
    return nullptr;
}

}  // namespace sim::detail

using namespace sim;
using namespace sim::detail;

BOOL WINAPI GetCursorPos(LPPOINT point)
{
    Log("GetCursorPos", nullptr);
    DWORD error;
    if (Injected("GetCursorPos", &error) || !point) {
        Fail(point ? error : ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *point = D().cursor;
    return TRUE;
}

SHORT WINAPI GetAsyncKeyState(int key)
{
    Log("GetAsyncKeyState", nullptr, {key});
    return KeyDown(key) ? static_cast<SHORT>(0x8000) : 0;
}

HWND WINAPI WindowFromPoint(POINT point)
{
    Log("WindowFromPoint", nullptr, {point.x, point.y});
    return HitWindow(point);
}

HWND WINAPI GetAncestor(HWND hwnd, UINT flags)
{
    Log("GetAncestor", hwnd, {flags});
    WindowRec *w = Find(hwnd);
    if (!w) {
        Fail(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    if (hwnd == D().desktopWindow) return nullptr;
    switch (flags) {
    case GA_PARENT: return w->parent ? w->parent : D().desktopWindow;
    case GA_ROOT:
    case GA_ROOTOWNER: return RootOf(hwnd);
    default: return nullptr;
    }
}

HWND WINAPI GetForegroundWindow(void)
{
    Log("GetForegroundWindow", nullptr);
    // The stored handle can outlive its window, so a foreground window that is gone reads as none.
    return Find(D().foreground) ? D().foreground : nullptr;
}

BOOL WINAPI SetForegroundWindow(HWND hwnd)
{
    Log("SetForegroundWindow", hwnd);
    if (!Find(hwnd)) return FALSE;
    HWND root = RootOf(hwnd);
    D().foreground = root;
    PlaceInZOrder(root, HWND_TOP);
    return TRUE;
}

HHOOK WINAPI SetWindowsHookExW(int idHook, HOOKPROC proc, HINSTANCE module, DWORD threadId)
{
    Log("SetWindowsHookExW", nullptr, {idHook, reinterpret_cast<const void *>(proc), module, threadId});
    DWORD error;
    if (Injected("SetWindowsHookExW", &error)) {
        Fail(error);
        return nullptr;
    }
    if (!proc) {
        Fail(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    HookRec rec;
    rec.handle = NewHandle<HHOOK>();
    rec.idHook = idHook;
    rec.proc = proc;
    rec.pid = kProgramPid;
    D().hooks.insert(D().hooks.begin(), rec);  // the newest hook is called first
    return rec.handle;
}

LRESULT WINAPI CallNextHookEx(HHOOK hook, int code, WPARAM wParam, LPARAM lParam)
{
    Log("CallNextHookEx", nullptr, {hook, code, static_cast<long long>(wParam)});
    if (D().hookRuns.empty()) return 0;
    // CallHookAt moves the position as it goes. Putting it back lets a procedure that calls
    // CallNextHookEx twice reach the same next hook both times.
    size_t saved = D().hookRuns.back().position;
    LRESULT result = CallHookAt(saved + 1, code, wParam, lParam);
    D().hookRuns.back().position = saved;
    return result;
}

BOOL WINAPI UnhookWindowsHookEx(HHOOK hook)
{
    Log("UnhookWindowsHookEx", nullptr, {hook});
    auto &h = D().hooks;
    auto it = std::find_if(h.begin(), h.end(), [&](const HookRec &r) { return r.handle == hook && r.pid == kProgramPid; });
    if (it == h.end()) {
        Fail(ERROR_INVALID_HOOK_HANDLE);
        return FALSE;
    }
    h.erase(it);
    return TRUE;
}

BOOL WINAPI RegisterHotKey(HWND hwnd, int id, UINT modifiers, UINT vk)
{
    Log("RegisterHotKey", hwnd, {id, modifiers, vk});
    DWORD error;
    if (Injected("RegisterHotKey", &error)) {
        Fail(error);
        return FALSE;
    }
    WindowRec *w = Find(hwnd);
    if (hwnd && !w) {
        Fail(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    if (w && !IsProgramWindow(*w)) {
        Fail(ERROR_WINDOW_OF_OTHER_THREAD);
        return FALSE;
    }
    HotkeyRec *held = FindCombination(modifiers, vk);
    // A combination has one holder at a time. The program may register it again under the same
    // window and id, and the old record is then replaced below.
    if (held && !(held->pid == kProgramPid && held->hwnd == hwnd && held->id == id)) {
        Fail(ERROR_HOTKEY_ALREADY_REGISTERED);
        return FALSE;
    }
    auto &hk = D().hotkeys;
    // The same window and id may have stood for other keys until now, and that record goes. `held`
    // must not be used after this, since the erase shifts the vector.
    hk.erase(std::remove_if(hk.begin(), hk.end(),
                            [&](const HotkeyRec &r) { return r.pid == kProgramPid && r.hwnd == hwnd && r.id == id; }),
             hk.end());
    hk.push_back({hwnd, id, modifiers & ~MOD_NOREPEAT, vk, (modifiers & MOD_NOREPEAT) != 0, kProgramPid});
    return TRUE;
}

BOOL WINAPI UnregisterHotKey(HWND hwnd, int id)
{
    Log("UnregisterHotKey", hwnd, {id});
    auto &hk = D().hotkeys;
    auto it = std::find_if(hk.begin(), hk.end(),
                           [&](const HotkeyRec &r) { return r.pid == kProgramPid && r.hwnd == hwnd && r.id == id; });
    if (it == hk.end()) {
        Fail(ERROR_HOTKEY_NOT_REGISTERED);
        return FALSE;
    }
    hk.erase(it);
    return TRUE;
}

namespace sim {

void SetCursorPosition(POINT pt) { D().cursor = pt; }

void HoldKey(int vk, bool down) { D().keysDown[vk] = down; }

void HoldKeys(std::initializer_list<int> vks)
{
    for (int vk : vks) D().keysDown[vk] = true;
}

void ReleaseAllKeys() { D().keysDown.clear(); }

void SetForeground(HWND hwnd) { D().foreground = hwnd; }

bool TurnWheel(POINT pt, int delta, bool horizontal)
{
    return MouseEvent(pt, horizontal ? WM_MOUSEHWHEEL : WM_MOUSEWHEEL, delta);
}

bool MoveMouse(POINT pt) { return MouseEvent(pt, WM_MOUSEMOVE, 0); }

HHOOK InstallOtherProcessHook(HookAnswer answer)
{
    HookRec rec;
    rec.handle = NewHandle<HHOOK>();
    rec.idHook = WH_MOUSE_LL;
    rec.pid = kOtherPid;
    rec.otherAnswer = answer;
    D().hooks.insert(D().hooks.begin(), rec);
    return rec.handle;
}

void RemoveOtherProcessHook(HHOOK hook)
{
    auto &h = D().hooks;
    h.erase(std::remove_if(h.begin(), h.end(), [&](const HookRec &r) { return r.handle == hook; }), h.end());
}

int OtherHookCalls(HHOOK hook)
{
    for (const HookRec &h : D().hooks)
        if (h.handle == hook) return h.calls;
    return 0;
}

int ProgramHookCount()
{
    int n = 0;
    for (const HookRec &h : D().hooks) n += h.pid == kProgramPid;
    return n;
}

std::vector<HotkeyView> Hotkeys()
{
    std::vector<HotkeyView> out;
    for (const HotkeyRec &r : D().hotkeys) out.push_back({r.hwnd, r.id, r.modifiers, r.vk, r.noRepeat, r.pid});
    return out;
}

// Returns how many WM_HOTKEY messages it asks for: 0 if the combination is free or held by the
// other process, 1 for a hotkey with the no-repeat flag, otherwise `repeats`, but at least 1.
int PressHotkey(UINT modifiers, UINT vk, int repeats)
{
    HotkeyRec *r = FindCombination(modifiers, vk);
    if (!r || r->pid != kProgramPid) return 0;
    int count = r->noRepeat ? 1 : std::max(repeats, 1);
    HWND hwnd = r->hwnd;
    WPARAM id = static_cast<WPARAM>(r->id);
    // Modifiers go in the low word and the key in the high word: Ctrl+Alt (3) with VK_F5 (0x74)
    // gives 0x00740003.
    LPARAM lParam = MAKELPARAM(r->modifiers, vk);
    for (int i = 0; i < count; ++i) Post(hwnd, WM_HOTKEY, id, lParam, kSystemPid);
    return count;
}

// Claims the keys for the other process, so that the program's RegisterHotKey fails with
// ERROR_HOTKEY_ALREADY_REGISTERED. Returns false if the combination already has a holder.
bool TakeHotkey(UINT modifiers, UINT vk)
{
    if (FindCombination(modifiers, vk)) return false;
    D().hotkeys.push_back({nullptr, 0, modifiers & ~MOD_NOREPEAT, vk, (modifiers & MOD_NOREPEAT) != 0, kOtherPid});
    return true;
}

}  // namespace sim
