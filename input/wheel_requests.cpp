#include "input/input.h"

#include "engine/window_calls.h"
#include "feedback/command_results.h"
#include "shared/identifiers.h"
#include "shared/process_values.h"

static const int MAX_STEPS_PER_BATCH = 64;
// A touchpad sends the parts of one swipe tens of milliseconds apart; a turn after a longer pause
// is a new one, and what an earlier swipe left over must not step the window on its own.
static const DWORD REMAINDER_EXPIRY_MS = 500;

// What is left of the turns below a whole notch, for the window they were aimed at.
struct WheelRemainder {
    HWND target;
    int delta;   // -119..119
    DWORD time;  // when the last turn was queued
};

static WheelRemainder s_wheelRemainder;

// High-resolution wheels and touchpads send many turns below 120: they add up to notches. A turn
// at another window, the other way or after a pause starts afresh. `time` is when the hook queued
// the turn, not when it is handled, so turns that waited in the queue keep the pauses between them.
static int TakeWholeNotches(HWND target, int delta, DWORD time)
{
    WheelRemainder &left = s_wheelRemainder;
    if (left.target != target || left.delta * delta < 0 || time - left.time > REMAINDER_EXPIRY_MS)
        left.delta = 0;
    left.target = target;
    left.time = time;
    left.delta += delta;
    int notches = left.delta / WHEEL_DELTA;
    left.delta -= notches * WHEEL_DELTA;
    return notches;
}

// The request at the head of the queue, taken out when it is one for the same window: anything
// else, a hotkey or a request for another window, ends the batch and stays where it is.
static bool TakeNextRequestFor(HWND target, LPARAM *lParam, DWORD *time)
{
    MSG next = {};
    // Sent messages are handled inside PeekMessageW; requests among them are posted again and so
    // come after this batch, as for any call that waits.
    ++g_callsWaiting;
    bool same = PeekMessageW(&next, NULL, 0, 0, PM_NOREMOVE) && next.hwnd == g_mainWindow &&
                next.message == WM_WHEEL_REQUEST && (HWND)next.wParam == target &&
                PeekMessageW(&next, g_mainWindow, WM_WHEEL_REQUEST, WM_WHEEL_REQUEST, PM_REMOVE);
    --g_callsWaiting;
    *lParam = next.lParam;
    *time = next.time;
    return same;
}

// Turns queue faster than a window can be changed: those for one window that wait behind this one
// are taken together, and the window is written once for them. A look at the queue after each
// write sends the alpha on to the screen at once and takes in the turns that came meanwhile; the
// OSD is shown once, for the last of them.
void HandleWheelRequest(HWND target, LPARAM lParam)
{
    int steps[MAX_STEPS_PER_BATCH];
    int count = 0;
    CommandResult last = {};
    DWORD time = (DWORD)GetMessageTime();
    bool more;
    do {
        int first = count;
        do {
            int notches = TakeWholeNotches(target, (short)LOWORD(lParam), time);
            if (notches != 0)
                steps[count++] = STEP_PERCENT * notches;
        } while (count < MAX_STEPS_PER_BATCH && TakeNextRequestFor(target, &lParam, &time));
        // A part of a notch is swallowed by the hook all the same and shows nothing.
        if (count > first) {
            last = WriteOpacitySeries(target, steps + first, count - first);
            // A refusal is told at once, as the batches that follow may change the window again.
            if (last.outcome == OUTCOME_REFUSED)
                ShowCommandResult(last);
            RememberCommandResult(last);
        }
        more = count < MAX_STEPS_PER_BATCH && TakeNextRequestFor(target, &lParam, &time);
    } while (more);
    if (last.outcome != OUTCOME_REFUSED)
        ShowCommandResult(last);
}
