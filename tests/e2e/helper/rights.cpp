// Processes without administrator rights: under Wine every process `wine` starts has a full
// (elevated) token, and the linked token of that one is the limited one.
#include "helper.h"

// runlimited PATH: starts PATH with the limited token, waits for it, and ends with its exit code.
void RunLimited(const Args& args, JsonReply& reply) {
    HANDLE own = nullptr, linked = nullptr;
    TOKEN_LINKED_TOKEN link = {};
    DWORD size = 0;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &own) ||
        !GetTokenInformation(own, TokenLinkedToken, &link, sizeof link, &size)) {
        reply.fail(L"no linked token").number("lastError", GetLastError());
        return;
    }
    linked = link.LinkedToken;
    std::wstring commandLine = L"\"" + args[1] + L"\"";
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION started = {};
    if (!CreateProcessAsUserW(linked, args[1].c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                              nullptr, &startup, &started)) {
        reply.fail(L"CreateProcessAsUserW failed").number("lastError", GetLastError());
        return;
    }
    WaitForSingleObject(started.hProcess, INFINITE);
    DWORD code = 1;
    GetExitCodeProcess(started.hProcess, &code);
    ExitProcess(code);
}

// The token's elevation type of a process handle: 1 default, 2 full (elevated), 3 limited; 0 unknown.
long long ElevationTypeOf(HANDLE process) {
    HANDLE token = nullptr;
    if (!OpenProcessToken(process, TOKEN_QUERY, &token)) return 0;
    TOKEN_ELEVATION_TYPE type = TokenElevationTypeDefault;
    DWORD size = 0;
    BOOL read = GetTokenInformation(token, TokenElevationType, &type, sizeof type, &size);
    CloseHandle(token);
    return read ? static_cast<long long>(type) : 0;
}
