// What a command did, shown to the user who asked for it; the commands the hotkeys give.
#pragma once
#include "engine/opacity_commands.h"

void ShowCommandResult(const CommandResult &result);
void RememberCommandResult(const CommandResult &result);
void StepOpacity(HWND target, int deltaPercent);
void ResetToSolid(HWND target);
void ToggleGhostMode(HWND target);
