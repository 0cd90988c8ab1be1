// What the user does to other programs' windows, as actions for a scenario.
#pragma once
#include <functional>

#include "simwin/simwin.h"

// The modifiers of the four hotkeys.
const UINT kCtrlAlt = MOD_CONTROL | MOD_ALT;

// `target` made the active window, then Ctrl+Alt+`vk` pressed `times` times.
inline std::function<void()> HotkeyOn(HWND target, UINT vk, int times = 1)
{
    return [=] {
        sim::SetForeground(target);
        for (int i = 0; i < times; ++i)
            sim::PressHotkey(kCtrlAlt, vk);
    };
}

// One turn of the wheel at `at` with Ctrl+Shift held, released after it.
inline std::function<void()> CtrlShiftWheel(POINT at, int delta)
{
    return [=] {
        sim::HoldKeys({VK_CONTROL, VK_SHIFT});
        sim::TurnWheel(at, delta);
        sim::ReleaseAllKeys();
    };
}
