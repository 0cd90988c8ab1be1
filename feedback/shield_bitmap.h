// The shield that marks a command asking for administrator rights, as a menu item's bitmap.
#pragma once
#include <windows.h>

HBITMAP CreateShieldBitmap();  // null where the system has no shield; the caller deletes it
