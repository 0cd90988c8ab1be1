#include "feedback/shield_bitmap.h"

#include <shellapi.h>
#include <string.h>

typedef HRESULT(WINAPI *GetStockIconInfoFn)(SHSTOCKICONID, UINT, SHSTOCKICONINFO *);

static HICON LoadShieldIcon()
{
    // Looked up by name: shell32 has it from Windows Vista on, and the executable starts before.
    FARPROC found = GetProcAddress(GetModuleHandleW(L"shell32.dll"), "SHGetStockIconInfo");
    GetStockIconInfoFn getInfo = (GetStockIconInfoFn)(void *)found;
    SHSTOCKICONINFO info;
    memset(&info, 0, sizeof(info));
    info.cbSize = sizeof(info);
    if (!getInfo || FAILED(getInfo(SIID_SHIELD, SHGSI_ICON | SHGSI_SMALLICON, &info)))
        return NULL;
    return info.hIcon;
}

// A top-down 32-bit section: a menu draws its alpha, so the shield keeps its rounded edges.
HBITMAP CreateShieldBitmap()
{
    HICON icon = LoadShieldIcon();
    if (!icon)
        return NULL;
    int width = GetSystemMetrics(SM_CXSMICON);
    int height = GetSystemMetrics(SM_CYSMICON);
    BITMAPINFO format;
    memset(&format, 0, sizeof(format));
    format.bmiHeader.biSize = sizeof(format.bmiHeader);
    format.bmiHeader.biWidth = width;
    format.bmiHeader.biHeight = -height;
    format.bmiHeader.biPlanes = 1;
    format.bmiHeader.biBitCount = 32;
    format.bmiHeader.biCompression = BI_RGB;
    void *bits = NULL;
    HDC dc = CreateCompatibleDC(NULL);
    HBITMAP bitmap = dc ? CreateDIBSection(dc, &format, DIB_RGB_COLORS, &bits, NULL, 0) : NULL;
    if (bitmap) {
        HGDIOBJ previous = SelectObject(dc, bitmap);
        DrawIconEx(dc, 0, 0, icon, width, height, 0, NULL, DI_NORMAL);
        SelectObject(dc, previous);
    }
    if (dc)
        DeleteDC(dc);
    DestroyIcon(icon);
    return bitmap;
}
