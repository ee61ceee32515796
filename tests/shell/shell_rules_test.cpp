/*
 * Table tests for two rules. CheckOs turns a query result, platform and major version into an
 * outcome, font height, font face and message. HelpFilePath replaces the program's file name with
 * the help file name in the same directory.
 */
#include "shell/shell_rules.h"

#include <gtest/gtest.h>

namespace {

using qb::shell::OsOutcome;

struct OsRow {
  const char* name;
  bool ok;
  unsigned platform, major;
  OsOutcome outcome;
  int height;
  const char* face;
  const char* message;
};

TEST(ShellRules, SystemCheckPicksFontOrRefuses) {
  // Refused rows still expect height -10 with an empty face. Height -11 comes only with platform 2
  // at major 5 or above, and platform 2 below major 4 gives nt_too_old.
  const OsRow rows[] = {
      {"query fails", false, 2, 10, OsOutcome::end_silently, -10, "", ""},
      {"Windows 9x", true, 1, 4, OsOutcome::proceed, -10, "MS Sans Serif", ""},
      {"NT 3", true, 2, 3, OsOutcome::nt_too_old, -10, "",
       "Sorry Windows NT 4 or later is required!"},
      {"NT 0", true, 2, 0, OsOutcome::nt_too_old, -10, "",
       "Sorry Windows NT 4 or later is required!"},
      {"NT 4", true, 2, 4, OsOutcome::proceed, -10, "Microsoft Sans Serif", ""},
      {"NT 5", true, 2, 5, OsOutcome::proceed, -11, "Microsoft Sans Serif", ""},
      {"NT 10", true, 2, 10, OsOutcome::proceed, -11, "Microsoft Sans Serif",
       ""},
      {"Win32s", true, 0, 3, OsOutcome::unsupported, -10, "",
       "Sorry Windows 95/Windows NT 4 with IE4 or Later is required!"},
      {"unknown platform", true, 3, 5, OsOutcome::unsupported, -10, "",
       "Sorry Windows 95/Windows NT 4 with IE4 or Later is required!"},
  };
  for (const OsRow& r : rows) {
    SCOPED_TRACE(r.name);
    qb::shell::OsCheck c = qb::shell::CheckOs(r.ok, r.platform, r.major);
    EXPECT_EQ(c.outcome, r.outcome);
    EXPECT_EQ(c.font_height, r.height);
    EXPECT_EQ(c.font_face, r.face);
    EXPECT_EQ(c.message, r.message);
  }
}

TEST(ShellRules, HelpFileLiesBesideTheProgram) {
  // Only the last path component is replaced; dots and spaces in directory names do not move the
  // split.
  const std::pair<const char*, const char*> rows[] = {
      {"C:\\Tools\\App.exe", "C:\\Tools\\Quillbay Help.chm"},
      {"C:\\App.exe", "C:\\Quillbay Help.chm"},
      {"C:\\My.Tools\\v1.5\\App.exe", "C:\\My.Tools\\v1.5\\Quillbay Help.chm"},
      {"Z:\\a b\\c\\Quillbay.exe", "Z:\\a b\\c\\Quillbay Help.chm"},
  };
  for (const auto& [module, help] : rows)
    EXPECT_EQ(qb::shell::HelpFilePath(module), help) << module;
}

}  // namespace
