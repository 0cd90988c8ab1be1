#include "feedback/command_results.h"

#include <wchar.h>

#include "feedback/osd.h"
#include "shared/text.h"

static const wchar_t TEXT_OPACITY[] = L"Opacity %d%%";
static const wchar_t TEXT_OPACITY_GHOST[] = L"Opacity %d%%  (ghost)";
static const wchar_t TEXT_GHOST_ON[] = L"Ghost mode on  (%d%%)";
static const wchar_t TEXT_GHOST_OFF[] = L"Ghost mode off";

static void ShowRefusal(HWND target, const wchar_t *refusal)
{
    ShowOsd(target, refusal);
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

void StepOpacity(HWND target, int deltaPercent)
{
    ShowCommandResult(StepWindowOpacity(target, deltaPercent));
}

void ResetToSolid(HWND target)
{
    ShowCommandResult(ResetWindowToSolid(target));
}

void ToggleGhostMode(HWND target)
{
    ShowCommandResult(ToggleWindowGhost(target));
}
