#include "settings/registry_settings.h"

#include <windows.h>
#include <wchar.h>

#include "shared/text.h"

static const wchar_t RUN_KEY[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
static const wchar_t AUTOSTART_VALUE[] = L"Halvane";
// Where Windows turns a Run entry off without touching it: a binary value of the same name.
static const wchar_t APPROVED_KEY[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\StartupApproved\\Run";
static const BYTE APPROVED_ON = 0x02;
static const BYTE APPROVED_ON_TOO = 0x06;
static const wchar_t SETTINGS_KEY[] = L"Software\\Halvane";
static const wchar_t WELCOMED_VALUE[] = L"Welcomed";

// Windows keeps 0x02 (or 0x06) in the first byte while the entry may run, and 0x03 and the time it
// was turned off once the user turned it off. A value that is missing, of another type or too short
// to hold that word turns nothing off; one too long to read is taken as off, so that choosing the
// item clears it.
static bool IsTurnedOffByWindows()
{
    BYTE approved[64];
    DWORD size = sizeof(approved);
    LSTATUS status = RegGetValueW(HKEY_CURRENT_USER, APPROVED_KEY, AUTOSTART_VALUE, RRF_RT_REG_BINARY, NULL,
                                  approved, &size);
    if (status == ERROR_MORE_DATA)
        return true;
    if (status != ERROR_SUCCESS || size < 4)
        return false;
    return approved[0] != APPROVED_ON && approved[0] != APPROVED_ON_TOO;
}

bool IsAutostartEnabled()
{
    wchar_t data[520];  // 1040 bytes of UTF-16
    DWORD size = sizeof(data);
    if (RegGetValueW(HKEY_CURRENT_USER, RUN_KEY, AUTOSTART_VALUE, RRF_RT_REG_SZ, NULL, data, &size) !=
        ERROR_SUCCESS)
        return false;
    return !IsTurnedOffByWindows();
}

// The key is Explorer's: opened, never created.
static void DeleteApprovedValue()
{
    HKEY approvedKey;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, APPROVED_KEY, 0, KEY_WRITE, &approvedKey) != ERROR_SUCCESS)
        return;
    RegDeleteValueW(approvedKey, AUTOSTART_VALUE);
    RegCloseKey(approvedKey);
}

static bool WriteAutostartEntry(HKEY runKey)
{
    wchar_t path[MAX_PATH];
    DWORD length = GetModuleFileNameW(NULL, path, CountOf(path));
    if (length == 0)
        return true;
    // A cut path would make Windows start a file that does not exist: keep the entry as it is.
    if (length >= (DWORD)CountOf(path))
        return false;
    // Quoted, so a path with spaces starts this program and not a prefix of it.
    wchar_t command[MAX_PATH + 4];
    swprintf(command, CountOf(command), L"\"%ls\"", path);
    RegSetValueExW(runKey, AUTOSTART_VALUE, 0, REG_SZ, (const BYTE *)command,
                   (DWORD)((wcslen(command) + 1) * sizeof(wchar_t)));
    return true;
}

bool SetAutostart(bool enable)
{
    // The Run key belongs to the system: open it, never create it.
    HKEY runKey;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, RUN_KEY, 0, KEY_WRITE, &runKey) != ERROR_SUCCESS)
        return true;
    bool written = true;
    if (enable)
        written = WriteAutostartEntry(runKey);
    else
        RegDeleteValueW(runKey, AUTOSTART_VALUE);
    RegCloseKey(runKey);
    // Turned on by the user here, so Windows' "off" no longer holds; turned off, nothing is left.
    if (!enable || (written && IsTurnedOffByWindows()))
        DeleteApprovedValue();
    return written;
}

bool CheckFirstRun()
{
    DWORD welcomed = 0;
    DWORD size = sizeof(welcomed);
    // Any failed read counts as 0, a first run: the buffer's content is not defined after one.
    if (RegGetValueW(HKEY_CURRENT_USER, SETTINGS_KEY, WELCOMED_VALUE, RRF_RT_REG_DWORD, NULL,
                     &welcomed, &size) != ERROR_SUCCESS)
        welcomed = 0;
    if (welcomed != 0)
        return false;

    welcomed = 1;
    HKEY settingsKey;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, SETTINGS_KEY, 0, NULL, REG_OPTION_NON_VOLATILE, KEY_WRITE,
                        NULL, &settingsKey, NULL) == ERROR_SUCCESS) {
        RegSetValueExW(settingsKey, WELCOMED_VALUE, 0, REG_DWORD, (const BYTE *)&welcomed,
                       sizeof(welcomed));
        RegCloseKey(settingsKey);
    }
    return true;
}
