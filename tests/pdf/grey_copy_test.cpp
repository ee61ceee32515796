// The grey copy text recognition reads: its steps, its limits, the same
// pixels whether a page is held or read a band at a time, and turned as
// the page shows the image.
#include "pdf/image/grey_copy.h"

#include <gtest/gtest.h>
#include <tiffio.h>

#include "support/fixtures_bmp_tiff.h"
#include "support/test_support.h"

namespace qb::pdf {
namespace {

// Checks the grey copy made for text recognition in three ways. PlanGreyCopy chooses a sampling
// step for each axis against a target of 300 and refuses pages whose copy would be too large.
// GreyReducer, fed by the image data's Write and finished with Complete, fills the copy that the
// plan sized, so planning must come first. TurnGreyCopy reorders the copy's pixels and its
// to_stored map to match a stated orientation plus extra quarter turns.
struct PlanCase {
  std::string name;
  int width, height;
  double dpi_x, dpi_y;
  bool made;
  int step_x, step_y;
};

void PrintTo(const PlanCase& c, std::ostream* os) { *os << c.name; }

class GreyPlan : public ::testing::TestWithParam<PlanCase> {};

TEST_P(GreyPlan, StepsAndLimits) {
  const PlanCase& c = GetParam();
  LoadedImage image;
  image.width = c.width;
  image.height = c.height;
  image.dpi_x = c.dpi_x;
  image.dpi_y = c.dpi_y;
  GreyCopy copy;
  EXPECT_EQ(PlanGreyCopy(image, 300, copy), c.made);
  if (!c.made) return;
  EXPECT_EQ(copy.step_x, c.step_x);
  EXPECT_EQ(copy.step_y, c.step_y);
  // Width is the stored width divided by the step, rounded up: At1200 gives (9920 + 3) / 4 = 2480.
  EXPECT_EQ(copy.width, (c.width + c.step_x - 1) / c.step_x);
}

// Each axis is stepped on its own (Uneven gives 2 and 1), and no resolution means step 1.
// LargeButReduced plans although TooManyPixels does not, so the refusal judges the reduced size,
// here 40000 / 8 = 5000 a side.
const PlanCase kPlans[] = {
    {"NoResolution", 2000, 1000, 0, 0, true, 1, 1},
    {"At300", 2480, 3508, 300, 300, true, 1, 1},
    {"JustAbove300", 2480, 3508, 301, 301, true, 2, 2},
    {"At600", 4960, 7016, 600, 600, true, 2, 2},
    {"At1200", 9920, 14032, 1200, 1200, true, 4, 4},
    {"FaxFine", 1728, 2200, 204, 196, true, 1, 1},
    {"Uneven", 4000, 2000, 600, 300, true, 2, 1},
    {"TooWideAt72", 40000, 100, 72, 72, false, 0, 0},
    {"TooManyPixels", 20000, 20000, 0, 0, false, 0, 0},
    {"LargeButReduced", 40000, 40000, 2400, 2400, true, 8, 8},
};

INSTANTIATE_TEST_SUITE_P(Table, GreyPlan, ::testing::ValuesIn(kPlans),
                         [](const auto& info) { return info.param.name; });

// Overwrites both resolutions with 600 so the plan takes step 2 on each axis, as in At600; the
// caller's image keeps the changed resolution.
GreyCopy Reduced(LoadedImage& image) {
  image.dpi_x = image.dpi_y = 600;
  GreyCopy copy;
  EXPECT_TRUE(PlanGreyCopy(image, 300, copy));
  GreyReducer reducer(image, copy);
  EXPECT_TRUE(image.data->Write(reducer));
  EXPECT_TRUE(reducer.Complete());
  return copy;
}

struct BandCase {
  std::string name;
  test::TiffFixturePage (*make)();
};

void PrintTo(const BandCase& c, std::ostream* os) { *os << c.name; }

class GreyBands : public ::testing::TestWithParam<BandCase> {};

// Pages read a band at a time fold into the same copy as held ones.
TEST_P(GreyBands, StreamedAsHeld) {
  test::TempDir dir;
  const std::string path = dir.File("page.tif");
  ASSERT_TRUE(test::WriteTiff(path, {GetParam().make()}));
  LoadedImage held, streamed;
  LoadOptions opt;
  opt.keep_encoded = false;
  ASSERT_TRUE(LoadTiff(path, opt, held));
  ASSERT_TRUE(held.data->Bytes());
  // A one-byte limit keeps the decoded page out of memory, so this load must hand its rows over in
  // bands.
  opt.max_decoded_in_memory = 1;
  ASSERT_TRUE(LoadTiff(path, opt, streamed));
  ASSERT_FALSE(streamed.data->Bytes());
  const GreyCopy a = Reduced(held), b = Reduced(streamed);
  // At step 2 the 61 stored columns fold to (61 + 1) / 2 = 31.
  EXPECT_EQ(a.width, 31);
  EXPECT_EQ(a.pixels, b.pixels);
  // Neither all white nor flat: the pattern survives.
  EXPECT_NE(*std::min_element(a.pixels.begin(), a.pixels.end()),
            *std::max_element(a.pixels.begin(), a.pixels.end()));
}

const BandCase kBands[] = {
    {"Rgb8Strips",
     [] {
       auto p = test::PatternPage(61, 47, 8, 3, PHOTOMETRIC_RGB);
       // Five-row strips put strip edges at odd rows, so some row pairs the reducer folds straddle
       // two strips.
       p.rows_per_strip = 5;
       return p;
     }},
    {"Grey4", [] { return test::PatternPage(61, 47, 4, 1, 1); }},
    {"G4Fax",
     [] {
       return test::BilevelPage(61, 47, PHOTOMETRIC_MINISWHITE,
                                COMPRESSION_CCITTFAX4);
     }},
    {"Tiled",
     [] {
       auto p = test::PatternPage(61, 47, 8, 3, PHOTOMETRIC_RGB);
       // 16-pixel tiles leave a partial last tile across, since 61 = 3 × 16 + 13.
       p.tile = 16;
       return p;
     }},
};

INSTANTIATE_TEST_SUITE_P(Table, GreyBands, ::testing::ValuesIn(kBands),
                         [](const auto& info) { return info.param.name; });

// Stored rows 0 1 2 / 3 4 5 under each stated orientation and turn, as
// the page shows them.
TEST(GreyTurn, AsThePageShowsIt) {
  struct Case {
    int orientation, turns;
    bool as_stored;
    int width;
    std::vector<uint8_t> shown;
  } cases[] = {
      {1, 0, false, 3, {0, 1, 2, 3, 4, 5}},
      {3, 0, false, 3, {5, 4, 3, 2, 1, 0}},
      {3, 0, true, 3, {0, 1, 2, 3, 4, 5}},
      {2, 0, false, 3, {2, 1, 0, 5, 4, 3}},
      {6, 0, false, 2, {3, 0, 4, 1, 5, 2}},
      {8, 0, false, 2, {2, 5, 1, 4, 0, 3}},
      {1, 1, false, 2, {2, 5, 1, 4, 0, 3}},
      {6, 1, false, 3, {0, 1, 2, 3, 4, 5}},
      {1, 2, false, 3, {5, 4, 3, 2, 1, 0}},
      {5, 0, false, 2, {0, 3, 1, 4, 2, 5}},
  };
  // Turns compose with orientation: 1 turned once shows as 8 does, 6 turned once gives the stored
  // layout back, and two turns match 3.
  for (const Case& c : cases) {
    GreyCopy copy;
    copy.width = 3;
    copy.height = 2;
    copy.step_x = copy.step_y = 2;
    // Each pixel's value is its stored index, so value v sits at stored column v % 3 and row v /
    // 3.
    copy.to_stored = {2, 0, 0, 2, 0, 0};
    copy.orientation = c.orientation;
    copy.pixels = {0, 1, 2, 3, 4, 5};
    TurnGreyCopy(copy, c.as_stored, c.turns);
    EXPECT_EQ(copy.width, c.width) << c.orientation << " " << c.turns;
    EXPECT_EQ(copy.pixels, c.shown) << c.orientation << " " << c.turns;
    // Each shown pixel's centre maps back onto the stored pixels it came
    // from (each copy pixel stands for 2 x 2 stored ones).
    for (int y = 0; y < copy.height; ++y) {
      for (int x = 0; x < copy.width; ++x) {
        const Affine& m = copy.to_stored;
        // With no turn, pixel (1,0) has centre (1.5, 0.5), maps to (3, 1), halves to stored (1,
        // 0), so its value must be 1.
        const double cx = x + 0.5, cy = y + 0.5;
        const int sx = int((m.a * cx + m.c * cy + m.e) / 2);
        const int sy = int((m.b * cx + m.d * cy + m.f) / 2);
        EXPECT_EQ(sy * 3 + sx, copy.pixels[size_t(y * copy.width + x)])
            << c.orientation << " " << c.turns << " at " << x << "," << y;
      }
    }
  }
}

}  // namespace
}  // namespace qb::pdf
