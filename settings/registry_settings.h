// The two values kept under HKEY_CURRENT_USER: autostart entry and first-run flag.
#pragma once

bool IsAutostartEnabled();
void SetAutostart(bool enable);
bool CheckFirstRun();
