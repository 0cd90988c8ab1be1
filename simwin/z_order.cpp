// The z-order of top-level windows, with the topmost band in front.
#include "desktop.h"

#include <algorithm>

namespace sim::detail {

// Does nothing for a handle that is not in the list, such as a child's.
void Unlink(HWND hwnd)
{
    auto &z = D().zorder;
    z.erase(std::remove(z.begin(), z.end(), hwnd), z.end());
}

// Gives the index where the topmost band ends, relying on all topmost windows being in front.
// Every listed handle must be alive, which is why Forget unlinks a dying window.
static size_t FirstNonTopmost()
{
    auto &z = D().zorder;
    size_t i = 0;
    while (i < z.size() && (Find(z[i])->exStyle & WS_EX_TOPMOST)) ++i;
    return i;
}

// Moves the window to the top of its own band. With topmost T and U above A and B, raising B
// inserts at index 2 and gives T, U, B, A. It is unlinked first so that the index fits the
// shortened list.
void RaiseInBand(WindowRec &w)
{
    Unlink(w.handle);
    size_t at = (w.exStyle & WS_EX_TOPMOST) ? 0 : FirstNonTopmost();
    D().zorder.insert(D().zorder.begin() + static_cast<long>(at), w.handle);
}

// The bit has to change first, because RaiseInBand picks the band from it.
void SetTopmost(WindowRec &w, bool topmost)
{
    if (topmost)
        w.exStyle |= WS_EX_TOPMOST;
    else
        w.exStyle &= ~WS_EX_TOPMOST;
    RaiseInBand(w);
}

// Child windows are left alone: their order is in the parent's list, not here.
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
    // An unknown window, a child or the window itself cannot serve as the reference, and the order
    // stays as it was.
    if (!after || after->parent || insertAfter == hwnd) return;
    bool afterTopmost = after->exStyle & WS_EX_TOPMOST;
    if ((w->exStyle & WS_EX_TOPMOST) && !afterTopmost) w->exStyle &= ~WS_EX_TOPMOST;
    // Following a topmost window does not let the window into the band; it goes to the top of the
    // ordinary windows instead.
    if (!(w->exStyle & WS_EX_TOPMOST) && afterTopmost) return RaiseInBand(*w);
    Unlink(hwnd);
    auto &z = D().zorder;
    // The reference is looked up after the unlinking, which may have shifted its position.
    z.insert(std::find(z.begin(), z.end(), insertAfter) + 1, hwnd);
}

}  // namespace sim::detail

using namespace sim;
using namespace sim::detail;

HWND WINAPI GetTopWindow(HWND hwnd)
{
    Log("GetTopWindow", hwnd);
    if (!hwnd) return D().zorder.empty() ? nullptr : D().zorder.front();
    WindowRec *w = FindOrFail(hwnd);
    return w && !w->children.empty() ? w->children.front() : nullptr;
}

HWND WINAPI GetWindow(HWND hwnd, UINT command)
{
    Log("GetWindow", hwnd, {command});
    WindowRec *w = FindOrFail(hwnd);
    if (!w) return nullptr;
    if (command == GW_OWNER) return Find(w->owner) ? w->owner : nullptr;
    if (command != GW_HWNDNEXT && command != GW_HWNDPREV) {
        Fail(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    WindowRec *parent = w->parent ? Find(w->parent) : nullptr;
    // Lists run top first, so GW_HWNDNEXT moves down and GW_HWNDPREV up; either gives null at the
    // end.
    const std::vector<HWND> &siblings = parent ? parent->children : D().zorder;  // top first
    auto it = std::find(siblings.begin(), siblings.end(), hwnd);
    if (it == siblings.end()) return nullptr;
    if (command == GW_HWNDPREV) return it == siblings.begin() ? nullptr : *(it - 1);
    return it + 1 == siblings.end() ? nullptr : *(it + 1);
}
