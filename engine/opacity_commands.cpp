#include "engine/opacity_commands.h"

#include <wchar.h>

#include "feedback/osd.h"

static const wchar_t TEXT_CANT_CHANGE[] = L"Can't change this window (admin program?)";
static const wchar_t TEXT_FULLY_SOLID[] = L"Opacity 100%";
static const int MIN_OPACITY_PERCENT = 5;
static const int GHOST_MAX_OPACITY_PERCENT = 60;

bool IsEligibleTarget(HWND hwnd)
{
    if (!hwnd || !IsWindow(hwnd))
        return false;
    DWORD processId = 0;
    GetWindowThreadProcessId(hwnd, &processId);
    if (processId == GetCurrentProcessId())
        return false;
    // A window that vanished since IsWindow has no name to compare: leave it alone.
    wchar_t className[64];
    if (GetClassNameW(hwnd, className, 64) == 0)
        return false;
    return wcscmp(className, L"Progman") != 0 && wcscmp(className, L"WorkerW") != 0;
}

void ApplyOpacity(const TrackedWindow *slot)
{
    LONG exStyle = GetWindowLongW(slot->hwnd, GWL_EXSTYLE) | WS_EX_LAYERED;
    if (slot->ghost)
        exStyle |= WS_EX_TRANSPARENT;
    else
        exStyle = (exStyle & ~WS_EX_TRANSPARENT) | (slot->savedExStyle & WS_EX_TRANSPARENT);
    SetWindowLongW(slot->hwnd, GWL_EXSTYLE, exStyle);

    DWORD flags = LWA_ALPHA;
    if (slot->wasLayered && (slot->savedLayeredFlags & LWA_COLORKEY))
        flags |= LWA_COLORKEY;
    SetLayeredWindowAttributes(slot->hwnd, slot->savedColorKey,
                               AlphaFromPercent(slot->opacityPercent), flags);
}

// A window of a program with higher rights ignores the style write without an error.
static bool ChangeTookEffect(TrackedWindow *slot)
{
    if (GetWindowLongW(slot->hwnd, GWL_EXSTYLE) & WS_EX_LAYERED)
        return true;
    slot->inUse = 0;
    return false;
}

// The slot of an eligible target, or null once any refusal has been shown.
static TrackedWindow *TakeTargetSlot(HWND target)
{
    if (!IsEligibleTarget(target))
        return NULL;
    const wchar_t *errorText = NULL;
    TrackedWindow *slot = AcquireTrackedWindow(target, &errorText);
    if (!slot)
        ShowOsd(target, errorText);
    return slot;
}

void StepOpacity(HWND target, int deltaPercent)
{
    TrackedWindow *slot = TakeTargetSlot(target);
    if (!slot)
        return;

    // Wide arithmetic: a wheel delta of 32767 is 1365 percent in one step.
    long long wanted = (long long)slot->opacityPercent + deltaPercent;
    if (wanted < MIN_OPACITY_PERCENT)
        wanted = MIN_OPACITY_PERCENT;
    if (wanted >= 100) {
        wanted = 100;
        if (!slot->ghost) {
            slot->opacityPercent = 100;
            RestoreTrackedWindow(slot);
            ShowOsd(target, TEXT_FULLY_SOLID);
            return;
        }
    }
    slot->opacityPercent = (int)wanted;

    ApplyOpacity(slot);
    if (!ChangeTookEffect(slot)) {
        ShowOsd(target, TEXT_CANT_CHANGE);
        return;
    }
    wchar_t text[64];
    if (slot->ghost)
        swprintf(text, 64, L"Opacity %d%%  (ghost)", slot->opacityPercent);
    else
        swprintf(text, 64, L"Opacity %d%%", slot->opacityPercent);
    ShowOsd(target, text);
}

void ResetToSolid(HWND target)
{
    if (!IsEligibleTarget(target))
        return;
    TrackedWindow *slot = FindTrackedWindow(target);
    if (slot)
        RestoreTrackedWindow(slot);
    ShowOsd(target, TEXT_FULLY_SOLID);
}

static void TurnGhostOff(TrackedWindow *slot)
{
    slot->ghost = 0;
    if (!slot->wasTopmost)
        SetWindowPos(slot->hwnd, HWND_NOTOPMOST, 0, 0, 0, 0, Z_ORDER_ONLY);
    HWND target = slot->hwnd;
    if (slot->opacityPercent < 100)
        ApplyOpacity(slot);
    else
        RestoreTrackedWindow(slot);
    ShowOsd(target, L"Ghost mode off");
}

static void TurnGhostOn(TrackedWindow *slot)
{
    slot->ghost = 1;
    if (slot->opacityPercent > GHOST_MAX_OPACITY_PERCENT)
        slot->opacityPercent = GHOST_MAX_OPACITY_PERCENT;
    ApplyOpacity(slot);
    HWND target = slot->hwnd;
    if (!ChangeTookEffect(slot)) {
        ShowOsd(target, TEXT_CANT_CHANGE);
        return;
    }
    SetWindowPos(target, HWND_TOPMOST, 0, 0, 0, 0, Z_ORDER_ONLY);
    wchar_t text[64];
    swprintf(text, 64, L"Ghost mode on  (%d%%)", slot->opacityPercent);
    ShowOsd(target, text);
}

void ToggleGhostMode(HWND target)
{
    TrackedWindow *slot = TakeTargetSlot(target);
    if (!slot)
        return;
    if (slot->ghost)
        TurnGhostOff(slot);
    else
        TurnGhostOn(slot);
}
