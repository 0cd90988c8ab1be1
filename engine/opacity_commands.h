// What the user can do to one window: step, reset, ghost mode.
#pragma once
#include "engine/tracked_windows.h"

const int STEP_PERCENT = 5;  // one notch of the wheel, one press of Page Down or Page Up

extern const wchar_t TEXT_CANT_CHANGE[];

enum CommandOutcome {
    OUTCOME_NONE,       // nothing to tell: the window was not one to change, or went back at a logoff
    OUTCOME_OPACITY,    // percent, ghost
    OUTCOME_PUT_BACK,   // back as captured, at percent
    OUTCOME_GHOST_ON,   // percent
    OUTCOME_GHOST_OFF,
    OUTCOME_REFUSED,    // refusal
};

// What a command did, for the caller that acted for the user to show.
struct CommandResult {
    CommandOutcome outcome;
    HWND window;
    int percent;
    UINT ghost;
    const wchar_t *refusal;
    UINT putBackOnTheWay;  // a series went through 100 and put the window back before its last step
};

bool IsEligibleTarget(HWND hwnd);
bool ApplyOpacity(TrackedWindow *slot);
// The steps in turn, as one write.
CommandResult WriteOpacitySeries(HWND target, const int *deltaPercents, int count);
CommandResult StepWindowOpacity(HWND target, int deltaPercent);
CommandResult ResetWindowToSolid(HWND target);
// A window the program has not changed, given a percent outright (5 to 95): its check waits at most
// `checkMost` ms, the check and its style write together at most `mostInAll`.
CommandResult SetUntouchedWindowOpacity(HWND target, int percent, UINT checkMost, UINT mostInAll);
CommandResult ToggleWindowGhost(HWND target);
void FinishStyleWrite(WPARAM sequence);
void FinishEndedStyleWrites();
