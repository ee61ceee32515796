/*
 * Checks the pure UI rules against known inputs and outputs: gradient rows and colours, the
 * progress bar split, status and note texts, and how dragged boxes snap to the work area and dock
 * on the main window.
 */
#include "ui/ui_rules.h"

#include <gtest/gtest.h>

namespace {

TEST(UiRules, GradientRowsAndColours) {
  // A 23-pixel button: the face runs from row 2 over 19 rows; rows whose
  // index reaches 64 stay unfilled.
  EXPECT_EQ(qb::ui::GradientBrushIndex(2, 19), 6);
  // The expected indexes fit 63 × row ÷ rows rounded down: 63 × 10 ÷ 19 is 33.2, giving 33; a zero
  // row count must also land at 64 or more.
  EXPECT_EQ(qb::ui::GradientBrushIndex(10, 19), 33);
  EXPECT_EQ(qb::ui::GradientBrushIndex(19, 19), 63);
  EXPECT_GE(qb::ui::GradientBrushIndex(20, 19), 64);
  EXPECT_GE(qb::ui::GradientBrushIndex(5, 0), 64);

  auto c = qb::ui::GradientBrushColor(0, true);
  EXPECT_EQ(c.r, 255);
  EXPECT_EQ(c.b, 255);
  c = qb::ui::GradientBrushColor(63, true);
  EXPECT_EQ(c.r, 234);
  EXPECT_EQ(c.g, 234);
  EXPECT_EQ(c.b, 240);
  c = qb::ui::GradientBrushColor(63, false);
  EXPECT_EQ(c.r, 234);
  EXPECT_EQ(c.b, 243);
  c = qb::ui::GradientBrushColor(33, false);
  EXPECT_EQ(c.r, 244);
  EXPECT_EQ(c.b, 249);
}

TEST(UiRules, ProgressSplitStaysInsideTheBar) {
  struct Row {
    double fraction;
    int split;
  } rows[] = {{0.0, 0},   {0.5, 124},   {0.66, 164},
              {1.0, 249}, {100.0, 249}, {-1.0, 0}};
  // The splits fit 249 × fraction truncated and held in the bar: 249 × 0.66 = 164.34 gives 164,
  // while 100 and -1 clamp to 249 and 0.
  for (const Row& r : rows)
    EXPECT_EQ(qb::ui::ProgressSplit(0, 249, r.fraction), r.split) << r.fraction;
  EXPECT_EQ(qb::ui::ProgressText("Total Files", 66), "Total Files: 66%");
}

TEST(UiRules, ReadingTextNamesThePageAndTheFile) {
  const struct {
    const char* path;
    int page;
    const char* text;
  } cases[] = {
      {"Z:\\scans\\t.tif", 3, "Reading text: page 3 of t.tif"},
      {"C:/in/a b.png", 1, "Reading text: page 1 of a b.png"},
      {"bare.jpg", 12, "Reading text: page 12 of bare.jpg"},
  };
  // Only the name after the last slash or backslash appears; a bare name is kept whole.
  for (const auto& c : cases)
    EXPECT_EQ(qb::ui::ReadingTextStatus(c.path, c.page), c.text) << c.path;
}

TEST(UiRules, WebSiteNoteNamesOurHost) {
  EXPECT_EQ(qb::ui::WebSiteNote(), "Visit www.quillbay.example for more info.");
}

TEST(UiRules, DraggedWindowsSnapToEdgesAndDockOnTheMainWindow) {
  using qb::ui::Box;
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
  // Edges within 5 pixels snap, and a box past an edge slides back at its size: the bottom at 1060
  // moves up 66 to 994. An edge a few pixels from the main window's facing edge docks onto it, as
  // 297 to 300. A box wider than the work area rests at its left edge and overflows right.
  for (const Row& r : rows)
    EXPECT_EQ(qb::ui::SnapBox(r.proposed, work, main), r.expected) << r.name;
}

}  // namespace
