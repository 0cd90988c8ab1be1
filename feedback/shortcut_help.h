// The help box's text and the sentence that names the shortcuts another program has taken.
#pragma once
#include <windows.h>

const int HELP_TEXT_LENGTH = 1024;
const int BALLOON_TEXT_LENGTH = 256;  // NOTIFYICONDATAW's szInfo

// The bit of a hotkey (HOTKEY_MORE_TRANSPARENT ... HOTKEY_GHOST) in a set of taken ones.
inline UINT HotkeyBit(int id)
{
    return 1u << (id - 1);
}

// "Ctrl+Alt+End is taken by another program. The other shortcuts and Ctrl+Shift+scroll work.",
// after `before` (with a space between when it is not empty).
void FormatTakenHotkeys(wchar_t (&text)[BALLOON_TEXT_LENGTH], const wchar_t *before, UINT taken);

// The keys' descriptions start at one tab stop of the message box's font, measured now; the taken
// shortcuts are marked.
void FormatHelpText(wchar_t (&text)[HELP_TEXT_LENGTH], UINT taken);
