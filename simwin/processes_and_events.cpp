// Other programs' processes (image path, start time) as OpenProcess shows them, and the window events
// that out-of-context hooks receive on the hooking thread.
#include "desktop.h"

#include <algorithm>
#include <cwctype>

using namespace sim;
using namespace sim::detail;

namespace sim::detail {

// Queues window events for hook procedures and answers questions about processes from a table
// keyed by pid. RaiseWinEvent just appends, and the procedures run later, when FetchReady or
// PeekMessageW calls DeliverWinEvents. An event raised while no hook is set is dropped, so a hook
// set afterwards does not get it. OpenProcess hands out handles that stand for a pid, and the
// query functions turn them back into a record through OpenedProcess.
void RaiseWinEvent(DWORD event, const WindowRec &w)
{
    if (D().winEventHooks.empty()) return;
    D().winEvents.push_back(PendingWinEvent{event, w.handle, w.pid});
}

// Each event goes to every hook whose range holds it, as the system posts it to the hooking thread;
// the procedure may show, hide or make windows, whose events follow these.
void DeliverWinEvents()
{
    while (!D().winEvents.empty()) {
        // Copied and removed before the procedures run, since they may append further events to
        // the same queue.
        PendingWinEvent e = D().winEvents.front();
        D().winEvents.pop_front();
        // The loop walks a copy because a procedure may set or remove hooks. The live check skips
        // a hook that an earlier procedure has just removed, and a hook added meanwhile starts
        // with the next event.
        std::vector<WinEventHookRec> hooks = D().winEventHooks;
        for (const WinEventHookRec &h : hooks) {
            bool live = std::any_of(D().winEventHooks.begin(), D().winEventHooks.end(),
                                    [&](const WinEventHookRec &r) { return r.handle == h.handle; });
            if (!live || e.event < h.eventMin || e.event > h.eventMax) continue;
            if ((h.flags & WINEVENT_SKIPOWNPROCESS) && e.pid == kProgramPid) continue;
            ++D().winEventsDelivered;
            // The thread id passed on is the pid plus 1, and the time is that of delivery, not of
            // the moment the event was raised.
            h.proc(h.handle, e.event, e.hwnd, OBJID_WINDOW, CHILDID_SELF, e.pid + 1, static_cast<DWORD>(D().now));
        }
    }
}

}  // namespace sim::detail

// Goes from handle to pid to record, and gives null if either step fails. It does not look at
// alive, which is why an ended process can still be queried.
static ProcessRec *OpenedProcess(HANDLE process)
{
    auto it = D().processHandles.find(Key(process));
    if (it == D().processHandles.end()) return nullptr;
    auto p = D().processes.find(it->second);
    return p == D().processes.end() ? nullptr : &p->second;
}

