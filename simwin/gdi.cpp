// gdi32 objects (fonts, brushes, regions), icons and cursors, what a device context has selected.
#include "desktop.h"

#include <cstdlib>
#include <cwchar>

namespace sim::detail {

// Keeps fonts, brushes, regions, bitmaps, icons and cursors in one table, D().gdiObjects, keyed by
// handle value, and answers the program's calls on them. The Create calls log themselves, may fail
// by injection, and otherwise store their object through AddGdiObject. SelectObject notes handles
// in the DcRec, and DeleteObject reads those notes to refuse an object still in use. Objects
// marked stock survive deletion and stay out of the live counts. InitGdi has to run before
// anything uses stockFont or stockBitmap, which are null until then. Text is measured with a fixed
// width rule scaled by font height, so no real font affects a result.
void InitGdi()
{
    GdiObject font;
    font.kind = GdiKind::Font;
    font.font = FontInfo{16, 7, 0, 0, FW_BOLD, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, L"System"};
    font.stock = true;
    D().stockFont = NewHandle<HGDIOBJ>();
    D().gdiObjects[Key(D().stockFont)] = font;
    GdiObject bitmap;  // the 1x1 monochrome bitmap a memory DC starts with
    bitmap.kind = GdiKind::Bitmap;
    bitmap.cx = bitmap.cy = bitmap.bitCount = 1;
    bitmap.stock = true;
    D().stockBitmap = NewHandle<HGDIOBJ>();
    D().gdiObjects[Key(D().stockBitmap)] = bitmap;
}

HGDIOBJ AddGdiObject(GdiObject object)
{
    HGDIOBJ handle = NewHandle<HGDIOBJ>();
    D().gdiObjects[Key(handle)] = std::move(object);
    return handle;
}

// Null for an unknown or deleted handle. The pointer stays good while other objects are added, but
// not once this one is erased.
GdiObject *FindObject(const void *handle)
{
    auto it = D().gdiObjects.find(Key(handle));
    return it == D().gdiObjects.end() ? nullptr : &it->second;
}

// Counts what was made and not yet freed. The stock font is left out, so LiveFonts is 0 right
// after InitGdi; a region that a window has taken over still counts.
static int LiveOf(GdiKind kind)
{
    int n = 0;
    for (auto &entry : D().gdiObjects) n += entry.second.kind == kind && !entry.second.stock;
    return n;
}

// Erases without the checks of DeleteObject, which refuses a region that has an ownerWindow.
void FreeRegion(HRGN region) { D().gdiObjects.erase(Key(region)); }

static HICON SharedIcon(GdiKind kind, uintptr_t id)
{
    // Cursor 32512 (0x7F00) gets key 0x107F00 and icon 32512 gets 0x7F00; without the offset the
    // second one loaded would receive the handle of the first.
    uintptr_t key = (kind == GdiKind::Cursor ? 0x100000 : 0) + id;  // cursor and icon ids apart in one table
    auto it = D().sharedIcons.find(key);
    if (it != D().sharedIcons.end()) return it->second;
    GdiObject object;
    object.kind = kind;
    // Repeated loads return this same handle, so one caller's delete must not take it from the
    // others.
    object.stock = true;
    HICON handle = static_cast<HICON>(AddGdiObject(object));
    D().sharedIcons[key] = handle;
    return handle;
}

}  // namespace sim::detail

using namespace sim;
using namespace sim::detail;

HFONT WINAPI CreateFontW(int height, int width, int escapement, int orientation, int weight, DWORD italic,
                         DWORD underline, DWORD strikeOut, DWORD charSet, DWORD outPrecision, DWORD clipPrecision,
                         DWORD quality, DWORD pitchAndFamily, LPCWSTR faceName)
{
    Log("CreateFontW", nullptr,
        {height, width, escapement, orientation, weight, italic, underline, strikeOut, charSet, outPrecision,
         clipPrecision, quality, pitchAndFamily, Text(faceName)});
    DWORD error;
    if (Injected("CreateFontW", &error)) {
        Fail(error);
        return nullptr;
    }
    GdiObject object;
    object.kind = GdiKind::Font;
    // The values are kept as passed, a negative height included; a null face name becomes an empty
    // one.
    object.font = FontInfo{height,   width,        escapement,    orientation, weight,         italic,
                           underline, strikeOut,   charSet,       outPrecision, clipPrecision, quality,
                           pitchAndFamily, faceName ? faceName : L""};
    // This list keeps its entry after DeleteObject, so a test can still see a font that is gone. A
    // call failed by injection returns earlier and leaves no entry.
    D().fontsCreated.push_back(object.font);
    return static_cast<HFONT>(AddGdiObject(object));
}

