// shcore.dll, loaded by name: the dpi of each monitor.
#include "desktop.h"

namespace sim::detail {

// The monitor's own dpi counts only for a per-monitor aware process; the other awareness modes get
// EffectiveDpi() whichever monitor is asked about. Both outputs are written only on success, and
// with the same value.
static HRESULT WINAPI SimGetDpiForMonitor(HMONITOR monitor, int dpiType, UINT *dpiX, UINT *dpiY)
{
    Log("GetDpiForMonitor", nullptr, {monitor, dpiType});
    DWORD error;
    // The Win32 error goes into the low word of an HRESULT, so ERROR_ACCESS_DENIED (5) comes back
    // as 0x80070005.
    if (Injected("GetDpiForMonitor", &error)) return static_cast<HRESULT>(0x80070000u | error);
    int index = MonitorIndex(monitor);
    if (index < 0 || dpiType < 0 || dpiType > 2 || !dpiX || !dpiY) return E_INVALIDARG;
    size_t i = static_cast<size_t>(index);
    // monitorDpis can be shorter than the monitor list, because SetMonitorDpi grows it only as far
    // as the index it is given, so the size is checked before indexing. A missing or zero entry
    // means the screen dpi.
    int own = i < D().monitorDpis.size() && D().monitorDpis[i] ? D().monitorDpis[i] : D().screenDpi;
    int dpi = D().awareness == DpiAwareness::PerMonitorV2 ? own : EffectiveDpi();
    *dpiX = *dpiY = static_cast<UINT>(dpi);
    return S_OK;
}

FARPROC ShcoreExport(const std::wstring &name)
{
    if (name == L"GetDpiForMonitor")
        return reinterpret_cast<FARPROC>(reinterpret_cast<void (*)()>(&SimGetDpiForMonitor));
    return nullptr;
}

}  // namespace sim::detail

using namespace sim;
using namespace sim::detail;

HMODULE WINAPI LoadLibraryExW(LPCWSTR fileName, HANDLE file, DWORD flags)
{
    Log("LoadLibraryExW", nullptr, {Text(fileName), file, flags});
    std::wstring name = fileName ? Lower(fileName) : L"";
    if (file || (flags & ~static_cast<DWORD>(LOAD_LIBRARY_SEARCH_SYSTEM32))) {
        Fail(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    if (!D().shcorePresent || (name != L"shcore.dll" && name != L"shcore")) {
        Fail(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    // The handle is made on the first load and kept, so repeated loads return the same module.
    if (!D().shcore) D().shcore = NewHandle<HMODULE>();
    return D().shcore;
}

namespace sim {

// Compares the effective dpi, not the stored entry: with a 96 dpi screen, setting an unset monitor
// to 96 sends nothing, while 144 sends WM_DPICHANGED with 144 in both words. The new value is
// stored before sending, so a handler that asks GetDpiForMonitor already gets it.
void SetMonitorDpi(size_t index, int dpi)
{
    if (D().monitorDpis.size() <= index) D().monitorDpis.resize(index + 1);
    int before = D().monitorDpis[index] ? D().monitorDpis[index] : D().screenDpi;
    D().monitorDpis[index] = dpi;
    int after = dpi ? dpi : D().screenDpi;
    // A per-monitor aware process's top-level windows on that monitor are told the new scale.
    if (after != before && D().awareness == DpiAwareness::PerMonitorV2)
        SendToProgramTopLevels(WM_DPICHANGED, MAKEWPARAM(after, after), static_cast<int>(index));
}

void SetShcorePresent(bool present) { D().shcorePresent = present; }

}  // namespace sim
