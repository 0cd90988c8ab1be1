// The texts the program shows with a number or a title in them, made with the program's own
// formats (tests/support/program_texts.h), so that no test holds a copy of its words.
#pragma once
#include <cwchar>
#include <string>

#include "tests/support/program_texts.h"

template <class... Args> std::wstring Formatted(const wchar_t *format, Args... args)
{
    wchar_t text[512];
    std::swprintf(text, sizeof text / sizeof text[0], format, args...);
    return text;
}

// A right-to-left or directional title between U+2068 and U+2069, so it can't turn the suffix around.
inline std::wstring Isolated(const std::wstring &title) { return L"\x2068" + title + L"\x2069"; }

// A per-window item of the tray menu, its title as the item shows it (as written, isolated, or "(untitled)").
inline std::wstring WindowItemText(const std::wstring &shownTitle, int percent, bool ghost = false)
{
    return Formatted(program_text::TEXT_WINDOW_ITEM, shownTitle.c_str(), percent,
                     ghost ? program_text::TEXT_GHOST_MARK : L"");
}

// What the OSD shows after a step or a reset, and when ghost mode comes on.
inline std::wstring OpacityText(int percent, bool ghost = false)
{
    return Formatted(ghost ? program_text::TEXT_OPACITY_GHOST : program_text::TEXT_OPACITY, percent);
}
inline std::wstring GhostOnText(int percent) { return Formatted(program_text::TEXT_GHOST_ON, percent); }
