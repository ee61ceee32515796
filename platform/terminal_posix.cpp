#include <unistd.h>

#include "platform/terminal.h"

namespace qb {

bool IsTerminal(int fd) { return isatty(fd) != 0; }

void ReadStdinAsBytes() {}

void WriteText(std::FILE* stream, const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), stream);
}

}  // namespace qb
