#include "engine/tracked_windows.h"

#include <string.h>

#include "engine/window_calls.h"
#include "engine/window_stamps.h"

TrackedWindow g_trackedWindows[MAX_TRACKED_WINDOWS];
bool g_stampedWindowsLeft;

static const wchar_t TEXT_DRAWS_OWN_TRANSPARENCY[] = L"This window draws its own transparency";
static const wchar_t TEXT_TOO_MANY_WINDOWS[] = L"Too many windows";

static const LONG CLICK_THROUGH_BITS = WS_EX_LAYERED | WS_EX_TRANSPARENT;

int PercentFromAlpha(BYTE alpha)
{
    return (alpha * 100 + 127) / 255;
}

BYTE AlphaFromPercent(int percent)
{
    return (BYTE)((percent * 255 + 50) / 100);
}

TrackedWindow *FindTrackedWindow(HWND hwnd)
{
    for (int i = 0; i < MAX_TRACKED_WINDOWS; ++i) {
        if (g_trackedWindows[i].inUse && g_trackedWindows[i].hwnd == hwnd)
            return &g_trackedWindows[i];
    }
    return NULL;
}

static TrackedWindow *FindFreeSlot()
{
    for (int i = 0; i < MAX_TRACKED_WINDOWS; ++i) {
        if (!g_trackedWindows[i].inUse)
            return &g_trackedWindows[i];
    }
    return NULL;
}

// A window stamped by an earlier copy is put back first, and its state from before that copy is
// the one captured: never what the earlier copy made of it.
static TrackedWindow *AdoptStampedWindow(TrackedWindow *record, const wchar_t **errorText)
{
    TrackedWindow *slot = FindFreeSlot();
    if (!slot) {
        *errorText = TEXT_TOO_MANY_WINDOWS;
        return NULL;
    }
    if (!RestoreTrackedWindow(record)) {
        *errorText = TEXT_NOT_RESPONDING;
        return NULL;
    }
    *slot = *record;
    slot->inUse = 1;
    slot->ghost = 0;
    slot->opacityPercent = PercentFromAlpha(slot->savedAlpha);
    StampWindow(slot);
    return slot;
}

TrackedWindow *AcquireTrackedWindow(HWND hwnd, const wchar_t **errorText)
{
    TrackedWindow *slot = FindTrackedWindow(hwnd);
    if (slot)
        return slot;
    TrackedWindow stamped;
    if (ReadTrustedStamp(hwnd, &stamped))
        return AdoptStampedWindow(&stamped, errorText);

    LONG exStyle = GetWindowLongW(hwnd, GWL_EXSTYLE);
    BYTE alpha = 255;
    DWORD flags = 0;
    COLORREF colorKey = 0;
    if (exStyle & WS_EX_LAYERED) {
        // Failure here means the window paints itself with UpdateLayeredWindow.
        if (!GetLayeredWindowAttributes(hwnd, &colorKey, &alpha, &flags)) {
            *errorText = TEXT_DRAWS_OWN_TRANSPARENCY;
            return NULL;
        }
        if (!(flags & LWA_ALPHA))
            alpha = 255;
    }

    slot = FindFreeSlot();
    if (!slot) {
        *errorText = TEXT_TOO_MANY_WINDOWS;
        return NULL;
    }
    memset(slot, 0, sizeof(*slot));
    slot->inUse = 1;
    slot->hwnd = hwnd;
    slot->savedExStyle = exStyle;
    slot->wasLayered = (exStyle & WS_EX_LAYERED) ? 1 : 0;
    slot->wasTopmost = (exStyle & WS_EX_TOPMOST) ? 1 : 0;
    slot->savedAlpha = alpha;
    slot->savedLayeredFlags = flags;
    slot->savedColorKey = colorKey;
    slot->opacityPercent = PercentFromAlpha(alpha);
    slot->ghost = 0;
    // Before the first change, so that a copy that dies mid-change still leaves the way back.
    StampWindow(slot);
    return slot;
}

