// The captured state of each changed window, kept on the window itself, so that a copy that ended
// without putting windows back (killed, crashed) leaves what the next copy needs to do it.
#pragma once
#include "engine/tracked_windows.h"

extern bool g_stampedWindowsLeft;  // a stamped window of an earlier copy did not answer yet; engine/window_stamps.cpp

void StampWindow(const TrackedWindow *slot);
void RemoveStamp(HWND hwnd);
bool ReadStamp(HWND hwnd, TrackedWindow *record);
int CountStampedWindows();
void PutBackStampedWindows();
