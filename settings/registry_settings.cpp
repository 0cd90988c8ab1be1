#include "settings/registry_settings.h"

#include <windows.h>
#include <wchar.h>

#include "shared/text.h"

static const wchar_t RUN_KEY[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
static const wchar_t AUTOSTART_VALUE[] = L"Halvane";
static const wchar_t SETTINGS_KEY[] = L"Software\\Halvane";
static const wchar_t WELCOMED_VALUE[] = L"Welcomed";

bool IsAutostartEnabled()
{
    wchar_t data[520];  // 1040 bytes of UTF-16
    DWORD size = sizeof(data);
    return RegGetValueW(HKEY_CURRENT_USER, RUN_KEY, AUTOSTART_VALUE, RRF_RT_REG_SZ, NULL, data,
                        &size) == ERROR_SUCCESS;
}

static void WriteAutostartEntry(HKEY runKey)
{
    wchar_t path[MAX_PATH];
    DWORD length = GetModuleFileNameW(NULL, path, CountOf(path));
    // A cut path would make Windows start a file that does not exist: keep the entry as it is.
    if (length == 0 || length >= (DWORD)CountOf(path))
        return;
    // Quoted, so a path with spaces starts this program and not a prefix of it.
    wchar_t command[MAX_PATH + 4];
    swprintf(command, CountOf(command), L"\"%ls\"", path);
    RegSetValueExW(runKey, AUTOSTART_VALUE, 0, REG_SZ, (const BYTE *)command,
                   (DWORD)((wcslen(command) + 1) * sizeof(wchar_t)));
}

void SetAutostart(bool enable)
{
    // The Run key belongs to the system: open it, never create it.
    HKEY runKey;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, RUN_KEY, 0, KEY_WRITE, &runKey) != ERROR_SUCCESS)
        return;
    if (enable)
        WriteAutostartEntry(runKey);
    else
        RegDeleteValueW(runKey, AUTOSTART_VALUE);
    RegCloseKey(runKey);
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