// A window that answered its check is given the whole bound of one window for its write, within
// what is left of a running restore: its share was for the check. A write whose thread ran past it
// leaves the window changed: the restore is kept asked for, and made once the write has ended,
// without writing again the style that write left.
static bool WriteStyleOrKeepAsked(TrackedWindow *slot, LONG current, LONG exStyle)
{
    if ((slot->restoreAsked && exStyle == current) || WriteSlotExStyle(slot, exStyle, AnswerTimeout()))
        return true;
    slot->restoreAsked = 1;
    return false;
}

// Topmost is never written through the style: only SetWindowPos moves bands.
static LONG CapturedStyle(const TrackedWindow *slot, LONG current)
{
    return (current & ~CLICK_THROUGH_BITS) | (slot->savedExStyle & CLICK_THROUGH_BITS);
}

// The window is as captured again.
static void EndPutBack(HWND hwnd)
{
    RedrawWindow(hwnd, NULL, NULL, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_FRAME);
    RemoveStamp(hwnd);
}

static void FreeSlot(TrackedWindow *slot)
{
    slot->inUse = 0;
    slot->restoreAsked = 0;
    slot->resetWaiting = 0;
}

// False when the window did not answer within `timeout` ms: it keeps its slot and its stamp, and
// nothing is written; or when its style write did not end within it: it keeps them until it has.
bool RestoreTrackedWindowWithin(TrackedWindow *slot, UINT timeout)
{
    if (!slot->inUse)
        return true;
    HWND hwnd = slot->hwnd;
    if (IsWindow(hwnd)) {
        if (!SlotWindowAnswers(slot, timeout) && IsWindow(hwnd)) {
            // A restore asked meanwhile could not happen either, but for one that waits for a write.
            slot->restoreAsked = StyleWriteRunning(hwnd) ? 1 : 0;
            return false;
        }
        if (slot->ghost && !slot->wasTopmost)
            MoveToBand(hwnd, HWND_NOTOPMOST);
        LONG current = GetWindowLongW(hwnd, GWL_EXSTYLE);
        LONG exStyle = CapturedStyle(slot, current);
        if (slot->wasLayered) {
            if (!WriteStyleOrKeepAsked(slot, current, exStyle))
                return false;
            SetLayeredWindowAttributes(hwnd, slot->savedColorKey, slot->savedAlpha,
                                       slot->savedLayeredFlags);
        } else {
            // Solid first, so the window does not flash at its old alpha as it leaves layering.
            SetLayeredWindowAttributes(hwnd, 0, 255, LWA_ALPHA);
            if (!WriteStyleOrKeepAsked(slot, current, exStyle))
                return false;
        }
        EndPutBack(hwnd);
    }
    FreeSlot(slot);
    return true;
}

// A write that ended with the window's style as captured leaves nothing of a put-back that waits
// on its thread, which need not answer again: false when the style is still to be written.
bool FinishPutBack(TrackedWindow *slot)
{
    HWND hwnd = slot->hwnd;
    if (IsWindow(hwnd)) {
        LONG current = GetWindowLongW(hwnd, GWL_EXSTYLE);
        if (current != CapturedStyle(slot, current))
            return false;
        ShowAsCaptured(slot);
        EndPutBack(hwnd);
    }
    FreeSlot(slot);
    return true;
}

bool RestoreTrackedWindow(TrackedWindow *slot)
{
    return RestoreTrackedWindowWithin(slot, AnswerTimeout());
}

struct StampedWalk {
    bool putBack;  // false: only count
    int toAsk;     // stamped windows not reached yet
};

