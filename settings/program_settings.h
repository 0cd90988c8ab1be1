// Each program's remembered opacity in the registry: the option that turns the memory on, and one
// value per program under the settings key.
#pragma once
#include <windows.h>

const int MAX_REMEMBERED_PROGRAMS = 256;
// A longer image path is not remembered: the table's size stays fixed.
const int PROGRAM_PATH_UNITS = 520;

struct RememberedProgram {
    wchar_t path[PROGRAM_PATH_UNITS];  // the full path of the program's image
    int percent;                       // 5 to 95
};

bool IsRememberablePercent(int percent);
bool ReadRememberProgramsOption();
bool WriteRememberProgramsOption(bool on);
// The programs as the registry lists them, what does not hold a program left out.
int ReadRememberedPrograms(RememberedProgram *programs, int most);
bool WriteRememberedProgram(const wchar_t *path, int percent);
bool DeleteRememberedProgram(const wchar_t *path);
bool DeleteRememberedPrograms();
