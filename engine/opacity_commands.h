// What the user can do to one window: step, reset, ghost mode.
#pragma once
#include "engine/tracked_windows.h"

const int STEP_PERCENT = 5;  // one notch of the wheel, one press of Page Down or Page Up

bool IsEligibleTarget(HWND hwnd);
bool ApplyOpacity(TrackedWindow *slot);
void StepOpacity(HWND target, int deltaPercent);
void StepOpacitySeries(HWND target, const int *deltaPercents, int count);
void ResetToSolid(HWND target);
void ToggleGhostMode(HWND target);
