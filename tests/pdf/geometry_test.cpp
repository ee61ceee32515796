// Page boxes and image placement, checked through qpdf and mutool.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "pdf/document.h"
#include "support/pdf_check.h"
#include "support/pdf_fixtures.h"
#include "support/test_support.h"

namespace qb::pdf {
namespace {

using test::Rgb;

constexpr Rgb kRed{255, 0, 0};
constexpr Rgb kGreen{0, 255, 0};
constexpr Rgb kBlue{0, 0, 255};

// Red marks the image's top-left corner, green its bottom-left, the rest
// is blue; `mark` pixels square.
LoadedImage MarkedImage(int width, int height, double dpi, int mark) {
  // The y coordinate counts from the top row, so y < mark is the top edge and y >= height - mark
  // is the bottom edge.
  return test::MakeRgbImage(width, height, dpi, [=](int x, int y) {
    if (x < mark && y < mark) return kRed;
    if (x < mark && y >= height - mark) return kGreen;
    return kBlue;
  });
}

struct Case {
  const char* name;
  int pixels_w, pixels_h;
  double dpi;
  float page_w, page_h;  // as begun
  const char* options;
  double box_w, box_h;  // expected MediaBox
  // Where the image's top-left and bottom-left corners land on the page,
  // as 0/1 for left/right and top/bottom of the page; -1 when off the page.
  int red_right, red_bottom;
  int green_right, green_bottom;
};

// With 1:1 placement at 72 dpi, 600 x 400 pixels become 600 x 400 points. At 144 dpi they become
// 300 x 200. Turning west swaps the box to 400 x 600 and moves red to the bottom-left and green to
// the bottom-right.
const Case kCases[] = {
    {"Natural72", 600, 400, 72, 595, 842, "adjustpage", 600, 400, 0, 0, 0, 1},
    {"Natural144", 600, 400, 144, 595, 842, "adjustpage", 300, 200, 0, 0, 0, 1},
    {"West", 600, 400, 72, 595, 842, "adjustpage orientate west", 400, 600, 0,
     1, 1, 1},
    {"South", 600, 400, 72, 595, 842, "adjustpage orientate south", 600, 400, 1,
     1, 1, 0},
    {"East", 600, 400, 72, 595, 842, "adjustpage orientate east", 400, 600, 1,
     0, 0, 0},
    {"West144", 600, 400, 144, 595, 842, "adjustpage orientate west", 200, 300,
     0, 1, 1, 1},
    {"EastOrderSwapped", 600, 400, 72, 100, 100, "orientate east adjustpage",
     400, 600, 1, 0, 0, 0},
    // The image is larger than the page: its top is cut off.
    {"A4Cut", 1000, 1000, 72, 595, 842, "", 595, 842, -1, -1, 0, 1},
    {"A4West", 1000, 1000, 72, 595, 842, "orientate west", 595, 842, 0, 1, -1,
     -1},
};

class GeometryTest : public ::testing::TestWithParam<Case> {};

TEST_P(GeometryTest, PageBoxAndCorners) {
  const Case& c = GetParam();
  test::TempDir dir;
  std::string path = dir.File("out.pdf");
  PdfPtr p = PDF_new();
  ASSERT_EQ(PDF_open_file(p.get(), path), 1);
  PDF_begin_page(p.get(), c.page_w, c.page_h);
  // The 20-point mark in pixels: at 144 dpi this is 40 pixels, so it renders 20 points wide.
  int mark = int(20 * c.dpi / 72);
  int image = PDF_load_loaded_image(
      p.get(), MarkedImage(c.pixels_w, c.pixels_h, c.dpi, mark));
  ASSERT_GE(image, 0);
  PDF_fit_image(p.get(), image, 0, 0, c.options);
  PDF_close_image(p.get(), image);
  PDF_end_page(p.get());
  PDF_close(p.get());

  // The PDF is always written. Only the external checks are skipped.
  if (!test::HaveTool("qpdf") || !test::HaveTool("mutool"))
    GTEST_SKIP() << "qpdf or mutool missing";
  std::string report;
  EXPECT_TRUE(test::QpdfCheck(path, &report)) << report;
  auto boxes = test::PageBoxes(path);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_DOUBLE_EQ(boxes[0].width, c.box_w);
  EXPECT_DOUBLE_EQ(boxes[0].height, c.box_h);

  test::Raster r = test::RenderPage(path, 1, 72);
  // At 72 dpi one pixel is one point, so the raster must match the MediaBox rounded to whole
  // pixels.
  ASSERT_EQ(r.width, int(std::lround(c.box_w)));
  ASSERT_EQ(r.height, int(std::lround(c.box_h)));
  // Samples 10 points in from each corner of the page: inside a 20-point
  // mark, away from its edges.
  auto at = [&](int right, int bottom) {
    // Since the last index is width - 1, both 5 and width - 6 lie five pixels in from their edge.
    int x = right ? r.width - 6 : 5, y = bottom ? r.height - 6 : 5;
    return Rgb{r.R(x, y), r.G(x, y), r.B(x, y)};
  };
  auto same = [](Rgb a, Rgb b) {
    return a.r == b.r && a.g == b.g && a.b == b.b;
  };
  int marks = 0;
  for (int right : {0, 1}) {
    for (int bottom : {0, 1}) {
      Rgb seen = at(right, bottom);
      if (right == c.red_right && bottom == c.red_bottom) {
        EXPECT_TRUE(same(seen, kRed)) << "red at " << right << bottom;
        ++marks;
      } else if (right == c.green_right && bottom == c.green_bottom) {
        EXPECT_TRUE(same(seen, kGreen)) << "green at " << right << bottom;
        ++marks;
      } else {
        EXPECT_TRUE(same(seen, kBlue)) << "blue at " << right << bottom;
      }
    }
  }
  // A case with -1 expects no mark, so only the marks that land on the page are counted.
  EXPECT_EQ(marks, (c.red_right >= 0) + (c.green_right >= 0));
}

// Each instance is named after its case, for example Placements/GeometryTest.West.
INSTANTIATE_TEST_SUITE_P(Placements, GeometryTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return info.param.name; });

TEST(GeometryTest, FailedLoadKeepsBegunSize) {
  test::TempDir dir;
  std::string path = dir.File("out.pdf");
  PdfPtr p = PDF_new();
  ASSERT_EQ(PDF_open_file(p.get(), path), 1);
  PDF_begin_page(p.get(), 595, 842);
  // A missing file makes the load return -1 without failing the page.
  EXPECT_EQ(PDF_load_image(p.get(), "png", dir.File("missing.png"), 0, ""), -1);
  PDF_end_page(p.get());
  PDF_close(p.get());
  if (!test::HaveTool("qpdf")) GTEST_SKIP() << "qpdf missing";
  auto boxes = test::PageBoxes(path);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_DOUBLE_EQ(boxes[0].width, 595);
  EXPECT_DOUBLE_EQ(boxes[0].height, 842);
}

TEST(GeometryTest, FractionalSizesSurviveAsWritten) {
  // 210 x 297 mm at 2.8302 points per millimetre, in single precision.
  const float w = float(210 * 2.8302), h = float(297 * 2.8302);
  test::TempDir dir;
  std::string path = dir.File("out.pdf");
  PdfPtr p = PDF_new();
  ASSERT_EQ(PDF_open_file(p.get(), path), 1);
  PDF_begin_page(p.get(), w, h);
  PDF_end_page(p.get());
  PDF_close(p.get());
  EXPECT_NE(test::ReadFile(path).find("/MediaBox [0 0 594.342 840.5694]"),
            std::string::npos);
}

}  // namespace
}  // namespace qb::pdf
