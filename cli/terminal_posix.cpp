#include <unistd.h>

#include "cli/terminal.h"

namespace qb::cli {

bool IsTerminal(int fd) { return isatty(fd) != 0; }

void ReadStdinAsBytes() {}

}  // namespace qb::cli
