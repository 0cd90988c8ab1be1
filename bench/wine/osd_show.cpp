// The OSD seen from another process: opens two windows of its own first (without a window manager
// a window mapped after the box would cover it), starts the program, and posts wheel requests as
// the hook posts them.
//   osd_show EXE ROUNDS
// Per round, in turn:
//   shown   the box hidden, a request over window A: "shown FIRST_US SETTLED_US SAME BOX TEXT"
//   moved   the box shown over A, a request over B:   "moved FIRST_US SETTLED_US SAME BOX TEXT"
//   text    the box shown over B, a request over B:   "text FIRST_US SETTLED_US SAME BOX TEXT"
// FIRST_US: request to the first change of the screen where the box goes; SETTLED_US: to the last
// change (nothing changes for 150 ms after it); SAME: 1 when the first changed picture was already
// the settled one (no half-painted or stale box was ever seen). Then BOX and TEXT: the settled
// picture's pixels of the box's background and of white, the same in every round of a case when
// each box was painted whole.
#include <windows.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static const UINT WM_WHEEL_REQUEST = WM_APP + 2;
static LARGE_INTEGER g_frequency;

static long long Now()
{
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return now.QuadPart * 1000000 / g_frequency.QuadPart;
}

static void Pump()
{
    MSG msg;
    while (PeekMessageW(&msg, NULL, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

static void PumpFor(DWORD ms)
{
    long long end = Now() + ms * 1000LL;
    while (Now() < end) {
        Pump();
        Sleep(1);
    }
}

struct Shot {
    HDC screen, dc;
    unsigned *pixels;
    RECT rect;
    int count;
};

static Shot CreateShot(RECT rect)
{
    Shot shot = {};
    shot.rect = rect;
    int w = rect.right - rect.left, h = rect.bottom - rect.top;
    BITMAPINFO info = {};
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), w, -h, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void *bits = NULL;
    shot.screen = GetDC(NULL);
    shot.dc = CreateCompatibleDC(shot.screen);
    SelectObject(shot.dc, CreateDIBSection(shot.dc, &info, DIB_RGB_COLORS, &bits, NULL, 0));
    shot.pixels = static_cast<unsigned *>(bits);
    shot.count = w * h;
    return shot;
}

static void Take(Shot &shot, unsigned *into)
{
    BitBlt(shot.dc, 0, 0, shot.rect.right - shot.rect.left, shot.rect.bottom - shot.rect.top, shot.screen,
           shot.rect.left, shot.rect.top, SRCCOPY);
    GdiFlush();
    memcpy(into, shot.pixels, sizeof(unsigned) * shot.count);
}

static LRESULT CALLBACK TargetProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

static HWND OpenTarget(int x)
{
    HWND hwnd = CreateWindowExW(0, L"OsdShowTarget", L"OSD show", WS_POPUP | WS_VISIBLE, x, 200, 600, 400, NULL,
                                NULL, GetModuleHandleW(NULL), NULL);
    return hwnd;
}

// One request, then the screen at `rect` watched until it has not changed for 150 ms.
static void Measure(const char *name, HWND program, HWND target, int delta, RECT rect)
{
    Shot shot = CreateShot(rect);
    size_t bytes = sizeof(unsigned) * shot.count;
    unsigned *before = static_cast<unsigned *>(malloc(bytes));
    unsigned *now = static_cast<unsigned *>(malloc(bytes));
    unsigned *first = static_cast<unsigned *>(malloc(bytes));
    Take(shot, before);
    long long start = Now(), firstAt = 0, lastAt = 0;
    PostMessageW(program, WM_WHEEL_REQUEST, (WPARAM)target, delta);
    while (Now() - start < 3000000 && (!lastAt || Now() - lastAt < 150000)) {
        Pump();
        Take(shot, now);
        if (memcmp(before, now, bytes) != 0) {
            lastAt = Now();
            if (!firstAt) {
                firstAt = lastAt;
                memcpy(first, now, bytes);
            }
            memcpy(before, now, bytes);
        }
    }
    int box = 0, text = 0;
    for (int i = 0; i < shot.count; ++i) {
        box += now[i] == 0x20242C;  // red 32, green 36, blue 44
        text += now[i] == 0xFFFFFF;
    }
    printf("%s %lld %lld %d %d %d\n", name, firstAt ? firstAt - start : -1, lastAt ? lastAt - start : -1,
           firstAt && memcmp(first, now, bytes) == 0, box, text);
    fflush(stdout);
    free(before);
    free(now);
    free(first);
    DeleteDC(shot.dc);
    ReleaseDC(NULL, shot.screen);
}

int wmain(int argc, wchar_t **argv)
{
    QueryPerformanceFrequency(&g_frequency);
    if (argc < 3) {
        printf("usage: osd_show EXE ROUNDS\n");
        return 2;
    }
    WNDCLASSW wc = {};
    wc.lpfnWndProc = TargetProc;
    wc.hInstance = GetModuleHandleW(NULL);
    wc.hbrBackground = (HBRUSH)GetStockObject(WHITE_BRUSH);
    wc.lpszClassName = L"OsdShowTarget";
    RegisterClassW(&wc);
    HWND a = OpenTarget(200), b = OpenTarget(1000);
    PumpFor(300);

    wchar_t commandLine[MAX_PATH + 2];
    swprintf(commandLine, MAX_PATH + 2, L"\"%ls\"", argv[1]);
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process = {};
    if (!CreateProcessW(NULL, commandLine, NULL, NULL, FALSE, 0, NULL, NULL, &startup, &process)) {
        printf("error CreateProcess %lu\n", GetLastError());
        return 1;
    }
    HWND program = NULL, osd = NULL;
    for (int i = 0; i < 5000 && !(program && osd); ++i) {
        program = FindWindowW(L"HalvaneMain", NULL);
        osd = FindWindowW(L"HalvaneOSD", NULL);
        Sleep(1);
    }
    if (!program || !osd) {
        printf("error no Halvane\n");
        return 1;
    }
    PumpFor(500);
    // Both windows tracked and at 90 %, and where the box goes over each.
    RECT overA, overB;
    PostMessageW(program, WM_WHEEL_REQUEST, (WPARAM)a, -120);
    PumpFor(200);
    GetWindowRect(osd, &overA);
    PostMessageW(program, WM_WHEEL_REQUEST, (WPARAM)a, -120);
    PostMessageW(program, WM_WHEEL_REQUEST, (WPARAM)b, -120);
    PumpFor(200);
    GetWindowRect(osd, &overB);
    PostMessageW(program, WM_WHEEL_REQUEST, (WPARAM)b, -120);
    PumpFor(1500);

    int rounds = _wtoi(argv[2]);
    for (int round = 0; round < rounds; ++round) {
        int delta = round % 2 ? -120 : 120;  // between 90 % and 95 %, so every text has the same width
        Measure("shown", program, a, delta, overA);
        Measure("moved", program, b, delta, overB);
        Measure("text", program, b, -delta, overB);
        PumpFor(1400);  // hidden again
    }
    PostMessageW(program, WM_CLOSE, 0, 0);
    WaitForSingleObject(process.hProcess, 10000);
    return 0;
}
