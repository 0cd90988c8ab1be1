// A random simulated desktop: settings, registry state and foreign windows of every kind the
// program may meet.
#pragma once
#include <windows.h>

#include <string>

#include "tests/soak/invariants.h"
#include "tests/soak/random.h"

namespace soak {

struct DesktopSetup {
    int hotkeysTaken = 0;      // Ctrl+Alt combinations another program holds before the start
    bool taskbarDown = false;  // no taskbar when the program starts
    std::string description;
};

// Screen, monitors, registry, hotkeys taken, the desktop's own windows and a few foreign windows.
DesktopSetup SetUpRandomDesktop(Random &random, InvariantChecker &checker);

// The memory of programs on: the foreign windows' processes run two programs or three, some of them
// remembered, a value that holds no program among them now and then. Returns what it set up.
std::string RememberRandomPrograms(Random &random);

// One foreign window of a random kind, adopted by the checker.
HWND CreateRandomWindow(Random &random, InvariantChecker &checker, std::string *description);

// A plain window at a random place, adopted by the checker; the point at its centre in *centre.
HWND CreatePlainWindow(Random &random, InvariantChecker &checker, POINT *centre);

// Another program writes values under the program's two stamp names that the program could not have
// left on the window as it is now; what was written, as text.
std::string ForgeStamp(Random &random, HWND hwnd);

}  // namespace soak
