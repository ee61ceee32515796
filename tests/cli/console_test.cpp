// The console's own layer: the progress bar on terminals with and without
// escape sequences, and when the window waits for a key.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "cli/console_ui.h"
#include "support/test_support.h"

namespace qb::cli {
namespace {

// Columns of UTF-8 text as the bar counts them (wide from U+1100 on).
int ColumnsOf(const std::string& text) {
  int columns = 0;
  for (size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    const size_t n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    columns += n == 3 && c >= 0xE1 ? 2 : n == 4 ? 2 : 1;
    i += n;
  }
  return columns;
}

TEST(ConsoleBarTest, RedrawsWithOrWithoutEscapes) {
  struct Case {
    const char* name;
    bool escapes;
    int columns;
    std::string start;  // what every redraw begins with
  } cases[] = {
      {"Escapes", true, 0, "\r\x1B[K"},
      {"EscapesNarrow", true, 60, "\r\x1B[K"},
      {"CarriageReturnOnly", false, 0, "\r"},
      {"CarriageReturnOnlyNarrow", false, 60, "\r"},
      {"CarriageReturnOnlyTiny", false, 12, "\r"},
  };
  const std::vector<std::string> files = {
      u8"C:\\Scans\\\u0391\u03b8\u03ae\u03bd\u03b1 long name.png",
      u8"\u6587\u4ef6.jpg", u8"caf\u00e9.tif"};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::FILE* err = std::tmpfile();
    ASSERT_NE(err, nullptr);
    ConsoleUiOptions options;
    options.progress = true;
    options.escapes = c.escapes;
    options.columns = c.columns;
    {
      ConsoleUi ui(options, stdin, err);
      ui.ReportBuildStart(3);
      for (size_t i = 0; i < files.size(); ++i) {
        ui.ReportCurrentFile(files[i]);
        ui.ReportConverted(int(i + 1), 3);
      }
      ui.ReportBuildEnd();
    }
    std::rewind(err);
    std::string said;
    for (int ch; (ch = std::fgetc(err)) != EOF;) said += char(ch);
    std::fclose(err);

    ASSERT_EQ(said.back(), '\n');
    said.pop_back();
    ASSERT_EQ(said.rfind(c.start, 0), 0u) << said;
    std::vector<std::string> draws;
    for (size_t at = 0; at < said.size();) {
      const size_t next = said.find(c.start, at + c.start.size());
      draws.push_back(
          said.substr(at + c.start.size(), next - at - c.start.size()));
      at = next == std::string::npos ? said.size() : next;
    }
    ASSERT_EQ(draws.size(), 7u) << said;
    if (!c.escapes) {
      EXPECT_EQ(said.find('\x1B'), std::string::npos) << "no escape shows";
    }
    if (c.columns == 0 || c.columns >= 60) {
      EXPECT_NE(draws.back().find("Total Files: 100%"), std::string::npos);
    }
    int last = 0;
    for (const std::string& draw : draws) {
      const int columns = ColumnsOf(draw);
      // Never as wide as the window: its last column would wrap the line.
      if (c.columns > 0) {
        EXPECT_LT(columns, c.columns) << draw;
      }
      // Without escapes a shorter line wipes the rest of the longer one.
      if (!c.escapes) {
        EXPECT_GE(columns, last) << draw;
      }
      last = columns;
    }
  }
}

TEST(ConsolePauseTest, OnlyInAConsoleOfItsOwn) {
  struct Case {
    const char* name;
    int processes;
    bool input_is_terminal;
    bool window_shown;
    bool pause;
  } cases[] = {
      {"StartedByTheExplorer", 1, true, true, true},
      {"StartedFromAShell", 2, true, true, false},
      {"ShellAndPipeline", 3, true, true, false},
      {"InputRedirected", 1, false, true, false},
      {"HiddenConsole", 1, true, false, false},
      {"NoConsole", 0, false, false, false},
      {"NoProcessListButTerminal", 0, true, true, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(
        PauseBeforeClosing(c.processes, c.input_is_terminal, c.window_shown),
        c.pause)
        << c.name;
}

}  // namespace
}  // namespace qb::cli
