#include "input/input.h"

#include "app/identifiers.h"
#include "app/process_values.h"
#include "engine/opacity_commands.h"

static const int WHEEL_NOTCH = 120;
static const int PERCENT_PER_NOTCH = 5;

static bool IsKeyDown(int vk)
{
    return (GetAsyncKeyState(vk) & 0x8000) != 0;
}

static LRESULT PassOn(int code, WPARAM wParam, LPARAM lParam)
{
    return CallNextHookEx(g_mouseHook, code, wParam, lParam);
}

// Ctrl+Shift (Alt up) over a window: hand the turn to the main window and swallow it.
static LRESULT HandleWheelEvent(int code, WPARAM wParam, LPARAM lParam)
{
    if (!IsKeyDown(VK_CONTROL) || !IsKeyDown(VK_SHIFT) || IsKeyDown(VK_MENU))
        return PassOn(code, wParam, lParam);
    const MSLLHOOKSTRUCT *event = (const MSLLHOOKSTRUCT *)lParam;
    HWND under = WindowFromPoint(event->pt);
    HWND root = under ? GetAncestor(under, GA_ROOT) : NULL;
    if (!root)
        return PassOn(code, wParam, lParam);
    // The change happens in the main window's procedure, one message at a time.
    LPARAM delta = (short)HIWORD(event->mouseData);
    PostMessageW(g_mainWindow, WM_WHEEL_REQUEST, (WPARAM)root, delta);
    return 1;
}

// Runs for every mouse event on the desktop: anything but a wheel turn costs two comparisons.
LRESULT CALLBACK MouseWheelHook(int code, WPARAM wParam, LPARAM lParam)
{
    if (code != HC_ACTION || wParam != WM_MOUSEWHEEL)
        return PassOn(code, wParam, lParam);
    return HandleWheelEvent(code, wParam, lParam);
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

void HandleWheelRequest(HWND target, LPARAM lParam)
{
    int delta = (short)LOWORD(lParam);
    int notches = delta / WHEEL_NOTCH;
    if (notches == 0)
        notches = delta > 0 ? 1 : -1;
    StepOpacity(target, PERCENT_PER_NOTCH * notches);
}
