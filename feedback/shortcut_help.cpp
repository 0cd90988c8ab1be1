/*
 * Turns a set of taken hotkeys, one bit for each, into two texts: a sentence for a balloon and the
 * full help text. Both walk the same table of shortcuts, so a key is named alike and in the same
 * order in each. They start with a copied text and append piece by piece within the caller's fixed
 * buffer. The help text first has its keys measured in the message box font, then uses those
 * widths to pick how many tabs line up the descriptions. Nothing is kept between calls.
 */
#include "feedback/shortcut_help.h"

#include <string.h>
#include <wchar.h>

#include "shared/identifiers.h"
#include "shared/text.h"

static const wchar_t TEXT_KEY_MORE_TRANSPARENT[] = L"Ctrl+Alt+Page Down";
static const wchar_t TEXT_KEY_MORE_SOLID[] = L"Ctrl+Alt+Page Up";
static const wchar_t TEXT_KEY_FULLY_SOLID[] = L"Ctrl+Alt+Home";
static const wchar_t TEXT_KEY_GHOST[] = L"Ctrl+Alt+End";
static const wchar_t TEXT_DOES_MORE_TRANSPARENT[] = L"more see-through";
static const wchar_t TEXT_DOES_MORE_SOLID[] = L"more solid";
static const wchar_t TEXT_DOES_FULLY_SOLID[] = L"fully solid again";
static const wchar_t TEXT_DOES_GHOST[] = L"ghost mode on or off";

// These endings and the ones below begin with their own space, as they are appended straight after
// a key's name or a full stop.
static const wchar_t TEXT_TAKEN_ONE[] = L" is taken by another program.";
static const wchar_t TEXT_TAKEN_MANY[] = L" are taken by another program.";
static const wchar_t TEXT_LIST_COMMA[] = L", ";
static const wchar_t TEXT_LIST_AND[] = L" and ";
static const wchar_t TEXT_OTHERS_WORK[] = L" The other shortcuts and Ctrl+Shift+scroll work.";
static const wchar_t TEXT_OTHER_WORKS[] = L" The other shortcut and Ctrl+Shift+scroll work.";
static const wchar_t TEXT_SCROLL_WORKS[] = L" Ctrl+Shift+scroll still works.";

// Lines short enough for a message box not to wrap them: Wine wraps at about 264 pixels at 96 dpi.
static const wchar_t TEXT_HELP_WHEEL[] = L"Make a window see-through:\n"
                                         L"hold Ctrl+Shift and turn the mouse wheel\n"
                                         L"over it: down for more see-through, up\n"
                                         L"for more solid.\n"
                                         L"\n"
                                         L"Keys for the active window:\n";
// Part of the measured width too, so a marked key can need fewer tabs than the same key unmarked.
static const wchar_t TEXT_HELP_TAKEN_MARK[] = L" *";
static const wchar_t TEXT_HELP_TAKEN_NOTE[] = L"* taken by another program\n";
static const wchar_t TEXT_HELP_GHOST[] = L"\n"
                                         L"Ghost mode keeps the window above the\n"
                                         L"others and lets clicks pass through it.\n"
                                         L"To end it, click the window's taskbar\n"
                                         L"button and press Ctrl+Alt+End again, or\n"
                                         L"pick the window in Halvane's tray menu.\n"
                                         L"\n"
                                         L"Windows go down to 5% opacity.\n"
                                         L"Exiting Halvane puts every window back.\n"
                                         L"\n"
                                         L"Start with Windows starts Halvane\n"
                                         L"without administrator rights, also if\n"
                                         L"you turned it on in a copy with them.\n"
                                         L"\n"
                                         L"Remember opacity per program (tray\n"
                                         L"menu): a program's windows open at the\n"
                                         L"percent you last gave one of them. Make\n"
                                         L"a window fully solid to forget its\n"
                                         L"program; turn the item off to forget all.";

struct ShortcutText {
    int hotkey;
    const wchar_t *key;
    const wchar_t *does;
};

// The order here is the order in both texts, and the index of a row is also its index in the
// measured widths.
static const ShortcutText SHORTCUTS[] = {
    {HOTKEY_MORE_TRANSPARENT, TEXT_KEY_MORE_TRANSPARENT, TEXT_DOES_MORE_TRANSPARENT},
    {HOTKEY_MORE_SOLID, TEXT_KEY_MORE_SOLID, TEXT_DOES_MORE_SOLID},
    {HOTKEY_FULLY_SOLID, TEXT_KEY_FULLY_SOLID, TEXT_DOES_FULLY_SOLID},
    {HOTKEY_GHOST, TEXT_KEY_GHOST, TEXT_DOES_GHOST},
};
// A compile-time constant, as it sizes the arrays of widths.
static const int SHORTCUT_COUNT = sizeof(SHORTCUTS) / sizeof(SHORTCUTS[0]);

// Bounded: what does not fit is cut, and the text stays terminated.
static void AppendText(wchar_t *text, int length, const wchar_t *piece)
{
    // The text must already be terminated, since its end is searched for on each call.
    int used = (int)wcslen(text);
    // One unit is held back for the terminator, which wcsncat writes beyond its count: with 250 of
    // 256 used, at most 5 more are copied.
    if (used < length - 1)
        wcsncat(text, piece, (size_t)(length - 1 - used));
}

