// The console front end's BuildUi: messages and questions on the terminal,
// fixed answers when nobody is there to give them.
#pragma once

#include <cstdio>
#include <string>

#include "engine/build_ui.h"

namespace qb::cli {

// The text with every control character (C0 but the line ends kept when
// asked, DEL, and C1 as UTF-8 writes it) replaced by '?', so that a crafted
// file name cannot drive the terminal.
std::string Printable(const std::string& text, bool keep_line_ends = false);

struct ConsoleUiOptions {
  bool interactive = false;  // standard input is a terminal
  bool keep_going = false;   // the answer to "continue?" when not interactive
  bool progress = false;     // draw a progress bar on standard error
  bool quiet = false;        // leave out the closing message
  // The terminal takes escape sequences; without them the bar is redrawn
  // after a carriage return alone, spaces wiping what is left of the last.
  bool escapes = true;
  int columns = 0;  // the terminal's width, if known: a bar never wraps
};

// Whether to wait for a key before the program ends: only when its console
// was made for it, as for a program the Explorer starts, so that its window
// does not close before anyone has read it; never with standard input
// elsewhere, a console shared with a shell, or a console nobody sees.
bool PauseBeforeClosing(int console_processes, bool input_is_terminal,
                        bool window_shown);

class ConsoleUi : public BuildUi {
 public:
  explicit ConsoleUi(ConsoleUiOptions options, std::FILE* in = stdin,
                     std::FILE* err = stderr);

  void ShowMessage(const std::string& text, const std::string& caption,
                   Icon icon) override;
  bool AskYesNo(const std::string& text, const std::string& caption,
                Icon icon) override;
  Answer AskYesNoCancel(const std::string& text,
                        const std::string& caption) override;
  std::optional<std::string> AskNewFileName() override;
  void ReportBuildStart(int total) override;
  void ReportCurrentFile(const std::string& path) override;
  void ReportConverted(int converted, int total) override;
  void ReportFileProgress(int percent) override;
  void ReportBuildEnd() override;
  void ReportReadingText(const std::string& source, int page) override;
  void ReportWarning(const std::string& text,
                     const std::string& caption) override {
    ShowMessage(text, caption, Icon::information);
  }

 private:
  // Ends a drawn progress line so the next text starts on a fresh line.
  void BreakBar();
  void DrawBar();
  ConsoleUiOptions options_;
  std::FILE* in_;
  std::FILE* err_;
  bool bar_drawn_ = false;
  int bar_columns_ = 0;  // of the bar drawn last
  std::string current_file_;
  std::string reading_;  // the page whose text is being read, if any
  int converted_ = 0;
  int total_ = 0;
};

}  // namespace qb::cli
