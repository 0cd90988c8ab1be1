#include "feedback/command_results.h"

#include <wchar.h>

#include "engine/program_memory.h"
#include "feedback/osd.h"
#include "feedback/tray.h"
#include "shared/identifiers.h"
#include "shared/process_values.h"
#include "shared/text.h"

static const wchar_t TEXT_OPACITY[] = L"Opacity %d%%";
static const wchar_t TEXT_OPACITY_GHOST[] = L"Opacity %d%%  (ghost)";
static const wchar_t TEXT_GHOST_ON[] = L"Ghost mode on  (%d%%)";
static const wchar_t TEXT_GHOST_OFF[] = L"Ghost mode off";

static const wchar_t TEXT_ADMIN_HINT[] = L"To change windows of programs that run as administrator, "
                                         L"choose Restart as administrator in Halvane's menu.";

static bool s_adminHintShown;  // once in a run

static void ShowRefusal(HWND target, const wchar_t *refusal)
{
    ShowOsd(target, refusal);
    // Only a copy without the rights can do something about such a window.
    if (refusal == TEXT_CANT_CHANGE && g_withoutAdminRights && !s_adminHintShown) {
        s_adminHintShown = true;
        ShowBalloon(TEXT_PRODUCT_NAME, TEXT_ADMIN_HINT);
    }
}

// Every command's result reaches the screen here, its refusals too.
void ShowCommandResult(const CommandResult &result)
{
    wchar_t text[64];
    switch (result.outcome) {
    case OUTCOME_NONE:
        return;
    case OUTCOME_OPACITY:
    case OUTCOME_PUT_BACK:
        swprintf(text, CountOf(text), result.ghost ? TEXT_OPACITY_GHOST : TEXT_OPACITY, result.percent);
        ShowOsd(result.window, text);
        return;
    case OUTCOME_GHOST_ON:
        KeepOsdAbove();
        swprintf(text, CountOf(text), TEXT_GHOST_ON, result.percent);
        ShowOsd(result.window, text);
        return;
    case OUTCOME_GHOST_OFF:
        ShowOsd(result.window, TEXT_GHOST_OFF);
        return;
    case OUTCOME_REFUSED:
        ShowRefusal(result.window, result.refusal);
        return;
    }
}

// The program's remembered percent follows what the user made of its window.
void RememberCommandResult(const CommandResult &result)
{
    if (!NoteUserChange(result))
        ShowMemoryNotKept();
}

static void FinishUserCommand(const CommandResult &result)
{
    ShowCommandResult(result);
    RememberCommandResult(result);
}

void StepOpacity(HWND target, int deltaPercent)
{
    FinishUserCommand(StepWindowOpacity(target, deltaPercent));
}

void ResetToSolid(HWND target)
{
    FinishUserCommand(ResetWindowToSolid(target));
}

void ToggleGhostMode(HWND target)
{
    FinishUserCommand(ToggleWindowGhost(target));
}