// Only this copy runs (it holds the single-instance mutex), so a stamp on a window it does not
// track was left by a copy that ended without putting the window back, or written by another
// program. Each is asked with an equal share of the time left among those still to be asked, as
// at an exit.
static BOOL CALLBACK VisitIfStamped(HWND hwnd, LPARAM param)
{
    StampedWalk *walk = (StampedWalk *)param;
    TrackedWindow record;
    if (FindTrackedWindow(hwnd) || !ReadTrustedStamp(hwnd, &record))
        return TRUE;
    if (!walk->putBack) {
        ++walk->toAsk;
        return TRUE;
    }
    UINT timeout = AnswerTimeout(walk->toAsk);
    if (walk->toAsk > 1)
        --walk->toAsk;
    RestoreTrackedWindowWithin(&record, timeout);
    if (record.inUse)
        g_stampedWindowsLeft = true;
    return TRUE;
}

// Stamps on children are looked at too, so that none written there by another program stays.
static BOOL CALLBACK VisitStampedTree(HWND hwnd, LPARAM param)
{
    VisitIfStamped(hwnd, param);
    EnumChildWindows(hwnd, VisitIfStamped, param);
    return TRUE;
}

// Reads only: nothing here waits on another program.
int CountStampedWindows()
{
    StampedWalk walk = {false, 0};
    EnumWindows(VisitStampedTree, (LPARAM)&walk);
    return walk.toAsk;
}

void PutBackStampedWindows()
{
    g_stampedWindowsLeft = false;
    bool setDeadline = BeginRestoreDeadline();
    StampedWalk walk = {true, CountStampedWindows()};
    EnumWindows(VisitStampedTree, (LPARAM)&walk);
    if (setDeadline)
        EndRestoreDeadline();
}

// Ghost windows first: click-through is what traps a user. Then the others, each in slot order.
static int OrderToAsk(int (&order)[MAX_TRACKED_WINDOWS])
{
    int count = 0;
    for (int pass = 0; pass < 2; ++pass) {
        UINT ghost = pass == 0 ? 1 : 0;
        for (int i = 0; i < MAX_TRACKED_WINDOWS; ++i) {
            if (g_trackedWindows[i].inUse && g_trackedWindows[i].ghost == ghost)
                order[count++] = i;
        }
    }
    return count;
}

// Windows from `first` on in the order still to be asked in this round, and `more` asked after them.
static int WindowsToAsk(const int *order, int count, const UINT *bounds, int first, int more)
{
    for (int k = first; k < count; ++k) {
        const TrackedWindow &slot = g_trackedWindows[order[k]];
        if (bounds[order[k]] && slot.inUse && !slot.busy)
            ++more;
    }
    return more;
}

// One round in the order over the slots with time of their bound left, each asked with an equal
// share of the time left among the windows still to be asked, so that windows that don't answer
// early cannot use up the time of those after them. What a window that missed was given comes off
// its bound; the bound of one put back, or left to its waiting call, is cleared.
static void AskInTurn(const int *order, int count, UINT *bounds, int askedAfter)
{
    for (int k = 0; k < count; ++k) {
        int i = order[k];
        TrackedWindow *slot = &g_trackedWindows[i];
        if (!bounds[i])
            continue;
        if (slot->inUse && slot->busy) {
            slot->restoreAsked = 1;
            bounds[i] = 0;
            continue;
        }
        UINT timeout = AnswerTimeout(WindowsToAsk(order, count, bounds, k, askedAfter), bounds[i]);
        if (RestoreTrackedWindowWithin(slot, timeout))
            bounds[i] = 0;
        else
            bounds[i] -= timeout;
    }
}

// SetLayeredWindowAttributes and the posted move send nothing to the window's thread, so every
// window looks as before at once, answering or not, before anything waits on one.
void ShowAsCaptured(const TrackedWindow *slot)
{
    HWND hwnd = slot->hwnd;
    if (!IsWindow(hwnd))
        return;
    if (slot->wasLayered)
        SetLayeredWindowAttributes(hwnd, slot->savedColorKey, slot->savedAlpha, slot->savedLayeredFlags);
    else
        SetLayeredWindowAttributes(hwnd, 0, 255, LWA_ALPHA);
    if (slot->ghost && !slot->wasTopmost)
        MoveToBand(hwnd, HWND_NOTOPMOST);
}

