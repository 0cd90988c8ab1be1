#include "feedback/menu_label.h"

#include <wchar.h>

#include "shared/text.h"

static const wchar_t TEXT_UNTITLED[] = L"(untitled)";
static const wchar_t TEXT_WINDOW_ITEM[] = L"Reset: %ls  (%d%%%ls)";  // title, percent, ghost mark
static const wchar_t TEXT_GHOST_MARK[] = L", ghost";

static const wchar_t FIRST_STRONG_ISOLATE = 0x2068;
static const wchar_t POP_DIRECTIONAL_ISOLATE = 0x2069;
static const int ISOLATED_TITLE_LENGTH = 1 + 2 * MENU_TITLE_UNITS + 1 + 1;

static bool IsControl(wchar_t c)
{
    return c < 0x20 || (c >= 0x7F && c <= 0x9F);
}

static bool OpensIsolate(wchar_t c)
{
    return c >= 0x2066 && c <= 0x2068;
}

static bool IsHighSurrogate(wchar_t c)
{
    return c >= 0xD800 && c <= 0xDBFF;
}

// The marks, embeddings, overrides and isolates that change the order of what follows them.
static bool IsDirectionControl(wchar_t c)
{
    return c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

// Hebrew, Arabic and the scripts between them, their presentation forms, and the first unit of the
// right-to-left scripts beyond the first plane (U+10800-U+10FFF, U+1E800-U+1EFFF).
static bool IsRightToLeftLetter(wchar_t c)
{
    return (c >= 0x0590 && c <= 0x08FF) || (c >= 0xFB1D && c <= 0xFDFF) || (c >= 0xFE70 && c <= 0xFEFF) ||
           c == 0xD802 || c == 0xD803 || c == 0xD83A || c == 0xD83B;
}

// Where the menu font has no glyph for U+2068 and U+2069 they show as boxes: a title that cannot
// turn the suffix around goes in as written.
static bool NeedsIsolate(const wchar_t *title, int length)
{
    for (int i = 0; i < length; ++i) {
        if (IsDirectionControl(title[i]) || IsRightToLeftLetter(title[i]))
            return true;
    }
    return false;
}

// The title as the menu must show it: a single '&' would underline the next letter and vanish, a
// tab would move the rest into the shortcut column, and a right-to-left title or an override in it
// would reverse the suffix unless the title sits in an isolate of its own that nothing in it can close.
static void IsolateTitle(wchar_t (&shown)[ISOLATED_TITLE_LENGTH], const wchar_t *title)
{
    int length = 0;
    while (length < MENU_TITLE_UNITS && title[length])
        ++length;
    if (length > 0 && IsHighSurrogate(title[length - 1]))
        --length;  // its other half was cut off with the rest of the title
    bool isolate = NeedsIsolate(title, length);
    int n = 0;
    int open = 0;
    if (isolate)
        shown[n++] = FIRST_STRONG_ISOLATE;
    for (int i = 0; i < length; ++i) {
        wchar_t c = title[i];
        if (c == POP_DIRECTIONAL_ISOLATE && open == 0)
            continue;
        if (c == L'&')
            shown[n++] = L'&';
        else if (IsControl(c))
            c = L' ';
        else if (OpensIsolate(c))
            ++open;
        else if (c == POP_DIRECTIONAL_ISOLATE)
            --open;
        shown[n++] = c;
    }
    for (; open > 0; --open)
        shown[n++] = POP_DIRECTIONAL_ISOLATE;
    if (isolate)
        shown[n++] = POP_DIRECTIONAL_ISOLATE;
    shown[n] = L'\0';
}

void FormatMenuLabel(wchar_t (&label)[MENU_LABEL_LENGTH], const wchar_t *title, int opacityPercent, bool ghost)
{
    wchar_t shown[ISOLATED_TITLE_LENGTH];
    const wchar_t *name = TEXT_UNTITLED;
    if (title[0]) {
        IsolateTitle(shown, title);
        name = shown;
    }
    swprintf(label, CountOf(label), TEXT_WINDOW_ITEM, name, opacityPercent, ghost ? TEXT_GHOST_MARK : L"");
}
