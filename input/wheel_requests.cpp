#include "input/input.h"

#include "engine/window_calls.h"
#include "feedback/command_results.h"
#include "shared/identifiers.h"
#include "shared/process_values.h"

static const int MAX_STEPS_PER_BATCH = 64;

// What is left of the turns below a whole notch, for the window they were aimed at.
struct WheelRemainder {
    HWND target;
    int delta;  // -119..119
};

static WheelRemainder s_wheelRemainder;

// High-resolution wheels and touchpads send many turns below 120: they add up to notches. A turn
// at another window or the other way starts afresh.
static int TakeWholeNotches(HWND target, int delta)
{
    WheelRemainder &left = s_wheelRemainder;
    if (left.target != target || left.delta * delta < 0)
        left.delta = 0;
    left.target = target;
    left.delta += delta;
    int notches = left.delta / WHEEL_DELTA;
    left.delta -= notches * WHEEL_DELTA;
    return notches;
}

// The request at the head of the queue, taken out when it is one for the same window: anything
// else, a hotkey or a request for another window, ends the batch and stays where it is.
static bool TakeNextRequestFor(HWND target, LPARAM *lParam)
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
    bool more;
    do {
        int first = count;
        do {
            int notches = TakeWholeNotches(target, (short)LOWORD(lParam));
            if (notches != 0)
                steps[count++] = STEP_PERCENT * notches;
        } while (count < MAX_STEPS_PER_BATCH && TakeNextRequestFor(target, &lParam));
        // A part of a notch is swallowed by the hook all the same and shows nothing.
        if (count > first) {
            last = WriteOpacitySeries(target, steps + first, count - first);
            // A refusal is told at once, as the batches that follow may change the window again.
            if (last.outcome == OUTCOME_REFUSED)
                ShowCommandResult(last);
        }
        more = count < MAX_STEPS_PER_BATCH && TakeNextRequestFor(target, &lParam);
    } while (more);
    if (last.outcome != OUTCOME_REFUSED)
        ShowCommandResult(last);
}
