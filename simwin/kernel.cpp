// kernel32: process id, last error, named mutexes across processes, modules, MulDiv.
#include "desktop.h"

#include <climits>

namespace sim::detail {

// GetProcAddress hands out this function's address, so the program reaches it by looking up the
// export. Checks run in order: the configured result first, then whether an awareness is already
// set, then the context value. A context equal to DPI_AWARENESS_CONTEXT_UNAWARE returns TRUE and
// leaves the stored awareness as it was.
static BOOL WINAPI SimSetProcessDpiAwarenessContext(DPI_AWARENESS_CONTEXT context)
{
    Log("SetProcessDpiAwarenessContext", nullptr, {context});
    if (!D().dpiContextFunctionResult) {
        Fail(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (D().awareness != DpiAwareness::Unaware) {  // the awareness of a process is set once
        Fail(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    if (context == DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2)
        D().awareness = DpiAwareness::PerMonitorV2;
    else if (context == DPI_AWARENESS_CONTEXT_SYSTEM_AWARE)
        D().awareness = DpiAwareness::SystemAware;
    else if (context != DPI_AWARENESS_CONTEXT_UNAWARE) {
        Fail(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return TRUE;
}

// These values serve as identities: GetModuleHandleW returns them and GetProcAddress compares
// against them. They must stay non-null and different from each other, or a lookup would reach the
// wrong module's exports.
void InitKernel()
{
    D().programInstance = reinterpret_cast<HINSTANCE>(uintptr_t{0x400000});
    D().user32 = reinterpret_cast<HMODULE>(uintptr_t{0x7FF10000});
    D().kernel32 = reinterpret_cast<HMODULE>(uintptr_t{0x7FF20000});
    D().shell32 = reinterpret_cast<HMODULE>(uintptr_t{0x7FF30000});
}

// Drops one handle of the program and, with the last one, its ownership. The handle must be in
// mutexHandles, because operator[] would otherwise add an empty entry for it. With two handles on
// one name, the first close leaves owner and record alone.
static void CloseMutexHandle(uintptr_t handle)
{
    // A copy, since the erase on the next line destroys the string stored in the map.
    std::wstring name = D().mutexHandles[handle];
    D().mutexHandles.erase(handle);
    MutexRec &m = D().mutexes[name];
    --m.programHandles;
    if (m.programHandles == 0 && m.ownerPid == kProgramPid) {  // abandoned
        m.ownerPid = 0;
        m.ownerCount = 0;
    }
    // The record outlives the program's handles while another process holds the mutex. `m` refers
    // into the map, so it must not be used after this erase.
    if (m.programHandles == 0 && !m.heldByOther) D().mutexes.erase(name);
}

}  // namespace sim::detail

using namespace sim;
using namespace sim::detail;

DWORD WINAPI GetCurrentProcessId(void)
{
    Log("GetCurrentProcessId", nullptr);
    return kProgramPid;
}

DWORD WINAPI GetCurrentThreadId(void)
{
    Log("GetCurrentThreadId", nullptr);
    return kProgramPid + 1;
}

DWORD WINAPI GetLastError(void)
{
    Log("GetLastError", nullptr);
    return D().lastError;
}

void WINAPI SetLastError(DWORD error)
{
    Log("SetLastError", nullptr, {error});
    D().lastError = error;
}

DWORD WINAPI GetTickCount(void)
{
    Log("GetTickCount", nullptr);
    // The cast keeps the low 32 bits of the clock, so elapsed time has to be computed as an
    // unsigned difference to survive a wrap.
    return static_cast<DWORD>(D().now);
}

HANDLE WINAPI CreateMutexW(LPSECURITY_ATTRIBUTES, BOOL initialOwner, LPCWSTR name)
{
    Log("CreateMutexW", nullptr, {initialOwner, Text(name)});
    DWORD error;
    if (Injected("CreateMutexW", &error)) {
        Fail(error);
        return nullptr;
    }
    std::wstring key = Lower(name ? name : L"");
    uintptr_t handle = NewHandleValue();
    // Looked up before the operator[] below, which creates a missing record and would make each
    // named mutex seem to exist already.
    bool existed = name && D().mutexes.count(key);
    MutexRec &m = D().mutexes[key];
    // Counted per handle, not per name: opening "App" and then "APP" gives two handles on one
    // record, and CloseMutexHandle has to run for both before the count is 0.
    ++m.programHandles;
    D().mutexHandles[handle] = key;
    if (existed) {
        D().lastError = ERROR_ALREADY_EXISTS;  // the caller gets a handle to the existing object, not ownership
    } else {
        D().lastError = ERROR_SUCCESS;
        if (initialOwner) {
            m.ownerPid = kProgramPid;
            m.ownerCount = 1;
        }
    }
    return reinterpret_cast<HANDLE>(handle);
}

BOOL WINAPI ReleaseMutex(HANDLE mutex)
{
    Log("ReleaseMutex", nullptr, {mutex});
    auto it = D().mutexHandles.find(Key(mutex));
    if (it == D().mutexHandles.end()) {
        Fail(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    MutexRec &m = D().mutexes[it->second];
    if (m.ownerPid != kProgramPid) {
        Fail(ERROR_NOT_OWNER);
        return FALSE;
    }
    // Ownership ends when the count reaches 0. The handle stays open and the record stays in place
    // until CloseHandle.
    if (--m.ownerCount == 0) m.ownerPid = 0;
    return TRUE;
}

BOOL WINAPI CloseHandle(HANDLE object)
{
    Log("CloseHandle", nullptr, {object});
    // A handle's kind is found by trying one table after another. erase returns the number of
    // entries removed, so a hit both closes the handle and ends the search. Mutexes come last
    // because closing one also updates its shared record.
    if (D().tokenHandles.erase(Key(object))) return TRUE;
    if (CloseThreadHandle(object)) return TRUE;
    if (D().processHandles.erase(Key(object))) return TRUE;
    if (!D().mutexHandles.count(Key(object))) {
        Fail(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    CloseMutexHandle(Key(object));
    return TRUE;
}

HMODULE WINAPI GetModuleHandleW(LPCWSTR moduleName)
{
    Log("GetModuleHandleW", nullptr, {Text(moduleName)});
    if (!moduleName) return D().programInstance;
    std::wstring name = Lower(moduleName);
    if (name == L"user32.dll" || name == L"user32") return D().user32;
    if (name == L"kernel32.dll" || name == L"kernel32") return D().kernel32;
    if (name == L"shell32.dll" || name == L"shell32") return D().shell32;
    Fail(ERROR_MOD_NOT_FOUND);
    return nullptr;
}

FARPROC WINAPI GetProcAddress(HMODULE module, LPCSTR procName)
{
    std::wstring wide;
    // Widened character by character so that one string serves the log and the comparisons. A null
    // name becomes an empty string.
    for (const char *p = procName; p && *p; ++p) wide += static_cast<wchar_t>(*p);
    Log("GetProcAddress", nullptr, {module, Text(wide.c_str())});
    // When the function is set as absent, the lookup goes on to the other user32 exports and can
    // end in ERROR_PROC_NOT_FOUND, as on a system without it.
    if (module == D().user32 && wide == L"SetProcessDpiAwarenessContext" && D().dpiContextFunctionPresent)
        return reinterpret_cast<FARPROC>(reinterpret_cast<void (*)()>(&SimSetProcessDpiAwarenessContext));
    if (module == D().user32)
        if (FARPROC found = MessageFilterExport(wide)) return found;
    if (module == D().shell32)
        if (FARPROC found = StockIconExport(wide)) return found;
    // The null test matters while no shcore handle is set: a null module would otherwise compare
    // equal to it.
    if (module && module == D().shcore)
        if (FARPROC found = ShcoreExport(wide)) return found;
    Fail(ERROR_PROC_NOT_FOUND);
    return nullptr;
}

DWORD WINAPI GetModuleFileNameW(HMODULE module, LPWSTR fileName, DWORD size)
{
    Log("GetModuleFileNameW", nullptr, {module, size});
    if (module && module != D().programInstance) {
        Fail(ERROR_MOD_NOT_FOUND);
        return 0;
    }
    if (!fileName || size == 0) {
        Fail(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    const std::wstring &path = D().modulePath;
    // `size` counts the terminator too. A path of 10 characters needs a size of 11; with 10 it is
    // cut and 10 is returned.
    if (path.size() >= size) {  // cut and terminated, the result is the buffer size
        CopyOut(path, fileName, static_cast<int>(size));
        Fail(ERROR_INSUFFICIENT_BUFFER);
        return size;
    }
    return static_cast<DWORD>(CopyOut(path, fileName, static_cast<int>(size)));
}

// Multiplies in 64 bits, rounds on magnitudes and puts the sign back last. 7 * 1 / 2 gives (7 + 1)
// / 2 = 4, and -7 * 1 / 2 gives -4. A zero denominator or a result outside int returns -1, which
// is also a valid quotient, so callers can't tell the two apart by value.
int WINAPI MulDiv(int number, int numerator, int denominator)
{
    Log("MulDiv", nullptr, {number, numerator, denominator});
    if (denominator == 0) return -1;
    long long product = static_cast<long long>(number) * numerator;
    long long div = denominator;
    bool negative = (product < 0) != (div < 0);
    unsigned long long p = product < 0 ? 0ULL - static_cast<unsigned long long>(product)
                                       : static_cast<unsigned long long>(product);
    unsigned long long d = div < 0 ? static_cast<unsigned long long>(-div) : static_cast<unsigned long long>(div);
    unsigned long long q = (p + d / 2) / d;  // halves away from zero
    long long result = negative ? -static_cast<long long>(q) : static_cast<long long>(q);
    if (result > INT_MAX || result < INT_MIN) return -1;
    return static_cast<int>(result);
}

namespace sim {

// Creates the record if needed, so a later CreateMutexW by the program reports
// ERROR_ALREADY_EXISTS. An owner already present keeps the mutex; heldByOther is set in either
// case and keeps the record alive.
void HoldMutexAsOtherProcess(const std::wstring &name)
{
    MutexRec &m = D().mutexes[Lower(name)];
    m.heldByOther = true;
    if (m.ownerPid == 0) {
        m.ownerPid = kOtherPid;
        m.ownerCount = 1;
    }
}

bool MutexExists(const std::wstring &name) { return D().mutexes.count(Lower(name)) != 0; }

// Uses find rather than operator[], so that asking about an unknown name doesn't create a mutex.
bool MutexOwnedByProgram(const std::wstring &name)
{
    auto it = D().mutexes.find(Lower(name));
    return it != D().mutexes.end() && it->second.ownerPid == kProgramPid;
}

// Counts handles, not mutexes: the same name opened twice counts as 2.
int ProgramMutexHandles() { return static_cast<int>(D().mutexHandles.size()); }

void SetModulePath(const std::wstring &path) { D().modulePath = path; }

DpiAwareness ProcessDpiAwareness() { return D().awareness; }

int SetProcessDpiAwareCalls() { return D().setProcessDpiAwareCalls; }

// `present` decides whether GetProcAddress finds the function, `result` whether a call to it can
// succeed. A FALSE result fails the call before the context is looked at.
void SetDpiContextFunction(bool present, BOOL result)
{
    D().dpiContextFunctionPresent = present;
    D().dpiContextFunctionResult = result;
}

}  // namespace sim

namespace sim::detail {
// Takes begin() afresh each round, because CloseMutexHandle erases the entry and would invalidate
// a kept iterator.
void CloseProgramMutexHandles()
{
    while (!D().mutexHandles.empty()) CloseMutexHandle(D().mutexHandles.begin()->first);
}
}  // namespace sim::detail
