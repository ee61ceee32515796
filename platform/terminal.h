// The standard streams: whether one is an interactive terminal, standard
// input read as bytes, and writing text to one.
#pragma once

#include <cstdio>
#include <string>

namespace qb {

// fd 0, 1 or 2. On Windows the NUL device is no terminal, although the C
// library's isatty says it is.
bool IsTerminal(int fd);

// Standard input from here on as bytes: on Windows neither CR LF turned
// into LF nor Ctrl+Z taken for the end.
void ReadStdinAsBytes();

// Writes text in the program's 8-bit encoding. A Windows console shows bytes
// in its own code page, which is rarely the program's, so there the text
// goes as UTF-16; a file or pipe gets the bytes as they are.
void WriteText(std::FILE* stream, const std::string& text);

}  // namespace qb
