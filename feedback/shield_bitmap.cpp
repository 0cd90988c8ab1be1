#include "feedback/shield_bitmap.h"

#include <shellapi.h>
#include <string.h>

typedef HRESULT(WINAPI *GetStockIconInfoFn)(SHSTOCKICONID, UINT, SHSTOCKICONINFO *);

// The shell's shield, else user32's (both from Windows Vista on); *shared: user32's, which the
// system owns and nobody destroys.
static HICON LoadShieldIcon(bool *shared)
{
    // Looked up by name: the executable must also start where shell32 lacks it.
    FARPROC found = GetProcAddress(GetModuleHandleW(L"shell32.dll"), "SHGetStockIconInfo");
    GetStockIconInfoFn getInfo = (GetStockIconInfoFn)(void *)found;
    SHSTOCKICONINFO info;
    memset(&info, 0, sizeof(info));
    info.cbSize = sizeof(info);
    *shared = !getInfo || FAILED(getInfo(SIID_SHIELD, SHGSI_ICON | SHGSI_SMALLICON, &info)) || !info.hIcon;
    if (!*shared)
        return info.hIcon;
    // A system icon loads only shared.
    return (HICON)LoadImageW(NULL, IDI_SHIELD, IMAGE_ICON, GetSystemMetrics(SM_CXSMICON),
                             GetSystemMetrics(SM_CYSMICON), LR_SHARED);
}

// A top-down 32-bit section: a menu draws its alpha, so the shield keeps its rounded edges.
HBITMAP CreateShieldBitmap()
{
    bool shared;
    HICON icon = LoadShieldIcon(&shared);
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
    if (!shared)
        DestroyIcon(icon);
    return bitmap;
}
