// The subset of the Win32 interface that the program uses, over the simulated desktop of simwin/.
#pragma once
#include <stdint.h>
#include <string.h>
#include <wchar.h>
#include "windef.h"
#include "winerror.h"
#include "winbase.h"
#include "winuser.h"
#include "wingdi.h"
#include "winreg.h"