void FormatTakenHotkeys(wchar_t (&text)[BALLOON_TEXT_LENGTH], const wchar_t *before, UINT taken)
{
    CopyTextCut(text, before);
    // Counted ahead of the naming, because the word before a name depends on whether it is the
    // last one.
    int count = 0;
    for (int i = 0; i < CountOf(SHORTCUTS); ++i) {
        if (taken & HotkeyBit(SHORTCUTS[i].hotkey))
            ++count;
    }
    // With nothing taken the text stays as `before` alone, without a trailing space.
    if (count == 0)
        return;
    if (text[0])
        AppendText(text, CountOf(text), L" ");
    int named = 0;
    for (const ShortcutText &shortcut : SHORTCUTS) {
        if (!(taken & HotkeyBit(shortcut.hotkey)))
            continue;
        // With three taken this gives "A, B and C": a comma before the second, "and" before the
        // third.
        if (named > 0)
            AppendText(text, CountOf(text), named == count - 1 ? TEXT_LIST_AND : TEXT_LIST_COMMA);
        AppendText(text, CountOf(text), shortcut.key);
        ++named;
    }
    AppendText(text, CountOf(text), count == 1 ? TEXT_TAKEN_ONE : TEXT_TAKEN_MANY);
    // Of the four, one taken leaves three ("other shortcuts"), three leave one ("other shortcut"),
    // and four leave only the scroll wheel to mention.
    int working = SHORTCUT_COUNT - count;
    AppendText(text, CountOf(text), working > 1 ? TEXT_OTHERS_WORK : working == 1 ? TEXT_OTHER_WORKS : TEXT_SCROLL_WORKS);
}

// What a message box draws its text with, and how wide each key's text is there.
static bool MeasureKeys(UINT taken, int (&widths)[SHORTCUT_COUNT], int *tabWidth, int *gap)
{
    NONCLIENTMETRICSW metrics;
    memset(&metrics, 0, sizeof(metrics));
    metrics.cbSize = sizeof(metrics);
    if (!SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0))
        return false;
    HFONT font = CreateFontIndirectW(&metrics.lfMessageFont);
    if (!font)
        return false;
    HDC screen = GetDC(NULL);
    HGDIOBJ previous = screen ? SelectObject(screen, font) : NULL;
    TEXTMETRICW text;
    // A width of zero is refused because the caller divides by the tab width.
    bool measured = previous && GetTextMetricsW(screen, &text) && text.tmAveCharWidth > 0;
    // Tab stops of a text drawn with expanded tabs: every eight average characters.
    *tabWidth = measured ? 8 * text.tmAveCharWidth : 0;
    *gap = measured ? text.tmAveCharWidth : 0;
    for (int i = 0; measured && i < SHORTCUT_COUNT; ++i) {
        wchar_t key[64];
        CopyTextCut(key, SHORTCUTS[i].key);
        // Measured exactly as the help text will show it, mark included.
        if (taken & HotkeyBit(SHORTCUTS[i].hotkey))
            AppendText(key, CountOf(key), TEXT_HELP_TAKEN_MARK);
        SIZE size;
        measured = GetTextExtentPoint32W(screen, key, (int)wcslen(key), &size) != 0;
        widths[i] = size.cx;
    }
    // The font has to leave the device context before it can be deleted.
    if (previous)
        SelectObject(screen, previous);
    if (screen)
        ReleaseDC(NULL, screen);
    DeleteObject(font);
    return measured;
}

void FormatHelpText(wchar_t (&text)[HELP_TEXT_LENGTH], UINT taken)
{
    int widths[SHORTCUT_COUNT];
    int tab = 0;
    int gap = 0;
    // Without measurements each key gets a single tab: the columns may be uneven, but the text is
    // complete.
    bool measured = MeasureKeys(taken, widths, &tab, &gap);
    // The first stop that leaves a gap of an average character after the widest key.
    int column = 0;
    for (int i = 0; measured && i < SHORTCUT_COUNT; ++i) {
        // Rounded up: with tabs of 48 and a gap of 6, a key 95 wide takes stop 3 (144), as stop 2
        // (96) would leave just 1 pixel.
        int stop = (widths[i] + gap + tab - 1) / tab;
        if (stop > column)
            column = stop;
    }
    CopyTextCut(text, TEXT_HELP_WHEEL);
    for (int i = 0; i < SHORTCUT_COUNT; ++i) {
        const ShortcutText &shortcut = SHORTCUTS[i];
        AppendText(text, CountOf(text), shortcut.key);
        if (taken & HotkeyBit(shortcut.hotkey))
            AppendText(text, CountOf(text), TEXT_HELP_TAKEN_MARK);
        // Each tab moves on to the next stop past where the text has got to.
        int tabs = measured ? column - widths[i] / tab : 1;
        // With the column at stop 3 and tabs of 48, a key 95 wide is past stop 1 and gets 2 tabs,
        // while one 40 wide gets 3. The gap keeps the column beyond the widest key, so there is at
        // least one.
        for (int t = 0; t < tabs; ++t)
            AppendText(text, CountOf(text), L"\t");
        AppendText(text, CountOf(text), shortcut.does);
        AppendText(text, CountOf(text), L"\n");
    }
    if (taken)
        AppendText(text, CountOf(text), TEXT_HELP_TAKEN_NOTE);
    // Last in the buffer, so this is the part that loses its end if the whole outgrows
    // HELP_TEXT_LENGTH.
    AppendText(text, CountOf(text), TEXT_HELP_GHOST);
}
