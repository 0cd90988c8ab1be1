// The tracked-window table as the tests read it.
#pragma once
#include "engine/tracked_windows.h"

inline int SlotIndex(const TrackedWindow *slot) { return slot ? static_cast<int>(slot - g_trackedWindows) : -1; }

inline int SlotsInUse()
{
    int n = 0;
    for (const TrackedWindow &slot : g_trackedWindows)
        n += slot.inUse ? 1 : 0;
    return n;
}

inline bool TableEmpty() { return SlotsInUse() == 0; }

// The window's percent as its slot holds it, or -1 when it has none.
inline int PercentOf(HWND hwnd)
{
    const TrackedWindow *slot = FindTrackedWindow(hwnd);
    return slot ? slot->opacityPercent : -1;
}
