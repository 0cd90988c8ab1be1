#include "input/wheel_event.h"

#include "app/identifiers.h"
#include "app/process_values.h"
#include "engine/opacity_commands.h"
#include "input/input.h"

static const int WHEEL_NOTCH = 120;
static const int PERCENT_PER_NOTCH = 5;

static bool IsKeyDown(int vk)
{
    return (GetAsyncKeyState(vk) & 0x8000) != 0;
}

// Ctrl+Shift (Alt up) over a window: hand the turn to the main window and swallow it.
LRESULT HandleWheelEvent(int code, WPARAM wParam, LPARAM lParam)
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

void HandleWheelRequest(HWND target, LPARAM lParam)
{
    int delta = (short)LOWORD(lParam);
    int notches = delta / WHEEL_NOTCH;
    if (notches == 0)
        notches = delta > 0 ? 1 : -1;
    StepOpacity(target, PERCENT_PER_NOTCH * notches);
}
