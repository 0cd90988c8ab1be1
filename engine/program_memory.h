// The opacity the user gave each program's windows, kept when asked for, and given to its windows.
#pragma once
#include "engine/opacity_commands.h"

extern bool g_rememberPrograms;  // the option, as read at start or last set from the menu

void StartProgramMemory();
// Turned on: the programs the registry holds; off: every program forgotten. False: the registry did
// not take the change, which lasts for this session.
bool SetRememberPrograms(bool on);
// A change the user made: a percent outside ghost mode is remembered for the window's program, a
// window put back forgets it. False: the registry did not take it.
bool NoteUserChange(const CommandResult &result);
bool ForgetProgramOf(HWND hwnd);
bool IsWatchingWindowShows();  // on, with something remembered
void NoteWindowsOpenNow();     // the windows shown now count as seen
void GiveOpenWindowsTheirPercent();
// From the event: a window shown for the first time that is one of a remembered program's own.
bool IsFirstShowOfRememberedProgram(HWND hwnd);
void GiveRememberedPercent(HWND hwnd);
