// The least a program can do for Halvane's wheel job, to measure Halvane against under Wine:
// one hidden window, a low-level mouse hook that posts to it, and a handler that sets the alpha.
#include <windows.h>

static const UINT WM_WHEEL_REQUEST = WM_APP + 2;
static const wchar_t REFERENCE_CLASS[] = L"HalvaneReference";

static HWND g_window;
static HHOOK g_hook;

static bool IsKeyDown(int vk)
{
    return (GetAsyncKeyState(vk) & 0x8000) != 0;
}

static LRESULT CALLBACK WheelHook(int code, WPARAM wParam, LPARAM lParam)
{
    if (code == HC_ACTION && wParam == WM_MOUSEWHEEL && IsKeyDown(VK_CONTROL) &&
        IsKeyDown(VK_SHIFT) && !IsKeyDown(VK_MENU)) {
        const MSLLHOOKSTRUCT *event = (const MSLLHOOKSTRUCT *)lParam;
        HWND root = GetAncestor(WindowFromPoint(event->pt), GA_ROOT);
        if (root) {
            PostMessageW(g_window, WM_WHEEL_REQUEST, (WPARAM)root, (short)HIWORD(event->mouseData));
            return 1;
        }
    }
    return CallNextHookEx(g_hook, code, wParam, lParam);
}

// 5 percent of full alpha per notch, the same steps as Halvane, with no memory of the window.
static void StepAlpha(HWND target, int delta)
{
    BYTE alpha = 255;
    LONG exStyle = GetWindowLongW(target, GWL_EXSTYLE);
    if (exStyle & WS_EX_LAYERED)
        GetLayeredWindowAttributes(target, NULL, &alpha, NULL);
    else
        SetWindowLongW(target, GWL_EXSTYLE, exStyle | WS_EX_LAYERED);
    int percent = (alpha * 100 + 127) / 255 + (delta > 0 ? 5 : -5);
    percent = percent < 5 ? 5 : percent > 100 ? 100 : percent;
    SetLayeredWindowAttributes(target, 0, (BYTE)((percent * 255 + 50) / 100), LWA_ALPHA);
}

static LRESULT CALLBACK ReferenceWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_WHEEL_REQUEST:
        StepAlpha((HWND)wParam, (int)lParam);
        return 0;
    case WM_DESTROY:
        UnhookWindowsHookEx(g_hook);
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, LPWSTR, int)
{
    WNDCLASSEXW wc = {};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = ReferenceWindowProc;
    wc.hInstance = instance;
    wc.lpszClassName = REFERENCE_CLASS;
    RegisterClassExW(&wc);
    g_window = CreateWindowExW(0, REFERENCE_CLASS, L"Reference", 0, 0, 0, 0, 0, NULL, NULL,
                               instance, NULL);
    g_hook = SetWindowsHookExW(WH_MOUSE_LL, WheelHook, instance, 0);
    MSG msg;
    while (GetMessageW(&msg, NULL, 0, 0) > 0)
        DispatchMessageW(&msg);
    return 0;
}
