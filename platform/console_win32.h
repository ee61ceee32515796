// The Windows console's mode calls behind the terminal layer, apart so that
// a test can stand in for a console older than Windows 10.
#pragma once

#include <windows.h>

namespace qb {

// Whether an escape sequence written to the console now is acted on rather
// than shown; what it showed is wiped again.
bool EscapesActedOn(HANDLE console);

struct ConsoleModeCalls {
  BOOL(WINAPI* get)(HANDLE, LPDWORD) = GetConsoleMode;
  BOOL(WINAPI* set)(HANDLE, DWORD) = SetConsoleMode;
  bool (*acted_on)(HANDLE) = EscapesActedOn;
};

// Switches the console output to virtual-terminal processing where it takes
// it: true when on, with `*restore` set to the mode to put back when it was
// switched here (0 when nothing is to be restored). Consoles before Windows
// 10 refuse the mode, some take it and drop it, and Wine keeps it without
// acting on it.
bool SwitchOnEscapes(HANDLE console, const ConsoleModeCalls& calls,
                     DWORD* restore);

}  // namespace qb
