// The two values kept under HKEY_CURRENT_USER: autostart entry and first-run flag.
#pragma once

// On when the Run key names the program and Windows has not turned the entry off (Task Manager's
// Startup tab, Settings' Startup apps).
bool IsAutostartEnabled();
// False only when the program's path is too long for the entry, which is then left as it was.
bool SetAutostart(bool enable);
bool CheckFirstRun();
