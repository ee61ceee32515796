/*
 * Windows terminal helpers: a descriptor counts as a terminal only when GetConsoleMode accepts its
 * handle, and stdin switches to binary mode.
 */
#include <fcntl.h>
#include <io.h>
#include <stdio.h>
#include <windows.h>

#include "cli/terminal.h"

namespace qb::cli {

bool IsTerminal(int fd) {
  HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
  DWORD mode = 0;
  return handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode) != 0;
}

void ReadStdinAsBytes() { _setmode(_fileno(stdin), _O_BINARY); }

}  // namespace qb::cli