HANDLE WINAPI OpenProcess(DWORD desiredAccess, BOOL, DWORD processId)
{
    Log("OpenProcess", nullptr, {desiredAccess, processId});
    auto it = D().processes.find(processId);
    // An ended process is refused like an unknown pid, although its record still exists. This test
    // comes before the one for denied access.
    if (it == D().processes.end() || !it->second.alive) {
        Fail(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    if (it->second.denied) {
        Fail(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    HANDLE handle = NewHandle<HANDLE>();
    // A new handle is made on each call, so opening one process twice adds two to
    // ProgramProcessHandles.
    D().processHandles[Key(handle)] = processId;
    return handle;
}

// A process that ended keeps its answers while a handle to it is open, as on Windows.
BOOL WINAPI QueryFullProcessImageNameW(HANDLE process, DWORD flags, LPWSTR exeName, PDWORD size)
{
    Log("QueryFullProcessImageNameW", nullptr, {process, flags});
    ProcessRec *p = OpenedProcess(process);
    if (!p || !exeName || !size) {
        Fail(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // The size counts characters and must leave room for the terminator, but the count returned
    // leaves it out: a path of 10 characters needs 11 and returns 10. If the buffer is too small,
    // the size stays unchanged.
    if (p->imagePath.size() + 1 > *size) {
        Fail(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    std::copy(p->imagePath.begin(), p->imagePath.end(), exeName);
    exeName[p->imagePath.size()] = L'\0';
    *size = static_cast<DWORD>(p->imagePath.size());
    return TRUE;
}

BOOL WINAPI GetProcessTimes(HANDLE process, LPFILETIME creationTime, LPFILETIME exitTime, LPFILETIME kernelTime,
                            LPFILETIME userTime)
{
    Log("GetProcessTimes", nullptr, {process});
    ProcessRec *p = OpenedProcess(process);
    if (!p || !creationTime || !exitTime || !kernelTime || !userTime) {
        Fail(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // The 64-bit start time is split into halves: 0x100000002 gives low 2 and high 1.
    creationTime->dwLowDateTime = static_cast<DWORD>(p->startTime);
    creationTime->dwHighDateTime = static_cast<DWORD>(p->startTime >> 32);
    *exitTime = FILETIME{0, 0};
    *kernelTime = FILETIME{0, 0};
    *userTime = FILETIME{0, 0};
    return TRUE;
}

// Ordinal: unit by unit, with case folded the simple way when asked.
int WINAPI CompareStringOrdinal(LPCWSTR string1, int count1, LPCWSTR string2, int count2, BOOL ignoreCase)
{
    if (!string1 || !string2) {
        Fail(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // A negative count means that the string ends at its terminator. Otherwise exactly that many
    // units are compared, including zeros among them.
    std::wstring a = count1 < 0 ? std::wstring(string1) : std::wstring(string1, count1);
    std::wstring b = count2 < 0 ? std::wstring(string2) : std::wstring(string2, count2);
    if (ignoreCase) {
        for (wchar_t &c : a) c = static_cast<wchar_t>(std::towupper(c));
        for (wchar_t &c : b) c = static_cast<wchar_t>(std::towupper(c));
    }
    int order = a.compare(b);
    // 0 is kept for failure, so callers must compare the result with CSTR_EQUAL and not with 0.
    return order < 0 ? CSTR_LESS_THAN : order == 0 ? CSTR_EQUAL : CSTR_GREATER_THAN;
}

HWINEVENTHOOK WINAPI SetWinEventHook(DWORD eventMin, DWORD eventMax, HMODULE module, WINEVENTPROC proc,
                                     DWORD processId, DWORD threadId, DWORD flags)
{
    Log("SetWinEventHook", nullptr, {eventMin, eventMax, module, processId, threadId, flags});
    DWORD error;
    if (Injected("SetWinEventHook", &error)) {
        Fail(error);
        return nullptr;
    }
    if (!proc || eventMin > eventMax || (flags & WINEVENT_INCONTEXT)) {  // in context needs a DLL
        Fail(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    WinEventHookRec rec;
    rec.handle = NewHandle<HWINEVENTHOOK>();
    rec.eventMin = eventMin;
    rec.eventMax = eventMax;
    rec.proc = proc;
    rec.flags = flags;
    D().winEventHooks.push_back(rec);
    return rec.handle;
}

BOOL WINAPI UnhookWinEvent(HWINEVENTHOOK hook)
{
    Log("UnhookWinEvent", nullptr, {hook});
    auto &h = D().winEventHooks;
    auto it = std::find_if(h.begin(), h.end(), [hook](const WinEventHookRec &r) { return r.handle == hook; });
    if (it == h.end()) {
        Fail(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // This may be called from a hook procedure, because DeliverWinEvents walks its own copy of the
    // list.
    h.erase(it);
    return TRUE;
}

namespace sim {

void StartProcess(DWORD pid, const std::wstring &imagePath, uint64_t startTime)
{
    // Replaces a record that already exists for the pid, alive and not denied. Handles still open
    // to that pid then answer with the new path and start time.
    D().processes[pid] = ProcessRec{imagePath, startTime, true, false};
}

void EndProcess(DWORD pid)
{
    auto it = D().processes.find(pid);
    // The record is kept and just marked, so open handles can still be answered.
    if (it != D().processes.end()) it->second.alive = false;
}

void DenyProcessAccess(DWORD pid, bool denied)
{
    auto it = D().processes.find(pid);
    if (it != D().processes.end()) it->second.denied = denied;
}

void ShowAsOwner(HWND hwnd, bool show)
{
    if (WindowRec *w = Find(hwnd)) Show(*w, show, false);
}

void SwitchDesktopAndBack()
{
    // Collected before the first Show, so that windows hidden from the start are not shown at the
    // end. All are hidden before the first one comes back, and each is looked up again in case it
    // is gone by then.
    std::vector<HWND> away;
    for (HWND h : D().zorder) {
        WindowRec *w = Find(h);
        if (w && h != D().desktopWindow && !IsProgramWindow(*w) && (w->style & WS_VISIBLE)) away.push_back(h);
    }
    for (HWND h : away)
        if (WindowRec *w = Find(h)) Show(*w, false, false);
    for (HWND h : away)
        if (WindowRec *w = Find(h)) Show(*w, true, false);
}

int ProgramWinEventHooks() { return static_cast<int>(D().winEventHooks.size()); }
int WinEventsDelivered() { return D().winEventsDelivered; }
int ProgramProcessHandles() { return static_cast<int>(D().processHandles.size()); }

}  // namespace sim
