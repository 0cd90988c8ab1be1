#include "engine/window_stamps.h"

#include <string.h>

#include "engine/window_calls.h"

// Two values of at most 32 bits each: a property holds a HANDLE, and nothing here needs more.
static const wchar_t STAMP_STATE[] = L"Halvane.SavedState";
static const wchar_t STAMP_COLOR_KEY[] = L"Halvane.SavedColorKey";

// Both values carry a bit that is always set: GetPropW answers null for a missing property.
static const UINT_PTR STATE_PRESENT = 0x10000;
static const UINT_PTR STATE_LAYERED = 0x1;
static const UINT_PTR STATE_CLICK_THROUGH = 0x2;
static const UINT_PTR STATE_TOPMOST = 0x4;
static const UINT_PTR STATE_GHOST = 0x8;
static const int STATE_FLAGS_SHIFT = 4;  // LWA_COLORKEY and LWA_ALPHA
static const int STATE_ALPHA_SHIFT = 8;
static const UINT_PTR COLOR_KEY_PRESENT = 0x1000000;

static const LONG STAMPED_BITS = WS_EX_LAYERED | WS_EX_TRANSPARENT | WS_EX_TOPMOST;

bool g_stampedWindowsLeft;

void StampWindow(const TrackedWindow *slot)
{
    UINT_PTR state = STATE_PRESENT | ((UINT_PTR)slot->savedAlpha << STATE_ALPHA_SHIFT) |
                     ((UINT_PTR)(slot->savedLayeredFlags & (LWA_COLORKEY | LWA_ALPHA)) << STATE_FLAGS_SHIFT);
    if (slot->wasLayered)
        state |= STATE_LAYERED;
    if (slot->savedExStyle & WS_EX_TRANSPARENT)
        state |= STATE_CLICK_THROUGH;
    if (slot->wasTopmost)
        state |= STATE_TOPMOST;
    if (slot->ghost)
        state |= STATE_GHOST;
    SetPropW(slot->hwnd, STAMP_STATE, (HANDLE)state);
    SetPropW(slot->hwnd, STAMP_COLOR_KEY, (HANDLE)(COLOR_KEY_PRESENT | (slot->savedColorKey & 0xFFFFFF)));
}

void RemoveStamp(HWND hwnd)
{
    RemovePropW(hwnd, STAMP_STATE);
    RemovePropW(hwnd, STAMP_COLOR_KEY);
}

// A record as the slot was when the stamp was written; the style bits the stamp does not hold are
// the window's own now.
bool ReadStamp(HWND hwnd, TrackedWindow *record)
{
    UINT_PTR state = (UINT_PTR)GetPropW(hwnd, STAMP_STATE);
    if (!(state & STATE_PRESENT))
        return false;
    UINT_PTR colorKey = (UINT_PTR)GetPropW(hwnd, STAMP_COLOR_KEY);
    memset(record, 0, sizeof(*record));
    record->inUse = 1;
    record->hwnd = hwnd;
    record->wasLayered = (state & STATE_LAYERED) ? 1 : 0;
    record->wasTopmost = (state & STATE_TOPMOST) ? 1 : 0;
    record->ghost = (state & STATE_GHOST) ? 1 : 0;
    LONG saved = (record->wasLayered ? WS_EX_LAYERED : 0) | ((state & STATE_CLICK_THROUGH) ? WS_EX_TRANSPARENT : 0) |
                 (record->wasTopmost ? WS_EX_TOPMOST : 0);
    record->savedExStyle = (GetWindowLongW(hwnd, GWL_EXSTYLE) & ~STAMPED_BITS) | saved;
    record->savedAlpha = (BYTE)(state >> STATE_ALPHA_SHIFT);
    record->savedLayeredFlags = (DWORD)((state >> STATE_FLAGS_SHIFT) & (LWA_COLORKEY | LWA_ALPHA));
    record->savedColorKey = (COLORREF)(colorKey & 0xFFFFFF);
    record->opacityPercent = PercentFromAlpha(record->savedAlpha);
    return true;
}

struct StampedWalk {
    bool putBack;  // false: only count
    int toAsk;     // stamped windows not reached yet
};

// Only this copy runs (it holds the single-instance mutex), so a stamp on a window it does not
// track was left by a copy that ended without putting the window back. Each is asked with an
// equal share of the time left among those still to be asked, as at an exit.
static BOOL CALLBACK VisitIfStamped(HWND hwnd, LPARAM param)
{
    StampedWalk *walk = (StampedWalk *)param;
    TrackedWindow record;
    if (FindTrackedWindow(hwnd) || !ReadStamp(hwnd, &record))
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

// A request from another program may name a child window, so children are looked at too.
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
