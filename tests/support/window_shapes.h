// Other programs' windows of each kind the program meets, as the simulated desktop makes them.
#pragma once
#include "simwin/simwin.h"

const LONG LAYERED = WS_EX_LAYERED;
const LONG CLICK_THROUGH = WS_EX_TRANSPARENT;
const LONG GHOST_BITS = WS_EX_LAYERED | WS_EX_TRANSPARENT;
// Read right after the posted move out of the band, before the window's thread took it: the write
// carries the bit as read, and the band, not the write, decides it.
const LONG STILL_TOPMOST = WS_EX_TOPMOST;
const COLORREF MAGENTA = RGB(255, 0, 255);

inline sim::WindowSpec PlainWindow(LONG exStyle = 0)
{
    sim::WindowSpec shape;
    shape.exStyle = exStyle;
    return shape;
}

// Layered by its owner with these attributes.
inline sim::WindowSpec LayeredWindow(BYTE alpha, DWORD flags = LWA_ALPHA, COLORREF colorKey = 0, LONG exStyle = 0)
{
    sim::WindowSpec shape;
    shape.exStyle = WS_EX_LAYERED | exStyle;
    shape.alpha = alpha;
    shape.layeredFlags = flags;
    shape.colorKey = colorKey;
    return shape;
}

// Drawn with UpdateLayeredWindow: its attributes can't be read.
inline sim::WindowSpec PerPixelWindow()
{
    sim::WindowSpec shape;
    shape.exStyle = WS_EX_LAYERED;
    shape.perPixel = true;
    return shape;
}

// A window of a program with higher rights: style writes report success and change nothing, and
// its layered attributes can't be written.
inline sim::WindowSpec Refusing(sim::WindowSpec shape)
{
    shape.refusesStyleChanges = true;
    shape.refusesAttributes = true;
    return shape;
}

// A window whose owner strips our style bits in WM_STYLECHANGING (the stand-in under Wine).
inline sim::WindowSpec StrippingStyle(sim::WindowSpec shape)
{
    shape.refusesStyleChanges = true;
    return shape;
}

// The 600 x 400 rectangle centred on `centre`.
inline RECT RectAround(POINT centre)
{
    return {centre.x - 300, centre.y - 200, centre.x + 300, centre.y + 200};
}

// A window of another program covering `rect`, plain unless `shape` says otherwise.
inline HWND CreateWindowAt(RECT rect, sim::WindowSpec shape = {})
{
    shape.rect = rect;
    return sim::CreateForeignWindow(shape);
}
