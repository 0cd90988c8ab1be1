#include "input/input.h"

#include "engine/program_memory.h"
#include "shared/identifiers.h"
#include "shared/process_values.h"

// The windows whose first show was posted and not yet taken: any program can post the same
// message, and only a show the hook saw gives a window its percent. Past this many at once the
// oldest are dropped.
static const int POSTED_SHOWS = 64;
static HWND s_postedShows[POSTED_SHOWS];
static int s_nextPostedShow;

// Out of context, so it runs on this thread from its message loop, also inside the wait of a call
// into another program's window: the window is given its percent from the queue, after that call.
static void CALLBACK HandleWindowShown(HWINEVENTHOOK, DWORD event, HWND hwnd, LONG idObject, LONG idChild, DWORD,
                                       DWORD)
{
    if (event != EVENT_OBJECT_SHOW || idObject != OBJID_WINDOW || idChild != CHILDID_SELF || !hwnd)
        return;
    if (!IsFirstShowOfRememberedProgram(hwnd))
        return;
    s_postedShows[s_nextPostedShow] = hwnd;
    s_nextPostedShow = (s_nextPostedShow + 1) % POSTED_SHOWS;
    PostMessageW(g_mainWindow, WM_REMEMBERED_SHOW, (WPARAM)hwnd, 0);
}

static bool TakePostedShow(HWND hwnd)
{
    for (int i = 0; i < POSTED_SHOWS; ++i) {
        if (hwnd && s_postedShows[i] == hwnd) {
            s_postedShows[i] = NULL;
            return true;
        }
    }
    return false;
}

void HandleRememberedShow(HWND hwnd)
{
    if (TakePostedShow(hwnd))
        GiveRememberedPercent(hwnd);
}

// Installed only while a program is remembered: otherwise no show wakes the program.
void UpdateShowHook()
{
    bool wanted = IsWatchingWindowShows();
    if (wanted && !g_showHook) {
        g_showHook = SetWinEventHook(EVENT_OBJECT_SHOW, EVENT_OBJECT_SHOW, NULL, HandleWindowShown, 0, 0,
                                     WINEVENT_OUTOFCONTEXT | WINEVENT_SKIPOWNPROCESS);
        if (g_showHook)
            NoteWindowsOpenNow();
    } else if (!wanted && g_showHook) {
        RemoveShowHook();
    }
}

void RemoveShowHook()
{
    if (g_showHook)
        UnhookWinEvent(g_showHook);
    g_showHook = NULL;
}