HBRUSH WINAPI CreateSolidBrush(COLORREF color)
{
    Log("CreateSolidBrush", nullptr, {color});
    DWORD error;
    if (Injected("CreateSolidBrush", &error)) {
        Fail(error);
        return nullptr;
    }
    GdiObject object;
    object.kind = GdiKind::Brush;
    object.color = color;
    return static_cast<HBRUSH>(AddGdiObject(object));
}

HRGN WINAPI CreateRoundRectRgn(int x1, int y1, int x2, int y2, int w, int h)
{
    Log("CreateRoundRectRgn", nullptr, {x1, y1, x2, y2, w, h});
    DWORD error;
    if (Injected("CreateRoundRectRgn", &error)) {
        Fail(error);
        return nullptr;
    }
    GdiObject object;
    object.kind = GdiKind::Region;
    object.region = RegionInfo{x1, y1, x2, y2, w, h};
    return static_cast<HRGN>(AddGdiObject(object));
}

BOOL WINAPI DeleteObject(HGDIOBJ object)
{
    Log("DeleteObject", nullptr, {object});
    GdiObject *o = FindObject(object);
    if (!o) {
        Fail(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Tested before the selection check, so a stock object reports success even while a DC holds
    // it.
    if (o->stock) return TRUE;
    if (o->ownerWindow) return FALSE;  // a window region belongs to the system
    // An object does not know where it is selected, so every DC is searched. The program must
    // select something else, usually the previous object, before its delete can succeed.
    for (auto &entry : D().dcs)
        if (entry.second.font == object || entry.second.brush == object || entry.second.bitmap == object)
            return FALSE;  // still selected
    D().gdiObjects.erase(Key(object));
    return TRUE;
}

HGDIOBJ WINAPI SelectObject(HDC dc, HGDIOBJ object)
{
    Log("SelectObject", nullptr, {dc, object});
    DcRec *d = FindDc(dc);
    GdiObject *o = FindObject(object);
    if (!d || !o) {
        Fail(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    // Stays null for an icon or cursor, which no branch below takes: the call then fails without
    // setting an error.
    HGDIOBJ previous = nullptr;
    if (o->kind == GdiKind::Font) {
        previous = d->font;
        d->font = object;
    } else if (o->kind == GdiKind::Brush) {
        previous = d->brush;
        d->brush = object;
    } else if (o->kind == GdiKind::Bitmap) {
        if (!d->memory) {  // a bitmap goes only into a memory DC
            Fail(ERROR_INVALID_PARAMETER);
            return nullptr;
        }
        // A bitmap can be in one DC at a time. Leaving out d itself lets a bitmap be selected
        // again where it already is.
        for (auto &entry : D().dcs)
            if (entry.second.bitmap == object && &entry.second != d) return nullptr;  // in another DC
        previous = d->bitmap;
        d->bitmap = object;
    } else if (o->kind == GdiKind::Region) {
        // A region is not noted in the DC, and the result is a region type instead of a handle to
        // restore. DeleteObject therefore does not see it as selected.
        previous = reinterpret_cast<HGDIOBJ>(uintptr_t{2});  // SIMPLEREGION
    }
    return previous;
}

int WINAPI SetBkMode(HDC dc, int mode)
{
    Log("SetBkMode", nullptr, {dc, mode});
    DcRec *d = FindDc(dc);
    if (!d || (mode != TRANSPARENT && mode != OPAQUE)) {
        Fail(ERROR_INVALID_PARAMETER);
        // 0 can only mean failure, since both modes that can be stored are nonzero.
        return 0;
    }
    int previous = d->bkMode;
    d->bkMode = mode;
    return previous;
}

COLORREF WINAPI SetTextColor(HDC dc, COLORREF color)
{
    Log("SetTextColor", nullptr, {dc, color});
    DcRec *d = FindDc(dc);
    if (!d) {
        Fail(ERROR_INVALID_HANDLE);
        // 0 would be black, a valid previous color, so failure needs its own value.
        return CLR_INVALID;
    }
    COLORREF previous = d->textColor;
    d->textColor = color;
    return previous;
}

int WINAPI GetDeviceCaps(HDC dc, int index)
{
    Log("GetDeviceCaps", nullptr, {dc, index});
    if (!FindDc(dc)) {
        Fail(ERROR_INVALID_HANDLE);
        return 0;
    }
    // The first monitor stands for the screen whichever DC is asked about, a memory DC too. With
    // no monitors both sizes come out as 0.
    RECT primary = D().monitors.empty() ? RECT{} : D().monitors[0].rcMonitor;
    switch (index) {
    case LOGPIXELSX:
    case LOGPIXELSY: return EffectiveDpi();
    case HORZRES: return primary.right - primary.left;
    case VERTRES: return primary.bottom - primary.top;
    case BITSPIXEL: return 32;
    default: return 0;
    }
}

HCURSOR WINAPI LoadCursorW(HINSTANCE instance, LPCWSTR cursorName)
{
    Log("LoadCursorW", nullptr, {instance, ResourceName(cursorName)});
    // The pointer value is an id only when IS_INTRESOURCE holds; a cursor named by a string is
    // refused below, as is any load from a module.
    uintptr_t id = reinterpret_cast<uintptr_t>(cursorName);
    if (instance || !IS_INTRESOURCE(cursorName) || id < 32512 || id > 32651) {
        Fail(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    return SharedIcon(GdiKind::Cursor, id);
}

HICON WINAPI LoadIconW(HINSTANCE instance, LPCWSTR iconName)
{
    Log("LoadIconW", nullptr, {instance, ResourceName(iconName)});
    uintptr_t id = reinterpret_cast<uintptr_t>(iconName);
    // The test for a non-null instance matters: programInstance starts as null, and a system load
    // with a null instance would otherwise match it.
    bool programIcon = instance && instance == D().programInstance && IS_INTRESOURCE(iconName) && id == 1;
    bool systemIcon = !instance && IS_INTRESOURCE(iconName) && id >= 32512 && id <= 32518;
    if (!programIcon && !systemIcon) {
        Fail(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    // The program's icon uses key 1, as in LoadImageW with LR_SHARED, so both calls return the
    // same handle.
    return SharedIcon(GdiKind::Icon, programIcon ? 1 : id);
}

HANDLE WINAPI LoadImageW(HINSTANCE instance, LPCWSTR name, UINT type, int cx, int cy, UINT flags)
{
    Log("LoadImageW", nullptr, {instance, ResourceName(name), type, cx, cy, flags});
    uintptr_t id = reinterpret_cast<uintptr_t>(name);
    if (type == IMAGE_ICON && !instance && IS_INTRESOURCE(name) && id >= 32512 && id <= 32518) {
        if (!(flags & LR_SHARED) || (id == 32518 && !D().shieldIconPresent)) {  // a system icon loads only shared
            Fail(ERROR_RESOURCE_NAME_NOT_FOUND);
            return nullptr;
        }
        HICON icon = SharedIcon(GdiKind::Icon, id);
        // SharedIcon has just found or made this object, and neither DeleteObject nor DestroyIcon
        // erases a stock one, so the lookup succeeds. The name is set again on each load, with the
        // same value.
        if (id == 32518) FindObject(icon)->iconName = L"shield";
        return icon;
    }
    if (type != IMAGE_ICON || !instance || instance != D().programInstance || !IS_INTRESOURCE(name) || id != 1) {
        Fail(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    // The shared icon ignores cx and cy. Without LR_SHARED each call makes a new object of the
    // asked size, which LiveIcons counts until it is destroyed.
    if (flags & LR_SHARED) return SharedIcon(GdiKind::Icon, 1);
    GdiObject object;
    object.kind = GdiKind::Icon;
    object.cx = cx;
    object.cy = cy;
    return AddGdiObject(object);
}

BOOL WINAPI DestroyIcon(HICON icon)
{
    Log("DestroyIcon", nullptr, {icon});
    GdiObject *o = FindObject(icon);
    // A cursor handle is refused too, although cursors live in the same table.
    if (!o || o->kind != GdiKind::Icon) {
        Fail(ERROR_INVALID_CURSOR_HANDLE);
        return FALSE;
    }
    if (!o->stock) D().gdiObjects.erase(Key(icon));  // a shared icon stays: its owner is the system
    return TRUE;
}

namespace sim {

int LiveFonts() { return LiveOf(GdiKind::Font); }
int LiveBrushes() { return LiveOf(GdiKind::Brush); }
int LiveRegions() { return LiveOf(GdiKind::Region); }
int LiveIcons() { return LiveOf(GdiKind::Icon); }
// Every open DC counts, as a DC has no stock flag.
int LiveDCs() { return static_cast<int>(D().dcs.size()); }

std::optional<FontInfo> FontOf(HFONT font)
{
    GdiObject *o = FindObject(font);
    // Handles of other kinds are refused because each GdiObject has a font field, which would
    // otherwise pass for a real font.
    if (!o || o->kind != GdiKind::Font) return std::nullopt;
    return o->font;
}

const std::vector<FontInfo> &FontsCreated() { return D().fontsCreated; }

}  // namespace sim

namespace sim::detail {

// A proportional face: narrow and wide letters, so that texts of the same length differ in width.
static int CharWidth(wchar_t c, int height)
{
    // At height 16 an i is 4 wide, an m 12, an A 10 and an a 8. The order of the tests matters: I,
    // M and W are also in A to Z and must be caught before that range, or each would be 10 wide.
    if (wcschr(L"ilIjtf.,:;'!|()[] +-", c)) return height / 4;
    if (wcschr(L"mwMW", c)) return 3 * height / 4;
    if (c >= L'A' && c <= L'Z') return 5 * height / 8;
    return height / 2;
}

static int FontHeightOf(HDC dc)
{
    DcRec *d = FindDc(dc);
    GdiObject *font = d ? FindObject(d->font) : nullptr;
    // A negative height counts by its size, so -20 measures as 20. An unknown DC, a missing font
    // or a height of 0 falls back to 16, the height of the stock font.
    return font && font->font.height ? std::abs(font->font.height) : 16;
}

}  // namespace sim::detail

HFONT WINAPI CreateFontIndirectW(const LOGFONTW *font)
{
    // A null font fails before anything is logged. Otherwise the call shows in the log as
    // CreateFontW, and a failure injected under that name applies here too.
    if (!font) return nullptr;
    return CreateFontW(font->lfHeight, font->lfWidth, font->lfEscapement, font->lfOrientation, font->lfWeight,
                       font->lfItalic, font->lfUnderline, font->lfStrikeOut, font->lfCharSet, font->lfOutPrecision,
                       font->lfClipPrecision, font->lfQuality, font->lfPitchAndFamily, font->lfFaceName);
}

BOOL WINAPI GetTextMetricsW(HDC dc, TEXTMETRICW *metrics)
{
    Log("GetTextMetricsW", nullptr, {dc});
    if (!FindDc(dc) || !metrics) {
        Fail(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    int height = FontHeightOf(dc);
    *metrics = TEXTMETRICW{};
    metrics->tmHeight = height;
    metrics->tmAscent = height * 4 / 5;
    // Taken as the remainder, so ascent and descent add up to the height despite rounding: at 16
    // the ascent is 64 / 5 = 12 and the descent 4.
    metrics->tmDescent = height - metrics->tmAscent;
    metrics->tmAveCharWidth = sim::AverageCharWidth(height);
    metrics->tmMaxCharWidth = height;
    metrics->tmWeight = FW_NORMAL;
    return TRUE;
}

BOOL WINAPI GetTextExtentPoint32W(HDC dc, LPCWSTR text, int count, LPSIZE size)
{
    Log("GetTextExtentPoint32W", nullptr, {dc, count, Text(text)});
    if (!FindDc(dc) || !size || (count > 0 && !text)) {
        Fail(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    int height = FontHeightOf(dc);
    // A negative count measures as empty text: width 0, with the height still reported.
    size->cx = sim::TextWidth(std::wstring(text, static_cast<size_t>(count > 0 ? count : 0)), height);
    size->cy = height;
    return TRUE;
}

namespace sim {

// A plain sum without kerning, the same one GetTextExtentPoint32W reports, so a test can work out
// a width in advance. At height 16 "Will" is 12 + 4 + 4 + 4 = 24 and "Name" is 10 + 8 + 12 + 8 =
// 38.
int TextWidth(const std::wstring &text, int fontHeight)
{
    int width = 0;
    for (wchar_t c : text) width += detail::CharWidth(c, fontHeight);
    return width;
}

// The width of an ordinary lower-case letter such as a, not a mean over the alphabet;
// GetTextMetricsW reports it as tmAveCharWidth.
int AverageCharWidth(int fontHeight) { return fontHeight / 2; }

}  // namespace sim
