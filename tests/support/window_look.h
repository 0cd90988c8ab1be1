// What another program's window shows of the program's changes, as text: two looks compare equal
// exactly when the user could not tell the windows apart, and a failure prints both.
#pragma once
#include <cstdio>
#include <string>

#include "simwin/simwin.h"

inline std::string LookOf(HWND hwnd)
{
    sim::WindowView v = sim::Inspect(hwnd);
    // Without LWA_ALPHA the system ignores the alpha, and so does the program.
    bool alpha = v.layeredSet && (v.layeredFlags & LWA_ALPHA);
    char text[160];
    std::snprintf(text, sizeof text, "exStyle %#lx%s, %s alpha %d key %#lx flags %lu", (unsigned long)v.exStyle,
                  v.topmost ? " topmost" : "", v.layeredSet ? "attributes" : "no attributes", alpha ? v.alpha : 0,
                  v.layeredSet ? (unsigned long)v.colorKey : 0ul, v.layeredSet ? (unsigned long)v.layeredFlags : 0ul);
    return text;
}
