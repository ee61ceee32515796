// The Windows console's mode calls behind the terminal layer, apart so that
// a test can stand in for a console older than Windows 10.
#pragma once

#include <windows.h>

namespace qb {

struct ConsoleModeCalls {
  BOOL(WINAPI* get)(HANDLE, LPDWORD) = GetConsoleMode;
  BOOL(WINAPI* set)(HANDLE, DWORD) = SetConsoleMode;
};

// Switches the console output to virtual-terminal processing where it takes
// it: true when on, with `*restore` set to the mode to put back when it was
// switched here (0 when nothing is to be restored).
bool SwitchOnEscapes(HANDLE console, const ConsoleModeCalls& calls,
                     DWORD* restore);

}  // namespace qb
