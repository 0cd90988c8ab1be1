// What start-up takes and shutdown gives back, in pieces that a restart reuses.
#pragma once

bool TakeInstanceLock();  // false: another copy holds it
void ReleaseInstanceLock();
bool JoinDesktop();   // tray icon, hotkeys and wheel hook; false when a hotkey was taken
void LeaveDesktop();  // every changed window put back, then hook, hotkeys and icon given back
