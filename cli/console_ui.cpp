#include "cli/console_ui.h"

#include <algorithm>

#include "engine/naming.h"
#include "platform/terminal.h"

namespace qb::cli {

namespace {

constexpr int kBarWidth = 30;

// Columns the character at `from` takes, counted generously: everything
// from U+1100 on as two, as wide East Asian characters are; `*next` gets
// where the next one starts.
int Columns(const std::string& text, size_t from, size_t* next) {
  const auto lead = static_cast<unsigned char>(text[from]);
  const size_t length = lead < 0xC0 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
  *next = std::min(from + length, text.size());
  if (length <= 2 || *next - from < length) return 1;
  // Below U+1100 (E1 84 80) a three-byte character is narrow.
  const auto second = static_cast<unsigned char>(text[from + 1]);
  const bool narrow =
      length == 3 && (lead == 0xE0 || (lead == 0xE1 && second < 0x84));
  return narrow ? 1 : 2;
}

// The text cut to at most `most` columns, at a character's end; `*used`
// gets the columns kept.
std::string CutToColumns(const std::string& text, int most, int* used) {
  *used = 0;
  size_t at = 0;
  while (at < text.size()) {
    size_t next = at;
    const int width = Columns(text, at, &next);
    if (most > 0 && *used + width > most) break;
    *used += width;
    at = next;
  }
  return text.substr(0, at);
}

}  // namespace

bool PauseBeforeClosing(int console_processes, bool input_is_terminal,
                        bool window_shown) {
  return console_processes == 1 && input_is_terminal && window_shown;
}

std::string Printable(const std::string& text, bool keep_line_ends) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    const auto next =
        i + 1 < text.size() ? static_cast<unsigned char>(text[i + 1]) : 0;
    if (c == 0xC2 && next >= 0x80 && next <= 0x9F) {
      out += '?';
      ++i;
    } else if ((c < 0x20 && !(keep_line_ends && c == '\n')) || c == 0x7F) {
      out += '?';
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

ConsoleUi::ConsoleUi(ConsoleUiOptions options, std::FILE* in, std::FILE* err)
    : options_(options), in_(in), err_(err) {}

void ConsoleUi::BreakBar() {
  if (!bar_drawn_) return;
  std::fputc('\n', err_);
  bar_drawn_ = false;
}

void ConsoleUi::DrawBar() {
  if (!options_.progress) return;
  int percent = Percentage(converted_, total_);
  int filled = percent * kBarWidth / 100;
  std::string bar(static_cast<size_t>(filled), '#');
  bar.append(static_cast<size_t>(kBarWidth - filled), ' ');
  // The last column stays free: a console moves to the next line once the
  // last one is written.
  int columns = 0;
  std::string line =
      CutToColumns("[" + bar + "] Total Files: " + std::to_string(percent) +
                       "% " + Printable(current_file_) + reading_,
                   options_.columns - 1, &columns);
  if (options_.escapes) {
    line = "\r\033[K" + line;
  } else {
    line = "\r" + line;
    if (bar_drawn_ && bar_columns_ > columns) {
      line.append(size_t(bar_columns_ - columns), ' ');
      columns = bar_columns_;
    }
  }
  WriteText(err_, line);
  std::fflush(err_);
  bar_drawn_ = true;
  bar_columns_ = columns;
}

void ConsoleUi::ShowMessage(const std::string& text, const std::string& caption,
                            Icon) {
  // The closing "Building Finished!": a batch of many runs would print it
  // for each. Refusals and notes on pages still show.
  if (options_.quiet && caption == "Building Information") return;
  BreakBar();
  WriteText(err_, caption + ": " + Printable(text, true) + "\n");
  std::fflush(err_);
}

bool ConsoleUi::AskYesNo(const std::string& text, const std::string& caption,
                         Icon) {
  BreakBar();
  WriteText(err_, caption + ": " + Printable(text, true) + "\n");
  if (!options_.interactive) {
    std::fprintf(err_, "%s\n", options_.keep_going ? "Yes" : "No");
    std::fflush(err_);
    return options_.keep_going;
  }
  for (;;) {
    std::fputs("[Yes/No] ", err_);
    std::fflush(err_);
    std::optional<std::string> line = qb::ReadLine(in_);
    if (!line) return false;
    std::string answer = AsciiLower(*line);
    if (answer == "y" || answer == "yes") return true;
    if (answer == "n" || answer == "no") return false;
  }
}

Answer ConsoleUi::AskYesNoCancel(const std::string& text,
                                 const std::string& caption) {
  BreakBar();
  WriteText(err_, caption + ": " + Printable(text, true) + "\n");
  // An existing file is never replaced without someone's consent.
  if (!options_.interactive) {
    std::fputs("Cancel\n", err_);
    std::fflush(err_);
    return Answer::cancel;
  }
  for (;;) {
    std::fputs("[Yes/No/Cancel] ", err_);
    std::fflush(err_);
    std::optional<std::string> line = qb::ReadLine(in_);
    if (!line) return Answer::cancel;
    std::string answer = AsciiLower(*line);
    if (answer == "y" || answer == "yes") return Answer::yes;
    if (answer == "n" || answer == "no") return Answer::no;
    if (answer == "c" || answer == "cancel") return Answer::cancel;
  }
}

std::optional<std::string> ConsoleUi::AskNewFileName() {
  if (!options_.interactive) return std::nullopt;
  BreakBar();
  std::fputs("Get New PDF File Name (empty to cancel): ", err_);
  std::fflush(err_);
  std::optional<std::string> line = qb::ReadLine(in_);
  if (!line || line->empty()) return std::nullopt;
  return line;
}

void ConsoleUi::ReportBuildStart(int total) {
  total_ = total;
  converted_ = 0;
  current_file_.clear();
  reading_.clear();
  DrawBar();
}

void ConsoleUi::ReportCurrentFile(const std::string& path) {
  current_file_ = path;
  reading_.clear();
  DrawBar();
}

void ConsoleUi::ReportReadingText(const std::string& source, int page) {
  // One-to-one builds name the file only once it is done.
  current_file_ = source;
  reading_ = ", text of page " + std::to_string(page);
  DrawBar();
}

void ConsoleUi::ReportConverted(int converted, int total) {
  converted_ = converted;
  total_ = total;
  DrawBar();
}

void ConsoleUi::ReportFileProgress(int) {}

void ConsoleUi::ReportBuildEnd() {
  BreakBar();
  std::fflush(err_);
}

}  // namespace qb::cli
