// Other programs' windows of each kind the opacity engine meets, and its calls on one window as text.
#pragma once
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/tracked_windows.h"
#include "simwin/simwin.h"

const LONG LAYERED = WS_EX_LAYERED;
const LONG CLICK_THROUGH = WS_EX_TRANSPARENT;
const LONG GHOST_BITS = WS_EX_LAYERED | WS_EX_TRANSPARENT;
const COLORREF MAGENTA = RGB(255, 0, 255);

// A fresh desktop and an empty table, also when several tests share one process (a run by hand).
class EngineTest : public ::testing::Test {
protected:
    void SetUp() override { StartFresh(); }
    static void StartFresh()
    {
        sim::ResetDesktop();
        std::memset(g_trackedWindows, 0, sizeof g_trackedWindows);
    }
};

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

// One call as "Name(arg, ...)"; styles, colours and flag sets in hex, where they read best.
inline std::string CallText(const sim::Call &call)
{
    int hexArg = call.name == "SetWindowLongW"               ? 1
                 : call.name == "SetLayeredWindowAttributes" ? 0
                 : call.name == "SetWindowPos"               ? 5
                 : call.name == "RedrawWindow"               ? 2
                                                             : -1;
    std::string text = call.name + "(";
    for (size_t i = 0; i < call.args.size(); ++i) {
        char arg[32];
        std::snprintf(arg, sizeof arg, static_cast<int>(i) == hexArg ? "%#llx" : "%lld", call.args[i]);
        text += (i ? ", " : "") + std::string(arg);
    }
    return text + ")";
}

inline std::string CallText(const std::string &name, std::vector<long long> args)
{
    sim::Call call;
    call.name = name;
    call.args = std::move(args);
    return CallText(call);
}

// The calls that a command or restore may make on a window, as the log shows them.
inline std::string ReadExStyle() { return CallText("GetWindowLongW", {GWL_EXSTYLE}); }
inline std::string WriteExStyle(LONG exStyle) { return CallText("SetWindowLongW", {GWL_EXSTYLE, exStyle}); }
inline std::string WriteAttributes(COLORREF colorKey, int alpha, DWORD flags)
{
    return CallText("SetLayeredWindowAttributes", {static_cast<long long>(colorKey), alpha, flags});
}
// Into the band waits, so the OSD can go above it; out of it is posted (SWP_ASYNCWINDOWPOS).
inline std::string IntoTopmostBand() { return CallText("SetWindowPos", {-1, 0, 0, 0, 0, 0x13}); }
inline std::string OutOfTopmostBand() { return CallText("SetWindowPos", {-2, 0, 0, 0, 0, 0x4013}); }
// WM_NULL with SMTO_ABORTIFHUNG and the 200 ms bound: the window's thread answers before it is changed.
inline std::string AnswersWithinBound() { return CallText("SendMessageTimeoutW", {WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 200}); }
inline std::string Redraw() { return CallText("RedrawWindow", {0, 0, 0x485}); }

// Every call on `hwnd` from log index `from` on.
inline std::vector<std::string> CallsOn(HWND hwnd, size_t from = 0)
{
    std::vector<std::string> calls;
    const std::vector<sim::Call> &log = sim::CallLog();
    for (size_t i = from; i < log.size(); ++i) {
        if (log[i].hwnd == hwnd)
            calls.push_back(CallText(log[i]));
    }
    return calls;
}

inline bool ChangesWindow(const sim::Call &call)
{
    return call.name == "SetWindowLongW" || call.name == "SetLayeredWindowAttributes" ||
           call.name == "SetWindowPos" || call.name == "RedrawWindow";
}

// Only the calls on `hwnd` that change it.
inline std::vector<std::string> WritesOn(HWND hwnd, size_t from = 0)
{
    std::vector<std::string> writes;
    const std::vector<sim::Call> &log = sim::CallLog();
    for (size_t i = from; i < log.size(); ++i) {
        if (log[i].hwnd == hwnd && ChangesWindow(log[i]))
            writes.push_back(CallText(log[i]));
    }
    return writes;
}

inline size_t LogMark() { return sim::CallLog().size(); }

inline int SlotIndex(const TrackedWindow *slot) { return slot ? static_cast<int>(slot - g_trackedWindows) : -1; }

inline int SlotsInUse()
{
    int n = 0;
    for (const TrackedWindow &slot : g_trackedWindows)
        n += slot.inUse ? 1 : 0;
    return n;
}

// Fills the table with 128 plain windows, slot i holding window i.
inline std::vector<HWND> FillTable()
{
    std::vector<HWND> windows;
    for (int i = 0; i < MAX_TRACKED_WINDOWS; ++i) {
        windows.push_back(sim::CreateForeignWindow(PlainWindow()));
        const wchar_t *errorText = nullptr;
        EXPECT_EQ(SlotIndex(AcquireTrackedWindow(windows.back(), &errorText)), i);
    }
    return windows;
}
