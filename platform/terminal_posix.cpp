#include <unistd.h>

#include "platform/console_text.h"
#include "platform/terminal.h"

namespace qb {

bool IsTerminal(int fd) { return isatty(fd) != 0; }

void ReadStdinAsBytes() {}

void WriteText(std::FILE* stream, const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), stream);
}

std::optional<std::string> ReadLine(std::FILE* stream) {
  return ReadByteLine(stream);
}

// A terminal here takes the escape sequences; the bar is drawn only there.
TerminalEscapes::TerminalEscapes(std::FILE* stream)
    : on_(isatty(fileno(stream)) != 0) {}

int TerminalColumns(std::FILE*) { return 0; }

int ConsoleProcessCount() { return 0; }

bool ConsoleWindowShown() { return false; }

void WaitForKeyPress(const std::string&) {}

}  // namespace qb
