#include "input/input.h"

#include "input/ctrl_shift_turn.h"
#include "shared/process_values.h"

// Runs for every mouse event on the desktop. Anything but a wheel turn costs two comparisons and
// a tail call; the rest lives in ctrl_shift_turn.cpp so that the compiler cannot fold it in here
// and make every event pay for its register saves.
LRESULT CALLBACK MouseWheelHook(int code, WPARAM wParam, LPARAM lParam)
{
    if (code != HC_ACTION || wParam != WM_MOUSEWHEEL)
        return CallNextHookEx(g_mouseHook, code, wParam, lParam);
    return ForwardCtrlShiftTurn(code, wParam, lParam);
}

void InstallWheelHook()
{
    g_mouseHook = SetWindowsHookExW(WH_MOUSE_LL, MouseWheelHook, g_instance, 0);
}

void RemoveWheelHook()
{
    if (g_mouseHook)
        UnhookWindowsHookEx(g_mouseHook);
}
