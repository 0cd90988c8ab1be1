#include "engine/window_calls.h"

const wchar_t TEXT_NOT_RESPONDING[] = L"This window is not responding";

int g_callsWaiting;
DWORD g_restoreDeadline;
bool g_restoreDeadlineSet;

// The bound of one wait, cut to what is left of a running restore of all windows; 0: no time left.
static UINT AnswerTimeout()
{
    if (!g_restoreDeadlineSet)
        return ANSWER_BOUND_MS;
    LONG left = (LONG)(g_restoreDeadline - GetTickCount());
    if (left <= 0)
        return 0;
    return (UINT)left < ANSWER_BOUND_MS ? (UINT)left : ANSWER_BOUND_MS;
}

// WM_NULL does nothing but needs the thread to take a message; a thread the system already sees
// as hung is given up at once.
bool WindowAnswers(HWND hwnd)
{
    UINT timeout = AnswerTimeout();
    if (timeout == 0)
        return false;
    DWORD_PTR result = 0;
    ++g_callsWaiting;
    LRESULT answered = SendMessageTimeoutW(hwnd, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, timeout, &result);
    --g_callsWaiting;
    return answered != 0;
}

bool SlotWindowAnswers(TrackedWindow *slot)
{
    ++slot->busy;
    bool answered = WindowAnswers(slot->hwnd);
    --slot->busy;
    return answered;
}

// Another thread's window is sent WM_STYLECHANGING and WM_STYLECHANGED, and the call waits for both.
void WriteSlotExStyle(TrackedWindow *slot, LONG exStyle)
{
    ++slot->busy;
    ++g_callsWaiting;
    SetWindowLongW(slot->hwnd, GWL_EXSTYLE, exStyle);
    --g_callsWaiting;
    --slot->busy;
}

// Posted to the window's thread, so a thread that stops answering cannot hold the program.
void MoveToBand(HWND hwnd, HWND band)
{
    SetWindowPos(hwnd, band, 0, 0, 0, 0, Z_ORDER_ONLY | SWP_ASYNCWINDOWPOS);
}

// True when this call set the deadline and must end it; a nested restore keeps the outer one.
bool BeginRestoreDeadline()
{
    if (g_restoreDeadlineSet)
        return false;
    g_restoreDeadline = GetTickCount() + RESTORE_ALL_BOUND_MS;
    g_restoreDeadlineSet = true;
    return true;
}

void EndRestoreDeadline()
{
    g_restoreDeadlineSet = false;
}
