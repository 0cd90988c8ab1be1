#include "input/ctrl_shift_turn.h"

#include "shared/identifiers.h"
#include "shared/process_values.h"

static bool IsKeyDown(int vk)
{
    return (GetAsyncKeyState(vk) & 0x8000) != 0;
}

// Ctrl+Shift (Alt up) over a window: hand the turn to the main window and swallow it.
LRESULT ForwardCtrlShiftTurn(int code, WPARAM wParam, LPARAM lParam)
{
    const MSLLHOOKSTRUCT *event = (const MSLLHOOKSTRUCT *)lParam;
    HWND root = NULL;
    if (IsKeyDown(VK_CONTROL) && IsKeyDown(VK_SHIFT) && !IsKeyDown(VK_MENU)) {
        HWND under = WindowFromPoint(event->pt);
        root = under ? GetAncestor(under, GA_ROOT) : NULL;
    }
    if (!root)
        return CallNextHookEx(g_mouseHook, code, wParam, lParam);
    // The change happens in the main window's procedure, one message at a time.
    LPARAM delta = (short)HIWORD(event->mouseData);
    PostMessageW(g_mainWindow, WM_WHEEL_REQUEST, (WPARAM)root, delta);
    return 1;
}
