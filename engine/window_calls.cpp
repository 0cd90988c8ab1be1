#include "engine/window_calls.h"

const wchar_t TEXT_NOT_RESPONDING[] = L"This window is not responding";

int g_callsWaiting;
DWORD g_restoreDeadline;
bool g_restoreDeadlineSet;

// The bound of one check: at most `most`, and in a running restore of all windows an equal share
// of what is left of it among `sharers` windows, this one and those still to be asked after it.
// A share is at least 1 ms while any time is left; 0: no time left.
UINT AnswerTimeout(int sharers, UINT most)
{
    if (!g_restoreDeadlineSet)
        return most;
    LONG left = (LONG)(g_restoreDeadline - GetTickCount());
    if (left <= 0)
        return 0;
    UINT share = (UINT)left / (UINT)(sharers > 1 ? sharers : 1);
    if (share == 0)
        share = 1;
    return share < most ? share : most;
}

// WM_NULL does nothing but needs the thread to take a message; a thread the system already sees
// as hung is given up at once.
static bool WindowAnswersWithin(HWND hwnd, UINT timeout)
{
    if (timeout == 0)
        return false;
    DWORD_PTR result = 0;
    ++g_callsWaiting;
    LRESULT answered = SendMessageTimeoutW(hwnd, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, timeout, &result);
    --g_callsWaiting;
    return answered != 0;
}

bool WindowAnswers(HWND hwnd)
{
    return WindowAnswersWithin(hwnd, AnswerTimeout());
}

bool SlotWindowAnswers(TrackedWindow *slot, UINT timeout)
{
    ++slot->busy;
    bool answered = WindowAnswersWithin(slot->hwnd, timeout);
    --slot->busy;
    NoteSlotAnswer(slot, answered);
    return answered;
}

void NoteSlotAnswer(TrackedWindow *slot, bool answered)
{
    slot->answered = answered ? 1 : 0;
    slot->answeredAt = GetTickCount();
}

bool SlotAnsweredLately(const TrackedWindow *slot)
{
    return slot->answered && GetTickCount() - slot->answeredAt < ANSWERED_LATELY_MS;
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
bool BeginRestoreDeadline(DWORD bound)
{
    if (g_restoreDeadlineSet)
        return false;
    g_restoreDeadline = GetTickCount() + bound;
    g_restoreDeadlineSet = true;
    return true;
}

void EndRestoreDeadline()
{
    g_restoreDeadlineSet = false;
}
