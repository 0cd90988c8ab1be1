#include "engine/window_stamps.h"

#include <string.h>

#include "engine/eligible_windows.h"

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

// Every bit that either value of this program's stamps may carry.
static const UINT_PTR STATE_BITS = STATE_PRESENT | (0xFF << STATE_ALPHA_SHIFT) |
                                   ((LWA_COLORKEY | LWA_ALPHA) << STATE_FLAGS_SHIFT) | STATE_LAYERED |
                                   STATE_CLICK_THROUGH | STATE_TOPMOST | STATE_GHOST;
static const UINT_PTR COLOR_KEY_BITS = COLOR_KEY_PRESENT | 0xFFFFFF;

// Both values as this program writes them: a window that was not layered was captured with alpha
// 255 and neither flags nor colour key, and an alpha without LWA_ALPHA is stored as 255.
static bool HasStampShape(UINT_PTR state, UINT_PTR colorKey)
{
    if (!(state & STATE_PRESENT) || (state & ~STATE_BITS) || !(colorKey & COLOR_KEY_PRESENT) ||
        (colorKey & ~COLOR_KEY_BITS))
        return false;
    UINT_PTR alpha = (state >> STATE_ALPHA_SHIFT) & 0xFF;
    UINT_PTR flags = (state >> STATE_FLAGS_SHIFT) & (LWA_COLORKEY | LWA_ALPHA);
    if (!(state & STATE_LAYERED))
        return alpha == 255 && flags == 0 && (colorKey & 0xFFFFFF) == 0;
    return (flags & LWA_ALPHA) || alpha == 255;
}

// A record as the slot was when the stamp was written; the style bits the stamp does not hold are
// the window's own now.
static bool DecodeStamp(HWND hwnd, UINT_PTR state, UINT_PTR colorKey, TrackedWindow *record)
{
    if (!HasStampShape(state, colorKey))
        return false;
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
    return true;
}

// Every window this program changed is layered, and a put-back only takes away what it added: a
// stamp that says the window was click-through or topmost before, on one that is not now, was never
// this program's.
static bool WindowFitsStamp(HWND hwnd, const TrackedWindow *record)
{
    if (!IsWindow(hwnd) || !IsEligibleWindow(hwnd))
        return false;
    LONG now = GetWindowLongW(hwnd, GWL_EXSTYLE);
    LONG needed = WS_EX_LAYERED | (record->savedExStyle & (WS_EX_TRANSPARENT | WS_EX_TOPMOST));
    return (now & needed) == needed;
}

// Any program can write these properties on any window. A stamp is acted on only where the window
// is in a state this program could have left from it; any other is removed, once, and the window
// is left exactly as it is. Nothing here waits on another program.
bool ReadTrustedStamp(HWND hwnd, TrackedWindow *record)
{
    UINT_PTR state = (UINT_PTR)GetPropW(hwnd, STAMP_STATE);
    UINT_PTR colorKey = (UINT_PTR)GetPropW(hwnd, STAMP_COLOR_KEY);
    if (!state && !colorKey)
        return false;
    if (DecodeStamp(hwnd, state, colorKey, record) && WindowFitsStamp(hwnd, record))
        return true;
    RemoveStamp(hwnd);
    return false;
}
