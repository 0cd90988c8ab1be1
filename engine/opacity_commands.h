// What the user can do to one window: step, reset, ghost mode.
#pragma once
#include "engine/tracked_windows.h"

const int STEP_PERCENT = 5;  // one notch of the wheel, one press of Page Down or Page Up

bool IsEligibleTarget(HWND hwnd);
bool ApplyOpacity(TrackedWindow *slot);
void StepOpacity(HWND target, int deltaPercent);
// The steps in turn, as one write: the percent the OSD is to show and whether a ghost, or -1 once
// the series showed a text of its own.
int WriteOpacitySeries(HWND target, const int *deltaPercents, int count, UINT *ghost);
void ShowOpacity(HWND target, int percent, UINT ghost);
void ResetToSolid(HWND target);
void ToggleGhostMode(HWND target);
