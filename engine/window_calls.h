// Calls into another program's window that wait for its thread: each is bounded or made only after
// the thread has answered, and what arrives while one waits is told apart from the call's own work.
// The style write, which no timeout can cut, is made on a thread of its own; all state stays with
// the main thread.
#pragma once
#include "engine/tracked_windows.h"

// A thread that answers a message later than this counts as not responding. A thread that pumps
// answers WM_NULL within a millisecond. Ten waits of this fit the bound of an exit; with more
// windows, each is first given an equal share of it.
const UINT ANSWER_BOUND_MS = 200;
// A thread that answered this long ago is taken as answering still, for a change that sends
// nothing to it: wheel notches of one turn come closer together than this, and a turn begun
// after a pause asks again.
const DWORD ANSWERED_LATELY_MS = 250;
// Exit, logoff and "Reset all windows" end within this, however many windows don't answer.
const DWORD RESTORE_ALL_BOUND_MS = 2000;
// A sweep spends at most this on windows that don't answer; those it did not reach wait for the next.
const DWORD SWEEP_BOUND_MS = 100;

extern const wchar_t TEXT_NOT_RESPONDING[];

// Calls now waiting for an answer: the calls of engine/window_calls.cpp into other programs' windows,
// and input/wheel_requests.cpp's look at the queue, inside which sent messages arrive alike.
extern int g_callsWaiting;
// Written only by engine/window_calls.cpp.
extern DWORD g_restoreDeadline;    // GetTickCount by which the running restore of all windows ends
extern bool g_restoreDeadlineSet;  // a restore of all windows is running

// A style write that its thread makes. The record is the main thread's but for the two values the
// thread reads, written before it starts; it is freed only once the thread has ended.
struct StyleWrite {
    HWND hwnd;  // null: free
    HANDLE thread;
    WPARAM sequence;  // tells the end of this write from that of an earlier one to the same window
    LONG exStyle;
    bool waitedFor;   // the main thread waits for it further up: only that wait frees it
    bool endAwaited;  // an end was posted and waited for in vain: any program can post one
};
// One for each window that may wait, and a write for a window whose last one has not ended yet
// waits for that: a write stuck in one window never holds up those of others. Written only by
// engine/window_calls.cpp.
extern StyleWrite g_styleWrites[MAX_TRACKED_WINDOWS];

UINT AnswerTimeout(int sharers = 1, UINT most = ANSWER_BOUND_MS);
bool WindowAnswers(HWND hwnd, UINT most = ANSWER_BOUND_MS);
bool SlotWindowAnswers(TrackedWindow *slot, UINT timeout);
void NoteSlotAnswer(TrackedWindow *slot, bool answered);
bool SlotAnsweredLately(const TrackedWindow *slot);
bool WriteSlotExStyle(TrackedWindow *slot, LONG exStyle, UINT timeout);
bool StyleWriteRunning(HWND hwnd);
HWND EndStyleWrite(WPARAM sequence);
WPARAM EndedStyleWrite();
void MoveToBand(HWND hwnd, HWND band);
bool BeginRestoreDeadline(DWORD bound = RESTORE_ALL_BOUND_MS);
void EndRestoreDeadline();
