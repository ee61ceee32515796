// TIFF reader: a table of pages written by libtiff, checked field by field
// and byte by byte; pass-through pages; pages of a multi-page file; damaged
// files that must be refused quietly.
#include <gtest/gtest.h>
#include <tiffio.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "pdf/document.h"
#include "pdf/image/image.h"
#include "support/fixtures_bmp_tiff.h"
#include "support/fixtures_jpeg_png_gif.h"
#include "support/pdf_check.h"
#include "support/test_support.h"

namespace qb::pdf {
namespace {

using test::BilevelPage;
using test::PatternPage;
using test::TiffFixturePage;

// Result of one LoadPage call: ok is LoadTiff's return value, and bytes is filled only when
// loading succeeded and the image has a data stream, so an empty vector after a failure says
// nothing about the file.
struct Loaded {
  bool ok = false;
  LoadedImage img;
  std::vector<uint8_t> bytes;
};

// Page numbers count from 1, as ThreePagesOfDifferentSizes shows by expecting 0 and -1 to be
// refused; allow_soft_mask false asks for alpha composed into the colour samples instead of a
// separate mask, which the alpha tests compare against.
Loaded LoadPage(const std::string& path, int page = 1,
                bool allow_soft_mask = true) {
  Loaded l;
  LoadOptions opt;
  opt.page = page;
  opt.allow_soft_mask = allow_soft_mask;
  l.ok = LoadTiff(path, opt, l.img);
  // The stream is read through test::StreamBytes whether it is held or produced on demand, so held
  // and band-by-band loads are compared in the same way.
  if (l.ok && l.img.data) l.bytes = test::StreamBytes(*l.img.data);
  return l;
}

// Samples of a page reduced the way the reader reduces them: 16-bit to its
// high byte, extra samples dropped.
std::vector<uint8_t> Reduced(const TiffFixturePage& p, int channels,
                             bool invert = false) {
  // Walks the pixels in order and keeps the first `channels` of each pixel's spp samples, so the
  // reduced output has width * height * channels bytes.
  std::vector<uint8_t> out;
  const size_t n = size_t(p.width) * p.height;
  for (size_t i = 0; i < n; ++i) {
    for (int c = 0; c < channels; ++c) {
      uint8_t v;
      // 16-bit samples are copied in host byte order into a uint16_t and only the high byte is
      // kept: a stored 0x12AB becomes 0x12, which is 18.
      if (p.bps == 16) {
        uint16_t s;
        std::memcpy(&s, &p.data[(i * p.spp + c) * 2], 2);
        v = uint8_t(s >> 8);
      } else {
        v = p.data[i * p.spp + c];
      }
      // Inversion stands for a 16-bit MinIsWhite page, which the reader flips itself and so
      // reports no Decode array (Grey16MinIsWhite expects ""); an 8-bit MinIsWhite page instead
      // keeps its samples and reports Decode "1 0".
      out.push_back(invert ? uint8_t(255 - v) : v);
    }
  }
  return out;
}

// One byte per pixel: sample number `channels` of each pixel, counted from 0, which is the first
// sample after the colour ones. For an RGBA page with spp 4 and channels 3, pixel i gives
// data[4i+3]. The data is read a byte at a time, so this fits 8-bit pages.
std::vector<uint8_t> AlphaOf(const TiffFixturePage& p, int channels) {
  std::vector<uint8_t> a;
  for (size_t i = 0; i < size_t(p.width) * p.height; ++i)
    a.push_back(p.data[i * p.spp + channels]);
  return a;
}

// Returns strip 0 of directory page-1 exactly as stored, still compressed, sized from libtiff's
// byte count for that strip. If the file cannot be opened, or the directory cannot be selected,
// the vector comes back empty. The fax tests compare the loader's pass-through bytes against it.
std::vector<uint8_t> RawStrip(const std::string& path, int page) {
  std::vector<uint8_t> raw;
  TIFF* tif = TIFFOpen(path.c_str(), "r");
  if (!tif) return raw;
  if (TIFFSetDirectory(tif, tdir_t(page - 1))) {
    raw.resize(size_t(TIFFGetStrileByteCount(tif, 0)));
    TIFFReadRawStrip(tif, 0, raw.data(), tmsize_t(raw.size()));
  }
  TIFFClose(tif);
  return raw;
}

// One row of the TiffLoad table. make builds the page; space, bpc and decode are what the loader
// must report; expect derives the stream bytes from the built page, so cases that reduce or invert
// samples compute their expectation rather than listing bytes.
struct TiffCase {
  std::string name;
  std::function<TiffFixturePage()> make;
  ColorSpace space;
  int bpc;
  std::string decode;
  // Expected stream bytes worked out from the page.
  std::function<std::vector<uint8_t>(const TiffFixturePage&)> expect;
};

class TiffLoad : public ::testing::TestWithParam<TiffCase> {};

// Writes the case's page through libtiff, loads it held in memory and checks every reported field,
// then the bytes. An empty filter means the loader hands over plain samples rather than any coding
// stored in the file. The soft mask must be empty because no case in this table carries an alpha
// sample: RgbUnspecifiedExtraDropped's fourth sample is declared unspecified and is discarded.
TEST_P(TiffLoad, FieldsAndBytes) {
  const TiffCase& c = GetParam();
  const TiffFixturePage page = c.make();
  test::TempDir dir;
  const std::string path = dir.File("page.tif");
  ASSERT_TRUE(test::WriteTiff(path, {page}));
  const Loaded l = LoadPage(path);
  ASSERT_TRUE(l.ok);
  EXPECT_EQ(l.img.width, int(page.width));
  EXPECT_EQ(l.img.height, int(page.height));
  // An empty filter means plain samples, even for the compressed cases in this table.
  EXPECT_EQ(l.img.filter, "");
  EXPECT_EQ(l.img.color_space, c.space);
  EXPECT_EQ(l.img.bits_per_component, c.bpc);
  EXPECT_EQ(l.img.decode, c.decode);
  EXPECT_TRUE(l.img.soft_mask.empty());
  EXPECT_EQ(l.bytes, c.expect(page));
}

// The expectation for cases whose loaded stream must equal the samples libtiff was given, whatever
// compression, predictor, tiling or planar layout the file used.
std::vector<uint8_t> AsIs(const TiffFixturePage& p) { return p.data; }

// The page is taken by value, changed and returned, so each case states only how it differs from a
// base page and never alters a page another case uses.
TiffFixturePage With(TiffFixturePage p,
                     const std::function<void(TiffFixturePage&)>& change) {
  change(p);
  return p;
}

// The base pages have odd sizes, 37x21 RGB and 29x17 grey, so strips and tiles do not divide them
// evenly. For example, 21 rows in strips of 4 leave a last strip of 1 row, and 37 columns in
// 16-wide tiles leave 5 columns in the third tile column.
std::vector<TiffCase> Cases() {
  const auto rgb = [] { return PatternPage(37, 21, 8, 3, PHOTOMETRIC_RGB); };
  const auto grey = [] {
    return PatternPage(29, 17, 8, 1, PHOTOMETRIC_MINISBLACK);
  };
  std::vector<TiffCase> c;
  c.push_back({"RgbNone", rgb, ColorSpace::RGB, 8, "", AsIs});
  c.push_back({"RgbLzwPredictorStrips",
               [=] {
                 return With(rgb(), [](auto& p) {
                   p.compression = COMPRESSION_LZW;
                   // Predictor 2 stores horizontal differences; AsIs expects plain samples, so the
                   // loader must undo them across each strip.
                   p.predictor = 2;
                   p.rows_per_strip = 4;
                 });
               },
               ColorSpace::RGB, 8, "", AsIs});
  c.push_back({"RgbDeflateTiled",
               [=] {
                 return With(rgb(), [](auto& p) {
                   p.compression = COMPRESSION_ADOBE_DEFLATE;
                   p.predictor = 2;
                   p.tile = 16;
                 });
               },
               ColorSpace::RGB, 8, "", AsIs});
  c.push_back({"RgbPlanarSeparate",
               [=] {
                 return With(rgb(), [](auto& p) {
                   p.compression = COMPRESSION_LZW;
                   // Separate planes keep each colour in its own strips; AsIs expects interleaved
                   // RGB, so the loader must merge the three planes.
                   p.planar = PLANARCONFIG_SEPARATE;
                   p.rows_per_strip = 5;
                 });
               },
               ColorSpace::RGB, 8, "", AsIs});
  c.push_back({"RgbPlanarSeparateTiled",
               [=] {
                 return With(rgb(), [](auto& p) {
                   p.planar = PLANARCONFIG_SEPARATE;
                   p.tile = 16;
                 });
               },
               ColorSpace::RGB, 8, "", AsIs});
  c.push_back({"GreyPackBits",
               [=] {
                 return With(grey(), [](auto& p) {
                   p.compression = COMPRESSION_PACKBITS;
                 });
               },
               ColorSpace::Gray, 8, "", AsIs});
  // An 8-bit MinIsWhite page keeps its samples, and the Decode array "1 0" lets the viewer flip
  // them.
  c.push_back({"GreyMinIsWhite",
               [] { return PatternPage(13, 7, 8, 1, PHOTOMETRIC_MINISWHITE); },
               ColorSpace::Gray, 8, "1 0", AsIs});
  // 4-bit samples stay packed at 4 bits per component; AsIs shows they are not expanded to 8 bits.
  c.push_back({"Grey4Bit",
               [] { return PatternPage(13, 7, 4, 1, PHOTOMETRIC_MINISBLACK); },
               ColorSpace::Gray, 4, "", AsIs});
  // 16-bit pages come out at 8 bits per component, with bytes worked out by Reduced.
  c.push_back({"Grey16",
               [] {
                 return With(PatternPage(19, 6, 16, 1, PHOTOMETRIC_MINISBLACK),
                             [](auto& p) { p.compression = COMPRESSION_LZW; });
               },
               ColorSpace::Gray, 8, "",
               [](const TiffFixturePage& p) { return Reduced(p, 1); }});
  c.push_back({"Grey16MinIsWhite",
               [] { return PatternPage(19, 6, 16, 1, PHOTOMETRIC_MINISWHITE); },
               ColorSpace::Gray, 8, "",
               [](const TiffFixturePage& p) { return Reduced(p, 1, true); }});
  c.push_back({"Rgb16",
               [] {
                 return With(PatternPage(11, 9, 16, 3, PHOTOMETRIC_RGB),
                             [](auto& p) {
                               p.compression = COMPRESSION_ADOBE_DEFLATE;
                               p.predictor = 2;
                             });
               },
               ColorSpace::RGB, 8, "",
               [](const TiffFixturePage& p) { return Reduced(p, 3); }});
  c.push_back({"Cmyk",
               [] {
                 return With(PatternPage(10, 8, 8, 4, PHOTOMETRIC_SEPARATED),
                             [](auto& p) {
                               p.ink_set = INKSET_CMYK;
                               p.compression = COMPRESSION_LZW;
                             });
               },
               ColorSpace::CMYK, 8, "", AsIs});
  // With no ink-set tag, a 4-sample separated page is still reported as CMYK.
  c.push_back({"Cmyk16NoInkSet",
               [] { return PatternPage(10, 8, 16, 4, PHOTOMETRIC_SEPARATED); },
               ColorSpace::CMYK, 8, "",
               [](const TiffFixturePage& p) { return Reduced(p, 4); }});
  // Four samples with the fourth declared unspecified: only three colour samples are kept and no
  // soft mask is made.
  c.push_back({"RgbUnspecifiedExtraDropped",
               [] {
                 return With(PatternPage(9, 5, 8, 4, PHOTOMETRIC_RGB),
                             [](auto& p) {
                               p.extra_samples = {EXTRASAMPLE_UNSPECIFIED};
                             });
               },
               ColorSpace::RGB, 8, "",
               [](const TiffFixturePage& p) { return Reduced(p, 3); }});
  // Bilevel pages stay at 1 bit per component; polarity is carried by Decode "1 0" for MinIsWhite
  // and by no Decode array for MinIsBlack.
  c.push_back({"BilevelMinIsWhite",
               [] {
                 return BilevelPage(61, 23, PHOTOMETRIC_MINISWHITE,
                                    COMPRESSION_NONE);
               },
               ColorSpace::Gray, 1, "1 0", AsIs});
  c.push_back({"BilevelMinIsBlackPackBits",
               [] {
                 return BilevelPage(61, 23, PHOTOMETRIC_MINISBLACK,
                                    COMPRESSION_PACKBITS);
               },
               ColorSpace::Gray, 1, "", AsIs});
  // A fax page split into several strips is decoded into plain 1-bit rows (FieldsAndBytes checks
  // that the filter is empty). A single-strip fax in TiffFax is passed through as CCITT data
  // instead.
  c.push_back({"G4SeveralStripsDecoded",
               [] {
                 return With(BilevelPage(61, 23, PHOTOMETRIC_MINISWHITE,
                                         COMPRESSION_CCITTFAX4),
                             [](auto& p) { p.rows_per_strip = 8; });
               },
               ColorSpace::Gray, 1, "1 0", AsIs});
  c.push_back({"G3SeveralStripsDecoded",
               [] {
                 return With(BilevelPage(61, 23, PHOTOMETRIC_MINISBLACK,
                                         COMPRESSION_CCITTFAX3),
                             [](auto& p) {
                               p.rows_per_strip = 10;
                               p.t4_options = GROUP3OPT_2DENCODING;
                             });
               },
               ColorSpace::Gray, 1, "", AsIs});
  c.push_back({"CcittRleDecoded",
               [] {
                 return BilevelPage(61, 23, PHOTOMETRIC_MINISWHITE,
                                    COMPRESSION_CCITTRLE);
               },
               ColorSpace::Gray, 1, "1 0", AsIs});
  // LSB-first fill order across several strips: the decoded rows must still equal the page's
  // MSB-first packed data, so the reversed bit order has to be undone while decoding.
  c.push_back({"G4FillOrder2SeveralStrips",
               [] {
                 return With(BilevelPage(40, 20, PHOTOMETRIC_MINISWHITE,
                                         COMPRESSION_CCITTFAX4),
                             [](auto& p) {
                               p.fill_order = FILLORDER_LSB2MSB;
                               p.rows_per_strip = 7;
                             });
               },
               ColorSpace::Gray, 1, "1 0", AsIs});
  return c;
}

// Each generated test is named after its case's name field, so the names must be unique and valid
// gtest identifiers.
INSTANTIATE_TEST_SUITE_P(Table, TiffLoad, ::testing::ValuesIn(Cases()),
                         [](const auto& info) { return info.param.name; });

// A page larger than may be held is read a band at a time when written,
// whatever its layout: the same facts and bytes as when it is held.
TEST_P(TiffLoad, RowByRowBeyondTheHeldSize) {
  const TiffCase& c = GetParam();
  const TiffFixturePage page = c.make();
  test::TempDir dir;
  const std::string path = dir.File("page.tif");
  ASSERT_TRUE(test::WriteTiff(path, {page}));
  LoadedImage img;
  LoadOptions opt;
  // A limit of one byte is smaller than every page in the table, so every layout takes the
  // band-by-band path.
  opt.max_decoded_in_memory = 1;
  ASSERT_TRUE(LoadTiff(path, opt, img));
  // A stream that is not held shows as Bytes() returning null. No soft mask stream is expected,
  // because the table has no alpha cases.
  EXPECT_FALSE(img.data->Bytes());
  EXPECT_FALSE(img.soft_mask_data);
  EXPECT_EQ(img.color_space, c.space);
  EXPECT_EQ(img.bits_per_component, c.bpc);
  EXPECT_EQ(img.decode, c.decode);
  // Reading the stream drives the band-by-band decode; its bytes must equal what the held load
  // produces.
  EXPECT_EQ(test::StreamBytes(*img.data), c.expect(page));
  // Written again, after the handle has moved on.
  LoadOptions other;
  LoadedImage again;
  ASSERT_TRUE(LoadTiff(path, other, again));
  // The first image's stream is read a second time, after another LoadTiff call. The bytes must
  // match again, so a band-by-band stream can be read more than once and does not depend on state
  // a later load changes.
  EXPECT_EQ(test::StreamBytes(*img.data), c.expect(page));
}

// Palette pages at 4 and 8 bits carry 3 * 2^bps 16-bit colormap entries: all reds, then all
// greens, then all blues. Each entry is filled with i * 7919 masked to 16 bits so the entries
// differ. The loader must report Indexed over RGB at the same bit depth, with unchanged indices.
TEST(TiffLoad, PaletteKeepsIndicesAndColormap) {
  for (uint16_t bps : {4, 8}) {
    TiffFixturePage p = PatternPage(23, 9, bps, 1, PHOTOMETRIC_PALETTE);
    p.compression = COMPRESSION_LZW;
    const size_t n = size_t(1) << bps;
    for (size_t i = 0; i < 3 * n; ++i)
      p.colormap.push_back(uint16_t((i * 7919) & 0xFFFF));
    test::TempDir dir;
    const std::string path = dir.File("palette.tif");
    ASSERT_TRUE(test::WriteTiff(path, {p}));
    const Loaded l = LoadPage(path);
    ASSERT_TRUE(l.ok);
    EXPECT_EQ(l.img.color_space, ColorSpace::Indexed);
    EXPECT_EQ(l.img.palette_base, ColorSpace::RGB);
    EXPECT_EQ(l.img.bits_per_component, bps);
    ASSERT_EQ(l.img.palette.size(), n * 3);
    // Palette entries come out interleaved r, g, b, each holding the high byte. With bps 4 (n =
    // 16), index 1's red is colormap[1] = 7919 = 0x1EEF, giving 0x1E (30); its green is
    // colormap[17] = 134623, which masks to 0x0DDF and gives 13.
    for (size_t i = 0; i < n; ++i) {
      EXPECT_EQ(l.img.palette[i * 3], p.colormap[i] >> 8);
      EXPECT_EQ(l.img.palette[i * 3 + 1], p.colormap[n + i] >> 8);
      EXPECT_EQ(l.img.palette[i * 3 + 2], p.colormap[2 * n + i] >> 8);
    }
    // The index samples pass through unchanged at bps bits each.
    EXPECT_EQ(l.bytes, p.data);
  }
}

// Unassociated alpha: the colour stream keeps three samples per pixel and the fourth sample
// becomes the soft mask. With masks disallowed, there is no mask and each colour sample is
// composed over white.
TEST(TiffLoad, UnassociatedAlphaBecomesSoftMask) {
  TiffFixturePage p = PatternPage(15, 7, 8, 4, PHOTOMETRIC_RGB);
  p.extra_samples = {EXTRASAMPLE_UNASSALPHA};
  p.compression = COMPRESSION_LZW;
  test::TempDir dir;
  const std::string path = dir.File("rgba.tif");
  ASSERT_TRUE(test::WriteTiff(path, {p}));
  const Loaded l = LoadPage(path);
  ASSERT_TRUE(l.ok);
  EXPECT_EQ(l.img.color_space, ColorSpace::RGB);
  EXPECT_EQ(l.bytes, Reduced(p, 3));
  EXPECT_EQ(l.img.soft_mask, AlphaOf(p, 3));

  const Loaded flat = LoadPage(path, 1, false);
  ASSERT_TRUE(flat.ok);
  EXPECT_TRUE(flat.img.soft_mask.empty());
  const std::vector<uint8_t> colour = Reduced(p, 3), alpha = AlphaOf(p, 3);
  ASSERT_EQ(flat.bytes.size(), colour.size());
  for (size_t i = 0; i < colour.size(); ++i) {
    // There are three colour samples per alpha sample, so colour sample i belongs to alpha i/3.
    // For c = 100 and alpha 51 (a = 0.2), the expected value is 20 + 204 = 224, give or take 1 for
    // rounding.
    const double a = alpha[i / 3] / 255.0;
    EXPECT_NEAR(flat.bytes[i], colour[i] * a + 255 * (1 - a), 1.0) << i;
  }
}

// Grey with associated (premultiplied) alpha: with a mask, the grey is divided back by alpha;
// without one, the premultiplied grey is composed over white.
TEST(TiffLoad, AssociatedAlphaIsUnpremultiplied) {
  TiffFixturePage p;
  p.width = 3;
  p.height = 1;
  p.spp = 2;
  p.photometric = PHOTOMETRIC_MINISBLACK;
  p.extra_samples = {EXTRASAMPLE_ASSOCALPHA};
  // Three pixels as (grey, alpha) pairs: partly covered, fully transparent, fully opaque.
  p.data = {100, 200, 0, 0, 60, 255};
  test::TempDir dir;
  const std::string path = dir.File("ga.tif");
  ASSERT_TRUE(test::WriteTiff(path, {p}));
  const Loaded l = LoadPage(path);
  ASSERT_TRUE(l.ok);
  EXPECT_EQ(l.img.color_space, ColorSpace::Gray);
  EXPECT_EQ(l.img.soft_mask, (std::vector<uint8_t>{200, 0, 255}));
  // Unpremultiplying gives 100 * 255 / 200 = 127.5, rounded to 128. The pixel with alpha 0 comes
  // out 255, and the opaque pixel keeps 60.
  EXPECT_EQ(l.bytes, (std::vector<uint8_t>{128, 255, 60}));
  const Loaded flat = LoadPage(path, 1, false);
  ASSERT_TRUE(flat.ok);
  // Composing over white adds 255 - alpha to the premultiplied grey: 100 + 55 = 155, 0 + 255 =
  // 255, 60 + 0 = 60.
  EXPECT_EQ(flat.bytes, (std::vector<uint8_t>{155, 255, 60}));
}

// In CMYK, white paper means no ink, so composing goes towards 0 rather than 255. The opaque first
// pixel keeps its inks, and the transparent second pixel becomes 0, 0, 0, 0.
TEST(TiffLoad, CmykAlphaComposesTowardsNoInk) {
  TiffFixturePage p;
  p.width = 2;
  p.height = 1;
  p.spp = 5;
  p.photometric = PHOTOMETRIC_SEPARATED;
  p.ink_set = INKSET_CMYK;
  p.extra_samples = {EXTRASAMPLE_UNASSALPHA};
  p.data = {200, 100, 50, 10, 255, 200, 100, 50, 10, 0};
  test::TempDir dir;
  const std::string path = dir.File("cmyka.tif");
  ASSERT_TRUE(test::WriteTiff(path, {p}));
  const Loaded flat = LoadPage(path, 1, false);
  ASSERT_TRUE(flat.ok);
  EXPECT_EQ(flat.img.color_space, ColorSpace::CMYK);
  EXPECT_EQ(flat.bytes, (std::vector<uint8_t>{200, 100, 50, 10, 0, 0, 0, 0}));
}

// One single-strip fax layout and the DecodeParms string the loader must report for it.
struct FaxCase {
  std::string name;
  uint16_t compression;
  uint32_t t4_options;
  uint16_t photometric;
  std::string parms;
};

class TiffFax : public ::testing::TestWithParam<FaxCase> {};

// A fax page held in one strip is passed through: the filter is CCITTFaxDecode, the parameters
// match the case, and the bytes equal libtiff's raw strip. Decode stays empty even for MinIsWhite,
// because BlackIs1 carries the polarity.
TEST_P(TiffFax, OneStripKeepsFaxData) {
  const FaxCase& c = GetParam();
  TiffFixturePage p = BilevelPage(61, 23, c.photometric, c.compression);
  p.t4_options = c.t4_options;
  test::TempDir dir;
  const std::string path = dir.File("fax.tif");
  ASSERT_TRUE(test::WriteTiff(path, {p}));
  const Loaded l = LoadPage(path);
  ASSERT_TRUE(l.ok);
  EXPECT_EQ(l.img.filter, "CCITTFaxDecode");
  EXPECT_EQ(l.img.decode_parms, c.parms);
  EXPECT_EQ(l.img.color_space, ColorSpace::Gray);
  EXPECT_EQ(l.img.bits_per_component, 1);
  EXPECT_EQ(l.img.decode, "");
  EXPECT_EQ(l.bytes, RawStrip(path, 1));
}

// K is -1 for Group 4, 0 for one-dimensional Group 3 and 1 when Group 3 uses 2D coding. The
// fill-bits option leaves the parameters unchanged. Columns and Rows are the 61x23 page size, and
// BlackIs1 is true only for MinIsBlack.
INSTANTIATE_TEST_SUITE_P(
    Table, TiffFax,
    ::testing::Values(FaxCase{"G4MinIsWhite", COMPRESSION_CCITTFAX4, 0,
                              PHOTOMETRIC_MINISWHITE,
                              "/K -1 /Columns 61 /Rows 23 /BlackIs1 false"},
                      FaxCase{"G4MinIsBlack", COMPRESSION_CCITTFAX4, 0,
                              PHOTOMETRIC_MINISBLACK,
                              "/K -1 /Columns 61 /Rows 23 /BlackIs1 true"},
                      FaxCase{"G3OneD", COMPRESSION_CCITTFAX3, 0,
                              PHOTOMETRIC_MINISWHITE,
                              "/K 0 /Columns 61 /Rows 23 /BlackIs1 false"},
                      FaxCase{"G3TwoD", COMPRESSION_CCITTFAX3,
                              GROUP3OPT_2DENCODING, PHOTOMETRIC_MINISWHITE,
                              "/K 1 /Columns 61 /Rows 23 /BlackIs1 false"},
                      FaxCase{"G3FillBits", COMPRESSION_CCITTFAX3,
                              GROUP3OPT_2DENCODING | GROUP3OPT_FILLBITS,
                              PHOTOMETRIC_MINISWHITE,
                              "/K 1 /Columns 61 /Rows 23 /BlackIs1 false"}),
    [](const auto& info) { return info.param.name; });

// With LSB-first fill order, the passed-through bytes are the raw strip with each byte's bit order
// reversed, because CCITTFaxDecode reads the most significant bit first.
TEST(TiffFax, FillOrder2IsReversed) {
  TiffFixturePage p =
      BilevelPage(40, 20, PHOTOMETRIC_MINISWHITE, COMPRESSION_CCITTFAX4);
  p.fill_order = FILLORDER_LSB2MSB;
  test::TempDir dir;
  const std::string path = dir.File("fax2.tif");
  ASSERT_TRUE(test::WriteTiff(path, {p}));
  const Loaded l = LoadPage(path);
  ASSERT_TRUE(l.ok);
  EXPECT_EQ(l.img.filter, "CCITTFaxDecode");
  std::vector<uint8_t> raw = RawStrip(path, 1);
  ASSERT_EQ(l.bytes.size(), raw.size());
  for (size_t i = 0; i < raw.size(); ++i) {
    uint8_t r = 0;
    // Bit b moves to bit 7 - b: a raw 0x01 becomes 0x80, and 0x06 becomes 0x60.
    for (int b = 0; b < 8; ++b)
      if (raw[i] & (1 << b)) r |= uint8_t(0x80 >> b);
    EXPECT_EQ(l.bytes[i], r) << i;
  }
}

// Mean absolute difference per sample. A size mismatch or empty input returns 1e9, so any
// threshold check fails instead of passing on nothing.
double MeanDifference(const std::vector<uint8_t>& a,
                      const std::vector<uint8_t>& b) {
  if (a.size() != b.size() || a.empty()) return 1e9;
  double sum = 0;
  for (size_t i = 0; i < a.size(); ++i) sum += std::abs(int(a[i]) - int(b[i]));
  return sum / double(a.size());
}

// One JPEG-compressed layout, with the filter, colour space and DecodeParms the loader must report
// for it.
struct JpegCase {
  std::string name;
  std::function<TiffFixturePage()> make;
  std::string filter;
  ColorSpace space;
  std::string parms;
};

class TiffJpeg : public ::testing::TestWithParam<JpegCase> {};

// Smooth content so lossy coding stays close to the source.
TiffFixturePage SmoothPage(uint16_t spp, uint16_t photometric,
                           uint32_t width = 48, uint32_t height = 32) {
  // The pattern is replaced by a gradient of x * 4 + s * 60 + y * 2, truncated to 8 bits, at JPEG
  // quality 95. For example, x = 10, y = 5, s = 1 gives 40 + 60 + 10 = 110, and neighbouring
  // pixels differ by 4 across and 2 down.
  TiffFixturePage p = PatternPage(width, height, 8, spp, photometric);
  for (uint32_t y = 0; y < p.height; ++y)
    for (uint32_t x = 0; x < p.width; ++x)
      for (uint16_t s = 0; s < spp; ++s)
        p.data[(size_t(y) * p.width + x) * spp + s] =
            uint8_t(x * 4 + s * 60 + y * 2);
  p.compression = COMPRESSION_JPEG;
  p.jpeg_quality = 95;
  return p;
}

// One strip or one tile of JPEG data is kept as DCTDecode and decoded here with test::DecodeJpeg.
// Several strips or tiles arrive already decoded with an empty filter. Either way, the pixels are
// compared with the source through MeanDifference.
TEST_P(TiffJpeg, KeptOrDecoded) {
  const JpegCase& c = GetParam();
  const TiffFixturePage p = c.make();
  test::TempDir dir;
  const std::string path = dir.File("jpeg.tif");
  ASSERT_TRUE(test::WriteTiff(path, {p}));
  const Loaded l = LoadPage(path);
  ASSERT_TRUE(l.ok);
  EXPECT_EQ(l.img.filter, c.filter);
  EXPECT_EQ(l.img.color_space, c.space);
  EXPECT_EQ(l.img.decode_parms, c.parms);
  EXPECT_EQ(l.img.bits_per_component, 8);
  std::vector<uint8_t> pixels = l.bytes;
  if (c.filter == "DCTDecode") {
    const test::Image8 img =
        test::DecodeJpeg(std::string(l.bytes.begin(), l.bytes.end()));
    ASSERT_EQ(img.width, int(p.width));
    ASSERT_EQ(img.height, int(p.height));
    pixels = img.samples;
    if (p.photometric == PHOTOMETRIC_RGB && !p.jpeg_ycbcr) {
      // Stored without a colour transform; libjpeg guesses YCbCr for
      // three components, so the check only compares sizes.
      EXPECT_EQ(pixels.size(), p.data.size());
      return;
    }
  }
  // Chroma subsampling costs more than the grey channel's rounding.
  EXPECT_LT(MeanDifference(pixels, p.data), p.jpeg_ycbcr ? 6.0 : 3.0);
}

// One strip or one tile is kept as DCTDecode; several strips or tiles are decoded. /ColorTransform
// is 1 when the data was stored as YCbCr, 0 when stored as RGB, and absent for grey.
INSTANTIATE_TEST_SUITE_P(
    Table, TiffJpeg,
    ::testing::Values(
        JpegCase{"YCbCrOneStrip",
                 [] {
                   TiffFixturePage p = SmoothPage(3, PHOTOMETRIC_RGB);
                   p.jpeg_ycbcr = true;
                   return p;
                 },
                 "DCTDecode", ColorSpace::RGB, "/ColorTransform 1"},
        JpegCase{"RgbOneStrip", [] { return SmoothPage(3, PHOTOMETRIC_RGB); },
                 "DCTDecode", ColorSpace::RGB, "/ColorTransform 0"},
        JpegCase{"GreyOneStrip",
                 [] { return SmoothPage(1, PHOTOMETRIC_MINISBLACK); },
                 "DCTDecode", ColorSpace::Gray, ""},
        JpegCase{"YCbCrOneTile",
                 [] {
                   TiffFixturePage p = SmoothPage(3, PHOTOMETRIC_RGB, 32, 32);
                   p.jpeg_ycbcr = true;
                   p.tile = 32;
                   return p;
                 },
                 "DCTDecode", ColorSpace::RGB, "/ColorTransform 1"},
        JpegCase{"YCbCrSeveralStrips",
                 [] {
                   TiffFixturePage p = SmoothPage(3, PHOTOMETRIC_RGB);
                   p.jpeg_ycbcr = true;
                   p.rows_per_strip = 16;
                   return p;
                 },
                 "", ColorSpace::RGB, ""},
        JpegCase{"YCbCrTiles",
                 [] {
                   TiffFixturePage p = SmoothPage(3, PHOTOMETRIC_RGB);
                   p.jpeg_ycbcr = true;
                   p.tile = 16;
                   return p;
                 },
                 "", ColorSpace::RGB, ""},
        JpegCase{"GreySeveralStrips",
                 [] {
                   TiffFixturePage p = SmoothPage(1, PHOTOMETRIC_MINISBLACK);
                   p.rows_per_strip = 8;
                   return p;
                 },
                 "", ColorSpace::Gray, ""}),
    [](const auto& info) { return info.param.name; });

// Three pages with different sizes, layouts and compressions in one file, each loaded by number.
TEST(TiffPages, ThreePagesOfDifferentSizes) {
  std::vector<TiffFixturePage> pages = {
      PatternPage(10, 6, 8, 3, PHOTOMETRIC_RGB),
      PatternPage(14, 9, 8, 1, PHOTOMETRIC_MINISBLACK),
      BilevelPage(33, 12, PHOTOMETRIC_MINISWHITE, COMPRESSION_CCITTFAX4)};
  pages[1].compression = COMPRESSION_LZW;
  test::TempDir dir;
  const std::string path = dir.File("pages.tif");
  ASSERT_TRUE(test::WriteTiff(path, pages));
  for (int i = 0; i < 3; ++i) {
    const Loaded l = LoadPage(path, i + 1);
    ASSERT_TRUE(l.ok) << i;
    EXPECT_EQ(l.img.width, int(pages[i].width));
    EXPECT_EQ(l.img.height, int(pages[i].height));
    // The third page is a single-strip Group 4 fax, passed through as CCITT data, so its bytes
    // differ from the page's decoded data and only its filter is checked.
    if (i < 2) {
      EXPECT_EQ(l.bytes, pages[i].data);
    }
  }
  EXPECT_EQ(LoadPage(path, 3).img.filter, "CCITTFaxDecode");
  // Page numbers past the third (4, 100) and before the first (0, -1) must all be refused.
  EXPECT_FALSE(LoadPage(path, 4).ok);
  EXPECT_FALSE(LoadPage(path, 100).ok);
  EXPECT_FALSE(LoadPage(path, 0).ok);
  EXPECT_FALSE(LoadPage(path, -1).ok);
}

struct ResolutionCase {
  // Values written to the resolution tags, and the dots per inch the loader must report for them.
  float x, y;
  uint16_t unit;
  double dpi_x, dpi_y;
};

// Centimetre resolutions are multiplied by 2.54: 118.11 * 2.54 = 299.9994. A unit of NONE gives 0
// on both axes, as does a page without resolution tags.
TEST(TiffLoad, Resolution) {
  const ResolutionCase cases[] = {
      {300, 300, RESUNIT_INCH, 300, 300},
      {300, 150, RESUNIT_INCH, 300, 150},
      {118.11f, 118.11f, RESUNIT_CENTIMETER, 299.9994, 299.9994},
      {72, 72, RESUNIT_NONE, 0, 0},
      {0, 0, RESUNIT_INCH, 0, 0},  // no tags
  };
  for (const ResolutionCase& c : cases) {
    TiffFixturePage p = PatternPage(4, 4, 8, 1, PHOTOMETRIC_MINISBLACK);
    p.x_res = c.x;
    p.y_res = c.y;
    p.res_unit = c.unit;
    test::TempDir dir;
    const std::string path = dir.File("res.tif");
    ASSERT_TRUE(test::WriteTiff(path, {p}));
    const Loaded l = LoadPage(path);
    ASSERT_TRUE(l.ok);
    EXPECT_NEAR(l.img.dpi_x, c.dpi_x, 1e-3);
    EXPECT_NEAR(l.img.dpi_y, c.dpi_y, 1e-3);
  }
}

// Damaged files: refused, quietly, without a big allocation.
std::string SmallTiff(const TiffFixturePage& p) {
  // Writes the page with libtiff into a temporary directory and returns the file's bytes, or an
  // empty string if writing fails.
  test::TempDir dir;
  const std::string path = dir.File("small.tif");
  if (!test::WriteTiff(path, {p})) return {};
  return test::ReadFile(path);
}

// Rewrites a tag of the first directory (little-endian files) as a LONG.
std::string PatchTag(std::string s, uint16_t tag, uint32_t value) {
  // Reads the first directory's offset from header bytes 4 to 7, little-endian, and the entry
  // count stored at that offset. Entries are 12 bytes each: tag, type, count and value. A matching
  // entry becomes type LONG with count 1, so the new value fits inside the entry itself. If the
  // tag is absent, the string comes back unchanged.
  auto u16 = [&](size_t at) {
    return uint16_t(uint8_t(s[at]) | uint8_t(s[at + 1]) << 8);
  };
  const size_t ifd = uint8_t(s[4]) | uint8_t(s[5]) << 8 | uint8_t(s[6]) << 16 |
                     size_t(uint8_t(s[7])) << 24;
  const uint16_t n = u16(ifd);
  for (uint16_t i = 0; i < n; ++i) {
    const size_t e = ifd + 2 + size_t(i) * 12;
    if (u16(e) != tag) continue;
    s[e + 2] = 4;  // LONG
    s[e + 3] = 0;
    for (int b = 0; b < 4; ++b) {
      // char(b == 0) writes the count 1 as the little-endian bytes 1, 0, 0, 0, while the value
      // goes into the next four bytes.
      s[e + 4 + b] = char(b == 0);
      s[e + 8 + b] = char((value >> (8 * b)) & 0xFF);
    }
  }
  return s;
}

// A named way of producing the bytes of a file the loader must refuse.
struct BadTiff {
  std::string name;
  std::function<std::string()> make;
};

class TiffRefuse : public ::testing::TestWithParam<BadTiff> {};

// stderr is captured around the load so that any message printed while refusing, libtiff's own
// included, fails the test; the refused load must also leave no data stream.
TEST_P(TiffRefuse, LoadFailsQuietly) {
  test::TempDir dir;
  const std::string path = dir.File("bad.tif");
  test::WriteFile(path, GetParam().make());
  testing::internal::CaptureStderr();
  const Loaded l = LoadPage(path);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_FALSE(l.ok);
  EXPECT_FALSE(l.img.data);
  EXPECT_EQ(err, "");
}

// A 40x30 LZW RGB file that the damaged cases below cut or alter.
std::string RgbLzw() {
  TiffFixturePage p = PatternPage(40, 30, 8, 3, PHOTOMETRIC_RGB);
  p.compression = COMPRESSION_LZW;
  return SmallTiff(p);
}
std::string Fax() {
  return SmallTiff(
      BilevelPage(200, 100, PHOTOMETRIC_MINISWHITE, COMPRESSION_CCITTFAX4));
}
std::string Jpeg() {
  TiffFixturePage p = SmoothPage(3, PHOTOMETRIC_RGB);
  p.jpeg_ycbcr = true;
  return SmallTiff(p);
}
// Flips bits in place so the directory stays readable and the data does not.
std::string Damaged(std::string s, size_t from, size_t count) {
  for (size_t i = from; i < from + count && i < s.size(); ++i)
    s[i] = char(0xA5 ^ s[i]);
  return s;
}

// 30 rows in strips of 6 give 5 strips per plane.
TiffFixturePage SixRowStrips(uint16_t planar) {
  TiffFixturePage p = PatternPage(40, 30, 8, 3, PHOTOMETRIC_RGB);
  p.planar = planar;
  p.rows_per_strip = 6;
  return p;
}

std::vector<BadTiff> BadCases() {
  std::vector<BadTiff> c;
  // An empty file, then only the 8-byte header, whose directory offset points past the end of what
  // is kept.
  c.push_back({"Empty", [] { return std::string(); }});
  c.push_back({"HeaderOnly", [] { return RgbLzw().substr(0, 8); }});
  c.push_back({"TruncatedHalf", [] {
                 std::string s = RgbLzw();
                 return s.substr(0, s.size() / 2);
               }});
  c.push_back({"TruncatedLastBytes", [] {
                 std::string s = RgbLzw();
                 return s.substr(0, s.size() - 6);
               }});
  c.push_back({"TruncatedFax", [] {
                 std::string s = Fax();
                 return s.substr(0, s.size() - 20);
               }});
  // Flips 200 bytes starting right after the 8-byte header.
  c.push_back({"CorruptLzwData", [] { return Damaged(RgbLzw(), 8, 200); }});
  c.push_back({"WrongType", [] {
                 return std::string("BM\x36\0\0\0\0\0\0\0\x36\0\0\0", 14) +
                        std::string(60, '\0');
               }});
  c.push_back({"JpegBytes", [] {
                 return std::string("\xFF\xD8\xFF\xE0\0\x10JFIF\0", 11) +
                        std::string(40, '\0');
               }});
  // Overwrites bytes 2 and 3, where the TIFF header keeps its version number, so the header no
  // longer matches a classic TIFF file.
  c.push_back({"BadMagic", [] {
                 std::string s = RgbLzw();
                 s[2] = 0x2B;
                 s[3] = 0x2B;
                 return s;
               }});
  // Width and length of 2^30 each state 2^60 pixels; the load must fail before any allocation of
  // that size.
  c.push_back({"HugeDimensions", [] {
                 return PatchTag(
                     PatchTag(RgbLzw(), TIFFTAG_IMAGEWIDTH, 0x40000000),
                     TIFFTAG_IMAGELENGTH, 0x40000000);
               }});
  c.push_back({"HugeBilevelDimensions", [] {
                 return PatchTag(PatchTag(Fax(), TIFFTAG_IMAGEWIDTH, 200000),
                                 TIFFTAG_IMAGELENGTH, 200000);
               }});
  c.push_back({"HugeJpegDimensions", [] {
                 return PatchTag(PatchTag(Jpeg(), TIFFTAG_IMAGEWIDTH, 60000),
                                 TIFFTAG_IMAGELENGTH, 60000);
               }});
  // A zero width leaves no pixels in the page, and it must be refused.
  c.push_back(
      {"ZeroWidth", [] { return PatchTag(RgbLzw(), TIFFTAG_IMAGEWIDTH, 0); }});
  // RowsPerStrip claiming the whole page while each plane's strips state
  // only six rows each: libtiff reads the rows from elsewhere.
  c.push_back({"ShortStripsPlanar", [] {
                 // 0x80000001 rows per strip is far more than the page's 30 rows, while each
                 // plane's strips hold only six rows each.
                 return PatchTag(SmallTiff(SixRowStrips(PLANARCONFIG_SEPARATE)),
                                 TIFFTAG_ROWSPERSTRIP, 0x80000001u);
               }});
  return c;
}

// The refusal table is instantiated with each case named after its name field.
INSTANTIATE_TEST_SUITE_P(Table, TiffRefuse, ::testing::ValuesIn(BadCases()),
                         [](const auto& info) { return info.param.name; });

// A chunky page whose RowsPerStrip claims the whole page leaves libtiff
// one strip; its rows follow one another in the file, so libtiff's own
// estimate of the strip's size reads them all and the page is whole.
TEST(TiffLoad, OverlongRowsPerStripOverContiguousStrips) {
  // The contiguous counterpart of ShortStripsPlanar: the same overlong RowsPerStrip is accepted
  // here, and the bytes must equal the page's data.
  const TiffFixturePage page = SixRowStrips(PLANARCONFIG_CONTIG);
  test::TempDir dir;
  const std::string path = dir.File("page.tif");
  test::WriteFile(path,
                  PatchTag(SmallTiff(page), TIFFTAG_ROWSPERSTRIP, 0x80000001u));
  const Loaded l = LoadPage(path);
  ASSERT_TRUE(l.ok);
  EXPECT_EQ(l.bytes, page.data);
}

// A path that cannot exist must fail without printing anything.
TEST(TiffRefuse, MissingFile) {
  testing::internal::CaptureStderr();
  EXPECT_FALSE(LoadPage("/nonexistent/quillbay/none.tif").ok);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

// Through the writer and independent readers: qpdf checks the file and
// reads the page size and filters, mutool renders the page at the image's
// own resolution, compared with libtiff's own reading of the source.

struct Reference {
  // A page as libtiff's RGBA reader sees it: width, height and three bytes per pixel, row by row
  // from the top left.
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgb;  // composed over white
};

// Reads the page with TIFFReadRGBAImageOriented, top row first, and composes each premultiplied
// pixel over white. Any failure leaves width and height at 0 and rgb empty, so the callers' size
// assertions fail.
Reference TiffReference(const std::string& path, int page) {
  Reference r;
  TIFF* tif = TIFFOpen(path.c_str(), "r");
  if (!tif) return r;
  uint32_t w = 0, h = 0;
  if (TIFFSetDirectory(tif, tdir_t(page - 1)) &&
      TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &w) &&
      TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &h)) {
    std::vector<uint32_t> raster(size_t(w) * h);
    if (TIFFReadRGBAImageOriented(tif, w, h, raster.data(), ORIENTATION_TOPLEFT,
                                  0)) {
      r.width = int(w);
      r.height = int(h);
      for (uint32_t v : raster) {
        const int a = int(TIFFGetA(v));  // colour comes premultiplied
        // Over white, a premultiplied channel becomes c + 255 - a, capped at 255: c = 100 with a =
        // 200 gives 155.
        r.rgb.push_back(uint8_t(std::min(255, int(TIFFGetR(v)) + 255 - a)));
        r.rgb.push_back(uint8_t(std::min(255, int(TIFFGetG(v)) + 255 - a)));
        r.rgb.push_back(uint8_t(std::min(255, int(TIFFGetB(v)) + 255 - a)));
      }
    }
  }
  TIFFClose(tif);
  return r;
}

// One case for the external-reader check: the page to write, the one filter every image stream
// must use, and the pixel tolerance.
struct ReaderCase {
  std::string name;
  std::function<TiffFixturePage()> make;
  std::string filter;
  int tolerance;  // largest sample difference; -1: no pixel comparison
};

class TiffThroughReader : public ::testing::TestWithParam<ReaderCase> {};

// Writes the TIFF, converts it to a PDF through test::ImagePdf, and has qpdf check it. The page
// box must match the image at its resolution, every image stream must use the expected filter, and
// a mutool rendering must match libtiff's RGBA reading within the tolerance.
TEST_P(TiffThroughReader, PageFilterAndPixels) {
  if (!test::HaveTool("qpdf") || !test::HaveTool("mutool"))
    GTEST_SKIP() << "qpdf and mutool are needed";
  const ReaderCase& c = GetParam();
  TiffFixturePage p = c.make();
  test::TempDir dir;
  const std::string tif = dir.File("page.tif"), pdf = dir.File("page.pdf");
  ASSERT_TRUE(test::WriteTiff(tif, {p}));
  ASSERT_TRUE(test::ImagePdf("tiff", tif, "page 1", pdf));
  std::string qpdf_text;
  EXPECT_TRUE(test::QpdfCheck(pdf, &qpdf_text)) << qpdf_text;
  // Without a resolution, 72 dpi is assumed, so one point per pixel. Otherwise the box is pixels *
  // 72 / dpi: 40 pixels at 300 dpi give 9.6 points.
  const double dpi = p.x_res > 0 ? p.x_res : 72;
  const std::vector<test::PageBox> boxes = test::PageBoxes(pdf);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NEAR(boxes[0].width, p.width * 72.0 / dpi, 0.01);
  EXPECT_NEAR(boxes[0].height, p.height * 72.0 / dpi, 0.01);
  const std::vector<std::string> filters = test::ImageFilters(pdf);
  ASSERT_FALSE(filters.empty());
  for (const std::string& f : filters) EXPECT_EQ(f, c.filter);
  if (c.tolerance < 0) return;

  const Reference want = TiffReference(tif, 1);
  // Rendering at the image's own dpi maps one image sample to one device pixel, so the raster can
  // be compared sample by sample with the reference.
  const test::Raster got = test::RenderPage(pdf, 1, dpi);
  ASSERT_EQ(got.width, want.width);
  ASSERT_EQ(got.height, want.height);
  int worst = 0;
  size_t differing = 0;
  for (size_t i = 0; i < want.rgb.size(); ++i) {
    const int d = std::abs(int(got.rgb[i]) - int(want.rgb[i]));
    worst = std::max(worst, d);
    // Counts the samples beyond the tolerance, only for the failure message.
    differing += d > c.tolerance;
  }
  EXPECT_LE(worst, c.tolerance)
      << differing << " of " << want.rgb.size() << " samples differ";
}

// A 61x23 bilevel page with the given Group 3 options and rows per strip. The cases leaving
// rows_per_strip at 0 expect CCITTFaxDecode, which is the single-strip pass-through.
TiffFixturePage Fax(uint16_t compression, uint16_t photometric, uint32_t t4 = 0,
                    uint32_t rows_per_strip = 0) {
  TiffFixturePage p = BilevelPage(61, 23, photometric, compression);
  p.t4_options = t4;
  p.rows_per_strip = rows_per_strip;
  return p;
}

// FlateDecode marks pages the loader decoded and the writer deflated. CCITTFaxDecode and DCTDecode
// mark single-strip data passed through unchanged.
std::vector<ReaderCase> ReaderCases() {
  std::vector<ReaderCase> c;
  c.push_back({"RgbLzw",
               [] {
                 TiffFixturePage p = PatternPage(37, 21, 8, 3, PHOTOMETRIC_RGB);
                 p.compression = COMPRESSION_LZW;
                 p.predictor = 2;
                 return p;
               },
               "FlateDecode", 0});
  c.push_back({"RgbTiled300Dpi",
               [] {
                 TiffFixturePage p = PatternPage(40, 30, 8, 3, PHOTOMETRIC_RGB);
                 p.compression = COMPRESSION_ADOBE_DEFLATE;
                 p.tile = 16;
                 p.x_res = p.y_res = 300;
                 return p;
               },
               "FlateDecode", 0});
  c.push_back({"GreyPackBits",
               [] {
                 TiffFixturePage p =
                     PatternPage(23, 11, 8, 1, PHOTOMETRIC_MINISWHITE);
                 p.compression = COMPRESSION_PACKBITS;
                 return p;
               },
               "FlateDecode", 0});
  // libtiff scales 16-bit samples and colormaps with rounding, we keep the
  // high byte: one step apart at most.
  c.push_back({"Grey16",
               [] { return PatternPage(19, 6, 16, 1, PHOTOMETRIC_MINISBLACK); },
               "FlateDecode", 1});
  c.push_back({"Rgb16",
               [] { return PatternPage(19, 6, 16, 3, PHOTOMETRIC_RGB); },
               "FlateDecode", 1});
  c.push_back({"Palette",
               [] {
                 TiffFixturePage p =
                     PatternPage(23, 9, 8, 1, PHOTOMETRIC_PALETTE);
                 for (size_t i = 0; i < 3 * 256; ++i)
                   p.colormap.push_back(uint16_t((i * 7919) & 0xFFFF));
                 return p;
               },
               "FlateDecode", 1});
  c.push_back({"RgbaSoftMask",
               [] {
                 TiffFixturePage p = PatternPage(15, 7, 8, 4, PHOTOMETRIC_RGB);
                 p.extra_samples = {EXTRASAMPLE_UNASSALPHA};
                 return p;
               },
               "FlateDecode", 2});
  c.push_back({"Cmyk",
               [] {
                 TiffFixturePage p =
                     PatternPage(10, 8, 8, 4, PHOTOMETRIC_SEPARATED);
                 p.ink_set = INKSET_CMYK;
                 return p;
               },
               "FlateDecode", -1});
  c.push_back({"BilevelMinIsWhite",
               [] {
                 return BilevelPage(61, 23, PHOTOMETRIC_MINISWHITE,
                                    COMPRESSION_NONE);
               },
               "FlateDecode", 0});
  c.push_back({"BilevelMinIsBlack",
               [] {
                 return BilevelPage(61, 23, PHOTOMETRIC_MINISBLACK,
                                    COMPRESSION_NONE);
               },
               "FlateDecode", 0});
  c.push_back({"G4OneStrip",
               [] {
                 TiffFixturePage p =
                     Fax(COMPRESSION_CCITTFAX4, PHOTOMETRIC_MINISWHITE);
                 p.x_res = p.y_res = 200;
                 return p;
               },
               "CCITTFaxDecode", 0});
  c.push_back(
      {"G4OneStripMinIsBlack",
       [] { return Fax(COMPRESSION_CCITTFAX4, PHOTOMETRIC_MINISBLACK); },
       "CCITTFaxDecode", 0});
  c.push_back({"G4FillOrder2",
               [] {
                 TiffFixturePage p =
                     Fax(COMPRESSION_CCITTFAX4, PHOTOMETRIC_MINISWHITE);
                 p.fill_order = FILLORDER_LSB2MSB;
                 return p;
               },
               "CCITTFaxDecode", 0});
  c.push_back(
      {"G3OneD",
       [] { return Fax(COMPRESSION_CCITTFAX3, PHOTOMETRIC_MINISWHITE); },
       "CCITTFaxDecode", 0});
  c.push_back({"G3TwoD",
               [] {
                 return Fax(COMPRESSION_CCITTFAX3, PHOTOMETRIC_MINISWHITE,
                            GROUP3OPT_2DENCODING);
               },
               "CCITTFaxDecode", 0});
  c.push_back({"G3FillBits",
               [] {
                 return Fax(COMPRESSION_CCITTFAX3, PHOTOMETRIC_MINISWHITE,
                            GROUP3OPT_2DENCODING | GROUP3OPT_FILLBITS);
               },
               "CCITTFaxDecode", 0});
  c.push_back({"G3OneDFillBits",
               [] {
                 return Fax(COMPRESSION_CCITTFAX3, PHOTOMETRIC_MINISBLACK,
                            GROUP3OPT_FILLBITS);
               },
               "CCITTFaxDecode", 0});
  c.push_back(
      {"G4SeveralStrips",
       [] { return Fax(COMPRESSION_CCITTFAX4, PHOTOMETRIC_MINISWHITE, 0, 8); },
       "FlateDecode", 0});
  c.push_back({"G3SeveralStrips",
               [] {
                 return Fax(COMPRESSION_CCITTFAX3, PHOTOMETRIC_MINISWHITE,
                            GROUP3OPT_2DENCODING, 8);
               },
               "FlateDecode", 0});
  // Two JPEG decoders on the same data differ by a few steps.
  c.push_back({"JpegYCbCr",
               [] {
                 TiffFixturePage p = SmoothPage(3, PHOTOMETRIC_RGB);
                 p.jpeg_ycbcr = true;
                 return p;
               },
               "DCTDecode", 8});
  // RGB stored without a colour transform is compared pixel by pixel here, with the same tolerance
  // as YCbCr.
  c.push_back({"JpegRgb", [] { return SmoothPage(3, PHOTOMETRIC_RGB); },
               "DCTDecode", 8});
  c.push_back({"JpegGrey", [] { return SmoothPage(1, PHOTOMETRIC_MINISBLACK); },
               "DCTDecode", 8});
  c.push_back({"JpegSeveralStrips",
               [] {
                 TiffFixturePage p = SmoothPage(3, PHOTOMETRIC_RGB);
                 p.jpeg_ycbcr = true;
                 p.rows_per_strip = 16;
                 return p;
               },
               "FlateDecode", 1});
  return c;
}

INSTANTIATE_TEST_SUITE_P(Table, TiffThroughReader,
                         ::testing::ValuesIn(ReaderCases()),
                         [](const auto& info) { return info.param.name; });

// The second page of three sets 120 pixels per centimetre, which is 304.8 dpi. Its 30x20 pixels
// should give a box of about 7.087 by 4.724 points. The third page can also be converted, but a
// fourth page does not exist and conversion must fail.
TEST(TiffThroughReader, SecondOfThreePages) {
  if (!test::HaveTool("qpdf") || !test::HaveTool("mutool"))
    GTEST_SKIP() << "qpdf and mutool are needed";
  std::vector<TiffFixturePage> pages = {
      PatternPage(10, 6, 8, 3, PHOTOMETRIC_RGB),
      PatternPage(30, 20, 8, 3, PHOTOMETRIC_RGB),
      PatternPage(12, 40, 8, 1, PHOTOMETRIC_MINISBLACK)};
  pages[1].x_res = pages[1].y_res = 120;
  pages[1].res_unit = RESUNIT_CENTIMETER;
  test::TempDir dir;
  const std::string tif = dir.File("pages.tif"), pdf = dir.File("p.pdf");
  ASSERT_TRUE(test::WriteTiff(tif, pages));
  ASSERT_TRUE(test::ImagePdf("tiff", tif, "page 2", pdf));
  EXPECT_TRUE(test::QpdfCheck(pdf));
  const std::vector<test::PageBox> boxes = test::PageBoxes(pdf);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NEAR(boxes[0].width, 30 * 72.0 / (120 * 2.54), 0.01);
  EXPECT_NEAR(boxes[0].height, 20 * 72.0 / (120 * 2.54), 0.01);
  EXPECT_TRUE(test::ImagePdf("tiff", tif, "page 3", dir.File("p3.pdf")));
  EXPECT_FALSE(test::ImagePdf("tiff", tif, "page 4", dir.File("p4.pdf")));
}

// A page read row by row as it is written renders as the page held in
// memory, plain and encrypted (the writer deflates and encrypts the rows
// as they come).
TEST(TiffThroughReader, RowByRowPageRendersAsHeld) {
  if (!test::HaveTool("qpdf") || !test::HaveTool("mutool"))
    GTEST_SKIP() << "qpdf and mutool are needed";
  TiffFixturePage page = PatternPage(45, 31, 8, 3, PHOTOMETRIC_RGB);
  page.compression = COMPRESSION_LZW;
  page.predictor = 2;
  page.rows_per_strip = 4;
  test::TempDir dir;
  const std::string tif = dir.File("page.tif");
  ASSERT_TRUE(test::WriteTiff(tif, {page}));
  // Each password runs once unencrypted ("") and once encrypted with an owner password, and each
  // run writes the same page held and then band by band.
  for (const char* password : {"", "owner"}) {
    SCOPED_TRACE(password);
    test::Raster rendered[2];
    for (int streamed = 0; streamed < 2; ++streamed) {
      LoadOptions opt;
      // Only the second pass sets the one-byte limit, and the assertion below confirms that the
      // image is held only in the first pass.
      if (streamed) opt.max_decoded_in_memory = 1;
      LoadedImage img;
      ASSERT_TRUE(LoadTiff(tif, opt, img));
      ASSERT_EQ(img.data->Bytes() == nullptr, streamed == 1);
      const std::string pdf = dir.File("p" + std::to_string(streamed) + ".pdf");
      PdfPtr p = PDF_new();
      // The empty password sets no parameter, so that pass writes an unencrypted file.
      if (*password) PDF_set_parameter(p.get(), "masterpassword", password);
      ASSERT_EQ(PDF_open_file(p.get(), pdf), 1);
      PDF_begin_page(p.get(), 100, 100);
      // The image is moved into the document, and img is not used again after this call.
      const int handle = PDF_load_loaded_image(p.get(), std::move(img));
      ASSERT_GE(handle, 0);
      PDF_fit_image(p.get(), handle, 0, 0, "adjustpage");
      PDF_close_image(p.get(), handle);
      PDF_end_page(p.get());
      PDF_close(p.get());
      std::string text;
      EXPECT_TRUE(test::QpdfCheck(pdf, &text, password)) << text;
      rendered[streamed] = test::RenderPage(pdf, 1, 72, password);
    }
    // The TIFF has no resolution, so rendering at 72 dpi gives one pixel per image sample: 45
    // pixels across.
    ASSERT_EQ(rendered[1].width, 45);
    // The band-by-band rendering must equal the held rendering exactly, encrypted or not.
    EXPECT_EQ(rendered[1].rgb, rendered[0].rgb);
  }
}

// A PDF 1.3 file gets no soft mask. The single image must be FlateDecode with its colour already
// composed over white, matching libtiff's composed reading within 2.
TEST(TiffThroughReader, Pdf13ComposesAlphaOverWhite) {
  if (!test::HaveTool("qpdf") || !test::HaveTool("mutool"))
    GTEST_SKIP() << "qpdf and mutool are needed";
  TiffFixturePage p = PatternPage(15, 7, 8, 4, PHOTOMETRIC_RGB);
  p.extra_samples = {EXTRASAMPLE_UNASSALPHA};
  test::TempDir dir;
  const std::string tif = dir.File("a.tif"), pdf = dir.File("a.pdf");
  ASSERT_TRUE(test::WriteTiff(tif, {p}));
  ASSERT_TRUE(test::ImagePdf("tiff", tif, "page 1", pdf, "1.3"));
  EXPECT_TRUE(test::QpdfCheck(pdf));
  EXPECT_EQ(test::ImageFilters(pdf), std::vector<std::string>{"FlateDecode"});
  const Reference want = TiffReference(tif, 1);
  const test::Raster got = test::RenderPage(pdf, 1, 72);
  ASSERT_EQ(got.rgb.size(), want.rgb.size());
  for (size_t i = 0; i < want.rgb.size(); ++i)
    EXPECT_NEAR(got.rgb[i], want.rgb[i], 2) << i;
}

// Pages too large to hold, of every layout, read a band at a time as they
// are written: each renders as libtiff reads the file and as the same page
// held in memory does, alpha through a soft mask read in a second pass.
struct StreamCase {
  std::string name;
  std::function<TiffFixturePage()> make;
  // Against libtiff's reading, which scales 16-bit samples with rounding
  // where we keep the high byte, and composes alpha with its own; -1: the
  // held page only.
  int tolerance;
};

// Every case is built on 45x31 pages. The lambdas below are modifiers applied through With and
// combined across cases.
std::vector<StreamCase> StreamCases() {
  const auto rgb = [] { return PatternPage(45, 31, 8, 3, PHOTOMETRIC_RGB); };
  const auto rgba = [] {
    TiffFixturePage p = PatternPage(45, 31, 8, 4, PHOTOMETRIC_RGB);
    p.extra_samples = {EXTRASAMPLE_UNASSALPHA};
    return p;
  };
  const auto lzw = [](TiffFixturePage& p) { p.compression = COMPRESSION_LZW; };
  const auto deflate_tiles = [](TiffFixturePage& p) {
    p.compression = COMPRESSION_ADOBE_DEFLATE;
    p.predictor = 2;
    p.tile = 16;
  };
  const auto planar = [](TiffFixturePage& p) {
    p.planar = PLANARCONFIG_SEPARATE;
    p.compression = COMPRESSION_LZW;
    p.rows_per_strip = 5;
  };
  std::vector<StreamCase> c;
  // A tolerance of 0 for 8-bit RGB: the rendering must match libtiff exactly, whatever the layout.
  c.push_back({"RgbTiled", [=] { return With(rgb(), deflate_tiles); }, 0});
  c.push_back({"RgbPlanarStrips", [=] { return With(rgb(), planar); }, 0});
  c.push_back({"RgbPlanarWholePlanes",
               [=] {
                 return With(rgb(), [](auto& p) {
                   p.planar = PLANARCONFIG_SEPARATE;
                   p.compression = COMPRESSION_PACKBITS;
                 });
               },
               0});
  c.push_back({"RgbPlanarTiled",
               [=] {
                 // The deflate-tile settings are applied first, then separate planes, giving
                 // planar tiles without the strip settings of the planar modifier.
                 return With(rgb(), [=](auto& p) {
                   deflate_tiles(p);
                   p.planar = PLANARCONFIG_SEPARATE;
                 });
               },
               0});
  c.push_back({"Grey16MinIsWhiteLzw",
               [=] {
                 return With(PatternPage(45, 31, 16, 1, PHOTOMETRIC_MINISWHITE),
                             lzw);
               },
               1});
  c.push_back({"Rgb16Tiled",
               [=] {
                 return With(PatternPage(45, 31, 16, 3, PHOTOMETRIC_RGB),
                             deflate_tiles);
               },
               1});
  // -1: CMYK is compared only between the held and streamed renderings.
  c.push_back({"Cmyk16",
               [] { return PatternPage(45, 31, 16, 4, PHOTOMETRIC_SEPARATED); },
               -1});
  // libtiff's own reading takes an unspecified extra sample for alpha.
  c.push_back({"RgbUnspecifiedExtra",
               [] {
                 TiffFixturePage p = PatternPage(45, 31, 8, 4, PHOTOMETRIC_RGB);
                 p.extra_samples = {EXTRASAMPLE_UNSPECIFIED};
                 p.rows_per_strip = 3;
                 return p;
               },
               -1});
  // Five samples, two of them unspecified extras, in separate planes: only the three colour planes
  // are used, and the extra planes are never read.
  c.push_back(
      {"RgbPlanarExtrasUnread",
       [=] {
         TiffFixturePage p = PatternPage(45, 31, 8, 5, PHOTOMETRIC_RGB);
         p.extra_samples = {EXTRASAMPLE_UNSPECIFIED, EXTRASAMPLE_UNSPECIFIED};
         return With(p, planar);
       },
       -1});
  c.push_back({"RgbaStrips", [=] { return With(rgba(), lzw); }, 2});
  c.push_back({"RgbaAssociatedTiled",
               [=] {
                 return With(rgba(), [=](auto& p) {
                   deflate_tiles(p);
                   p.extra_samples = {EXTRASAMPLE_ASSOCALPHA};
                 });
               },
               2});
  c.push_back({"Rgba16Planar",
               [=] {
                 TiffFixturePage p =
                     PatternPage(45, 31, 16, 4, PHOTOMETRIC_RGB);
                 p.extra_samples = {EXTRASAMPLE_UNASSALPHA};
                 return With(p, planar);
               },
               3});
  c.push_back({"PaletteTiled",
               [=] {
                 TiffFixturePage p =
                     PatternPage(45, 31, 8, 1, PHOTOMETRIC_PALETTE);
                 for (size_t i = 0; i < 3 * 256; ++i)
                   p.colormap.push_back(uint16_t((i * 7919) & 0xFFFF));
                 return With(p, deflate_tiles);
               },
               1});
  c.push_back({"JpegStrips",
               [] {
                 TiffFixturePage p = SmoothPage(3, PHOTOMETRIC_RGB);
                 p.jpeg_ycbcr = true;
                 p.rows_per_strip = 16;
                 return p;
               },
               1});
  c.push_back({"JpegGreyTiled",
               [] {
                 return With(SmoothPage(1, PHOTOMETRIC_MINISBLACK),
                             [](auto& p) { p.tile = 16; });
               },
               1});
  return c;
}

// Writes one loaded image to a one-page PDF, checks it with qpdf and renders it at 72 dpi. If
// opening the file fails or the image is not accepted, an empty raster is returned, which the
// caller's width check then rejects.
test::Raster RenderLoaded(LoadedImage img, const std::string& pdf) {
  PdfPtr p = PDF_new();
  if (PDF_open_file(p.get(), pdf) != 1) return {};
  PDF_begin_page(p.get(), 100, 100);
  const int handle = PDF_load_loaded_image(p.get(), std::move(img));
  if (handle < 0) return {};
  PDF_fit_image(p.get(), handle, 0, 0, "adjustpage");
  PDF_close_image(p.get(), handle);
  PDF_end_page(p.get());
  PDF_close(p.get());
  std::string text;
  EXPECT_TRUE(test::QpdfCheck(pdf, &text)) << text;
  return test::RenderPage(pdf, 1, 72);
}

class TiffStreamed : public ::testing::TestWithParam<StreamCase> {};

// Each case is loaded twice, held and then band by band. Both must come back unfiltered, and their
// renderings must match exactly. Where a tolerance is given, the band-by-band rendering must also
// match libtiff's own reading within it.
TEST_P(TiffStreamed, RendersAsReadAndAsHeld) {
  if (!test::HaveTool("qpdf") || !test::HaveTool("mutool"))
    GTEST_SKIP() << "qpdf and mutool are needed";
  const StreamCase& c = GetParam();
  test::TempDir dir;
  const std::string tif = dir.File("page.tif");
  ASSERT_TRUE(test::WriteTiff(tif, {c.make()}));
  test::Raster rendered[2];
  for (int streamed = 0; streamed < 2; ++streamed) {
    LoadOptions opt;
    if (streamed) opt.max_decoded_in_memory = 1;
    LoadedImage img;
    ASSERT_TRUE(LoadTiff(tif, opt, img));
    ASSERT_EQ(img.filter, "");
    // Bytes() is null exactly in the band-by-band pass.
    ASSERT_EQ(img.data->Bytes() == nullptr, streamed == 1);
    if (streamed) {
      // A mask stream is expected exactly for names starting with "Rgba". RgbUnspecifiedExtra
      // starts with "RgbU", so its unspecified extra sample gives no mask.
      EXPECT_EQ(bool(img.soft_mask_data), c.name.find("Rgba") == 0);
    }
    rendered[streamed] = RenderLoaded(
        std::move(img), dir.File("p" + std::to_string(streamed) + ".pdf"));
  }
  // A zero width here means RenderLoaded failed, which the exact comparison below would not show.
  ASSERT_GT(rendered[1].width, 0);
  EXPECT_EQ(rendered[1].rgb, rendered[0].rgb);
  if (c.tolerance < 0) return;
  const Reference want = TiffReference(tif, 1);
  ASSERT_EQ(rendered[1].width, want.width);
  ASSERT_EQ(rendered[1].rgb.size(), want.rgb.size());
  int worst = 0;
  for (size_t i = 0; i < want.rgb.size(); ++i)
    worst = std::max(worst, std::abs(int(rendered[1].rgb[i]) - want.rgb[i]));
  EXPECT_LE(worst, c.tolerance);
}

INSTANTIATE_TEST_SUITE_P(Table, TiffStreamed,
                         ::testing::ValuesIn(StreamCases()),
                         [](const auto& info) { return info.param.name; });

// Damaged codes in a page read as it is written are found then: the write
// fails (and the document reports the image unreadable) instead of giving
// a garbled page. Bytes past the first strips are flipped, so the page
// still loads. Layouts without codes to damage (stored, PackBits) are left
// out, and so is JPEG data, which libjpeg reads past with a warning, held
// or not.
TEST(TiffStreamed, DamagedDataFailsTheWrite) {
  // Only the LZW and Deflate cases of the streamed table are damaged; each is written with libtiff
  // and altered in 64 bytes before being loaded band by band.
  int damaged = 0;
  for (const StreamCase& c : StreamCases()) {
    const TiffFixturePage page = c.make();
    if (page.compression != COMPRESSION_LZW &&
        page.compression != COMPRESSION_ADOBE_DEFLATE)
      continue;
    SCOPED_TRACE(c.name);
    ++damaged;
    test::TempDir dir;
    const std::string path = dir.File("page.tif");
    const std::string bytes = SmallTiff(page);
    // The first directory's offset is read from header bytes 4 to 7, little-endian, and must lie
    // inside the file.
    const size_t ifd = uint8_t(bytes[4]) | uint8_t(bytes[5]) << 8 |
                       uint8_t(bytes[6]) << 16 |
                       size_t(uint8_t(bytes[7])) << 24;
    ASSERT_LT(ifd, bytes.size());
    // Damage starts halfway between the header and the directory. For example, a directory at 4000
    // gives flipped bytes 2000 to 2063.
    test::WriteFile(path, Damaged(bytes, ifd / 2, 64));
    LoadedImage img;
    LoadOptions opt;
    opt.max_decoded_in_memory = 1;
    testing::internal::CaptureStderr();
    // The load itself must succeed. Only reading the streams decodes the damaged codes, and that
    // reading must yield nothing, for the mask as well as the colour, with no message on stderr.
    ASSERT_TRUE(LoadTiff(path, opt, img));
    EXPECT_TRUE(test::StreamBytes(*img.data).empty());
    if (img.soft_mask_data) {
      EXPECT_TRUE(test::StreamBytes(*img.soft_mask_data).empty());
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  }
  // At least eight cases must be damaged, so the loop cannot pass by skipping the whole table.
  EXPECT_GE(damaged, 8);
}

// Little-endian TIFF whose `pages` directories all state a w x h 8-bit
// grey page held by one deflated strip of zeros, the same strip for each.
std::string SharedStripTiff(int pages, uint32_t w, uint32_t h) {
  // One page of zeros is compressed with zlib at level 9 into the single strip that every
  // directory points to.
  const std::vector<uint8_t> zeros(size_t(w) * h, 0);
  uLongf size = compressBound(uLong(zeros.size()));
  std::string strip(size, '\0');
  compress2(reinterpret_cast<Bytef*>(strip.data()), &size, zeros.data(),
            uLong(zeros.size()), 9);
  // The strip is padded to an even length so that the first directory, which follows it, starts on
  // a word boundary as TIFF offsets require.
  strip.resize(size + (size & 1));
  auto le = [](uint32_t v, int bytes) {
    std::string out;
    for (int i = 0; i < bytes; ++i) out += char(v >> (8 * i));
    return out;
  };
  // The header is "II" for little-endian, then 42 (the '*' byte and a zero), then the offset of
  // the first directory, which lies just past the strip at byte 8.
  std::string out = "II*" + le(0, 1) + le(uint32_t(8 + strip.size()), 4);
  out += strip;
  for (int p = 0; p < pages; ++p) {
    // Nine entries of type LONG (4) or SHORT (3), each with count 1: width (256), length (257), 8
    // bits (258), compression 8 for Deflate (259), MinIsBlack (262 = 1), strip offset 8 (273), one
    // sample (277), rows per strip equal to the height (278), and the compressed size (279).
    const uint32_t fields[][3] = {
        {256, 4, w}, {257, 4, h}, {258, 3, 8},
        {259, 3, 8}, {262, 3, 1}, {273, 4, 8},
        {277, 3, 1}, {278, 4, h}, {279, 4, uint32_t(size)}};
    std::string ifd = le(9, 2);
    for (const auto& f : fields)
      ifd += le(f[0], 2) + le(f[1], 2) + le(1, 4) + le(f[2], 4);
    // Each directory points to the next one, written directly after its 4-byte next-offset field.
    // The last directory stores 0, which ends the chain.
    const size_t next = p + 1 < pages ? out.size() + ifd.size() + 4 : 0;
    out += ifd + le(uint32_t(next), 4);
  }
  return out;
}

// Directories that share one strip cost the file's decode budget: 16 MiB
// of stated samples for a file of a few kilobytes, across the pages a
// build loads through one cache, each page alone otherwise.
TEST(TiffLoad, DecodeBudgetPerFile) {
  test::TempDir dir;
  const std::string path = dir.File("shared.tif");
  // With 1024 * 1024 one-byte samples, each page states 1 MiB, and twenty pages state 20 MiB.
  test::WriteFile(path, SharedStripTiff(20, 1024, 1024));  // 1 MiB a page
  ASSERT_LT(test::ReadFile(path).size(), size_t(4096));
  std::unique_ptr<LoaderCache> cache;
  int loaded = 0;
  for (int page = 1; page <= 20; ++page) {
    LoadOptions opt;
    opt.page = page;
    // Every page goes through the same cache, so the stated samples count against one budget for
    // the file.
    opt.cache = &cache;
    LoadedImage img;
    if (!LoadTiff(path, opt, img)) break;
    ++loaded;
  }
  // At 1 MiB a page, a 16 MiB budget admits pages 1 to 16; page 17 fails and the loop stops.
  EXPECT_EQ(loaded, 16);
  LoadOptions alone;
  alone.page = 20;
  LoadedImage img;
  // Loaded on its own, without the cache, page 20 counts only its own 1 MiB and succeeds.
  EXPECT_TRUE(LoadTiff(path, alone, img));
  // 362 bytes stating 256 MiB pages: refused before anything is read.
  EXPECT_FALSE(LoadTiff(QB_SOURCE_DIR "/fuzz/corpus/tiff/out-of-proportion/"
                                      "shared-strip-pages.tif",
                        LoadOptions(), img));
}

}  // namespace
}  // namespace qb::pdf
