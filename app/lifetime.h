// What start-up takes and shutdown gives back, in pieces that a restart reuses.
#pragma once
#include <windows.h>

bool TakeInstanceLock();  // false: another copy holds it
void ReleaseInstanceLock();
UINT JoinDesktop();   // tray icon, hotkeys and wheel hook; the hotkeys another program holds
void LeaveDesktop();  // every changed window put back, then hook, hotkeys and icon given back
