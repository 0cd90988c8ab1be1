// The test's side of windows: other programs' windows made and changed as their owner would, and inspection.
#include "desktop.h"

#include <algorithm>

using namespace sim::detail;

namespace sim {

HWND CreateForeignWindow(const WindowSpec &shape)
{
    WindowRec rec;
    rec.pid = shape.pid;
    rec.className = shape.className;
    rec.title = shape.title;
    rec.rect = shape.rect;
    // hidden only keeps the bit from being added: a WS_VISIBLE already in shape.style stays.
    rec.style = shape.style | (shape.hidden ? 0 : static_cast<LONG>(WS_VISIBLE));
    if (shape.parent) rec.style |= WS_CHILD;
    rec.exStyle = shape.exStyle;
    rec.parent = shape.parent;
    // A child has no owner: when the shape gives both, the parent wins.
    rec.owner = shape.parent ? nullptr : shape.owner;
    // Without WS_EX_LAYERED the layered fields of the shape are ignored and the record keeps its
    // defaults, such as alpha 255.
    bool layered = shape.exStyle & WS_EX_LAYERED;
    rec.perPixel = layered && shape.perPixel;
    rec.layeredSet = layered && shape.attributesSet;
    if (rec.layeredSet) {
        rec.alpha = shape.alpha;
        rec.colorKey = shape.colorKey;
        rec.layeredFlags = shape.layeredFlags;
    }
    rec.refusesStyleChanges = shape.refusesStyleChanges;
    rec.refusesAttributes = shape.refusesAttributes;
    rec.answerDelayMs = shape.answerDelayMs;
    rec.hungSince = D().now;
    // rec is moved from here, so what follows reads w, which also has the handle that rec was
    // never given.
    WindowRec &w = Create(std::move(rec), shape.exStyle & WS_EX_TOPMOST);
    if (w.style & WS_VISIBLE) RaiseWinEvent(EVENT_OBJECT_SHOW, w);
    return w.handle;
}

void DestroyForeignWindow(HWND hwnd) { DestroyTree(hwnd, false); }

void SetExStyleAsOwner(HWND hwnd, LONG exStyle)
{
    if (WindowRec *w = Find(hwnd)) {
        bool topmost = exStyle & WS_EX_TOPMOST;
        ApplyExStyle(*w, exStyle);
        // Compared after ApplyExStyle, with the style the window then has: SetTopmost runs only if
        // the topmost bit still differs from the one asked for.
        if (topmost != ((w->exStyle & WS_EX_TOPMOST) != 0)) SetTopmost(*w, topmost);
    }
}

void SetLayeredAsOwner(HWND hwnd, COLORREF colorKey, BYTE alpha, DWORD flags)
{
    if (WindowRec *w = Find(hwnd)) {
        w->layeredSet = true;
        // Attributes for the whole window replace per-pixel content, so the two never hold
        // together after this call.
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
        // The offset needs the old rect, so the move comes before the assignment. From left 100 to
        // left 150 the children shift by 50; assigned first, the offset would be 0 and they would
        // stay behind. The assignment then sets the size.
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
    TakeAnsweredAsyncZOrder();  // what the test sees is the desktop once other threads have run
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
    // Only a living top-level window counts: a child with WS_EX_TOPMOST reports false.
    v.topmost = w.alive && !w.parent && (w.exStyle & WS_EX_TOPMOST);
    auto &z = D().zorder;
    auto at = std::find(z.begin(), z.end(), hwnd);
    // 0 is the top window; -1 means not in the z-order, as for a child.
    v.zIndex = at == z.end() ? -1 : static_cast<int>(at - z.begin());
    v.layeredSet = w.layeredSet;
    v.alpha = w.alpha;
    v.colorKey = w.colorKey;
    v.layeredFlags = w.layeredFlags;
    v.perPixel = w.perPixel;
    v.refusesStyleChanges = w.refusesStyleChanges;
    v.refusesAttributes = w.refusesAttributes;
    // The count comes first because operator[] would add an empty object for a region already
    // freed.
    if (w.region && D().gdiObjects.count(Key(w.region))) v.region = D().gdiObjects[Key(w.region)].region;
    v.redrawCount = w.redrawCount;
    v.paintsBegun = w.paintsBegun;
    v.paintsEnded = w.paintsEnded;
    v.paintMismatches = w.paintMismatches;
    v.invalid = w.invalid;
    return v;
}

std::vector<HWND> ZOrder()
{
    TakeAnsweredAsyncZOrder();
    return D().zorder;
}

std::vector<HWND> ProgramWindows()
{
    std::vector<HWND> out;
    for (auto &entry : D().windows)
        if (entry.second.alive && IsProgramWindow(entry.second)) out.push_back(entry.second.handle);
    return out;
}

HWND FindWindowOfClass(const std::wstring &className)
{
    // Case matters here, and among several matches the lowest handle value wins, not the topmost
    // window.
    for (auto &entry : D().windows)
        if (entry.second.alive && entry.second.className == className) return entry.second.handle;
    return nullptr;
}

const std::vector<ReceivedMessage> &MessagesOf(HWND hwnd)
{
    // An unknown handle gets this lasting empty list, so the returned reference stays valid.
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
