// Screen pixels, and the OSD's text drawn the way the OSD draws it, for pixel comparison.
#include "helper.h"

#include <cstdio>

Surface CreateSurface(int width, int height) {
    Surface surface;
    surface.width = width;
    surface.height = height;
    BITMAPINFO info = {};
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), width, -height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    surface.dc = CreateCompatibleDC(nullptr);
    surface.bitmap = CreateDIBSection(surface.dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    surface.previous = SelectObject(surface.dc, surface.bitmap);
    surface.pixels = static_cast<DWORD*>(bits);
    return surface;
}

void DeleteSurface(Surface& surface) {
    SelectObject(surface.dc, surface.previous);
    DeleteObject(surface.bitmap);
    DeleteDC(surface.dc);
}

// Binary PPM: the driver reads it with a few lines of Python, ImageMagick converts it.
static bool WritePpm(const Surface& surface, const std::wstring& path) {
    FILE* file = _wfopen(path.c_str(), L"wb");
    if (!file) return false;
    std::fprintf(file, "P6\n%d %d\n255\n", surface.width, surface.height);
    std::string row(static_cast<size_t>(surface.width) * 3, '\0');
    for (int y = 0; y < surface.height; ++y) {
        for (int x = 0; x < surface.width; ++x) {
            DWORD pixel = surface.pixels[y * surface.width + x];
            row[x * 3] = static_cast<char>((pixel >> 16) & 0xFF);
            row[x * 3 + 1] = static_cast<char>((pixel >> 8) & 0xFF);
            row[x * 3 + 2] = static_cast<char>(pixel & 0xFF);
        }
        std::fwrite(row.data(), 1, row.size(), file);
    }
    return std::fclose(file) == 0;
}

static void FinishWithFile(Surface& surface, const std::wstring& path, JsonReply& reply) {
    GdiFlush();
    bool written = WritePpm(surface, path);
    DeleteSurface(surface);
    if (!written) reply.fail(L"cannot write " + path);
    else reply.text("file", path);
}

// pixel X Y: one screen pixel as the windows painted it.
void RunPixel(const Args& args, JsonReply& reply) {
    HDC screen = GetDC(nullptr);
    COLORREF color = GetPixel(screen, static_cast<int>(ParseNumber(args[1])), static_cast<int>(ParseNumber(args[2])));
    ReleaseDC(nullptr, screen);
    reply.number("r", GetRValue(color)).number("g", GetGValue(color)).number("b", GetBValue(color));
}

// capture X Y W H FILE: a rectangle of the screen (BitBlt from the screen's DC) into a PPM file.
void RunCapture(const Args& args, JsonReply& reply) {
    int x = static_cast<int>(ParseNumber(args[1])), y = static_cast<int>(ParseNumber(args[2]));
    Surface surface = CreateSurface(static_cast<int>(ParseNumber(args[3])), static_cast<int>(ParseNumber(args[4])));
    HDC screen = GetDC(nullptr);
    BitBlt(surface.dc, 0, 0, surface.width, surface.height, screen, x, y, SRCCOPY);
    ReleaseDC(nullptr, screen);
    FinishWithFile(surface, args[5], reply);
}

static HFONT CreateOsdFont(int dpi) {
    return CreateFontW(-MulDiv(12, dpi, 72), 0, 0, 0, FW_SEMIBOLD, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                       OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, CLEARTYPE_QUALITY, 0, L"Segoe UI");
}

// textwidth DPI TEXT: how wide the OSD's font draws the text on one line.
void RunTextWidth(const Args& args, JsonReply& reply) {
    HDC screen = GetDC(nullptr);
    HFONT font = CreateOsdFont(static_cast<int>(ParseNumber(args[1])));
    HGDIOBJ previousFont = SelectObject(screen, font);
    RECT extent = {0, 0, 0, 0};
    DrawTextW(screen, args[2].c_str(), -1, &extent, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
    SelectObject(screen, previousFont);
    DeleteObject(font);
    ReleaseDC(nullptr, screen);
    reply.number("width", extent.right - extent.left);
}

// drawtext W H DPI FILE TEXT: the OSD's box and text (font, colours, flags) without its window.
void RunDrawText(const Args& args, JsonReply& reply) {
    Surface surface = CreateSurface(static_cast<int>(ParseNumber(args[1])), static_cast<int>(ParseNumber(args[2])));
    int dpi = static_cast<int>(ParseNumber(args[3]));
    RECT box = {0, 0, surface.width, surface.height};
    HBRUSH background = CreateSolidBrush(RGB(32, 36, 44));
    FillRect(surface.dc, &box, background);
    DeleteObject(background);
    HFONT font = CreateOsdFont(dpi);
    HGDIOBJ previousFont = SelectObject(surface.dc, font);
    SetBkMode(surface.dc, TRANSPARENT);
    SetTextColor(surface.dc, RGB(255, 255, 255));
    DrawTextW(surface.dc, args[5].c_str(), -1, &box, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    SelectObject(surface.dc, previousFont);
    DeleteObject(font);
    FinishWithFile(surface, args[4], reply);
}

// menutext TEXT: the size DrawTextW gives an item's text in the menu font, '&' prefixes taken as a
// menu takes them, so a menu's width can be checked against what its widest label shows.
void RunMenuText(const Args& args, JsonReply& reply) {
    NONCLIENTMETRICSW metrics = {};
    metrics.cbSize = sizeof(metrics);
    if (!SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0)) {
        reply.fail(L"SPI_GETNONCLIENTMETRICS failed");
        return;
    }
    HFONT font = CreateFontIndirectW(&metrics.lfMenuFont);
    HDC screen = GetDC(nullptr);
    HGDIOBJ previousFont = SelectObject(screen, font);
    RECT box = {0, 0, 0, 0};
    DrawTextW(screen, args[1].c_str(), -1, &box, DT_SINGLELINE | DT_CALCRECT);
    SelectObject(screen, previousFont);
    ReleaseDC(nullptr, screen);
    DeleteObject(font);
    reply.number("width", box.right - box.left).number("height", box.bottom - box.top);
}
