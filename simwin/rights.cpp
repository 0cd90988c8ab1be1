// advapi32's process token and user32's filter of messages from processes with fewer rights (UIPI).
#include "desktop.h"

namespace sim::detail {

// Keeps the simulated rights of processes: D() holds whether the program is elevated, which other
// pids are, and the open token handles, while each WindowRec holds the messages it lets through.
// The program learns its own elevation by passing GetCurrentProcess's value to OpenProcessToken
// and the resulting token to GetTokenInformation. DroppedForRights applies the same elevation
// state to a message on its way to a window, so both views change together when a test calls the
// setters.
static const uintptr_t kCurrentProcess = ~uintptr_t{0};  // GetCurrentProcess's pseudo-handle, (HANDLE)-1

static BOOL WINAPI SimChangeWindowMessageFilterEx(HWND hwnd, UINT message, DWORD action, PCHANGEFILTERSTRUCT change)
{
    Log("ChangeWindowMessageFilterEx", hwnd, {message, action, change});
    WindowRec *w = FindOrFail(hwnd);
    if (!w) return FALSE;
    if (!IsProgramWindow(*w)) {  // another process's window
        Fail(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    // A null change is accepted. The checks come before any edit of the set, so a refused call
    // leaves the window's filter as it was.
    if (change && change->cbSize != sizeof(CHANGEFILTERSTRUCT)) {
        Fail(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // MSGFLT_RESET ignores message and empties the whole set, where the other two actions touch
    // one entry.
    if (action == MSGFLT_ALLOW)
        w->allowedFromFewerRights.insert(message);
    else if (action == MSGFLT_DISALLOW)
        w->allowedFromFewerRights.erase(message);
    else if (action == MSGFLT_RESET)
        w->allowedFromFewerRights.clear();
    else {
        Fail(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return TRUE;
}

FARPROC MessageFilterExport(const std::wstring &name)
{
    if (name != L"ChangeWindowMessageFilterEx" || !D().messageFilterFunctionPresent) return nullptr;
    // The step through void (*)() avoids a compiler warning about mismatched function types; the
    // caller must cast back to the exact signature before calling.
    return reinterpret_cast<FARPROC>(reinterpret_cast<void (*)()>(&SimChangeWindowMessageFilterEx));
}

static bool Elevated(DWORD pid)
{
    if (pid == kSystemPid) return true;
    if (pid == kProgramPid) return D().programElevated;
    return D().elevatedPids.count(pid) != 0;
}

bool DroppedForRights(WindowRec &w, UINT message, WPARAM wParam, LPARAM lParam, bool posted, DWORD fromPid)
{
    // With an elevated program and a plain sender, WM_USER + 1 (0x401) is dropped unless allowed,
    // while WM_CLOSE (0x10) passes.
    if (!Elevated(w.pid) || Elevated(fromPid) || message < WM_USER || w.allowedFromFewerRights.count(message))
        return false;
    w.droppedForRights.push_back({message, wParam, lParam, posted, fromPid});
    return true;
}

}  // namespace sim::detail

using namespace sim;
using namespace sim::detail;

HANDLE WINAPI GetCurrentProcess(void)
{
    Log("GetCurrentProcess", nullptr);
    return reinterpret_cast<HANDLE>(kCurrentProcess);
}

BOOL WINAPI OpenProcessToken(HANDLE process, DWORD desiredAccess, PHANDLE token)
{
    Log("OpenProcessToken", nullptr, {process, desiredAccess});
    if (Key(process) != kCurrentProcess || !token) {
        Fail(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    uintptr_t handle = NewHandleValue();
    D().tokenHandles.insert(handle);
    *token = reinterpret_cast<HANDLE>(handle);
    return TRUE;
}

BOOL WINAPI GetTokenInformation(HANDLE token, TOKEN_INFORMATION_CLASS informationClass, LPVOID information,
                                DWORD length, PDWORD returnLength)
{
    Log("GetTokenInformation", nullptr, {token, static_cast<long long>(informationClass), length});
    if (!D().tokenHandles.count(Key(token))) {
        Fail(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (informationClass != TokenElevation) {
        Fail(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Written before the size check, so a caller can pass a null buffer and length 0 to learn the
    // size it needs.
    if (returnLength) *returnLength = sizeof(TOKEN_ELEVATION);
    if (!information || length < sizeof(TOKEN_ELEVATION)) {
        Fail(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    // Read at the time of the query, so a token opened earlier follows a later SetProgramElevated.
    static_cast<TOKEN_ELEVATION *>(information)->TokenIsElevated = D().programElevated ? 1 : 0;
    return TRUE;
}

namespace sim {

void SetProgramElevated(bool elevated) { D().programElevated = elevated; }

void SetProcessElevated(DWORD pid, bool elevated)
{
    if (elevated)
        D().elevatedPids.insert(pid);
    else
        D().elevatedPids.erase(pid);
}

void SetMessageFilterFunction(bool present) { D().messageFilterFunctionPresent = present; }

std::set<UINT> AllowedFromFewerRights(HWND hwnd)
{
    WindowRec *w = Find(hwnd);
    return w ? w->allowedFromFewerRights : std::set<UINT>{};
}

// Returns a reference, so the empty answer for an unknown window has to be a static that outlives
// the call.
const std::vector<ReceivedMessage> &DroppedForRights(HWND hwnd)
{
    static const std::vector<ReceivedMessage> none;
    auto it = D().windows.find(Key(hwnd));
    return it == D().windows.end() ? none : it->second.droppedForRights;
}

int ProgramTokenHandles() { return static_cast<int>(D().tokenHandles.size()); }

}  // namespace sim
