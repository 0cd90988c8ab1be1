// shell32: starting a program (ShellExecuteExW, the "runas" prompt and its outcomes) and stock icons.
#include "desktop.h"

namespace sim::detail {

// Answers the program's shell calls without starting a real process: a start that passes the
// argument checks becomes an entry in D().programStarts, and a requested shield icon becomes a GDI
// record. With "runas" the outcome comes from the function set by SetRunasAnswer, or is success
// when none is set; other verbs succeed once the checks pass. StockIconExport hands out the icon
// function only while its switch is on.
static HRESULT WINAPI SimSHGetStockIconInfo(SHSTOCKICONID id, UINT flags, SHSTOCKICONINFO *info)
{
    Log("SHGetStockIconInfo", nullptr, {static_cast<long long>(id), flags, info});
    if (!info || info->cbSize != sizeof(SHSTOCKICONINFO) || id != SIID_SHIELD) return E_INVALIDARG;
    info->hIcon = nullptr;
    if (flags & SHGSI_ICON) {  // the caller's to destroy
        GdiObject icon;
        icon.kind = GdiKind::Icon;
        icon.cx = icon.cy = (flags & SHGSI_SMALLICON) ? 16 : 32;
        icon.iconName = L"shield";
        info->hIcon = static_cast<HICON>(AddGdiObject(icon));
    }
    return S_OK;
}

FARPROC StockIconExport(const std::wstring &name)
{
    if (name != L"SHGetStockIconInfo" || !D().stockIconFunctionPresent) return nullptr;
    return reinterpret_cast<FARPROC>(reinterpret_cast<void (*)()>(&SimSHGetStockIconInfo));
}

}  // namespace sim::detail

using namespace sim;
using namespace sim::detail;

BOOL WINAPI ShellExecuteExW(SHELLEXECUTEINFOW *info)
{
    if (!info) {
        Log("ShellExecuteExW", nullptr);
        Fail(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    Log("ShellExecuteExW", info->hwnd,
        {info->fMask, Text(info->lpVerb), Text(info->lpFile), Text(info->lpParameters), info->nShow});
    if (info->cbSize != sizeof(SHELLEXECUTEINFOW) || !info->lpFile) {
        Fail(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    bool runas = info->lpVerb && SameText(info->lpVerb, L"runas");
    DWORD outcome = ERROR_SUCCESS;
    if (runas) {
        // Played before the answer is asked for, so an action run here can still change the state
        // that the answer function reads.
        PlaySentInside("ShellExecuteExW");  // the prompt is up: the program's windows still get sent messages
        if (D().runasAnswer) outcome = D().runasAnswer();
    }
    // Declined and failed starts are recorded too, told apart by outcome. A null verb or
    // parameters becomes an empty string, because a std::wstring cannot be built from null.
    D().programStarts.push_back({info->lpVerb ? info->lpVerb : L"", info->lpFile,
                                 info->lpParameters ? info->lpParameters : L"", info->fMask, info->nShow, info->hwnd,
                                 outcome});
    info->hProcess = nullptr;
    if (outcome != ERROR_SUCCESS) {
        // Callers may test hInstApp, where values above 32 mean success: a declined prompt gives
        // 5, another error 2, a start 42.
        info->hInstApp = reinterpret_cast<HINSTANCE>(uintptr_t{outcome == ERROR_CANCELLED ? 5u : 2u});
        Fail(outcome);
        return FALSE;
    }
    info->hInstApp = reinterpret_cast<HINSTANCE>(uintptr_t{42});
    return TRUE;
}

namespace sim {

void SetRunasAnswer(std::function<DWORD()> answer) { D().runasAnswer = std::move(answer); }

const std::vector<ProgramStart> &ProgramStarts() { return D().programStarts; }

void SetStockIconFunction(bool present) { D().stockIconFunctionPresent = present; }

void SetShieldIcon(bool present) { D().shieldIconPresent = present; }

}  // namespace sim
