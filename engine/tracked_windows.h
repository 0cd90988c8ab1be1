// The table of windows the program has changed, with their state from before.
#pragma once
#include <windows.h>

const int MAX_TRACKED_WINDOWS = 128;

// SetWindowPos flags that move a window between z-order bands and nothing else.
const UINT Z_ORDER_ONLY = SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE;

// The captured fields first, in the order they are read; the few bytes of padding that costs in
// 128 slots are not worth scattering them.
struct TrackedWindow {  // NOLINT(clang-analyzer-optin.performance.Padding)
    UINT inUse;
    HWND hwnd;
    LONG savedExStyle;
    UINT wasLayered;
    BYTE savedAlpha;
    DWORD savedLayeredFlags;
    COLORREF savedColorKey;
    int opacityPercent;
    UINT ghost;
    UINT wasTopmost;
    UINT busy;          // calls into its window are waiting for an answer
    UINT restoreAsked;  // a restore of all windows came while it was busy: put it back when it is not
    UINT resetWaiting;  // the user's reset found it not answering: the first sweep it answers puts it back
    UINT answered;      // the last check of its thread was answered...
    DWORD answeredAt;   // ...made at this GetTickCount
};

extern TrackedWindow g_trackedWindows[MAX_TRACKED_WINDOWS];  // slots taken and freed by engine/tracked_windows.cpp
extern bool g_stampedWindowsLeft;  // a stamped window of an earlier copy did not answer yet; engine/tracked_windows.cpp

int PercentFromAlpha(BYTE alpha);
BYTE AlphaFromPercent(int percent);

TrackedWindow *FindTrackedWindow(HWND hwnd);
TrackedWindow *AcquireTrackedWindow(HWND hwnd, const wchar_t **errorText);
bool RestoreTrackedWindowWithin(TrackedWindow *slot, UINT timeout);
bool RestoreTrackedWindow(TrackedWindow *slot);
bool FinishPutBack(TrackedWindow *slot);
void ShowAsCaptured(const TrackedWindow *slot);
void RestoreAllWindows(int askedAfter = 0);
bool ResetTrackedWindow(TrackedWindow *slot);
int ResetAllWindows();
bool SweepNeeded();
void SweepDeadWindows();
int CountStampedWindows();
void PutBackStampedWindows();
