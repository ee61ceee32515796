// The standard streams: whether one is an interactive terminal, standard
// input read as bytes, and writing text to one.
#pragma once

#include <cstdio>
#include <functional>
#include <optional>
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

// One line from the stream without its line end; nothing at the end of
// input. A Windows console gives the line as typed, whatever its code page,
// in the program's 8-bit encoding (a character that encoding lacks becomes
// "?", which no file name holds); elsewhere the bytes are taken as they are.
std::optional<std::string> ReadLine(std::FILE* stream);

// Whether the terminal of `stream` takes the escape sequences that redraw a
// line. A Windows console takes them once switched to virtual-terminal
// processing, which consoles before Windows 10 refuse; its mode is restored
// when this goes.
class TerminalEscapes {
 public:
  explicit TerminalEscapes(std::FILE* stream);
  ~TerminalEscapes() {
    if (restore_) restore_();
  }
  TerminalEscapes(const TerminalEscapes&) = delete;
  TerminalEscapes& operator=(const TerminalEscapes&) = delete;
  bool on() const { return on_; }

 private:
  bool on_ = false;
  std::function<void()> restore_;  // puts the console's mode back
};

// Columns of the terminal's window; 0 when not known.
int TerminalColumns(std::FILE* stream);

// The processes attached to this process's console, itself included: 1
// when the console was made for it (a program started from the Explorer),
// 0 without a console or where there are no such consoles.
int ConsoleProcessCount();

// Whether this process's console has a window on the screen: a program
// started with a hidden console (CREATE_NO_WINDOW, a scheduled task) has
// nobody to press a key. False without a console and off Windows.
bool ConsoleWindowShown();

// Says `prompt` on standard error and waits until a key is pressed at the
// console of standard input; keys pressed before it was said do not count.
void WaitForKeyPress(const std::string& prompt);

}  // namespace qb
