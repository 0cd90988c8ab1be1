// The captured state of each changed window, kept on the window itself, so that a copy that ended
// without putting windows back (killed, crashed) leaves what the next copy needs to do it.
#pragma once
#include "engine/tracked_windows.h"

void StampWindow(const TrackedWindow *slot);
void RemoveStamp(HWND hwnd);
bool ReadTrustedStamp(HWND hwnd, TrackedWindow *record);
