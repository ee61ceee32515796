// Samples deeper than 8 bits: PNG and TIFF of every layout keep 16 bits in
// a PDF 1.5 document and read back through qpdf's decoding as the file's
// own samples (12, 24 and 32 bits scaled into 16); PDF 1.3 gets 8 bits.
#include <gtest/gtest.h>
#include <png.h>
#include <tiffio.h>

#include <algorithm>
#include <cstring>
#include <functional>

#include "pdf/base/error.h"
#include "pdf/document.h"
#include "pdf/image/image.h"
#include "pdf/pdflib.h"
#include "support/fixtures_bmp_tiff.h"
#include "support/fixtures_jpeg_png_gif.h"
#include "support/pdf_check.h"
#include "support/pdf_json.h"
#include "support/test_support.h"

namespace qb::pdf {
namespace {

using test::TiffFixturePage;

// What a file holds, as the PDF must give it back: 16-bit samples.
struct Source {
  // Used both as the loader's type name and as the extension of the temporary file.
  std::string type;  // "png" or "tiff"
  std::string bytes;
  // Colour samples only; alpha, when present, is not counted.
  int channels = 0;              // colour samples per pixel
  std::vector<uint16_t> colour;  // interleaved
  // Expected soft-mask samples, one per pixel.
  std::vector<uint16_t> alpha;   // empty: no soft mask
};

// The colour type's alpha bit decides whether the last sample of each pixel is alpha: RGBA has ch
// = 4, so channels = 3 and sample i + 3 goes to alpha.
Source FromPng(const test::PngFixture& f) {
  Source s;
  s.type = "png";
  s.bytes = test::EncodePng(f);
  const int ch = test::PngChannels(f.color_type);
  const bool alpha = (f.color_type & PNG_COLOR_MASK_ALPHA) != 0;
  s.channels = ch - (alpha ? 1 : 0);
  for (size_t i = 0; i < f.samples.size(); i += size_t(ch)) {
    for (int c = 0; c < s.channels; ++c) s.colour.push_back(f.samples[i + c]);
    if (alpha) s.alpha.push_back(f.samples[i + size_t(ch) - 1]);
  }
  return s;
}

// A 16-bit page's samples (the fixture's rows hold them in host order).
Source FromTiff16(const TiffFixturePage& p, int channels) {
  Source s;
  s.type = "tiff";
  s.channels = channels;
  // The page has alpha when it carries more samples per pixel than colour channels.
  const bool alpha = p.spp > channels;
  for (size_t i = 0; i < size_t(p.width) * p.height; ++i) {
    // Runs one step past the colour channels to take the alpha sample, and stops early when there
    // is none.
    for (int c = 0; c <= channels; ++c) {
      if (c == channels && !alpha) break;
      uint16_t v;
      // Sample c of pixel i sits at byte (i*spp + c)*2; memcpy reads it in host order.
      std::memcpy(&v, &p.data[(i * p.spp + size_t(c)) * 2], 2);
      // Min-is-white samples are inverted, so a stored 0 is expected back as 65535.
      if (p.photometric == PHOTOMETRIC_MINISWHITE) v = uint16_t(65535 - v);
      (c == channels ? s.alpha : s.colour).push_back(v);
    }
  }
  return s;
}

// A page of `bps`-bit samples (12: packed from the high bit; 24 and 32: in
// host order, as libtiff takes them) running from 0 to the largest value.
// The samples expected are the stored ones scaled to 16 bits, rounded.
Source DeepTiff(uint16_t bps, uint16_t spp, TiffFixturePage& p) {
  p.width = 7;
  p.height = 5;
  p.bps = bps;
  p.spp = spp;
  p.photometric = spp == 1 ? PHOTOMETRIC_MINISBLACK : PHOTOMETRIC_RGB;
  // For example, 4095 for 12 bits, and 2^32 - 1 for 32.
  const uint64_t max = (uint64_t(1) << bps) - 1;
  const size_t n = size_t(p.width) * p.height * spp;
  // Rows are padded to whole bytes: 12-bit RGB is 7*3*12 = 252 bits, so 32 bytes.
  const size_t row_bytes = (size_t(p.width) * spp * bps + 7) / 8;
  p.data.assign(row_bytes * p.height, 0);
  Source s;
  s.type = "tiff";
  s.channels = spp;
  for (size_t i = 0; i < n; ++i) {
    // The first sample is 0 and the last is max, so both ends of the range appear; the others are
    // spread by a multiplicative hash masked to bps bits.
    const uint64_t v = i == 0 ? 0 : i == n - 1 ? max : (i * 2654435761u) & max;
    const size_t row = i / (size_t(p.width) * spp);
    const size_t in_row = i % (size_t(p.width) * spp);
    uint8_t* at = &p.data[row * row_bytes];
    if (bps == 32) {
      const uint32_t u = uint32_t(v);
      std::memcpy(at + in_row * 4, &u, 4);
    } else if (bps == 24) {
      const uint32_t u = uint32_t(v);
      uint8_t b[4];
      std::memcpy(b, &u, 4);
      const uint16_t one = 1;
      const bool little = *reinterpret_cast<const uint8_t*>(&one) == 1;
      // The low three bytes of u, in host order: the first three on a little-endian host, the last
      // three on a big-endian one.
      std::memcpy(at + in_row * 3, little ? b : b + 1, 3);
    } else {
      // Bits go most significant first and may cross bytes: for in_row 1, bit 0 is pos 12, byte 1,
      // mask 0x08.
      for (int bit = 0; bit < bps; ++bit) {
        const size_t pos = in_row * bps + size_t(bit);
        if ((v >> (bps - 1 - bit)) & 1)
          at[pos / 8] |= uint8_t(0x80 >> (pos % 8));
      }
    }
    // Rounded scaling to 16 bits: for 12 bits, 4095 gives 65535 and 1 gives (65535 + 2047)/4095 =
    // 16. uint64_t holds v*65535 even at 32 bits.
    s.colour.push_back(uint16_t((v * 65535 + max / 2) / max));
  }
  return s;
}

struct DeepCase {
  // Becomes the test's name through the instantiation and PrintTo.
  std::string name;
  std::function<Source()> make;
  // Read a band at a time as written, through the loader's own options.
  bool streamed = false;
};

TiffFixturePage Tiff16(uint16_t spp, uint16_t photometric, bool alpha,
                       const std::function<void(TiffFixturePage&)>& layout) {
  // 21 x 13 pixels at 16 bits; layout runs last, so it can override anything set here.
  TiffFixturePage p = test::PatternPage(21, 13, 16, spp, photometric);
  // Full ranges, not only the pattern's high bytes.
  for (size_t i = 0; i < p.data.size(); ++i)
    p.data[i] = uint8_t(p.data[i] ^ (i * 151));
  if (alpha) p.extra_samples = {EXTRASAMPLE_UNASSALPHA};
  layout(p);
  return p;
}

Source Tiff16Source(uint16_t spp, uint16_t photometric, bool alpha,
                    std::function<void(TiffFixturePage&)> layout) {
  // The expected samples are taken from the page before it is written; the file's bytes are then
  // read back into s.bytes for the test to write out again.
  TiffFixturePage p = Tiff16(spp, photometric, alpha, layout);
  Source s = FromTiff16(p, spp - (alpha ? 1 : 0));
  test::TempDir dir;
  EXPECT_TRUE(test::WriteTiff(dir.File("p.tif"), {p}));
  s.bytes = test::ReadFile(dir.File("p.tif"));
  return s;
}

Source DeepTiffSource(uint16_t bps, uint16_t spp) {
  TiffFixturePage p;
  Source s = DeepTiff(bps, spp, p);
  test::TempDir dir;
  EXPECT_TRUE(test::WriteTiff(dir.File("p.tif"), {p}));
  s.bytes = test::ReadFile(dir.File("p.tif"));
  return s;
}

std::vector<DeepCase> Cases() {
  // 13 rows at 4 rows per strip make four strips, the last of them one row.
  const auto strips = [](TiffFixturePage& p) {
    p.compression = COMPRESSION_LZW;
    p.rows_per_strip = 4;
  };
  // 16-pixel tiles over 21 x 13 make two tiles, both partly empty, with horizontal differencing as
  // the predictor.
  const auto tiles = [](TiffFixturePage& p) {
    p.compression = COMPRESSION_ADOBE_DEFLATE;
    p.predictor = 2;
    p.tile = 16;
  };
  // Separate planes, three strips each at 5 rows per strip.
  const auto planar = [](TiffFixturePage& p) {
    p.planar = PLANARCONFIG_SEPARATE;
    p.rows_per_strip = 5;
  };
  // Captures type and interlace by value and returns a maker, so each case builds its PNG only
  // when run.
  const auto png = [](int type, bool interlace) {
    return
        [=] { return FromPng(test::PatternPng(19, 11, type, 16, interlace)); };
  };
  std::vector<DeepCase> c = {
      {"PngGrey", png(PNG_COLOR_TYPE_GRAY, false)},
      {"PngRgb", png(PNG_COLOR_TYPE_RGB, false)},
      {"PngGreyAlpha", png(PNG_COLOR_TYPE_GRAY_ALPHA, false)},
      {"PngRgba", png(PNG_COLOR_TYPE_RGBA, false)},
      {"PngRgbInterlaced", png(PNG_COLOR_TYPE_RGB, true)},
      // A colour key: readers match keys of 16-bit images wrongly, so it
      // becomes a soft mask.
      {"PngRgbColourKey",
       [] {
         test::PngFixture f = test::PatternPng(19, 11, PNG_COLOR_TYPE_RGB, 16);
         // The key is the first pixel's colour, so at least one pixel matches and the expected
         // mask holds both 0 and 65535.
         f.trns_color = {f.samples[0], f.samples[1], f.samples[2]};
         Source s = FromPng(f);
         for (size_t i = 0; i < s.colour.size(); i += 3)
           s.alpha.push_back(std::equal(f.trns_color.begin(),
                                        f.trns_color.end(),
                                        s.colour.begin() + long(i))
                                 ? 0
                                 : 65535);
         return s;
       }},
      {"PngRgbaInterlaced", png(PNG_COLOR_TYPE_RGBA, true)},
      {"TiffGreyStrips",
       [=] { return Tiff16Source(1, PHOTOMETRIC_MINISBLACK, false, strips); }},
      {"TiffMinIsWhite",
       [=] { return Tiff16Source(1, PHOTOMETRIC_MINISWHITE, false, strips); }},
      {"TiffRgbStrips",
       [=] { return Tiff16Source(3, PHOTOMETRIC_RGB, false, strips); }},
      {"TiffGreyAlphaTiles",
       [=] { return Tiff16Source(2, PHOTOMETRIC_MINISBLACK, true, tiles); }},
      {"TiffRgbaTiles",
       [=] { return Tiff16Source(4, PHOTOMETRIC_RGB, true, tiles); }},
      {"TiffRgbPlanar",
       [=] { return Tiff16Source(3, PHOTOMETRIC_RGB, false, planar); }},
      {"TiffRgbaPlanar",
       [=] { return Tiff16Source(4, PHOTOMETRIC_RGB, true, planar); }},
      {"TiffCmyk",
       [=] { return Tiff16Source(4, PHOTOMETRIC_SEPARATED, false, strips); }},
      {"TiffRgbaStripsStreamed",
       [=] { return Tiff16Source(4, PHOTOMETRIC_RGB, true, strips); }, true},
      {"TiffRgbaPlanarStreamed",
       [=] { return Tiff16Source(4, PHOTOMETRIC_RGB, true, planar); }, true},
      {"TiffRgbTilesStreamed",
       [=] { return Tiff16Source(3, PHOTOMETRIC_RGB, false, tiles); }, true},
      {"Tiff12Grey", [] { return DeepTiffSource(12, 1); }},
      {"Tiff12Rgb", [] { return DeepTiffSource(12, 3); }},
      {"Tiff24Grey", [] { return DeepTiffSource(24, 1); }},
      {"Tiff24Rgb", [] { return DeepTiffSource(24, 3); }},
      {"Tiff32Grey", [] { return DeepTiffSource(32, 1); }},
      {"Tiff32Rgb", [] { return DeepTiffSource(32, 3); }},
      {"Tiff12Streamed", [] { return DeepTiffSource(12, 3); }, true},
  };
  return c;
}

std::vector<uint16_t> Be16(const std::string& bytes) {
  std::vector<uint16_t> out;
  // PDF 16-bit samples are big-endian pairs; an odd trailing byte is dropped.
  for (size_t i = 0; i + 1 < bytes.size(); i += 2)
    out.push_back(uint16_t(uint8_t(bytes[i]) << 8 | uint8_t(bytes[i + 1])));
  return out;
}

std::string Decoded(const std::string& pdf, const std::string& ref) {
  // ref reads like "12 0 R"; only the object number before the first space goes to qpdf, and the
  // decoded stream comes from its standard output.
  return test::RunCommand("qpdf --show-object=" + ref.substr(0, ref.find(' ')) +
                          " --filtered-stream-data " + test::ShellQuote(pdf))
      .out;
}

// A one-page document of the file, made as the console makes it; for a
// streamed case, of the page the loader reads as it is written.
bool MakePdf(const DeepCase& c, const Source& s, const std::string& file,
             const std::string& pdf, const std::string& version) {
  PdfPtr p = PDF_new();
  // Set before the file is opened, and the only thing that differs between the two documents.
  PDF_set_parameter(p.get(), "compatibility", version);
  if (PDF_open_file(p.get(), pdf) != 1) return false;
  PDF_begin_page(p.get(), 100, 100);
  int handle = -1;
  if (c.streamed) {
    LoadOptions opt;
    opt.allow_16_bits = version != "1.3";
    // With a one-byte in-memory limit, the case fails unless the loaded image's data reports zero
    // Bytes().
    opt.max_decoded_in_memory = 1;
    LoadedImage img;
    if (!LoadTiff(file, opt, img) || img.data->Bytes()) return false;
    handle = PDF_load_loaded_image(p.get(), std::move(img));
  } else {
    handle = PDF_load_image(p.get(), s.type, file, 0, "");
  }
  if (handle < 0) return false;
  // adjustpage sizes the page to the image.
  PDF_fit_image(p.get(), handle, 0, 0, "adjustpage");
  PDF_close_image(p.get(), handle);
  PDF_end_page(p.get());
  PDF_close(p.get());
  return true;
}

// GoogleTest uses this to show a parameter by its case name.
void PrintTo(const DeepCase& c, std::ostream* os) { *os << c.name; }

class DeepSamples : public ::testing::TestWithParam<DeepCase> {};

TEST_P(DeepSamples, KeptExactlyIn15AndReducedIn13) {
  if (!test::HaveTool("qpdf")) GTEST_SKIP() << "qpdf missing";
  const DeepCase& c = GetParam();
  const Source s = c.make();
  test::TempDir dir;
  const std::string file = dir.File("in." + s.type);
  test::WriteFile(file, s.bytes);
  // "1.4" is asked for, but a document with 16-bit samples must come out with a 1.5 header, as the
  // check below expects.
  for (const std::string version : {"1.4", "1.3"}) {
    SCOPED_TRACE("PDF " + version);
    const bool deep = version == "1.4";
    const std::string pdf = dir.File("out" + version + ".pdf");
    ASSERT_TRUE(MakePdf(c, s, file, pdf, version));
    std::string text;
    EXPECT_TRUE(test::QpdfCheck(pdf, &text)) << text;
    EXPECT_EQ(test::ReadFile(pdf).substr(0, 8),
              deep ? "%PDF-1.5" : "%PDF-" + version);
    test::Json doc;
    ASSERT_TRUE(test::QpdfJson(pdf, "", doc));
    // The first image on the first page; its object reference is used for the dictionary and,
    // through qpdf, for the decoded stream.
    const std::string ref = doc["pages"][0]["images"][0]["object"].text;
    const test::Json& dict = test::QpdfObject(doc, ref);
    EXPECT_EQ(dict["/BitsPerComponent"].number, deep ? 16 : 8);
    const std::string colour = Decoded(pdf, ref);
    const std::string mask_ref = dict["/SMask"].text;
    // A soft mask is expected only at 1.5 and only when the source has alpha; at 1.3 alpha is
    // flattened instead.
    EXPECT_EQ(!mask_ref.empty(), deep && !s.alpha.empty());
    if (!deep) {
      // Reduced to 8 bits (libpng rounds, TIFF keeps the high byte); alpha
      // is laid over white.
      ASSERT_EQ(colour.size(), s.colour.size());
      // Values are compared only without alpha, because flattening over white changes them; an
      // expected 0x12FF may come back as 0x12 or 0x13.
      for (size_t i = 0; i < s.colour.size() && s.alpha.empty(); ++i)
        ASSERT_NEAR(uint8_t(colour[i]), s.colour[i] >> 8, 1) << i;
      continue;
    }
    // At 16 bits the decoded samples must match exactly, after scaling for 12, 24 and 32 bits.
    EXPECT_EQ(Be16(colour), s.colour);
    if (!mask_ref.empty()) {
      EXPECT_EQ(test::QpdfObject(doc, mask_ref)["/BitsPerComponent"].number,
                16);
      EXPECT_EQ(Be16(Decoded(pdf, mask_ref)), s.alpha);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Table, DeepSamples, ::testing::ValuesIn(Cases()),
                         [](const auto& info) { return info.param.name; });

// Only documents that hold 16-bit samples move past PDF 1.4.
TEST(DeepSamples, EightBitDocumentStays14) {
  // Nothing in this document needs 16 bits, so the 1.4 header must stay as written.
  test::TempDir dir;
  const std::string file = dir.File("a.png");
  test::WriteFile(file,
                  test::EncodePng(test::PatternPng(9, 5, PNG_COLOR_TYPE_RGBA)));
  ASSERT_TRUE(test::ImagePdf("png", file, "", dir.File("a.pdf")));
  EXPECT_EQ(test::ReadFile(dir.File("a.pdf")).substr(0, 8), "%PDF-1.4");
}

// The header is rewritten in place once the document is whole; the rest
// of the file stays where its cross-reference table says.
TEST(DeepSamples, SixteenBitDocumentRaisedTo15) {
  test::TempDir dir;
  const std::string file = dir.File("a.png");
  test::WriteFile(
      file, test::EncodePng(test::PatternPng(9, 5, PNG_COLOR_TYPE_RGB, 16)));
  ASSERT_TRUE(test::ImagePdf("png", file, "", dir.File("a.pdf")));
  const std::string pdf = test::ReadFile(dir.File("a.pdf"));
  // Nine bytes, so the newline right after the version is checked too.
  EXPECT_EQ(pdf.substr(0, 9), "%PDF-1.5\n");
  // The one page is still found through the cross-reference table after the header is rewritten.
  EXPECT_EQ(test::PageSizesInFile(dir.File("a.pdf")).size(), 1u);
  EXPECT_EQ(pdf.substr(pdf.size() - 6), "%%EOF\n");
}

TEST(DeepSamples, FloatingPointTiffRefusedWithItsReason) {
  TiffFixturePage p;
  p.width = 4;
  p.height = 3;
  p.bps = 32;
  p.spp = 1;
  p.photometric = PHOTOMETRIC_MINISBLACK;
  // 4 x 3 pixels of 4 bytes each.
  p.data.assign(4 * 3 * 4, 0);
  test::TempDir dir;
  const std::string file = dir.File("f.tif");
  ASSERT_TRUE(test::WriteTiff(file, {p}));
  // The sample format tag, added after the fact: the fixture writes none.
  TIFF* t = TIFFOpen(file.c_str(), "r+");
  ASSERT_NE(t, nullptr);
  // The tag is set and the directory rewritten before closing, so the loader reads the file as
  // floating-point.
  TIFFSetField(t, TIFFTAG_SAMPLEFORMAT, SAMPLEFORMAT_IEEEFP);
  TIFFRewriteDirectory(t);
  TIFFClose(t);
  PdfPtr doc = PDF_new();
  ASSERT_EQ(PDF_open_file(doc.get(), dir.File("f.pdf")), 1);
  PDF_begin_page(doc.get(), 100, 100);
  // Loading returns -1; the error number and a message naming floating-point must then say why.
  EXPECT_EQ(PDF_load_image(doc.get(), "tiff", file, 0, ""), -1);
  EXPECT_EQ(PDF_get_errnum(doc.get()), errnum::kImageRefused);
  EXPECT_NE(PDF_get_errmsg(doc.get()).find("floating-point"),
            std::string::npos);
}

}  // namespace
}  // namespace qb::pdf
