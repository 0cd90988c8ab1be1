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

// The title as the menu must show it: a single '&' would underline the next letter and vanish, a
// tab would move the rest into the shortcut column, and an override in the title would reverse
// the suffix unless the title sits in an isolate of its own that nothing in it can close.
static void IsolateTitle(wchar_t (&shown)[ISOLATED_TITLE_LENGTH], const wchar_t *title)
{
    int length = 0;
    while (length < MENU_TITLE_UNITS && title[length])
        ++length;
    if (length > 0 && IsHighSurrogate(title[length - 1]))
        --length;  // its other half was cut off with the rest of the title
    int n = 0;
    int open = 0;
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
