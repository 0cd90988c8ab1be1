#include "input/input.h"

#include "engine/program_memory.h"
#include "shared/identifiers.h"
#include "shared/process_values.h"

// Out of context, so it runs on this thread from its message loop, also inside the wait of a call
// into another program's window: the window is given its percent from the queue, after that call.
static void CALLBACK HandleWindowShown(HWINEVENTHOOK, DWORD event, HWND hwnd, LONG idObject, LONG idChild, DWORD,
                                       DWORD)
{
    if (event != EVENT_OBJECT_SHOW || idObject != OBJID_WINDOW || idChild != CHILDID_SELF || !hwnd)
        return;
    if (IsFirstShowOfRememberedProgram(hwnd))
        PostMessageW(g_mainWindow, WM_REMEMBERED_SHOW, (WPARAM)hwnd, 0);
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
