// gdi32 memory device contexts and DIB sections, and icons drawn into them.
#include "desktop.h"

using namespace sim;
using namespace sim::detail;

HDC WINAPI CreateCompatibleDC(HDC dc)
{
    Log("CreateCompatibleDC", nullptr, {dc});
    if (dc && !FindDc(dc)) {
        Fail(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    HDC memory = NewHandle<HDC>();
    DcRec rec;
    rec.font = D().stockFont;
    rec.memory = true;
    rec.bitmap = D().stockBitmap;
    D().dcs[Key(memory)] = rec;
    return memory;
}

BOOL WINAPI DeleteDC(HDC dc)
{
    Log("DeleteDC", nullptr, {dc});
    DcRec *d = FindDc(dc);
    if (!d || !d->memory) {  // a window's DC is released, not deleted
        Fail(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    D().dcs.erase(Key(dc));
    return TRUE;
}

HBITMAP WINAPI CreateDIBSection(HDC dc, const BITMAPINFO *info, UINT usage, void **bits, HANDLE section, DWORD offset)
{
    Log("CreateDIBSection", nullptr, {dc, usage, section, offset});
    if (bits) *bits = nullptr;
    if (!info || info->bmiHeader.biSize != sizeof(BITMAPINFOHEADER) || info->bmiHeader.biWidth <= 0 ||
        info->bmiHeader.biHeight == 0 || info->bmiHeader.biPlanes != 1 || usage != DIB_RGB_COLORS || section) {
        Fail(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    GdiObject bitmap;
    bitmap.kind = GdiKind::Bitmap;
    bitmap.cx = info->bmiHeader.biWidth;
    bitmap.cy = info->bmiHeader.biHeight < 0 ? -info->bmiHeader.biHeight : info->bmiHeader.biHeight;
    bitmap.bitCount = info->bmiHeader.biBitCount;
    return static_cast<HBITMAP>(AddGdiObject(bitmap));
}

BOOL WINAPI DrawIconEx(HDC dc, int x, int y, HICON icon, int cx, int cy, UINT step, HBRUSH flickerFreeBrush,
                       UINT flags)
{
    Log("DrawIconEx", nullptr, {dc, x, y, icon, cx, cy, step, flickerFreeBrush, flags});
    DcRec *d = FindDc(dc);
    GdiObject *o = FindObject(icon);
    if (!d || !o || o->kind != GdiKind::Icon) {
        Fail(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (GdiObject *target = d->memory ? FindObject(d->bitmap) : nullptr) target->drawnIcon = o->iconName;
    return TRUE;
}

namespace sim {

std::optional<BitmapView> Bitmap(HBITMAP bitmap)
{
    GdiObject *o = FindObject(bitmap);
    if (!o || o->kind != GdiKind::Bitmap) return std::nullopt;
    return BitmapView{o->cx, o->cy, o->bitCount, o->drawnIcon};
}

int LiveBitmaps()
{
    int n = 0;
    for (auto &entry : D().gdiObjects) n += entry.second.kind == GdiKind::Bitmap && !entry.second.stock;
    return n;
}

}  // namespace sim
