#include "engine/tracked_windows.h"

#include <string.h>

TrackedWindow g_trackedWindows[MAX_TRACKED_WINDOWS];

const wchar_t TEXT_DRAWS_OWN_TRANSPARENCY[] = L"This window draws its own transparency";
const wchar_t TEXT_TOO_MANY_WINDOWS[] = L"Too many windows";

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

TrackedWindow *AcquireTrackedWindow(HWND hwnd, const wchar_t **errorText)
{
    TrackedWindow *slot = FindTrackedWindow(hwnd);
    if (slot)
        return slot;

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
    return slot;
}

void RestoreTrackedWindow(TrackedWindow *slot)
{
    if (!slot->inUse)
        return;
    HWND hwnd = slot->hwnd;
    if (IsWindow(hwnd)) {
        if (slot->ghost && !slot->wasTopmost)
            SetWindowPos(hwnd, HWND_NOTOPMOST, 0, 0, 0, 0, Z_ORDER_ONLY);
        // Topmost is never written through the style: only SetWindowPos moves bands.
        LONG exStyle = (GetWindowLongW(hwnd, GWL_EXSTYLE) & ~CLICK_THROUGH_BITS) |
                       (slot->savedExStyle & CLICK_THROUGH_BITS);
        if (slot->wasLayered) {
            SetWindowLongW(hwnd, GWL_EXSTYLE, exStyle);
            SetLayeredWindowAttributes(hwnd, slot->savedColorKey, slot->savedAlpha,
                                       slot->savedLayeredFlags);
        } else {
            // Solid first, so the window does not flash at its old alpha as it leaves layering.
            SetLayeredWindowAttributes(hwnd, 0, 255, LWA_ALPHA);
            SetWindowLongW(hwnd, GWL_EXSTYLE, exStyle);
        }
        RedrawWindow(hwnd, NULL, NULL, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_FRAME);
    }
    slot->inUse = 0;
}

void RestoreAllWindows()
{
    for (int i = 0; i < MAX_TRACKED_WINDOWS; ++i)
        RestoreTrackedWindow(&g_trackedWindows[i]);
}

void SweepDeadWindows()
{
    for (int i = 0; i < MAX_TRACKED_WINDOWS; ++i) {
        if (g_trackedWindows[i].inUse && !IsWindow(g_trackedWindows[i].hwnd))
            g_trackedWindows[i].inUse = 0;
    }
}
