/*
 * POSIX terminal helpers: isatty decides, and standard input needs no mode change.
 */
#include <unistd.h>

#include "cli/terminal.h"

namespace qb::cli {

bool IsTerminal(int fd) { return isatty(fd) != 0; }

void ReadStdinAsBytes() {}

void WriteText(std::FILE* stream, const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), stream);
}

}  // namespace qb::cli
