#include "engine/window_calls.h"

#include "shared/identifiers.h"
#include "shared/process_values.h"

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

// A window whose style write has not ended counts as not answering, without asking.
bool WindowAnswers(HWND hwnd, UINT most)
{
    return !StyleWriteRunning(hwnd) && WindowAnswersWithin(hwnd, AnswerTimeout(1, most));
}

bool SlotWindowAnswers(TrackedWindow *slot, UINT timeout)
{
    if (StyleWriteRunning(slot->hwnd)) {
        NoteSlotAnswer(slot, false);
        return false;
    }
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

StyleWrite g_styleWrites[MAX_TRACKED_WINDOWS];
static WPARAM s_lastSequence;

// SetWindowLongW on another thread's window sends WM_STYLECHANGING and WM_STYLECHANGED and waits
// for both, and no timeout can cut it: here it waits on a thread that does nothing else. The end
// is posted, for a write the main thread stopped waiting for.
static DWORD WINAPI WriteExStyleOnThread(LPVOID param)
{
    StyleWrite *write = (StyleWrite *)param;
    SetWindowLongW(write->hwnd, GWL_EXSTYLE, write->exStyle);
    PostMessageW(g_mainWindow, WM_STYLE_WRITTEN, write->sequence, 0);
    return 0;
}

// A write waited for is running until its wait has seen it end.
static bool StyleWriteEnded(const StyleWrite *write)
{
    return !write->waitedFor && WaitForSingleObject(write->thread, 0) == WAIT_OBJECT_0;
}

static void FreeStyleWrite(StyleWrite *write)
{
    CloseHandle(write->thread);
    write->thread = NULL;
    write->hwnd = NULL;
}

// The window's write that has not ended. One that ended stays until its end is handled, which
// finishes the change it was part of.
static StyleWrite *RunningStyleWrite(HWND hwnd)
{
    for (StyleWrite &write : g_styleWrites) {
        if (write.hwnd == hwnd && !StyleWriteEnded(&write))
            return &write;
    }
    return NULL;
}

bool StyleWriteRunning(HWND hwnd)
{
    return hwnd && RunningStyleWrite(hwnd) != NULL;
}

// An ended write for a window not tracked has nothing to finish, and its end may never come (the
// main window did not exist yet at the start): it is taken too.
static StyleWrite *TakeFreeStyleWrite()
{
    for (StyleWrite &write : g_styleWrites) {
        if (write.hwnd && !FindTrackedWindow(write.hwnd) && StyleWriteEnded(&write))
            FreeStyleWrite(&write);
        if (!write.hwnd)
            return &write;
    }
    return NULL;
}

// Sent messages are taken meanwhile, as SendMessageTimeoutW takes them inside its own wait.
static bool WaitForThread(HANDLE thread, UINT timeout)
{
    DWORD began = GetTickCount();
    for (;;) {
        DWORD waited = GetTickCount() - began;
        DWORD left = waited < timeout ? timeout - waited : 0;
        DWORD woke = MsgWaitForMultipleObjectsEx(1, &thread, left, QS_SENDMESSAGE, MWMO_INPUTAVAILABLE);
        if (woke == WAIT_OBJECT_0)
            return true;
        if (woke != WAIT_OBJECT_0 + 1)
            return false;
        MSG msg;
        PeekMessageW(&msg, NULL, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
    }
}

// True when the write ended within `timeout` ms. Otherwise the window counts as not answering until
// it has ended, which is posted to the main window; no other write is made to it meanwhile.
bool WriteSlotExStyle(TrackedWindow *slot, LONG exStyle, UINT timeout)
{
    if (StyleWriteRunning(slot->hwnd))
        return false;
    StyleWrite *write = TakeFreeStyleWrite();
    if (!write)
        return false;
    write->hwnd = slot->hwnd;
    write->exStyle = exStyle;
    write->sequence = ++s_lastSequence;
    write->endAwaited = false;
    write->thread = CreateThread(NULL, 0, WriteExStyleOnThread, write, 0, NULL);
    if (!write->thread) {
        // No thread to be had: written here, unbounded, rather than not at all.
        write->hwnd = NULL;
        SetWindowLongW(slot->hwnd, GWL_EXSTYLE, exStyle);
        return true;
    }
    ++slot->busy;
    ++g_callsWaiting;
    write->waitedFor = true;
    bool ended = WaitForThread(write->thread, timeout);
    write->waitedFor = false;
    --g_callsWaiting;
    --slot->busy;
    if (ended)
        FreeStyleWrite(write);
    else
        NoteSlotAnswer(slot, false);
    return ended;
}

// The window whose write of that number has ended and was not waited out, or null.
HWND EndStyleWrite(WPARAM sequence)
{
    for (StyleWrite &write : g_styleWrites) {
        if (!write.hwnd || write.sequence != sequence || write.waitedFor)
            continue;
        // Its thread posted this last thing before it ends. Another program may post the same
        // message: the wait for a write that has not ended is made once, not again for each.
        if (WaitForSingleObject(write.thread, write.endAwaited ? 0 : ANSWER_BOUND_MS) != WAIT_OBJECT_0) {
            write.endAwaited = true;
            return NULL;
        }
        HWND hwnd = write.hwnd;
        FreeStyleWrite(&write);
        return hwnd;
    }
    return NULL;
}

// The number of a write that ended but whose end was not handled, or 0: its own message may have
// found its thread not quite ended after a forged one had used up the wait.
WPARAM EndedStyleWrite()
{
    for (StyleWrite &write : g_styleWrites) {
        if (write.hwnd && write.endAwaited && StyleWriteEnded(&write))
            return write.sequence;
    }
    return 0;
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
