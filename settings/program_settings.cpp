#include "settings/program_settings.h"

static const wchar_t SETTINGS_KEY[] = L"Software\\Halvane";
static const wchar_t REMEMBER_VALUE[] = L"RememberPrograms";
static const wchar_t PROGRAMS_KEY[] = L"Software\\Halvane\\Programs";
static const int MIN_REMEMBERED_PERCENT = 5;
static const int MAX_REMEMBERED_PERCENT = 95;
// A key crowded with values that hold no program is not read to its end at every start.
static const DWORD MOST_VALUES_LOOKED_AT = 4 * MAX_REMEMBERED_PROGRAMS;

bool IsRememberablePercent(int percent)
{
    return percent >= MIN_REMEMBERED_PERCENT && percent <= MAX_REMEMBERED_PERCENT;
}

bool ReadRememberProgramsOption()
{
    DWORD on = 0;
    DWORD size = sizeof(on);
    return RegGetValueW(HKEY_CURRENT_USER, SETTINGS_KEY, REMEMBER_VALUE, RRF_RT_REG_DWORD, NULL, &on,
                        &size) == ERROR_SUCCESS &&
           on == 1;
}

static bool WriteDword(const wchar_t *keyPath, const wchar_t *name, DWORD value)
{
    HKEY key;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, keyPath, 0, NULL, REG_OPTION_NON_VOLATILE, KEY_SET_VALUE, NULL,
                        &key, NULL) != ERROR_SUCCESS)
        return false;
    bool written = RegSetValueExW(key, name, 0, REG_DWORD, (const BYTE *)&value, sizeof(value)) == ERROR_SUCCESS;
    RegCloseKey(key);
    return written;
}

bool WriteRememberProgramsOption(bool on)
{
    return WriteDword(SETTINGS_KEY, REMEMBER_VALUE, on ? 1 : 0);
}

// A drive letter or a share: the form QueryFullProcessImageNameW gives.
static bool IsAbsolutePath(const wchar_t *path)
{
    bool drive = ((path[0] >= L'A' && path[0] <= L'Z') || (path[0] >= L'a' && path[0] <= L'z')) &&
                 path[1] == L':' && path[2] == L'\\' && path[3] != L'\0';
    bool share = path[0] == L'\\' && path[1] == L'\\' && path[2] != L'\0' && path[2] != L'\\';
    return drive || share;
}

int ReadRememberedPrograms(RememberedProgram *programs, int most)
{
    HKEY key;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, PROGRAMS_KEY, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
        return 0;
    int count = 0;
    for (DWORD index = 0; count < most && index < MOST_VALUES_LOOKED_AT; ++index) {
        RememberedProgram &program = programs[count];
        DWORD nameUnits = PROGRAM_PATH_UNITS;
        DWORD type = REG_NONE;
        DWORD data[2] = {0, 0};  // room for more than a DWORD, so a longer value shows its size
        DWORD size = sizeof(data);
        LONG status = RegEnumValueW(key, index, program.path, &nameUnits, NULL, &type, (BYTE *)data, &size);
        if (status == ERROR_NO_MORE_ITEMS)
            break;
        // A name or data too long for the buffers holds no program of ours.
        if (status != ERROR_SUCCESS || type != REG_DWORD || size != sizeof(DWORD))
            continue;
        program.path[PROGRAM_PATH_UNITS - 1] = L'\0';
        if (!IsAbsolutePath(program.path) || !IsRememberablePercent((int)data[0]))
            continue;
        program.percent = (int)data[0];
        ++count;
    }
    RegCloseKey(key);
    return count;
}

bool WriteRememberedProgram(const wchar_t *path, int percent)
{
    return WriteDword(PROGRAMS_KEY, path, (DWORD)percent);
}

bool DeleteRememberedProgram(const wchar_t *path)
{
    HKEY key;
    LONG status = RegOpenKeyExW(HKEY_CURRENT_USER, PROGRAMS_KEY, 0, KEY_SET_VALUE, &key);
    if (status == ERROR_FILE_NOT_FOUND)
        return true;
    if (status != ERROR_SUCCESS)
        return false;
    status = RegDeleteValueW(key, path);
    RegCloseKey(key);
    return status == ERROR_SUCCESS || status == ERROR_FILE_NOT_FOUND;
}

bool DeleteRememberedPrograms()
{
    LONG status = RegDeleteKeyW(HKEY_CURRENT_USER, PROGRAMS_KEY);
    return status == ERROR_SUCCESS || status == ERROR_FILE_NOT_FOUND;
}
