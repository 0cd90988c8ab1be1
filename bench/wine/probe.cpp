// Measures a running wheel program from outside, as another process of the desktop would see it.
// It never installs a hook: under Wine a helper's low-level hook breaks the program's own.
//   probe launch EXE CLASS   time from CreateProcess to a window of CLASS, then to input idle
//   probe wheel NOTCHES      latency from an injected Ctrl+Shift+wheel notch to the alpha change,
//                            and the style messages that the program's changes sent to the window
//   probe close CLASS        WM_CLOSE to the window of CLASS, wait until its process has ended
//   probe target             the same window, left open for bench/xserver_probe until closed
#include <windows.h>

#include <stdio.h>
#include <wchar.h>

static const DWORD DEADLINE_MS = 5000;
static LARGE_INTEGER g_frequency;

static long long NowMicroseconds()
{
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return now.QuadPart * 1000000 / g_frequency.QuadPart;
}

static void PumpMessages()
{
    MSG msg;
    while (PeekMessageW(&msg, NULL, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

// Keeps answering sent messages (the program writes our style) for the whole wait.
static void PumpFor(DWORD ms)
{
    long long end = NowMicroseconds() + ms * 1000LL;
    while (NowMicroseconds() < end) {
        PumpMessages();
        Sleep(1);
    }
}

static int Launch(const wchar_t *exe, const wchar_t *windowClass)
{
    wchar_t commandLine[MAX_PATH + 2];
    swprintf(commandLine, MAX_PATH + 2, L"\"%ls\"", exe);
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process = {};
    long long start = NowMicroseconds();
    if (!CreateProcessW(NULL, commandLine, NULL, NULL, FALSE, 0, NULL, NULL, &startup, &process)) {
        printf("error CreateProcess %lu\n", GetLastError());
        return 1;
    }
    while (!FindWindowW(windowClass, NULL)) {
        if (NowMicroseconds() - start > DEADLINE_MS * 1000LL) {
            printf("error no window\n");
            return 1;
        }
        Sleep(1);
    }
    long long found = NowMicroseconds();
    WaitForInputIdle(process.hProcess, DEADLINE_MS);
    long long idle = NowMicroseconds();
    printf("launch_us %lld\nidle_us %lld\n", found - start, idle - start);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return 0;
}

static int Close(const wchar_t *windowClass)
{
    HWND window = FindWindowW(windowClass, NULL);
    DWORD processId = 0;
    GetWindowThreadProcessId(window, &processId);
    HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, processId);
    if (!window || !process) {
        printf("error no process\n");
        return 1;
    }
    long long start = NowMicroseconds();
    PostMessageW(window, WM_CLOSE, 0, 0);
    DWORD waited = WaitForSingleObject(process, DEADLINE_MS * 2);
    printf("close_us %lld\n", NowMicroseconds() - start);
    CloseHandle(process);
    return waited == WAIT_OBJECT_0 ? 0 : 1;
}

static void SendKey(WORD vk, bool down)
{
    INPUT input = {};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = vk;
    input.ki.dwFlags = down ? 0 : KEYEVENTF_KEYUP;
    SendInput(1, &input, sizeof(input));
}

static void SendWheel(int delta)
{
    INPUT input = {};
    input.type = INPUT_MOUSE;
    input.mi.dwFlags = MOUSEEVENTF_WHEEL;
    input.mi.mouseData = (DWORD)delta;
    SendInput(1, &input, sizeof(input));
}

static int ReadAlpha(HWND window)
{
    BYTE alpha = 0;
    DWORD flags = 0;
    if (!GetLayeredWindowAttributes(window, NULL, &alpha, &flags) || !(flags & LWA_ALPHA))
        return 255;
    return alpha;
}

static bool AreKeysDown()
{
    return GetAsyncKeyState(VK_CONTROL) < 0 && GetAsyncKeyState(VK_SHIFT) < 0;
}

// Wine syncs its key state with X's when a window changes, which lets go of injected keys.
static void HoldCtrlShift()
{
    for (int tries = 0; tries < 100 && !AreKeysDown(); ++tries) {
        SendKey(VK_CONTROL, true);
        SendKey(VK_SHIFT, true);
        PumpFor(5);
    }
}

// Microseconds from the injected notch until the alpha differs, or -1 at the deadline.
static long long TimeNotch(HWND target, int delta)
{
    HoldCtrlShift();
    int before = ReadAlpha(target);
    long long start = NowMicroseconds();
    SendWheel(delta);
    for (;;) {
        PumpMessages();
        long long now = NowMicroseconds();
        if (ReadAlpha(target) != before)
            return now - start;
        if (now - start > DEADLINE_MS * 1000LL)
            return -1;
    }
}

static int g_styleMessages;  // WM_STYLECHANGING and WM_STYLECHANGED: each one a wait for the sender

static LRESULT CALLBACK TargetWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_STYLECHANGING || message == WM_STYLECHANGED)
        ++g_styleMessages;
    if (message == WM_DESTROY)
        PostQuitMessage(0);
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

static HWND OpenTarget()
{
    WNDCLASSEXW wc = {};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = TargetWindowProc;
    wc.hInstance = GetModuleHandleW(NULL);
    wc.hbrBackground = (HBRUSH)GetStockObject(WHITE_BRUSH);
    wc.lpszClassName = L"HalvaneBenchTarget";
    RegisterClassExW(&wc);
    HWND target = CreateWindowExW(0, wc.lpszClassName, L"Bench target, opening",
                                  WS_OVERLAPPEDWINDOW | WS_VISIBLE, 200, 150, 800, 600, NULL,
                                  NULL, wc.hInstance, NULL);
    PumpFor(500);
    SetForegroundWindow(target);
    SetCursorPos(600, 450);
    PumpFor(200);
    return target;
}

// Ten notches down reach 50 percent; then up and down alternate there, each a pure alpha change.
static int Wheel(int notches)
{
    HWND target = OpenTarget();
    int failed = 0;
    for (int i = 0; i < 10 && !failed; ++i) {
        long long us = TimeNotch(target, -WHEEL_DELTA);
        printf("%s %lld\n", i == 0 ? "first_us" : "settle_us", us);
        failed = us < 0;
        PumpFor(30);
    }
    g_styleMessages = 0;
    for (int i = 0; i < notches && !failed; ++i) {
        long long us = TimeNotch(target, i % 2 ? -WHEEL_DELTA : WHEEL_DELTA);
        printf("notch_us %lld\n", us);
        failed = us < 0;
        PumpFor(30);
    }
    printf("style_messages %d\n", g_styleMessages);
    SendKey(VK_SHIFT, false);
    SendKey(VK_CONTROL, false);
    DestroyWindow(target);
    return failed;
}

// The target for a measurer outside Wine, answering at once from a blocking loop until closed.
// Named only once the cursor is placed: the measurer finds it by name and then aims the pointer
// away from the box over its centre, which the cursor placed after that would be under.
static int ServeTarget()
{
    HWND target = OpenTarget();
    SetWindowTextW(target, L"Bench target");
    MSG msg;
    while (GetMessageW(&msg, NULL, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    return 0;
}

int wmain(int argc, wchar_t **argv)
{
    QueryPerformanceFrequency(&g_frequency);
    setvbuf(stdout, NULL, _IONBF, 0);
    if (argc == 4 && wcscmp(argv[1], L"launch") == 0)
        return Launch(argv[2], argv[3]);
    if (argc == 3 && wcscmp(argv[1], L"wheel") == 0)
        return Wheel(_wtoi(argv[2]));
    if (argc == 3 && wcscmp(argv[1], L"close") == 0)
        return Close(argv[2]);
    if (argc == 2 && wcscmp(argv[1], L"target") == 0)
        return ServeTarget();
    fprintf(stderr, "usage: probe launch EXE CLASS | wheel NOTCHES | close CLASS | target\n");
    return 2;
}
