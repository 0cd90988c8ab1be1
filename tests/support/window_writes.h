// The program's calls on other programs' windows as text, and those of them that change a window.
#pragma once
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "engine/window_calls.h"
#include "simwin/simwin.h"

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
// Posted to the window's thread (SWP_ASYNCWINDOWPOS), so a window that stops answering holds nothing.
const long long kBandMove = SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE | SWP_ASYNCWINDOWPOS;
inline std::string IntoTopmostBand() { return CallText("SetWindowPos", {-1, 0, 0, 0, 0, kBandMove}); }
inline std::string OutOfTopmostBand() { return CallText("SetWindowPos", {-2, 0, 0, 0, 0, kBandMove}); }
// WM_NULL with SMTO_ABORTIFHUNG and the bound: the window's thread answers before it is changed.
inline std::string AnswersWithinBound()
{
    return CallText("SendMessageTimeoutW", {WM_NULL, 0, 0, SMTO_ABORTIFHUNG, ANSWER_BOUND_MS});
}
inline std::string Redraw()
{
    return CallText("RedrawWindow", {0, 0, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_FRAME});
}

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

// The calls from log index `from` on that change a window: `hwnd`, or any window when null.
inline std::vector<std::string> WritesOn(HWND hwnd, size_t from = 0)
{
    std::vector<std::string> writes;
    const std::vector<sim::Call> &log = sim::CallLog();
    for (size_t i = from; i < log.size(); ++i) {
        if ((!hwnd || log[i].hwnd == hwnd) && ChangesWindow(log[i]))
            writes.push_back(CallText(log[i]));
    }
    return writes;
}

inline size_t LogMark() { return sim::CallLog().size(); }
