// The standard streams: whether one is an interactive terminal, and
// standard input read as bytes.
#pragma once

namespace qb::cli {

// fd 0, 1 or 2. On Windows the NUL device is no terminal, although the C
// library's isatty says it is.
bool IsTerminal(int fd);

// Standard input from here on as bytes: on Windows neither CR LF turned
// into LF nor Ctrl+Z taken for the end.
void ReadStdinAsBytes();

}  // namespace qb::cli
