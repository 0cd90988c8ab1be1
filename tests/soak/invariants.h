// What must hold between any two events of a session, and once the program has put windows back.
#pragma once
#include <windows.h>

#include "engine/tracked_windows.h"

#include <cstddef>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace soak {

// What the program may change on a foreign window, and must give back.
struct WindowState {
    LONG exStyle = 0;
    bool topmost = false;
    bool layeredSet = false;
    BYTE alpha = 0;
    COLORREF colorKey = 0;
    DWORD layeredFlags = 0;
};
WindowState ReadState(HWND hwnd);
std::string Describe(const WindowState &state);
// Alpha is compared only under LWA_ALPHA: without that flag the system ignores it.
bool SameAsCaptured(const WindowState &now, const WindowState &captured);
std::string Narrow(const std::wstring &text);  // printable ASCII, '?' for the rest

// What the session's driver knows the program should hold at this moment.
struct Expectations {
    int hotkeys = 4;             // registered by the program (others may be taken by another program)
    bool trayIcon = true;        // the taskbar runs and has been told about the program
    bool menuOpen = false;      // a menu is open, or its TrackPopupMenu has not returned yet
};

class InvariantChecker {
public:
    // Takes the window's reference state: call right after creating it, before the program sees it.
    // No owner changes its window later, so this is the state the program captures when it takes it.
    void Adopt(HWND foreign);
    std::vector<HWND> LiveWindows() const;  // adopted foreign windows that still exist
    std::vector<HWND> GoneWindows() const;  // adopted foreign windows destroyed since
    const WindowState *Reference(HWND hwnd) const;

    // Every rule between events; empty when all hold.
    std::string CheckBetweenEvents(const Expectations &expected);
    // After a logoff query or the exit: no slot in use, every live foreign window as captured. Without
    // tableMustBeEmpty, the windows the program tracks again (given a remembered percent) are its own.
    std::string CheckAllPutBack(const char *when, bool tableMustBeEmpty) const;
    int LiveTrackedWindows() const;  // slots in use whose window still exists
    // Its thread does not answer within the program's bound: it may stay changed and tracked (or, after
    // the end, changed and stamped) until it answers.
    void SetNotAnswering(HWND hwnd, bool notAnswering);
    // Another program wrote a stamp on it that the program could not have left: while untracked it
    // stays exactly as captured, and the stamp may stay until the program looks at it.
    void SetForged(HWND hwnd) { forged_.insert(hwnd); }
    // At a start: the start-up walk removed every such stamp.
    std::string CheckForgedStampsRemoved() const;
    const std::vector<std::wstring> &OsdTextsOfLastCheck() const { return osdTexts_; }

private:
    std::string CheckSlots() const;
    std::string CheckSlotMatchesWindow(int index) const;
    std::string CheckUntrackedUnchanged() const;
    std::string CheckStamps() const;
    std::string CheckStampMatches(HWND hwnd, const TrackedWindow *slot) const;
    std::string CheckNewOsdTexts();
    std::string CheckResources(const Expectations &expected) const;

    std::map<HWND, WindowState> reference_;
    std::vector<HWND> adopted_;
    std::set<HWND> notAnswering_;
    std::set<HWND> forged_;  // until the program takes the window, which replaces the stamp
    size_t callsSeen_ = 0;
    std::vector<std::wstring> osdTexts_;  // drawn since the check before
};

}  // namespace soak
