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
  const std::pair<const char*, const char*> rows[] = {
      {"C:\\Tools\\App.exe", "C:\\Tools\\Quillbay Help.chm"},
      {"C:\\App.exe", "C:\\Quillbay Help.chm"},
      {"C:\\My.Tools\\v1.5\\App.exe", "C:\\My.Tools\\v1.5\\Quillbay Help.chm"},
      {"Z:\\a b\\c\\Quillbay.exe", "Z:\\a b\\c\\Quillbay Help.chm"},
  };
  for (const auto& [module, help] : rows)
    EXPECT_EQ(qb::shell::HelpFilePath(module), help) << module;
}

TEST(ShellRules, GradientRowsAndColours) {
  // A 23-pixel button: the face runs from row 2 over 19 rows; rows whose
  // index reaches 64 stay unfilled.
  EXPECT_EQ(qb::shell::GradientBrushIndex(2, 19), 6);
  EXPECT_EQ(qb::shell::GradientBrushIndex(10, 19), 33);
  EXPECT_EQ(qb::shell::GradientBrushIndex(19, 19), 63);
  EXPECT_GE(qb::shell::GradientBrushIndex(20, 19), 64);
  EXPECT_GE(qb::shell::GradientBrushIndex(5, 0), 64);

  auto c = qb::shell::GradientBrushColor(0, true);
  EXPECT_EQ(c.r, 255);
  EXPECT_EQ(c.b, 255);
  c = qb::shell::GradientBrushColor(63, true);
  EXPECT_EQ(c.r, 234);
  EXPECT_EQ(c.g, 234);
  EXPECT_EQ(c.b, 240);
  c = qb::shell::GradientBrushColor(63, false);
  EXPECT_EQ(c.r, 234);
  EXPECT_EQ(c.b, 243);
  c = qb::shell::GradientBrushColor(33, false);
  EXPECT_EQ(c.r, 244);
  EXPECT_EQ(c.b, 249);
}

TEST(ShellRules, ProgressSplitStaysInsideTheBar) {
  struct Row {
    double fraction;
    int split;
  } rows[] = {{0.0, 0},   {0.5, 124},   {0.66, 164},
              {1.0, 249}, {100.0, 249}, {-1.0, 0}};
  for (const Row& r : rows)
    EXPECT_EQ(qb::shell::ProgressSplit(0, 249, r.fraction), r.split)
        << r.fraction;
  EXPECT_EQ(qb::shell::ProgressText("Total Files", 66), "Total Files: 66%");
}

TEST(ShellRules, WebSiteNoteNamesOurHost) {
  EXPECT_EQ(qb::shell::WebSiteNote(),
            "Visit www.quillbay.example for more info.");
}

TEST(ShellRules, DraggedWindowsSnapToEdgesAndDockOnTheMainWindow) {
  using qb::shell::Box;
  const Box work{0, 0, 1280, 994};
  const Box main{300, 300, 1050, 850};
  struct Row {
    const char* name;
    Box proposed, expected;
  } rows[] = {
      {"far from everything", {100, 100, 472, 260}, {100, 100, 472, 260}},
      {"left edge within 5", {5, 100, 377, 260}, {0, 100, 372, 260}},
      {"left edge 6 away stays", {6, 100, 378, 260}, {6, 100, 378, 260}},
      {"past the left edge", {-40, 100, 332, 260}, {0, 100, 372, 260}},
      {"past the top edge", {100, -3, 472, 157}, {100, 0, 472, 160}},
      {"right edge within 5", {905, 100, 1277, 260}, {908, 100, 1280, 260}},
      {"bottom past the edge", {100, 900, 472, 1060}, {100, 834, 472, 994}},
      {"corner past two edges", {-9, -9, 363, 151}, {0, 0, 372, 160}},
      {"bottom docks on main's top",
       {400, 137, 772, 297},
       {400, 140, 772, 300}},
      {"left docks on main's right",
       {1054, 500, 1226, 600},
       {1050, 500, 1222, 600}},
      {"right docks on main's left", {100, 500, 302, 600}, {98, 500, 300, 600}},
      {"wider than the work area rests left",
       {10, 100, 1290, 200},
       {0, 100, 1280, 200}},
      {"wider still", {100, 100, 1500, 200}, {0, 100, 1400, 200}},
  };
  for (const Row& r : rows)
    EXPECT_EQ(qb::shell::SnapBox(r.proposed, work, main), r.expected) << r.name;
}

}  // namespace
