// Decoded colour pages of few colours go out as palette indices that show
// exactly the same pixels; anything else is left as it was.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pdf/image/loader_util.h"
#include "pdf/palette.h"
#include "support/fixtures_bmp_tiff.h"
#include "support/pdf_check.h"
#include "support/test_support.h"

namespace qb::pdf {
namespace {

constexpr int kW = 80, kH = 60;  // past kMinPalettePixels

// `colours` distinct colours over a page, each in runs of a few pixels.
std::vector<uint8_t> Page(int w, int h, int colours) {
  std::vector<uint8_t> rgb;
  for (int i = 0; i < w * h; ++i) {
    // Each colour holds for runs of three pixels, and each row shifts the sequence by 7. For
    // example, pixels 0–2 take colour 0 and pixel 3 takes colour 1, while row 1 starts at 80/3 + 7
    // = 33 (mod colours). Since 37 is odd, the red byte alone tells apart any 256 consecutive
    // colour numbers.
    const int c = (i / 3 + i / w * 7) % colours;
    rgb.push_back(uint8_t(c * 37));
    rgb.push_back(uint8_t(c / 7 * 11));
    rgb.push_back(uint8_t(255 - c));
  }
  return rgb;
}

LoadedImage Image(int w, int h, std::vector<uint8_t> rgb) {
  LoadedImage image;
  image.width = w;
  image.height = h;
  image.data = std::make_unique<raster::BufferData>(std::move(rgb));
  return image;
}

TEST(Palette, FewColoursBecomeIndicesOfTheSameColours) {
  for (int colours : {1, 2, 200, 256}) {
    SCOPED_TRACE(colours);
    const std::vector<uint8_t> rgb = Page(kW, kH, colours);
    LoadedImage image = Image(kW, kH, rgb);
    // Each count in the loop is at most 256, so every page here is expected to be reduced.
    ASSERT_TRUE(ReduceToPalette(image));
    EXPECT_EQ(image.color_space, ColorSpace::Indexed);
    EXPECT_EQ(image.palette_base, ColorSpace::RGB);
    // Three bytes per entry and exactly `colours` entries, so the palette holds no unused slots.
    ASSERT_EQ(image.palette.size(), size_t(colours) * 3);
    const std::vector<uint8_t>& indices = *image.data->Bytes();
    ASSERT_EQ(indices.size(), size_t(kW * kH));
    // Looking each index up in the palette must rebuild the original RGB bytes exactly, which
    // proves the reduction lost nothing.
    std::vector<uint8_t> back;
    for (uint8_t i : indices) {
      ASSERT_LT(size_t(i), size_t(colours));
      back.insert(back.end(), &image.palette[i * 3u],
                  &image.palette[i * 3u] + 3);
    }
    EXPECT_EQ(back, rgb);
  }
}

TEST(Palette, PagesItCannotTakeStayAsTheyWere) {
  struct Case {
    const char* name;
    void (*change)(LoadedImage&);
    int colours;
  };
  // Apart from the two colour-count cases, each page has only three colours and would reduce if
  // not for the one property its `change` sets.
  const Case cases[] = {
      {"257 colours", [](LoadedImage&) {}, 257},
      {"a photograph", [](LoadedImage&) {}, kW * kH},
      {"decode array", [](LoadedImage& i) { i.decode = "1 0 1 0 1 0"; }, 3},
      {"colour key",
       [](LoadedImage& i) { i.color_key = {0, 0, 0, 0, 255, 255}; }, 3},
      {"grey", [](LoadedImage& i) { i.color_space = ColorSpace::Gray; }, 3},
      {"small",
       [](LoadedImage& i) {
         // Integer division then minus one keeps width × height at least a row short of
         // kMinPalettePixels. The resize keeps the buffer matching the new height.
         i.height = int(kMinPalettePixels) / kW - 1;
         i.data->Bytes()->resize(size_t(i.width * i.height * 3));
       },
       3},
      {"16-bit", [](LoadedImage& i) { i.bits_per_component = 16; }, 3},
      {"encoded", [](LoadedImage& i) { i.filter = "FlateDecode"; }, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<uint8_t> rgb = Page(kW, kH, c.colours);
    LoadedImage image = Image(kW, kH, rgb);
    c.change(image);
    // The snapshot is taken after `change`, so the check is that ReduceToPalette itself alters
    // nothing.
    const std::vector<uint8_t> before = *image.data->Bytes();
    const ColorSpace space = image.color_space;
    EXPECT_FALSE(ReduceToPalette(image));
    EXPECT_EQ(image.color_space, space);
    EXPECT_TRUE(image.palette.empty());
    EXPECT_EQ(*image.data->Bytes(), before);
  }
}

TEST(Palette, ReadersShowTheIndexedPageExactly) {
  if (!test::HaveTool("mutool") || !test::HaveTool("pdfimages"))
    GTEST_SKIP() << "mutool and pdfimages are needed";
  // A screen-like page and one a colour too many, through the whole
  // writer: both render as the rows were.
  for (int colours : {5, 256, 257}) {
    SCOPED_TRACE(colours);
    test::TiffFixturePage p;
    p.width = kW;
    p.height = kH;
    p.data = Page(kW, kH, colours);
    test::TempDir dir;
    const std::string tif = dir.File("page.tif"), pdf = dir.File("page.pdf");
    ASSERT_TRUE(test::WriteTiff(tif, {p}));
    ASSERT_TRUE(test::ImagePdf("tiff", tif, "page 1", pdf));
    EXPECT_TRUE(test::QpdfCheck(pdf));
    // The size asserts confirm that rendering at 72 per inch gives one pixel per image pixel, so
    // the rows can be compared byte for byte.
    const test::Raster r = test::RenderPage(pdf, 1, 72);
    ASSERT_EQ(r.width, kW);
    ASSERT_EQ(r.height, kH);
    EXPECT_EQ(r.rgb, p.data);
    const std::string listing =
        test::RunCommand("pdfimages -list " + test::ShellQuote(pdf)).out;
    // In the listing, 256 colours or fewer must show as indexed; 257 must stay RGB.
    EXPECT_NE(listing.find(colours <= 256 ? " index " : " rgb "),
              std::string::npos)
        << listing;
  }
}

}  // namespace
}  // namespace qb::pdf
