#include "input/input.h"

#include "feedback/command_results.h"
#include "shared/identifiers.h"
#include "shared/process_values.h"
#include "shared/text.h"

struct HotkeyBinding {
    int id;
    UINT vk;
};

static const HotkeyBinding HOTKEYS[] = {
    {HOTKEY_MORE_TRANSPARENT, VK_NEXT},
    {HOTKEY_MORE_SOLID, VK_PRIOR},
    {HOTKEY_FULLY_SOLID, VK_HOME},
    {HOTKEY_GHOST, VK_END},
};

// MOD_NOREPEAT: a held combination is one command, not a stream.
static const UINT HOTKEY_MODIFIERS = MOD_CONTROL | MOD_ALT | MOD_NOREPEAT;

UINT RegisterAllHotkeys()
{
    UINT taken = 0;
    for (int i = 0; i < CountOf(HOTKEYS); ++i) {
        if (!RegisterHotKey(g_mainWindow, HOTKEYS[i].id, HOTKEY_MODIFIERS, HOTKEYS[i].vk))
            taken |= 1u << (HOTKEYS[i].id - 1);
    }
    return taken;
}

void UnregisterAllHotkeys()
{
    for (const HotkeyBinding &hotkey : HOTKEYS)
        UnregisterHotKey(g_mainWindow, hotkey.id);
}

void HandleHotkey(WPARAM id)
{
    // Can be null, and the command then gets a null target.
    HWND target = GetForegroundWindow();
    if (target)
        target = GetAncestor(target, GA_ROOT);
    switch (id) {
    case HOTKEY_MORE_TRANSPARENT:
        StepOpacity(target, -STEP_PERCENT);
        break;
    case HOTKEY_MORE_SOLID:
        StepOpacity(target, STEP_PERCENT);
        break;
    case HOTKEY_FULLY_SOLID:
        ResetToSolid(target);
        break;
    case HOTKEY_GHOST:
        ToggleGhostMode(target);
        break;
    }
}
