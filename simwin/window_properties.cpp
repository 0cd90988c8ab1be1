// Window properties (SetPropW and its kin, also on other programs' windows) and EnumWindows.
#include "desktop.h"

namespace sim::detail {

// A name is a string or, in the low word of the pointer, an atom.
static std::wstring PropName(LPCWSTR name)
{
    uintptr_t value = reinterpret_cast<uintptr_t>(name);
    // Atoms get a text key: 0xC001 becomes "#49153". The test must come first, since such a value
    // is no address to read from. Null would become "#0", so callers turn it away beforehand.
    if (value <= 0xFFFF) return L"#" + std::to_wstring(value);
    return name;
}

}  // namespace sim::detail

using namespace sim;
using namespace sim::detail;

// Replaces a value already stored under the name. An unknown window sets the last error here,
// while GetPropW and RemovePropW just return null.
BOOL WINAPI SetPropW(HWND hwnd, LPCWSTR name, HANDLE data)
{
    Log("SetPropW", hwnd, {Text(reinterpret_cast<uintptr_t>(name) > 0xFFFF ? name : L""), data});
    WindowRec *w = FindOrFail(hwnd);
    if (!w || !name) return FALSE;
    w->props[PropName(name)] = data;
    return TRUE;
}

HANDLE WINAPI GetPropW(HWND hwnd, LPCWSTR name)
{
    Log("GetPropW", hwnd, {Text(reinterpret_cast<uintptr_t>(name) > 0xFFFF ? name : L"")});
    WindowRec *w = Find(hwnd);
    if (!w || !name) return nullptr;
    auto it = w->props.find(PropName(name));
    // A missing property and one stored as null look the same to the caller.
    return it == w->props.end() ? nullptr : it->second;
}

// Removes the entry and hands the stored value back, so that the caller can release whatever it
// stands for.
HANDLE WINAPI RemovePropW(HWND hwnd, LPCWSTR name)
{
    Log("RemovePropW", hwnd, {Text(reinterpret_cast<uintptr_t>(name) > 0xFFFF ? name : L"")});
    WindowRec *w = Find(hwnd);
    if (!w || !name) return nullptr;
    auto it = w->props.find(PropName(name));
    if (it == w->props.end()) return nullptr;
    HANDLE data = it->second;
    w->props.erase(it);
    return data;
}

BOOL WINAPI EnumWindows(WNDENUMPROC enumProc, LPARAM lParam)
{
    Log("EnumWindows", nullptr, {reinterpret_cast<const void *>(enumProc), lParam});
    std::vector<HWND> tops = D().zorder;  // windows made or destroyed meanwhile are not visited
    for (HWND h : tops) {
        // The callback may have destroyed windows still in the copy, so each is checked just
        // before its turn. A FALSE from the callback ends the walk.
        if (Find(h) && h != D().desktopWindow && !enumProc(h, lParam)) return FALSE;
    }
    return TRUE;
}

// Top-level windows only, top first; no window text is asked for with a null name.
HWND WINAPI FindWindowW(LPCWSTR className, LPCWSTR windowName)
{
    Log("FindWindowW", nullptr, {Text(className), Text(windowName)});
    for (HWND h : D().zorder) {
        const WindowRec *w = Find(h);
        if (!w || h == D().desktopWindow) continue;
        // A null argument matches any window. Titles must be exactly equal, while class names go
        // through SameText.
        if ((!className || SameText(w->className, className)) && (!windowName || w->title == windowName)) return h;
    }
    return nullptr;
}

// Reports each child before its own descendants. False travels up through every level and stops
// the whole walk; a child destroyed by its callback has no descendants left to visit and the walk
// goes on.
static bool EnumDescendants(HWND parent, WNDENUMPROC enumProc, LPARAM lParam)
{
    WindowRec *w = Find(parent);
    if (!w) return true;
    std::vector<HWND> children = w->children;
    for (HWND c : children) {
        if (!Find(c)) continue;
        if (!enumProc(c, lParam) || !EnumDescendants(c, enumProc, lParam)) return false;
    }
    return true;
}

BOOL WINAPI EnumChildWindows(HWND parent, WNDENUMPROC enumProc, LPARAM lParam)
{
    Log("EnumChildWindows", parent, {reinterpret_cast<const void *>(enumProc), lParam});
    return EnumDescendants(parent, enumProc, lParam) ? TRUE : FALSE;
}

namespace sim {

std::map<std::wstring, HANDLE> PropsOf(HWND hwnd)
{
    WindowRec *w = Find(hwnd);
    return w ? w->props : std::map<std::wstring, HANDLE>{};
}

void SetPropFromOtherProcess(HWND hwnd, const std::wstring &name, uintptr_t value)
{
    // The name is used as the key unchanged, so an atom property has to be given in its "#49153"
    // form.
    if (WindowRec *w = Find(hwnd)) w->props[name] = reinterpret_cast<HANDLE>(value);
}

}  // namespace sim
