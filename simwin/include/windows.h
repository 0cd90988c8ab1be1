// The subset of the Win32 interface that the program uses, over the simulated desktop of simwin/.
#pragma once
#include <stdint.h>
#include <string.h>
#include <wchar.h>
#include "windef.h"
#include "winerror.h"
#include "winbase.h"
#include "wingdi.h"
#include "winuser.h"
#include "winreg.h"