// Bounded as a whole, `askedAfter` more windows sharing it after these; a window whose call is
// waiting is put back by that call once it returns. Every window with a bound is asked once with
// its share of the time, ghosts first, then those that missed are asked again with what is left,
// up to its bound in all. Windows an earlier copy left changed go back too, once they answer, and
// share the first round.
static void RestoreWindowsWithin(UINT *bounds, DWORD bound, int askedAfter)
{
    bool setDeadline = BeginRestoreDeadline(bound);
    int order[MAX_TRACKED_WINDOWS];
    int count = OrderToAsk(order);
    AskInTurn(order, count, bounds, askedAfter + (g_stampedWindowsLeft ? CountStampedWindows() : 0));
    if (g_stampedWindowsLeft)
        PutBackStampedWindows();
    AskInTurn(order, count, bounds, askedAfter);
    if (setDeadline)
        EndRestoreDeadline();
}

// First every window looks as before; then the style writes. A window that could not be put back
// shows its own attributes already, and goes back whole at the first sweep that finds it answering.
void RestoreAllWindows(int askedAfter)
{
    UINT bounds[MAX_TRACKED_WINDOWS];
    for (int i = 0; i < MAX_TRACKED_WINDOWS; ++i) {
        bounds[i] = g_trackedWindows[i].inUse ? ANSWER_BOUND_MS : 0;
        if (g_trackedWindows[i].inUse)
            ShowAsCaptured(&g_trackedWindows[i]);
    }
    RestoreWindowsWithin(bounds, RESTORE_ALL_BOUND_MS, askedAfter);
    for (TrackedWindow &slot : g_trackedWindows) {
        if (slot.inUse)
            slot.resetWaiting = 1;
    }
}

// A reset the window cannot take now is kept: the first sweep that finds it answering makes it.
bool ResetTrackedWindow(TrackedWindow *slot)
{
    if (RestoreTrackedWindow(slot))
        return true;
    slot->resetWaiting = 1;
    return false;
}

// The number of windows that could not be put back now and wait for a sweep, tracked ones and
// those an earlier copy left changed.
int ResetAllWindows()
{
    RestoreAllWindows();  // marks every window it could not put back as waiting for a sweep
    int waiting = g_stampedWindowsLeft ? CountStampedWindows() : 0;
    for (int i = 0; i < MAX_TRACKED_WINDOWS; ++i) {
        if (g_trackedWindows[i].inUse)
            ++waiting;
    }
    return waiting;
}

// A tracked window may vanish or wait for its reset; a window an earlier copy left changed waits
// to be put back. With none of these, nothing needs the sweep.
bool SweepNeeded()
{
    if (g_stampedWindowsLeft)
        return true;
    for (int i = 0; i < MAX_TRACKED_WINDOWS; ++i) {
        if (g_trackedWindows[i].inUse)
            return true;
    }
    return false;
}

// Frees the slots of vanished windows, then puts back within the bound of a sweep the windows
// that wait for it; windows that don't answer cost it no more however many there are.
void SweepDeadWindows()
{
    UINT bounds[MAX_TRACKED_WINDOWS];
    bool waiting = false;
    for (int i = 0; i < MAX_TRACKED_WINDOWS; ++i) {
        TrackedWindow *slot = &g_trackedWindows[i];
        if (slot->inUse && !IsWindow(slot->hwnd))
            slot->inUse = 0;
        bounds[i] = slot->inUse && slot->resetWaiting ? ANSWER_BOUND_MS : 0;
        waiting |= bounds[i] != 0;
    }
    if (waiting || g_stampedWindowsLeft)
        RestoreWindowsWithin(bounds, SWEEP_BOUND_MS, 0);
}
