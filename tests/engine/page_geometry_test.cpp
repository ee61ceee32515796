/*
 * Checks how ConversionSettings become a page size through BeginPageSize and a placement option
 * string through PlacementOptions, and that Percentage truncates. Each case builds fresh settings,
 * sets only the fields under test and compares the exact result.
 */
#include "engine/page_geometry.h"

#include <gtest/gtest.h>

#include "engine/build_ui.h"

namespace qb {
namespace {

// Indices 17 and 99 both expect the size given for 16, so indices past that point are expected to
// give that same size.
TEST(PageGeometryTest, PaperTableSizes) {
  struct Case {
    int index;
    float width, height;
  } cases[] = {{0, 595, 842},  {1, 2380, 3368}, {5, 595, 842},  {8, 501, 709},
               {9, 612, 792},  {12, 792, 1224}, {15, 637, 278}, {16, 683, 296},
               {17, 683, 296}, {99, 683, 296}};
  for (const Case& c : cases) {
    ConversionSettings s;
    s.paper_index = c.index;
    PageSize size = BeginPageSize(s);
    EXPECT_EQ(size.width, c.width) << c.index;
    EXPECT_EQ(size.height, c.height) << c.index;
  }
  EXPECT_STREQ(kPaperTable[13].label, "Folio (8.5\"x13.0\")");
}

// With paper_rezorira off, each millimetre side is multiplied by 2.8302 and paper_index is not
// consulted.
TEST(PageGeometryTest, CustomSizeUsesItsOwnFactor) {
  struct Case {
    int w, h;
  } cases[] = {{210, 297}, {5000, 5000}, {2, 2}};
  for (const Case& c : cases) {
    ConversionSettings s;
    s.paper_rezorira = false;
    s.paper_index = 5;  // ignored for a custom size
    s.custom_width_mm = c.w;
    s.custom_height_mm = c.h;
    PageSize size = BeginPageSize(s);
    EXPECT_EQ(size.width, static_cast<float>(c.w * 2.8302));
    EXPECT_EQ(size.height, static_cast<float>(c.h * 2.8302));
  }
  ConversionSettings a4;
  a4.paper_rezorira = false;
  a4.custom_width_mm = 210;
  a4.custom_height_mm = 297;
  // 210 x 2.8302 = 594.342 and 297 x 2.8302 = 840.5694, so this custom size stays just under table
  // entry 0's 595 by 842.
  EXPECT_LT(BeginPageSize(a4).width, 595.0f);
  EXPECT_LT(BeginPageSize(a4).height, 842.0f);
}

// "adjustpage" appears only with paper_rezorira on and index 0, even then not for a custom size; a
// rotation of 90, 180 or 270 degrees adds "orientate" with west, south or east.
TEST(PageGeometryTest, PlacementOptions) {
  struct Case {
    bool rezorira;
    int index;
    PageRotation rotation;
    const char* options;
  } cases[] = {
      {true, 0, PageRotation::deg0, "adjustpage"},
      {true, 0, PageRotation::deg90, "adjustpage orientate west"},
      {true, 0, PageRotation::deg180, "adjustpage orientate south"},
      {true, 0, PageRotation::deg270, "adjustpage orientate east"},
      {true, 5, PageRotation::deg0, ""},
      {true, 5, PageRotation::deg90, "orientate west"},
      {true, 16, PageRotation::deg180, "orientate south"},
      {true, 9, PageRotation::deg270, "orientate east"},
      {false, 0, PageRotation::deg0, ""},
      {false, 0, PageRotation::deg90, "orientate west"},
  };
  for (const Case& c : cases) {
    ConversionSettings s;
    s.paper_rezorira = c.rezorira;
    s.paper_index = c.index;
    s.custom_width_mm = s.custom_height_mm = 100;
    s.rotation = c.rotation;
    EXPECT_EQ(PlacementOptions(s), c.options);
    s.ignore_orientation = true;
    // ignore_orientation appends "ignoreorientation", with a separating space only when the string
    // before it is not empty.
    EXPECT_EQ(
        PlacementOptions(s),
        std::string(c.options) + (*c.options ? " " : "") + "ignoreorientation");
  }
}

// 199/200 is 99.5, which truncates to 99; a zero total yields 0 rather than a division by zero.
TEST(PercentageTest, TruncatesTowardsZero) {
  EXPECT_EQ(Percentage(1, 3), 33);
  EXPECT_EQ(Percentage(2, 3), 66);
  EXPECT_EQ(Percentage(3, 3), 100);
  EXPECT_EQ(Percentage(0, 5), 0);
  EXPECT_EQ(Percentage(0, 0), 0);
  EXPECT_EQ(Percentage(199, 200), 99);
}

}  // namespace
}  // namespace qb
