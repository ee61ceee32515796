// Stated orientation: every orientation of every kind of page (decoded,
// libtiff's RGBA path, fax, JPEG in TIFF, EXIF JPEG) rendered by mutool and
// compared with the upright image; the turn on top; values we ignore.
#include <gtest/gtest.h>
#include <tiffio.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "pdf/image/image.h"
#include "pdf/image/orientation.h"
#include "support/fixtures_bmp_tiff.h"
#include "support/fixtures_jpeg_png_gif.h"
#include "support/pdf_check.h"
#include "support/test_support.h"

namespace qb::pdf {
namespace {

using test::Image8;
using test::Raster;
using test::TiffFixturePage;

// Where stored pixel (x, y) of a w x h image is shown, top-down, as the
// TIFF and EXIF specifications describe each value.
void Shown(int orientation, int w, int h, int x, int y, int* sx, int* sy) {
  switch (orientation) {
    case 2:
      *sx = w - 1 - x, *sy = y;
      break;
    case 3:
      *sx = w - 1 - x, *sy = h - 1 - y;
      break;
    case 4:
      *sx = x, *sy = h - 1 - y;
      break;
    case 5:
      *sx = y, *sy = x;
      break;
    case 6:
      *sx = h - 1 - y, *sy = x;
      break;
    case 7:
      *sx = h - 1 - y, *sy = w - 1 - x;
      break;
    case 8:
      *sx = y, *sy = w - 1 - x;
      break;
    default:
      *sx = x, *sy = y;
      break;
  }
}

// The stored image that the given orientation shows as `upright`.
Image8 StoredAs(const Image8& upright, int orientation) {
  Image8 s;
  const bool swap = orientation >= 5 && orientation <= 8;
  s.width = swap ? upright.height : upright.width;
  s.height = swap ? upright.width : upright.height;
  s.channels = upright.channels;
  s.samples.resize(upright.samples.size());
  for (int y = 0; y < s.height; ++y) {
    for (int x = 0; x < s.width; ++x) {
      int ux = 0, uy = 0;
      Shown(orientation, s.width, s.height, x, y, &ux, &uy);
      for (int c = 0; c < s.channels; ++c)
        s.samples[(size_t(y) * s.width + x) * s.channels + c] =
            upright.At(ux, uy, c);
    }
  }
  return s;
}

// Solid 16-pixel blocks of far-apart colours, so lossy coding keeps every
// block recognisable and no two placements look alike.
Image8 Blocks() {
  static const uint8_t kColours[6][3] = {{230, 20, 20},  {20, 200, 20},
                                         {20, 20, 230},  {240, 230, 20},
                                         {20, 220, 230}, {30, 30, 30}};
  Image8 img;
  img.width = 48;
  img.height = 32;
  img.channels = 3;
  for (int y = 0; y < img.height; ++y)
    for (int x = 0; x < img.width; ++x)
      for (int c = 0; c < 3; ++c)
        img.samples.push_back(kColours[(y / 16) * 3 + x / 16][c]);
  return img;
}

// One sample per pixel, 0 or 255, with a corner mark and no symmetry.
Image8 Bilevel() {
  Image8 img;
  img.width = 40;
  img.height = 24;
  img.channels = 1;
  for (int y = 0; y < img.height; ++y)
    for (int x = 0; x < img.width; ++x)
      img.samples.push_back((x < 6 && y < 3) || (x + 2 * y) % 7 == 0 ? 0 : 255);
  return img;
}

TiffFixturePage TiffOf(const Image8& img, uint16_t photometric) {
  TiffFixturePage p;
  p.width = uint32_t(img.width);
  p.height = uint32_t(img.height);
  p.spp = uint16_t(img.channels);
  p.photometric = photometric;
  p.data = img.samples;
  return p;
}

// Bilevel samples packed as MinIsWhite G4 (passed through as fax data).
TiffFixturePage FaxOf(const Image8& img) {
  TiffFixturePage p;
  p.width = uint32_t(img.width);
  p.height = uint32_t(img.height);
  p.bps = 1;
  p.spp = 1;
  p.photometric = PHOTOMETRIC_MINISWHITE;
  p.compression = COMPRESSION_CCITTFAX4;
  const size_t row = (size_t(img.width) + 7) / 8;
  p.data.assign(row * img.height, 0);
  for (int y = 0; y < img.height; ++y)
    for (int x = 0; x < img.width; ++x)
      if (img.At(x, y, 0) == 0)
        p.data[y * row + x / 8] |= uint8_t(0x80 >> x % 8);
  return p;
}

struct Kind {
  const char* name;
  const char* type;  // for PDF_load_image
  std::function<Image8()> upright;
  // Writes the stored image with the orientation tag (0: none) to `path`.
  std::function<bool(const Image8&, int, const std::string&)> write;
  int tolerance;  // lossy kinds differ a little from the upright image
};

bool WriteTiffPage(TiffFixturePage p, int orientation,
                   const std::string& path) {
  p.orientation = uint16_t(orientation);
  return test::WriteTiff(path, {p});
}

const Kind kKinds[] = {
    {"DecodedTiff", "tiff", [] { return test::Pattern(37, 21, 3); },
     [](const Image8& img, int o, const std::string& path) {
       return WriteTiffPage(TiffOf(img, PHOTOMETRIC_RGB), o, path);
     },
     0},
    // CIELab goes through libtiff's RGBA interface.
    {"RgbaPathTiff", "tiff", [] { return test::Pattern(29, 17, 3); },
     [](const Image8& img, int o, const std::string& path) {
       return WriteTiffPage(TiffOf(img, PHOTOMETRIC_CIELAB), o, path);
     },
     0},
    {"G4Tiff", "tiff", Bilevel,
     [](const Image8& img, int o, const std::string& path) {
       return WriteTiffPage(FaxOf(img), o, path);
     },
     0},
    {"JpegTiff", "tiff", Blocks,
     [](const Image8& img, int o, const std::string& path) {
       TiffFixturePage p = TiffOf(img, PHOTOMETRIC_RGB);
       p.compression = COMPRESSION_JPEG;
       p.jpeg_ycbcr = true;
       p.jpeg_quality = 100;
       return WriteTiffPage(p, o, path);
     },
     24},
    {"ExifJpeg", "jpeg", Blocks,
     [](const Image8& img, int o, const std::string& path) {
       test::JpegFixture f;
       f.image = img;
       f.quality = 100;
       if (o) f.app1 = test::ExifOrientation(o % 2 == 0, uint16_t(o));
       test::WriteFile(path, test::EncodeJpeg(f));
       return true;
     },
     24},
};

bool HaveReaders() {
  return test::HaveTool("qpdf") && test::HaveTool("mutool");
}

// Largest difference of any sample; -1 when the sizes differ.
int Worst(const Raster& a, const Raster& b) {
  if (a.width != b.width || a.height != b.height || a.rgb.empty()) return -1;
  int worst = 0;
  for (size_t i = 0; i < a.rgb.size(); ++i)
    worst = std::max(worst, std::abs(int(a.rgb[i]) - int(b.rgb[i])));
  return worst;
}

// Renders the stored form of `img` under `orientation` at one pixel per
// point, placed with the extra fit options.
Raster Render(const Kind& kind, const Image8& img, int orientation,
              const std::string& fit = "") {
  test::TempDir dir;
  const std::string image = dir.File("image"), pdf = dir.File("out.pdf");
  if (!kind.write(img, orientation, image)) return {};
  if (!test::ImagePdf(kind.type, image, "", pdf, "1.4", fit)) return {};
  return test::RenderPage(pdf, 1, 72);
}

struct OrientationCase {
  const Kind* kind;
  int orientation;
};

std::vector<OrientationCase> AllOrientations() {
  std::vector<OrientationCase> v;
  for (const Kind& k : kKinds)
    for (int o = 1; o <= 8; ++o) v.push_back({&k, o});
  return v;
}

class StatedOrientationTest : public ::testing::TestWithParam<OrientationCase> {
};

TEST_P(StatedOrientationTest, ShownAsTheUprightImage) {
  if (!HaveReaders()) GTEST_SKIP() << "qpdf and mutool are needed";
  const Kind& kind = *GetParam().kind;
  const int o = GetParam().orientation;
  const Image8 upright = kind.upright();
  const Image8 stored = StoredAs(upright, o);
  const Raster want = Render(kind, upright, 0);
  ASSERT_EQ(want.width, upright.width);
  ASSERT_EQ(want.height, upright.height);
  const Raster got = Render(kind, stored, o);
  const int worst = Worst(got, want);
  EXPECT_GE(worst, 0) << "size " << got.width << " x " << got.height;
  EXPECT_LE(worst, kind.tolerance);
  // Without its orientation the stored image shows as stored.
  if (o != 1) {
    const int as_stored = Worst(Render(kind, stored, o, "ignoreorientation"),
                                Render(kind, stored, 0));
    EXPECT_GE(as_stored, 0);
    EXPECT_LE(as_stored, kind.tolerance);
  }
}

INSTANTIATE_TEST_SUITE_P(Table, StatedOrientationTest,
                         ::testing::ValuesIn(AllOrientations()),
                         [](const auto& info) {
                           return std::string(info.param.kind->name) +
                                  "Orientation" +
                                  std::to_string(info.param.orientation);
                         });

// The turn applies to the image as it is shown: a page stored turned a
// quarter (6) and turned back by the rotation setting shows stored rows.
TEST(StatedOrientationTest, TurnAppliesOnTop) {
  if (!HaveReaders()) GTEST_SKIP() << "qpdf and mutool are needed";
  for (const Kind& kind : kKinds) {
    SCOPED_TRACE(kind.name);
    const Image8 upright = kind.upright();
    for (const char* turn : {"west", "south", "east"}) {
      SCOPED_TRACE(turn);
      const std::string fit = std::string("orientate ") + turn;
      const int worst = Worst(Render(kind, StoredAs(upright, 6), 6, fit),
                              Render(kind, upright, 0, fit));
      EXPECT_GE(worst, 0);
      EXPECT_LE(worst, kind.tolerance);
    }
  }
}

// Written by libtiff with a valid value, then patched: libtiff refuses to
// write the others.
std::string WithTiffOrientation(std::string file, uint16_t value) {
  auto u16 = [&](size_t at) {
    return unsigned(uint8_t(file[at]) | uint8_t(file[at + 1]) << 8);
  };
  const size_t ifd = u16(4) | size_t(u16(6)) << 16;
  for (unsigned i = 0; i < u16(ifd); ++i) {
    const size_t e = ifd + 2 + size_t(i) * 12;
    if (u16(e) != TIFFTAG_ORIENTATION) continue;
    file[e + 8] = char(value & 0xFF);
    file[e + 9] = char(value >> 8);
  }
  return file;
}

// Phones and scanners write 0; no value outside 1 to 8 turns the page or
// fails the load.
TEST(StatedOrientationTest, ValuesOutsideTheEightAreIgnored) {
  for (const uint16_t value : {0, 9, 255, 0xFFFF}) {
    SCOPED_TRACE(value);
    test::TempDir dir;
    const Image8 img = test::Pattern(21, 15, 3);
    TiffFixturePage page = TiffOf(img, PHOTOMETRIC_RGB);
    page.orientation = 3;
    ASSERT_TRUE(test::WriteTiff(dir.File("a.tif"), {page}));
    test::WriteFile(
        dir.File("b.tif"),
        WithTiffOrientation(test::ReadFile(dir.File("a.tif")), value));
    test::JpegFixture jpeg;
    jpeg.image = img;
    jpeg.app1 = test::ExifOrientation(value % 2 == 1, value);
    test::WriteFile(dir.File("c.jpg"), test::EncodeJpeg(jpeg));

    LoadedImage tiff, jpg;
    ASSERT_TRUE(LoadTiff(dir.File("b.tif"), LoadOptions{}, tiff));
    ASSERT_TRUE(LoadJpeg(dir.File("c.jpg"), LoadOptions{}, jpg));
    EXPECT_EQ(tiff.orientation, 1);
    EXPECT_EQ(jpg.orientation, 1);
    EXPECT_EQ(tiff.width, 21);
    EXPECT_EQ(jpg.width, 21);
  }
}

TEST(StatedOrientationTest, LoadersReportTheStatedValue) {
  test::TempDir dir;
  const Image8 img = test::Pattern(21, 15, 3);
  for (int o = 1; o <= 8; ++o) {
    SCOPED_TRACE(o);
    TiffFixturePage page = TiffOf(img, PHOTOMETRIC_RGB);
    page.orientation = uint16_t(o);
    ASSERT_TRUE(test::WriteTiff(dir.File("a.tif"), {page}));
    test::JpegFixture jpeg;
    jpeg.image = img;
    jpeg.app1 = test::ExifOrientation(o > 4, uint16_t(o));
    test::WriteFile(dir.File("a.jpg"), test::EncodeJpeg(jpeg));
    LoadedImage tiff, jpg;
    ASSERT_TRUE(LoadTiff(dir.File("a.tif"), LoadOptions{}, tiff));
    ASSERT_TRUE(LoadJpeg(dir.File("a.jpg"), LoadOptions{}, jpg));
    EXPECT_EQ(tiff.orientation, o);
    EXPECT_EQ(jpg.orientation, o);
    // The stored size: the page takes the shown one when placed.
    EXPECT_EQ(tiff.width, 21);
    EXPECT_EQ(jpg.width, 21);
  }
}

TEST(PlaceOriented, SizeOfThePlacedImage) {
  struct Case {
    int orientation, quarters;
    double width, height;
  } cases[] = {{1, 0, 60, 40}, {2, 0, 60, 40}, {3, 0, 60, 40}, {4, 0, 60, 40},
               {5, 0, 40, 60}, {6, 0, 40, 60}, {7, 0, 40, 60}, {8, 0, 40, 60},
               {1, 1, 40, 60}, {6, 1, 60, 40}, {6, 2, 40, 60}, {8, 3, 60, 40},
               {0, 0, 60, 40}, {9, 1, 40, 60}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.orientation) + "/" +
                 std::to_string(c.quarters));
    const Placement p = PlaceOriented(60, 40, c.orientation, c.quarters);
    EXPECT_EQ(p.width, c.width);
    EXPECT_EQ(p.height, c.height);
  }
}

TEST(StatedOrientation, OnlyTheEightValues) {
  for (long v : {-1L, 0L, 9L, 255L, 65535L}) EXPECT_EQ(StatedOrientation(v), 1);
  for (long v = 1; v <= 8; ++v) EXPECT_EQ(StatedOrientation(v), int(v));
}

}  // namespace
}  // namespace qb::pdf
