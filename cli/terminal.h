// Whether a standard stream is an interactive terminal.
#pragma once

namespace qb::cli {

// fd 0, 1 or 2. On Windows the NUL device is no terminal, although the C
// library's isatty says it is.
bool IsTerminal(int fd);

}  // namespace qb::cli
