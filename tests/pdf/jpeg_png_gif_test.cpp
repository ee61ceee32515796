// The JPEG, PNG and GIF loaders over tables of generated files: the facts
// each loader hands the writer, the stream bytes read back with a small
// reference interpreter, and damaged or mistyped inputs.
#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <sstream>

#include "pdf/image/image.h"
#include "pdf/pdflib.h"
#include "support/fixtures_jpeg_png_gif.h"
#include "support/header_bytes.h"
#include "support/pdf_check.h"
#include "support/test_support.h"

namespace qb::pdf {
namespace {

using qb::test::Be32;
using qb::test::Crc32;
using qb::test::EncodeGif;
using qb::test::EncodeJpeg;
using qb::test::EncodePng;
using qb::test::GifFixture;
using qb::test::JpegFixture;
using qb::test::PngChunk;
using qb::test::PngFixture;
using qb::test::TempDir;
using qb::test::WriteFile;

// Exercises the JPEG, PNG and GIF loaders on fixtures written to a temporary file. Each load fills
// a LoadedImage whose facts (size, colour space, depth, filter, decode array, resolution, masks)
// are checked. Its stream, collected through StringSink, is decoded by Interpret the way a PDF
// reader would and compared with pixels worked out from the fixture. Table-driven damaged inputs
// must be refused and byte-mutated ones must at least return. When qpdf and mutool are on the
// path, images also go through the PDF writer and the rendered page is compared.
class StringSink : public Sink {
 public:
  // Appends every chunk in order, so bytes holds the whole stream once Write returns.
  void Write(const uint8_t* data, size_t size) override {
    bytes.append(reinterpret_cast<const char*>(data), size);
  }
  std::string bytes;
};

// Records a failure when the image has no data or its Write fails, and returns whatever reached
// the sink either way; JpegLoad calls it twice to show writes repeat.
std::string StreamOf(LoadedImage& img) {
  StringSink sink;
  EXPECT_TRUE(img.data && img.data->Write(sink));
  return sink.bytes;
}

// Inflates a whole zlib stream in 4096-byte pieces until inflate stops returning Z_OK; a short or
// damaged stream stops with another code, fails the Z_STREAM_END check and yields only what was
// produced.
std::string Inflate(const std::string& in) {
  z_stream z{};
  EXPECT_EQ(inflateInit(&z), Z_OK);
  std::string out;
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
  z.avail_in = uInt(in.size());
  int rc = Z_OK;
  char buf[4096];
  while (rc == Z_OK) {
    z.next_out = reinterpret_cast<Bytef*>(buf);
    z.avail_out = sizeof buf;
    rc = inflate(&z, Z_NO_FLUSH);
    out.append(buf, sizeof buf - z.avail_out);
  }
  EXPECT_EQ(rc, Z_STREAM_END);
  inflateEnd(&z);
  return out;
}

// Scans whitespace-separated words for /key and reads the integer after it, so "/Predictor 15
// /Colors 3" gives 15 for Predictor; -1 when the key is absent, which the Predictor check takes as
// no prediction.
int ParmOf(const std::string& parms, const std::string& key) {
  std::istringstream in(parms);
  std::string word;
  while (in >> word) {
    if (word == "/" + key) {
      int v = 0;
      in >> v;
      return v;
    }
  }
  return -1;
}

// Undoes PNG row predictors the way a PDF reader does for /Predictor 15.
std::string Unpredict(const std::string& data, int colors, int bpc,
                      int columns) {
  // Rows are packed bits rounded up to bytes: 19 RGB columns at 8 bits take 57 bytes, 19 grey ones
  // at 1 bit take 3; the left neighbour is one pixel back, at least one byte for depths under 8.
  const size_t row_bytes = (size_t(columns) * colors * bpc + 7) / 8;
  const size_t bpp = std::max<size_t>(1, size_t(colors) * bpc / 8);
  std::string out;
  std::vector<uint8_t> prev(row_bytes, 0), cur(row_bytes);
  // Each row is one filter-type byte and row_bytes of data; a trailing partial row is dropped, so
  // short data shows as a size mismatch in Interpret.
  for (size_t pos = 0; pos + row_bytes + 1 <= data.size();
       pos += row_bytes + 1) {
    const int type = uint8_t(data[pos]);
    for (size_t i = 0; i < row_bytes; ++i) {
      const int raw = uint8_t(data[pos + 1 + i]);
      const int a = i >= bpp ? cur[i - bpp] : 0;
      const int b = prev[i];
      const int c = i >= bpp ? prev[i - bpp] : 0;
      // Type 0 and unknown types add nothing.
      int pred = 0;
      switch (type) {
        case 1:
          pred = a;
          break;
        case 2:
          pred = b;
          break;
        case 3:
          pred = (a + b) / 2;
          break;
        case 4: {
          const int p = a + b - c;
          const int pa = std::abs(p - a), pb = std::abs(p - b),
                    pc = std::abs(p - c);
          // Paeth predictor: ties go to the left byte, then the one above, as PNG defines.
          pred = (pa <= pb && pa <= pc) ? a : (pb <= pc ? b : c);
          break;
        }
      }
      // The uint8_t cast wraps the sum modulo 256, as the predictors require.
      cur[i] = uint8_t(raw + pred);
    }
    out.append(cur.begin(), cur.end());
    // The decoded row, not the raw one, is the row above for the next pass.
    prev = cur;
  }
  return out;
}

// What a PDF reader sees: RGB per pixel, plus the soft mask when present.
struct Seen {
  std::vector<uint8_t> rgb;
  std::vector<uint8_t> alpha;
};

Seen Interpret(LoadedImage& img) {
  std::string data = StreamOf(img);
  // Indexed and grey images both carry one component per pixel.
  const int colors = img.color_space == ColorSpace::RGB    ? 3
                     : img.color_space == ColorSpace::CMYK ? 4
                                                           : 1;
  const int bpc = img.bits_per_component;
  // Only Flate or unfiltered streams are understood; the callers are PNG tests, and a DCT stream
  // would fail the empty-filter check.
  if (img.filter == "FlateDecode") {
    data = Inflate(data);
    if (ParmOf(img.decode_parms, "Predictor") == 15) {
      // The predictor parameters must describe the image itself, or the undone rows would be
      // misaligned.
      EXPECT_EQ(ParmOf(img.decode_parms, "Colors"), colors);
      EXPECT_EQ(ParmOf(img.decode_parms, "BitsPerComponent"), bpc);
      EXPECT_EQ(ParmOf(img.decode_parms, "Columns"), img.width);
      data = Unpredict(data, colors, bpc, img.width);
    }
  } else {
    EXPECT_EQ(img.filter, "");
  }
  const size_t row_bytes = (size_t(img.width) * colors * bpc + 7) / 8;
  Seen seen;
  EXPECT_EQ(data.size(), row_bytes * img.height);
  // A size mismatch returns an empty result so the caller's size assertion reports it instead of
  // reading past the data.
  if (data.size() != row_bytes * img.height) return seen;
  const int maxv = (1 << bpc) - 1;
  for (int y = 0; y < img.height; ++y) {
    for (int x = 0; x < img.width; ++x) {
      int s[4];
      for (int c = 0; c < colors; ++c) {
        // Samples are read high bits first: at 4 bits, grey x = 3 starts at bit 12, byte 1, shift
        // 8 - 4 - 4 = 0, the low nibble.
        const size_t bit = (size_t(x) * colors + c) * bpc;
        const uint8_t byte = uint8_t(data[row_bytes * y + bit / 8]);
        s[c] = (byte >> (8 - bpc - bit % 8)) & maxv;
      }
      // A pixel is masked only when every component lies within its [min, max] pair; an empty key
      // masks nothing.
      bool masked = !img.color_key.empty();
      for (int c = 0; c < colors && masked; ++c)
        masked =
            s[c] >= img.color_key[2 * c] && s[c] <= img.color_key[2 * c + 1];
      if (masked) {
        // Colour-key masked: the white page shows through.
        for (int c = 0; c < 3; ++c) seen.rgb.push_back(255);
      } else if (img.color_space == ColorSpace::Indexed) {
        EXPECT_LT(size_t(s[0]) * 3 + 2, img.palette.size());
        for (int c = 0; c < 3; ++c)
          seen.rgb.push_back(img.palette[s[0] * 3 + c]);
      } else if (colors == 1) {
        // Grey scales to 8 bits by truncation: 4-bit 7 becomes 7 × 255 / 15 = 119.
        for (int c = 0; c < 3; ++c)
          seen.rgb.push_back(uint8_t(s[0] * 255 / maxv));
      } else {
        for (int c = 0; c < 3; ++c)
          seen.rgb.push_back(uint8_t(s[c] * 255 / maxv));
      }
    }
  }
  // The soft mask is taken as loaded, not read from any stream.
  seen.alpha = img.soft_mask;
  return seen;
}

// Composites a channel at alpha a over white, rounded: c = 0, a = 128 gives (255 × 127 + 127) /
// 255 = 127.
uint8_t Over(int c, int a) {
  return uint8_t((c * a + 255 * (255 - a) + 127) / 255);
}

// --- JPEG ---------------------------------------------------------------

struct JpegCase {
  std::string name;
  std::function<JpegFixture()> make;
  ColorSpace color_space;
  double dpi_x;
  double dpi_y;
  // The expected /Decode array, empty when none is written.
  std::string decode;
};

// Every JPEG case is a 21 × 15 pattern with the given channel count.
JpegFixture BaseJpeg(int channels) {
  JpegFixture f;
  f.image = qb::test::Pattern(21, 15, channels);
  return f;
}

std::vector<JpegCase> JpegCases() {
  return {
      {"rgb", [] { return BaseJpeg(3); }, ColorSpace::RGB, 0, 0, ""},
      {"gray", [] { return BaseJpeg(1); }, ColorSpace::Gray, 0, 0, ""},
      {"cmyk_adobe",
       [] {
         auto f = BaseJpeg(4);
         // Adobe CMYK is expected with a /Decode pair per component that swaps 0 and 1.
         f.adobe = true;
         return f;
       },
       ColorSpace::CMYK, 0, 0, "1 0 1 0 1 0 1 0"},
      {"cmyk_plain",
       [] {
         auto f = BaseJpeg(4);
         f.adobe = false;
         return f;
       },
       ColorSpace::CMYK, 0, 0, ""},
      {"progressive",
       [] {
         auto f = BaseJpeg(3);
         f.progressive = true;
         return f;
       },
       ColorSpace::RGB, 0, 0, ""},
      {"jfif_dpi_144",
       [] {
         auto f = BaseJpeg(3);
         f.density_unit = 1;
         f.x_density = f.y_density = 144;
         return f;
       },
       ColorSpace::RGB, 144, 144, ""},
      {"jfif_dpcm",
       [] {
         auto f = BaseJpeg(1);
         // Unit 2 is dots per centimetre: 50 and 100 become 127 and 254 per inch.
         f.density_unit = 2;
         f.x_density = 50;
         f.y_density = 100;
         return f;
       },
       ColorSpace::Gray, 127, 254, ""},
      {"jfif_aspect_only",
       [] {
         auto f = BaseJpeg(3);
         // Unit 0 gives only an aspect ratio, so no resolution is expected.
         f.density_unit = 0;
         f.x_density = 2;
         f.y_density = 1;
         return f;
       },
       ColorSpace::RGB, 0, 0, ""},
      {"exif_big_endian_dpi",
       [] {
         auto f = BaseJpeg(3);
         f.jfif = false;
         // The expected values read these as x = 300/1 and y = 600/2 in inches, both 300.
         f.app1 = qb::test::ExifResolution(true, 300, 1, 600, 2, 2);
         return f;
       },
       ColorSpace::RGB, 300, 300, ""},
      {"exif_little_endian_cm",
       [] {
         auto f = BaseJpeg(3);
         f.jfif = false;
         // In centimetres 100/1 and 50/1 become 254 and 127 per inch.
         f.app1 = qb::test::ExifResolution(false, 100, 1, 50, 1, 3);
         return f;
       },
       ColorSpace::RGB, 254, 127, ""},
      {"exif_after_aspect_jfif",
       [] {
         auto f = BaseJpeg(3);
         // Alongside the fixture's JFIF segment, the EXIF 96 dpi is the resolution expected.
         f.app1 = qb::test::ExifResolution(false, 96, 1, 96, 1, 2);
         return f;
       },
       ColorSpace::RGB, 96, 96, ""},
  };
}

void PrintTo(const JpegCase& c, std::ostream* os) { *os << c.name; }

class JpegLoad : public testing::TestWithParam<JpegCase> {};

TEST_P(JpegLoad, FactsAndBytes) {
  const JpegCase& c = GetParam();
  TempDir dir;
  const std::string file = dir.File("a.jpg");
  const std::string bytes = EncodeJpeg(c.make());
  WriteFile(file, bytes);
  LoadedImage img;
  ASSERT_TRUE(LoadJpeg(file, LoadOptions{}, img));
  EXPECT_EQ(img.width, 21);
  EXPECT_EQ(img.height, 15);
  EXPECT_EQ(img.color_space, c.color_space);
  EXPECT_EQ(img.bits_per_component, 8);
  EXPECT_EQ(img.filter, "DCTDecode");
  EXPECT_EQ(img.decode, c.decode);
  EXPECT_NEAR(img.dpi_x, c.dpi_x, 1e-9);
  EXPECT_NEAR(img.dpi_y, c.dpi_y, 1e-9);
  EXPECT_TRUE(img.soft_mask.empty());
  EXPECT_TRUE(img.color_key.empty());
  // DCT images are embedded byte for byte, so the stream must equal the encoded file.
  EXPECT_EQ(StreamOf(img), bytes);
  // A second write gives the same bytes: the file is read again.
  EXPECT_EQ(StreamOf(img), bytes);
}

INSTANTIATE_TEST_SUITE_P(Variants, JpegLoad, testing::ValuesIn(JpegCases()),
                         [](const auto& info) { return info.param.name; });

TEST(JpegLoadEdges, BigFileStreamsInChunks) {
  JpegFixture f;
  f.image = qb::test::Pattern(900, 700, 3);
  f.quality = 100;
  // Noise keeps the file above the copy chunk size.
  for (size_t i = 0; i < f.image.samples.size(); ++i) {
    // Bytes from a multiplicative hash look random to the encoder and keep the file large at
    // quality 100, as the next assertion demands.
    f.image.samples[i] = uint8_t((i * 2654435761u) >> 13);
  }
  const std::string bytes = EncodeJpeg(f);
  ASSERT_GT(bytes.size(), size_t(600 * 1024));
  TempDir dir;
  WriteFile(dir.File("big.jpg"), bytes);
  LoadedImage img;
  ASSERT_TRUE(LoadJpeg(dir.File("big.jpg"), LoadOptions{}, img));
  EXPECT_EQ(StreamOf(img), bytes);
}

// Offset just past the first `count` segments after SOI.
size_t AfterSegments(const std::string& b, int count) {
  // Starts past the two-byte SOI; each segment is a two-byte marker plus a big-endian length
  // counting itself, so an APP0 of length 16 moves 2 to 20. Segments must lie back to back from
  // SOI.
  size_t pos = 2;
  for (int i = 0; i < count; ++i)
    pos += 2 + (size_t(uint8_t(b[pos + 2])) << 8 | uint8_t(b[pos + 3]));
  return pos;
}

// Bytes between segments that are no marker, such as a stuffed zero after
// the Adobe segment, are skipped as decoders skip them; the file is still
// copied as it is.
TEST(JpegLoadEdges, StrayBytesBetweenSegmentsAreSkipped) {
  JpegFixture f = BaseJpeg(3);
  f.adobe = true;
  const std::string clean = EncodeJpeg(f);
  struct Stray {
    const char* name;
    int after;  // segments after SOI
    std::string bytes;
  };
  const Stray cases[] = {
      {"stuffed_zero_after_adobe", 2, std::string("\xFF\x00", 2)},
      {"stuffed_zeros_after_app0", 1, std::string("\xFF\x00\xFF\x00", 4)},
      {"junk_after_app0", 1, "junk"},
      {"junk_with_zero_before_tables", 2,
       std::string("\x12\xFF\x00\x34\xFF", 5)},
  };
  TempDir dir;
  for (const Stray& c : cases) {
    SCOPED_TRACE(c.name);
    std::string bytes = clean;
    // The reference decoder must read the altered bytes as it reads the clean file, so each input
    // stays one decoders accept.
    bytes.insert(AfterSegments(clean, c.after), c.bytes);
    ASSERT_EQ(qb::test::DecodeJpeg(bytes).samples,
              qb::test::DecodeJpeg(clean).samples);
    WriteFile(dir.File("s.jpg"), bytes);
    LoadedImage img;
    ASSERT_TRUE(LoadJpeg(dir.File("s.jpg"), LoadOptions{}, img));
    EXPECT_EQ(img.width, 21);
    EXPECT_EQ(img.height, 15);
    EXPECT_EQ(StreamOf(img), bytes);
  }
}

TEST(JpegLoadEdges, TrailingBytesAfterEndAreNotCopied) {
  const std::string bytes = EncodeJpeg(BaseJpeg(3));
  TempDir dir;
  // 5000 bytes after the end marker must not reach the stream.
  WriteFile(dir.File("t.jpg"), bytes + std::string(5000, 'x'));
  LoadedImage img;
  ASSERT_TRUE(LoadJpeg(dir.File("t.jpg"), LoadOptions{}, img));
  EXPECT_EQ(StreamOf(img), bytes);
}

// Finds the first start-of-frame marker: FF then C0 to CF, leaving out C4 (Huffman tables), C8
// (reserved) and CC (arithmetic conditioning).
size_t FindSof(const std::string& b) {
  for (size_t i = 2; i + 1 < b.size(); ++i) {
    if (uint8_t(b[i]) == 0xFF && (uint8_t(b[i + 1]) & 0xF0) == 0xC0 &&
        uint8_t(b[i + 1]) != 0xC4 && uint8_t(b[i + 1]) != 0xC8 &&
        uint8_t(b[i + 1]) != 0xCC) {
      return i;
    }
  }
  return std::string::npos;
}

TEST(JpegLoadEdges, HugeDeclaredSizeIsEmbeddedAsIs) {
  std::string b = EncodeJpeg(BaseJpeg(3));
  const size_t sof = FindSof(b);
  ASSERT_NE(sof, std::string::npos);
  // After marker, length and precision come height then width, two bytes each; both become 65535,
  // which the loader reports as is.
  b.replace(sof + 5, 4, "\xFF\xFF\xFF\xFF");
  TempDir dir;
  WriteFile(dir.File("h.jpg"), b);
  LoadedImage img;
  ASSERT_TRUE(LoadJpeg(dir.File("h.jpg"), LoadOptions{}, img));
  EXPECT_EQ(img.width, 65535);
  EXPECT_EQ(img.height, 65535);
}

// --- PNG ----------------------------------------------------------------

// kPalette has partial alpha; kPaletteRun makes indices 1 and 2 fully
// transparent; kPaletteSplit indices 0 and 2 (not one run); kKey is a
// grey or RGB key colour.
enum class Trns { kNone, kPalette, kPaletteRun, kPaletteSplit, kKey };

struct PngCase {
  std::string name;
  int color_type;
  int bit_depth;
  bool interlace;
  Trns trns;
  int phys_unit;
  // pHYs pixels per unit, per metre in the cases that state a unit.
  uint32_t ppm;
  // expected
  std::string filter;
  ColorSpace color_space;
  int bpc;
  bool soft_mask;
  double dpi;
  bool color_key = false;  // the IDAT data kept, tRNS as /Mask ranges
};

constexpr int G = PNG_COLOR_TYPE_GRAY, GA = PNG_COLOR_TYPE_GRAY_ALPHA,
              C = PNG_COLOR_TYPE_RGB, CA = PNG_COLOR_TYPE_RGB_ALPHA,
              P = PNG_COLOR_TYPE_PALETTE;
const std::string kFlate = "FlateDecode";
const std::string kRaw = "";

std::vector<PngCase> PngCases() {
  using CS = ColorSpace;
  const Trns N = Trns::kNone;
  // Columns: name, colour type, depth, interlace, tRNS kind, pHYs unit and value, then expected
  // filter, colour space, depth, soft mask, resolution and colour key. Non-interlaced data of 8
  // bits or less without alpha keeps FlateDecode; 16-bit, alpha and interlaced data are expected
  // decoded to 8 bits with an empty filter.
  return {
      {"gray1", G, 1, false, N, -1, 0, kFlate, CS::Gray, 1, false, 0},
      {"gray2", G, 2, false, N, -1, 0, kFlate, CS::Gray, 2, false, 0},
      {"gray4", G, 4, false, N, -1, 0, kFlate, CS::Gray, 4, false, 0},
      {"gray8", G, 8, false, N, -1, 0, kFlate, CS::Gray, 8, false, 0},
      {"gray16", G, 16, false, N, -1, 0, kRaw, CS::Gray, 8, false, 0},
      {"gray_alpha8", GA, 8, false, N, -1, 0, kRaw, CS::Gray, 8, true, 0},
      {"gray_alpha16", GA, 16, false, N, -1, 0, kRaw, CS::Gray, 8, true, 0},
      {"rgb8", C, 8, false, N, -1, 0, kFlate, CS::RGB, 8, false, 0},
      {"rgb16", C, 16, false, N, -1, 0, kRaw, CS::RGB, 8, false, 0},
      {"rgba8", CA, 8, false, N, -1, 0, kRaw, CS::RGB, 8, true, 0},
      {"rgba16", CA, 16, false, N, -1, 0, kRaw, CS::RGB, 8, true, 0},
      {"palette1", P, 1, false, N, -1, 0, kFlate, CS::Indexed, 1, false, 0},
      {"palette2", P, 2, false, N, -1, 0, kFlate, CS::Indexed, 2, false, 0},
      {"palette4", P, 4, false, N, -1, 0, kFlate, CS::Indexed, 4, false, 0},
      {"palette8", P, 8, false, N, -1, 0, kFlate, CS::Indexed, 8, false, 0},
      {"palette4_trns", P, 4, false, Trns::kPalette, -1, 0, kRaw, CS::RGB, 8,
       true, 0},
      {"palette8_trns_run", P, 8, false, Trns::kPaletteRun, -1, 0, kFlate,
       CS::Indexed, 8, false, 0, true},
      {"palette4_trns_run", P, 4, false, Trns::kPaletteRun, -1, 0, kRaw,
       CS::RGB, 8, true, 0},
      {"palette8_trns_split", P, 8, false, Trns::kPaletteSplit, -1, 0, kRaw,
       CS::RGB, 8, true, 0},
      {"rgb8_trns", C, 8, false, Trns::kKey, -1, 0, kFlate, CS::RGB, 8, false,
       0, true},
      {"gray4_trns", G, 4, false, Trns::kKey, -1, 0, kFlate, CS::Gray, 4, false,
       0, true},
      {"gray1_trns", G, 1, false, Trns::kKey, -1, 0, kFlate, CS::Gray, 1, false,
       0, true},
      {"rgb8_trns_interlaced", C, 8, true, Trns::kKey, -1, 0, kRaw, CS::RGB, 8,
       true, 0},
      {"rgb8_interlaced", C, 8, true, N, -1, 0, kRaw, CS::RGB, 8, false, 0},
      {"rgba8_interlaced", CA, 8, true, N, -1, 0, kRaw, CS::RGB, 8, true, 0},
      {"palette4_interlaced", P, 4, true, N, -1, 0, kRaw, CS::Indexed, 4, false,
       0},
      {"gray1_interlaced", G, 1, true, N, -1, 0, kRaw, CS::Gray, 1, false, 0},
      {"phys_144", C, 8, false, N, PNG_RESOLUTION_METER, 5669, kFlate, CS::RGB,
       8, false, 144},
      {"phys_100", P, 8, false, N, PNG_RESOLUTION_METER, 3937, kFlate,
       CS::Indexed, 8, false, 100},
      {"phys_unknown_unit", C, 8, false, N, PNG_RESOLUTION_UNKNOWN, 5669,
       kFlate, CS::RGB, 8, false, 0},
  };
}

PngFixture MakePng(const PngCase& c) {
  // A 19 × 13 patterned PNG of the case's type, depth and interlace.
  PngFixture f =
      qb::test::PatternPng(19, 13, c.color_type, c.bit_depth, c.interlace);
  // Partial palette alpha is expected as RGB plus a soft mask; a run of fully transparent entries
  // stays indexed with a colour key only at 8 bits, while the 4-bit run and the split pair also go
  // to RGB.
  if (c.trns == Trns::kPalette) {
    f.trns_alpha = {0, 128, 255, 64, 200};
  } else if (c.trns == Trns::kPaletteRun) {
    f.trns_alpha = {255, 0, 0};
  } else if (c.trns == Trns::kPaletteSplit) {
    f.trns_alpha = {0, 255, 0};
  } else if (c.trns == Trns::kKey) {
    const int ch = qb::test::PngChannels(c.color_type);
    // The key is the first pixel's own samples, so at least that pixel is transparent.
    f.trns_color.assign(f.samples.begin(), f.samples.begin() + ch);
  }
  f.phys_unit = c.phys_unit;
  // 5669 per metre is about 143.99 dpi and 3937 about 99.9998; the table expects 144 and 100.
  f.phys_x = f.phys_y = c.ppm;
  return f;
}

// The fixture's pixels at 8 bits: RGB and alpha.
void ExpectedPng(const PngFixture& f, std::vector<int>& rgb,
                 std::vector<int>& alpha) {
  // Per pixel, 8-bit RGB and an alpha of 255 unless the palette's tRNS entry, an alpha channel or
  // a matching key colour says otherwise.
  const int ch = qb::test::PngChannels(f.color_type);
  const int maxv = (1 << f.bit_depth) - 1;
  auto to8 = [&](int v) {
    // 16-bit values round (32768 gives 128); lower depths truncate (4-bit 7 gives 119), as
    // Interpret scales grey.
    return f.bit_depth == 16 ? (v * 255 + 32767) / 65535 : v * 255 / maxv;
  };
  for (int i = 0; i < f.width * f.height; ++i) {
    const uint16_t* s = &f.samples[size_t(i) * ch];
    int a = 255;
    if (f.color_type == P) {
      for (int c = 0; c < 3; ++c) rgb.push_back(f.palette[s[0] * 3 + c]);
      // Palette entries past the tRNS list stay opaque.
      if (s[0] < f.trns_alpha.size()) a = f.trns_alpha[s[0]];
    } else {
      const bool color = f.color_type & PNG_COLOR_MASK_COLOR;
      for (int c = 0; c < 3; ++c) rgb.push_back(to8(s[color ? c : 0]));
      if (f.color_type & PNG_COLOR_MASK_ALPHA) a = to8(s[ch - 1]);
      if (!f.trns_color.empty() &&
          std::equal(f.trns_color.begin(), f.trns_color.end(), s)) {
        a = 0;
      }
    }
    alpha.push_back(a);
  }
}

void PrintTo(const PngCase& c, std::ostream* os) { *os << c.name; }

class PngLoad : public testing::TestWithParam<PngCase> {};

TEST_P(PngLoad, FactsAndPixels) {
  const PngCase& c = GetParam();
  const PngFixture f = MakePng(c);
  TempDir dir;
  const std::string file = dir.File("a.png");
  WriteFile(file, EncodePng(f));
  std::vector<int> rgb, alpha;
  ExpectedPng(f, rgb, alpha);
  // 16-bit rounding may differ by one level.
  const int tolerance = c.bit_depth == 16 ? 1 : 0;

  // With the soft mask refused, the stream's colours must already show alpha composited over
  // white.
  for (bool allow_mask : {true, false}) {
    SCOPED_TRACE(allow_mask ? "soft mask allowed" : "no soft mask");
    LoadOptions opt;
    opt.allow_soft_mask = allow_mask;
    LoadedImage img;
    ASSERT_TRUE(LoadPng(file, opt, img));
    EXPECT_EQ(img.width, f.width);
    EXPECT_EQ(img.height, f.height);
    EXPECT_EQ(img.filter, c.filter);
    EXPECT_EQ(img.color_space, c.color_space);
    EXPECT_EQ(img.bits_per_component, c.bpc);
    EXPECT_EQ(!img.soft_mask.empty(), c.soft_mask && allow_mask);
    EXPECT_DOUBLE_EQ(img.dpi_x, c.dpi);
    EXPECT_DOUBLE_EQ(img.dpi_y, c.dpi);
    EXPECT_EQ(!img.color_key.empty(), c.color_key);
    EXPECT_TRUE(img.decode.empty());
    if (img.color_space == ColorSpace::Indexed) {
      // The palette is padded to all 2^bpc entries: 48 bytes at 4 bits.
      EXPECT_EQ(img.palette.size(), size_t(3) << c.bpc);
      EXPECT_EQ(img.palette_base, ColorSpace::RGB);
    }
    const Seen seen = Interpret(img);
    ASSERT_EQ(seen.rgb.size(), rgb.size());
    int bad = 0;
    // Stops after five bad samples to keep the output short.
    for (size_t i = 0; i < rgb.size() && bad < 5; ++i) {
      const int a = alpha[i / 3];
      // Without a soft mask, alpha must already be blended into the colours; with one, the raw
      // colours are compared and the mask is checked below.
      const int want = img.soft_mask.empty() ? Over(rgb[i], a) : rgb[i];
      // Partly transparent pixels get one more level of slack for compositing rounding.
      if (std::abs(int(seen.rgb[i]) - want) > tolerance + (a != 255)) {
        ADD_FAILURE() << "sample " << i << " got " << int(seen.rgb[i])
                      << " want " << want;
        ++bad;
      }
    }
    if (!img.soft_mask.empty()) {
      ASSERT_EQ(img.soft_mask.size(), alpha.size());
      for (size_t i = 0; i < alpha.size(); ++i) {
        EXPECT_LE(std::abs(int(img.soft_mask[i]) - alpha[i]), tolerance)
            << "pixel " << i;
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Variants, PngLoad, testing::ValuesIn(PngCases()),
                         [](const auto& info) { return info.param.name; });

// A case of the table above by name, so inputs picked from it stay what
// their names say when the table grows.
PngFixture PngNamed(const std::string& name) {
  // An unknown name records a failure and returns an empty fixture.
  for (const PngCase& c : PngCases())
    if (c.name == name) return MakePng(c);
  ADD_FAILURE() << "no PNG case " << name;
  return PngFixture{};
}

TEST(PngLoadEdges, OpaqueAlphaNeedsNoMask) {
  PngFixture f = qb::test::PatternPng(5, 4, CA);
  // Every alpha sample becomes 255.
  for (size_t i = 3; i < f.samples.size(); i += 4) f.samples[i] = 255;
  TempDir dir;
  WriteFile(dir.File("o.png"), EncodePng(f));
  LoadedImage img;
  ASSERT_TRUE(LoadPng(dir.File("o.png"), LoadOptions{}, img));
  EXPECT_TRUE(img.soft_mask.empty());
  // Opaque RGBA comes through as 5 × 4 pixels of plain 8-bit RGB.
  EXPECT_EQ(StreamOf(img).size(), size_t(5 * 4 * 3));
}

// --- GIF ----------------------------------------------------------------

struct GifCase {
  std::string name;
  int screen_w, screen_h, left, top;
  bool interlace;
  bool local_map;
  int background;
  int transparent;
};

std::vector<GifCase> GifCases() {
  // frame_past_screen puts a 19 × 17 frame at (3, 2) on a 12 × 10 screen, so the frame is clipped.
  return {
      {"plain", 19, 17, 0, 0, false, false, 0, -1},
      {"local_map", 19, 17, 0, 0, false, true, 0, -1},
      {"transparent", 19, 17, 0, 0, false, false, 0, 3},
      {"interlaced", 19, 17, 0, 0, true, false, 0, -1},
      {"interlaced_tall", 7, 40, 0, 0, true, false, 0, -1},
      {"offset_background", 25, 21, 3, 2, false, false, 5, -1},
      {"offset_transparent", 25, 21, 3, 2, true, false, 5, 7},
      {"frame_past_screen", 12, 10, 3, 2, false, false, 1, -1},
      // Screens far larger than the frame are made as they are written.
      {"large_screen", 1500, 800, 700, 300, true, false, 5, -1},
      {"frame_past_large_screen", 1500, 800, 1490, 790, false, false, 1, 7},
  };
}

GifFixture MakeGif(const GifCase& c) {
  GifFixture f;
  f.screen_width = c.screen_w;
  f.screen_height = c.screen_h;
  f.left = c.left;
  f.top = c.top;
  // Only interlaced_tall uses a 7 × 40 frame; every other case uses 19 × 17.
  f.width = c.name == "interlaced_tall" ? 7 : 19;
  f.height = c.name == "interlaced_tall" ? 40 : 17;
  f.interlace = c.interlace;
  f.local_map = c.local_map;
  f.background = c.background;
  f.transparent = c.transparent;
  // A 16-entry palette; the loader is expected to pad it to 256 entries.
  for (int i = 0; i < 16; ++i) {
    f.palette.push_back(uint8_t(i * 17));
    f.palette.push_back(uint8_t(255 - i * 13));
    f.palette.push_back(uint8_t((i * 71) % 256));
  }
  for (int y = 0; y < f.height; ++y) {
    for (int x = 0; x < f.width; ++x) {
      // Indices cycle through the 16 colours so that neighbouring pixels differ.
      f.indices.push_back(uint8_t((x + y * 5 + (y / 3)) % 16));
    }
  }
  return f;
}

void PrintTo(const GifCase& c, std::ostream* os) { *os << c.name; }

class GifLoad : public testing::TestWithParam<GifCase> {};

TEST_P(GifLoad, FirstFrameOnScreen) {
  const GifCase& c = GetParam();
  const GifFixture f = MakeGif(c);
  TempDir dir;
  WriteFile(dir.File("a.gif"), EncodeGif(f));
  LoadedImage img;
  ASSERT_TRUE(LoadGif(dir.File("a.gif"), LoadOptions{}, img));
  // The image is the whole logical screen, not just the frame.
  EXPECT_EQ(img.width, c.screen_w);
  EXPECT_EQ(img.height, c.screen_h);
  EXPECT_EQ(img.color_space, ColorSpace::Indexed);
  EXPECT_EQ(img.palette_base, ColorSpace::RGB);
  EXPECT_EQ(img.bits_per_component, 8);
  EXPECT_EQ(img.filter, "");
  EXPECT_EQ(img.dpi_x, 0);
  EXPECT_EQ(img.dpi_y, 0);
  EXPECT_TRUE(img.soft_mask.empty());
  ASSERT_EQ(img.palette.size(), size_t(256 * 3));
  EXPECT_TRUE(
      std::equal(f.palette.begin(), f.palette.end(), img.palette.begin()));
  if (c.transparent >= 0) {
    EXPECT_EQ(img.color_key, (std::vector<int>{c.transparent, c.transparent}));
  } else {
    EXPECT_TRUE(img.color_key.empty());
  }
  // Screens above 1 << 20 pixels are not held: 1500 × 800 = 1,200,000 is over, 25 × 21 is under.
  EXPECT_EQ(img.data->Bytes() == nullptr,
            size_t(c.screen_w) * c.screen_h > (size_t(1) << 20));
  // Outside the frame, the screen takes the transparent index when there is one, otherwise the
  // background index.
  const int fill = c.transparent >= 0 ? c.transparent : c.background;
  const std::string data = StreamOf(img);
  ASSERT_EQ(data.size(), size_t(c.screen_w) * c.screen_h);
  for (int y = 0; y < c.screen_h; ++y) {
    for (int x = 0; x < c.screen_w; ++x) {
      const int fx = x - f.left, fy = y - f.top;
      const bool inside = fx >= 0 && fy >= 0 && fx < f.width && fy < f.height;
      const int want = inside ? f.indices[size_t(fy) * f.width + fx] : fill;
      ASSERT_EQ(uint8_t(data[size_t(y) * c.screen_w + x]), want)
          << "at " << x << "," << y;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Variants, GifLoad, testing::ValuesIn(GifCases()),
                         [](const auto& info) { return info.param.name; });

GifCase GifNamed(const std::string& name) {
  for (const GifCase& c : GifCases())
    if (c.name == name) return c;
  ADD_FAILURE() << "no GIF case " << name;
  // An unknown name records a failure and falls back to the first case.
  return GifCases()[0];
}

// --- damaged and mistyped files ------------------------------------------

using Loader = bool (*)(const std::string&, const LoadOptions&, LoadedImage&);

struct BadCase {
  std::string name;
  Loader load;
  std::string bytes;
};

// Replaces IHDR's width and height, keeping the chunk's CRC right.
std::string PatchIhdr(std::string png, uint32_t w, uint32_t h) {
  // After the 8-byte signature, IHDR's length is at 8, type at 12, width at 16 and height at 20,
  // and the 13 data bytes end at 28; the CRC at 29 covers the 17 bytes of type and data.
  png.replace(16, 4, Be32(w));
  png.replace(20, 4, Be32(h));
  png.replace(29, 4, Be32(Crc32(png.substr(12, 17))));
  return png;
}

std::vector<BadCase> BadCases() {
  const std::string png = EncodePng(PngNamed("rgb8"));
  const std::string png_il = EncodePng(PngNamed("rgb8_interlaced"));
  const std::string png_pal = EncodePng(PngNamed("palette4"));
  const std::string jpg = EncodeJpeg(BaseJpeg(3));
  JpegFixture prog_f = BaseJpeg(3);
  prog_f.progressive = true;
  const std::string jpg_prog = EncodeJpeg(prog_f);
  const std::string gif = EncodeGif(MakeGif(GifNamed("plain")));
  const std::string gif_il = EncodeGif(MakeGif(GifNamed("interlaced")));

  std::vector<BadCase> v;
  // Adds one case for each cut length k, holding just the first k bytes and named with k.
  auto truncations = [&](const std::string& name, Loader load,
                         const std::string& b, std::vector<size_t> keep) {
    for (size_t k : keep) {
      v.push_back({name + "_cut_" + std::to_string(k), load, b.substr(0, k)});
    }
  };
  // For PNG, 8 keeps only the signature and 33 ends right after IHDR.
  truncations(
      "png", LoadPng, png,
      {1, 7, 8, 20, 33, 45, png.size() / 2, png.size() - 13, png.size() - 1});
  truncations("png_interlaced", LoadPng, png_il,
              {40, png_il.size() / 2, png_il.size() - 20, png_il.size() - 1});
  truncations("png_palette", LoadPng, png_pal,
              {50, png_pal.size() / 2, png_pal.size() - 1});
  // For JPEG, 2 is SOI alone; size - 2 drops the end marker and size - 1 half of it.
  truncations(
      "jpeg", LoadJpeg, jpg,
      {1, 2, 3, 4, 20, 200, jpg.size() / 2, jpg.size() - 2, jpg.size() - 1});
  truncations("jpeg_progressive", LoadJpeg, jpg_prog,
              {jpg_prog.size() / 3, jpg_prog.size() - 1});
  // For GIF, 6 is the signature alone and 13 ends after the screen descriptor.
  truncations("gif", LoadGif, gif,
              {1, 6, 13, 30, gif.size() / 2, gif.size() - 3, gif.size() - 2});
  truncations("gif_interlaced", LoadGif, gif_il,
              {gif_il.size() / 2, gif_il.size() - 3});

  for (auto [name, load] : std::vector<std::pair<std::string, Loader>>{
           {"jpeg", LoadJpeg}, {"png", LoadPng}, {"gif", LoadGif}}) {
    v.push_back({name + "_empty", load, ""});
    v.push_back({name + "_text", load, "hello, this is not an image\n"});
  }
  v.push_back({"png_as_jpeg", LoadJpeg, png});
  v.push_back({"gif_as_jpeg", LoadJpeg, gif});
  v.push_back({"jpeg_as_png", LoadPng, jpg});
  v.push_back({"gif_as_png", LoadPng, gif});
  v.push_back({"png_as_gif", LoadGif, png});
  v.push_back({"jpeg_as_gif", LoadGif, jpg});

  // IHDR sizes: 100000 square, a near-maximal interlaced width, zero width, and 400 columns over
  // data written for 19.
  v.push_back({"png_huge", LoadPng, PatchIhdr(png, 100000, 100000)});
  v.push_back(
      {"png_interlaced_huge", LoadPng, PatchIhdr(png_il, 0x7FFFFFFF, 70000)});
  v.push_back({"png_zero_width", LoadPng, PatchIhdr(png, 0, 13)});
  v.push_back({"png_wider_than_data", LoadPng, PatchIhdr(png, 400, 13)});
  // 23 x 30,966,784 16-bit grey pixels stated, a 12-byte IDAT: refused
  // before the rows are allocated, not once they are.
  v.push_back(
      {"png_decoded_rows_beyond_idat", LoadPng,
       test::ReadFile(QB_SOURCE_DIR "/fuzz/corpus/png/out-of-proportion/"
                                    "tall-16-bit-grey-short-idat.png")});
  {
    std::string b = png;  // an IDAT byte flipped: CRC and stream break
    // Ten bytes past the type's first letter is the sixth data byte.
    b[png.find("IDAT") + 10] ^= 0x55;
    v.push_back({"png_idat_corrupt", LoadPng, b});
  }
  {
    std::string b = png;  // IDAT claims more bytes than the file holds
    // The length field is the four bytes before the type.
    const size_t at = png.find("IDAT") - 4;
    b.replace(at, 4, Be32(0x00FFFFFF));
    v.push_back({"png_idat_length", LoadPng, b});
  }
  // An ancillary chunk right after IHDR claiming about a gigabyte, as in
  // libpng's crasher files: refused before anything of that size is made.
  for (const char* type :
       {"iTXt", "tEXt", "zTXt", "pCAL", "sCAL", "sPLT", "juNK", "pHYs"}) {
    std::string b = png;
    // Inserted after IHDR: length, type, four body bytes and a zero CRC; the file ends long before
    // the stated length.
    b.insert(33, Be32(0x3FFFFFFF) + type + "abcd" + Be32(0));
    v.push_back({std::string("png_huge_") + type, LoadPng, b});
  }
  {
    std::string b = png_pal;  // palette image without its PLTE
    const size_t at = b.find("PLTE") - 4;
    // Only the low two bytes of the length are read, enough for a small palette; the erase removes
    // length, type, data and CRC.
    const uint32_t len = uint32_t(uint8_t(b[at + 2])) << 8 | uint8_t(b[at + 3]);
    b.erase(at, 12 + len);
    v.push_back({"png_palette_missing", LoadPng, b});
  }

  const size_t sof = FindSof(jpg);
  auto jpg_with = [&](size_t at, const std::string& s) {
    std::string b = jpg;
    b.replace(at, s.size(), s);
    return b;
  };
  // sof + 1 is the marker code: C3 is lossless Huffman and CB lossless arithmetic.
  v.push_back({"jpeg_lossless", LoadJpeg, jpg_with(sof + 1, "\xC3")});
  v.push_back(
      {"jpeg_lossless_arithmetic", LoadJpeg, jpg_with(sof + 1, "\xCB")});
  // sof + 4 is the sample precision, set to 12.
  v.push_back({"jpeg_12_bit", LoadJpeg, jpg_with(sof + 4, "\x0C")});
  // A height of zero, which defers the height to a DNL marker.
  v.push_back({"jpeg_height_zero_dnl", LoadJpeg,
               jpg_with(sof + 5, std::string("\0\0", 2))});
  // Everything before the frame header, then an end marker.
  v.push_back({"jpeg_no_sof", LoadJpeg, jpg.substr(0, sof) + "\xFF\xD9"});
  // Byte 2, the start of the first segment's marker, becomes E0.
  v.push_back({"jpeg_bad_start", LoadJpeg, jpg_with(2, "\xE0")});

  {
    GifCase big = GifNamed("plain");
    big.screen_w = big.screen_h = 65535;
    v.push_back({"gif_huge_screen", LoadGif, EncodeGif(MakeGif(big))});
  }
  {
    std::string b = gif;  // screen left empty, frame declares 65535 x 65535
    b.replace(6, 4, std::string(4, '\0'));
    // The frame descriptor is the first ',' past the 13-byte header and screen descriptor and the
    // 48-byte global colour table; width and height sit at 5 to 8.
    const size_t desc = b.find(',', 13 + 16 * 3);
    b.replace(desc + 5, 4, "\xFF\xFF\xFF\xFF");
    v.push_back({"gif_huge_frame", LoadGif, b});
  }
  return v;
}

void PrintTo(const BadCase& c, std::ostream* os) { *os << c.name; }

class DamagedLoad : public testing::TestWithParam<BadCase> {};

TEST_P(DamagedLoad, Refused) {
  const BadCase& c = GetParam();
  TempDir dir;
  WriteFile(dir.File("bad"), c.bytes);
  LoadedImage img;
  // Every case in the table must be refused.
  EXPECT_FALSE(c.load(dir.File("bad"), LoadOptions{}, img));
}

INSTANTIATE_TEST_SUITE_P(Files, DamagedLoad, testing::ValuesIn(BadCases()),
                         [](const auto& info) { return info.param.name; });

// Chunks that the loader does not use cost no memory of their size, however
// large: the pixels come through as without them.
TEST(PngLoadEdges, LargeTextChunksAreSkipped) {
  const std::string plain = EncodePng(PngNamed("rgb8"));
  std::string b = plain;
  for (const char* type : {"tEXt", "zTXt", "iTXt"}) {
    const std::string body =
        "Comment" + std::string(1, '\0') + std::string(3 << 20, 'x');
    b.insert(33, PngChunk(type, body));
  }
  TempDir dir;
  WriteFile(dir.File("plain.png"), plain);
  WriteFile(dir.File("text.png"), b);
  LoadedImage a, t;
  ASSERT_TRUE(LoadPng(dir.File("plain.png"), LoadOptions{}, a));
  ASSERT_TRUE(LoadPng(dir.File("text.png"), LoadOptions{}, t));
  EXPECT_EQ(t.width, a.width);
  EXPECT_EQ(t.decode_parms, a.decode_parms);
  // Compared inflated, since only the pixel data must match.
  EXPECT_EQ(Inflate(StreamOf(t)), Inflate(StreamOf(a)));
}

// A zlib stream of `blocks` MiB of zeros, made from two compressed blocks:
// after a full flush every block compresses to the same bytes.
std::string ZeroStream(uint64_t blocks) {
  const std::string zeros(1 << 20, '\0');
  z_stream z{};
  // Level 9, a 32 KiB window, memory level 9, run-length strategy.
  EXPECT_EQ(deflateInit2(&z, 9, Z_DEFLATED, 15, 9, Z_RLE), Z_OK);
  std::string out[3];
  for (int i = 0; i < 3; ++i) {
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(zeros.data()));
    // Two full-flush passes over 1 MiB of zeros, then a finishing call with no input: out[0]
    // carries the zlib header, out[1] the repeatable block, out[2] the final block and trailer.
    z.avail_in = i < 2 ? uInt(zeros.size()) : 0;
    char buf[1 << 16];
    do {
      z.next_out = reinterpret_cast<Bytef*>(buf);
      z.avail_out = sizeof buf;
      deflate(&z, i < 2 ? Z_FULL_FLUSH : Z_FINISH);
      out[i].append(buf, sizeof buf - z.avail_out);
    } while (z.avail_out == 0);
  }
  deflateEnd(&z);
  std::string stream = out[0];
  // out[0] already holds the first MiB, so blocks - 1 copies of out[1] follow.
  for (uint64_t i = 1; i < blocks; ++i) stream += out[1];
  // Adler-32 of n zeros: the first sum stays 1, the second is n.
  const uint64_t n = blocks << 20;
  // Deflate's own trailer counts only 2 MiB, so its last four bytes give way to the checksum of n
  // zeros.
  return stream + out[2].substr(0, out[2].size() - 4) +
         Be32(uint32_t((n % 65521) << 16 | 1));
}

// Pass-through data is checked a row at a time, so a page far beyond the
// decoded-size bound loads when its IDAT data really holds every row.
TEST(PngLoadEdges, PassThroughBeyondTheDecodedBound) {
  // Grey 8-bit rows take 32767 bytes plus a filter byte, 32 KiB; 36864 of them make 1152 MiB,
  // exactly ZeroStream(1152), with every filter byte zero.
  const uint32_t width = 32767, height = 36864;  // 1152 MiB with filters
  const std::string idat = ZeroStream(1152);
  // IHDR data: depth 8, colour type 0 (grey), then zero compression, filter and interlace.
  const std::string png = "\x89PNG\r\n\x1a\n" +
                          PngChunk("IHDR", Be32(width) + Be32(height) +
                                               std::string("\x08\0\0\0\0", 5)) +
                          PngChunk("IDAT", idat) + PngChunk("IEND", "");
  TempDir dir;
  WriteFile(dir.File("big.png"), png);
  LoadedImage img;
  ASSERT_TRUE(LoadPng(dir.File("big.png"), LoadOptions{}, img));
  EXPECT_EQ(img.width, int(width));
  EXPECT_EQ(img.height, int(height));
  EXPECT_EQ(img.filter, "FlateDecode");
  EXPECT_EQ(StreamOf(img), idat);

  // Eleven times as wide over the same data: more than the data can hold.
  std::string forged = png;
  // 360437 columns need eleven times the rows' bytes; the CRC is recomputed as in PatchIhdr.
  forged.replace(16, 4, Be32(width * 11));
  forged.replace(29, 4, Be32(Crc32(forged.substr(12, 17))));
  WriteFile(dir.File("forged.png"), forged);
  EXPECT_FALSE(LoadPng(dir.File("forged.png"), LoadOptions{}, img));
}

TEST(DamagedLoadEdges, MissingFile) {
  TempDir dir;
  LoadedImage img;
  EXPECT_FALSE(LoadJpeg(dir.File("none.jpg"), LoadOptions{}, img));
  EXPECT_FALSE(LoadPng(dir.File("none.png"), LoadOptions{}, img));
  EXPECT_FALSE(LoadGif(dir.File("none.gif"), LoadOptions{}, img));
}

// Deterministic byte damage over every fixture kind: a load may succeed or
// fail, but it returns; a successful one describes a page and writes its
// whole stream, and some damage of every kind is refused.
TEST(DamagedLoadEdges, MutatedFilesReturn) {
  JpegFixture exif = BaseJpeg(3);
  exif.progressive = true;
  exif.app1 = qb::test::ExifResolution(true, 300, 1, 300, 1, 2);
  const BadCase seeds[] = {
      {"jpeg", LoadJpeg, EncodeJpeg(BaseJpeg(3))},
      {"jpeg_progressive_exif", LoadJpeg, EncodeJpeg(exif)},
      {"png_rgb8", LoadPng, EncodePng(PngNamed("rgb8"))},
      {"png_palette8_trns_split", LoadPng,
       EncodePng(PngNamed("palette8_trns_split"))},
      {"png_palette4_trns", LoadPng, EncodePng(PngNamed("palette4_trns"))},
      {"gif_offset_transparent", LoadGif,
       EncodeGif(MakeGif(GifNamed("offset_transparent")))},
  };
  TempDir dir;
  const std::string file = dir.File("m");
  // A fixed seed makes the same damage on every run.
  uint32_t state = 12345;
  auto next = [&] {
    // A linear congruential step; dropping the low eight bits skips its shortest-period bits.
    state = state * 1103515245u + 12345u;
    return state >> 8;
  };
  for (const BadCase& seed : seeds) {
    SCOPED_TRACE(seed.name);
    int refused = 0;
    for (int round = 0; round < 60; ++round) {
      std::string b = seed.bytes;
      // One to four bytes are overwritten per round.
      const int flips = 1 + next() % 4;
      for (int i = 0; i < flips; ++i) {
        // Headers matter most: favour the first hundred bytes.
        const size_t at = next() % 2 ? next() % std::min<size_t>(100, b.size())
                                     : next() % b.size();
        // A third of the writes put FF, the byte that starts JPEG markers.
        b[at] = char(next() % 3 == 0 ? 0xFF : next());
      }
      WriteFile(file, b);
      LoadedImage img;
      if (!seed.load(file, LoadOptions{}, img)) {
        ++refused;
        continue;
      }
      EXPECT_GT(img.width, 0) << round;
      EXPECT_GT(img.height, 0) << round;
      ASSERT_TRUE(img.data) << round;
      StringSink sink;
      // A loaded image must write its stream without error and must not write an empty one.
      EXPECT_TRUE(img.data->Write(sink)) << round;
      EXPECT_FALSE(sink.bytes.empty()) << round;
    }
    // Sixty rounds must hit at least one refusal for each seed.
    EXPECT_GT(refused, 0);
  }
}

// --- through the writer and independent readers ---------------------------

// Writes a one-page document holding the image at its natural size.
bool MakePdf(const std::string& type, const std::string& src,
             const std::string& pdf, const std::string& version) {
  try {
    PdfPtr p = PDF_new();
    PDF_set_parameter(p.get(), "compatibility", version);
    if (PDF_open_file(p.get(), pdf) != 1) return false;
    PDF_begin_page(p.get(), 100, 100);
    const int image = PDF_load_image(p.get(), type, src, 0, "");
    if (image < 0) return false;
    PDF_fit_image(p.get(), image, 0, 0, "adjustpage");
    PDF_close_image(p.get(), image);
    PDF_end_page(p.get());
    PDF_close(p.get());
    return true;
  } catch (const PdfError& e) {
    // Any PdfError is recorded as a failure with its number.
    ADD_FAILURE() << e.number() << " " << e.what();
    return false;
  }
}

// Reader tests need both tools on the path and are skipped otherwise.
bool HaveReaders() {
  return qb::test::HaveTool("qpdf") && qb::test::HaveTool("mutool");
}

// qpdf finds the file clean, the page has the image's natural size and the
// image streams carry the expected filters; returns the rendering at the
// image's resolution.
qb::test::Raster CheckDocument(const std::string& pdf, int width, int height,
                               double dpi_x, double dpi_y,
                               const std::string& filter, bool soft_mask) {
  std::string qpdf;
  EXPECT_TRUE(qb::test::QpdfCheck(pdf, &qpdf)) << qpdf;
  const auto boxes = qb::test::PageBoxes(pdf);
  // No resolution counts as 72 dpi, one pixel per point; at 144 dpi a 19-pixel width is 9.5
  // points.
  const double rx = dpi_x > 0 ? dpi_x : 72, ry = dpi_y > 0 ? dpi_y : 72;
  EXPECT_EQ(boxes.size(), 1u);
  if (boxes.size() == 1) {
    EXPECT_NEAR(boxes[0].width, width * 72.0 / rx, 0.01);
    EXPECT_NEAR(boxes[0].height, height * 72.0 / ry, 0.01);
  }
  const auto filters = qb::test::ImageFilters(pdf);
  // A soft mask adds a second image stream.
  EXPECT_EQ(filters.size(), soft_mask ? 2u : 1u);
  EXPECT_NE(std::find(filters.begin(), filters.end(), filter), filters.end())
      << "no image with filter " << filter;
  // Unequal resolutions return an empty raster, which callers take as nothing to compare.
  if (rx != ry) return {};
  qb::test::Raster r = qb::test::RenderPage(pdf, 1, rx);
  EXPECT_EQ(r.width, width);
  EXPECT_EQ(r.height, height);
  return r;
}

TEST_P(PngLoad, ThroughReaders) {
  if (!HaveReaders()) GTEST_SKIP() << "qpdf or mutool missing";
  const PngCase& c = GetParam();
  const PngFixture f = MakePng(c);
  TempDir dir;
  WriteFile(dir.File("a.png"), EncodePng(f));
  std::vector<int> rgb, alpha;
  ExpectedPng(f, rgb, alpha);
  for (const std::string version : {"1.4", "1.3"}) {
    SCOPED_TRACE("PDF " + version);
    const std::string pdf = dir.File("a" + version + ".pdf");
    ASSERT_TRUE(MakePdf("png", dir.File("a.png"), pdf, version));
    // PDF 1.3 carries no soft mask, so only 1.4 expects one; either way the render must match
    // compositing over white.
    const bool mask = c.soft_mask && version == "1.4";
    const qb::test::Raster r =
        CheckDocument(pdf, f.width, f.height, c.dpi, c.dpi,
                      c.filter.empty() ? kFlate : c.filter, mask);
    if (r.width != f.width || r.height != f.height) continue;
    int bad = 0;
    for (size_t i = 0; i < rgb.size() && bad < 5; ++i) {
      const int a = alpha[i / 3];
      const int want = Over(rgb[i], a);
      // Partly transparent pixels may differ by two more levels.
      const int tolerance = (c.bit_depth == 16 ? 1 : 0) + (a != 255 ? 2 : 0);
      if (std::abs(int(r.rgb[i]) - want) > tolerance) {
        ADD_FAILURE() << "sample " << i << " got " << int(r.rgb[i]) << " want "
                      << want;
        ++bad;
      }
    }
  }
}

TEST_P(GifLoad, ThroughReaders) {
  if (!HaveReaders()) GTEST_SKIP() << "qpdf or mutool missing";
  const GifCase& c = GetParam();
  const GifFixture f = MakeGif(c);
  TempDir dir;
  WriteFile(dir.File("a.gif"), EncodeGif(f));
  const std::string pdf = dir.File("a.pdf");
  ASSERT_TRUE(MakePdf("gif", dir.File("a.gif"), pdf, "1.4"));
  const qb::test::Raster r =
      CheckDocument(pdf, c.screen_w, c.screen_h, 0, 0, kFlate, false);
  if (r.width != c.screen_w || r.height != c.screen_h) return;
  const int fill = c.transparent >= 0 ? c.transparent : c.background;
  int bad = 0;
  for (int y = 0; y < c.screen_h && bad < 5; ++y) {
    for (int x = 0; x < c.screen_w && bad < 5; ++x) {
      const int fx = x - f.left, fy = y - f.top;
      const bool inside = fx >= 0 && fy >= 0 && fx < f.width && fy < f.height;
      const int index = inside ? f.indices[size_t(fy) * f.width + fx] : fill;
      for (int k = 0; k < 3; ++k) {
        // The transparent index renders as white page.
        const int want =
            index == c.transparent ? 255 : f.palette[index * 3 + k];
        const int got = r.rgb[(size_t(y) * c.screen_w + x) * 3 + k];
        if (got != want) {
          ADD_FAILURE() << "at " << x << "," << y << " channel " << k << " got "
                        << got << " want " << want;
          ++bad;
        }
      }
    }
  }
}

TEST_P(JpegLoad, ThroughReaders) {
  if (!HaveReaders()) GTEST_SKIP() << "qpdf or mutool missing";
  const JpegCase& c = GetParam();
  TempDir dir;
  const std::string bytes = EncodeJpeg(c.make());
  WriteFile(dir.File("a.jpg"), bytes);
  const std::string pdf = dir.File("a.pdf");
  ASSERT_TRUE(MakePdf("jpeg", dir.File("a.jpg"), pdf, "1.4"));
  const qb::test::Raster r =
      CheckDocument(pdf, 21, 15, c.dpi_x, c.dpi_y, "DCTDecode", false);
  // The embedded stream is the file itself.
  EXPECT_NE(qb::test::ReadFile(pdf).find(bytes), std::string::npos);
  // CMYK colours are not compared; others must stay within a mean of 2 and at most 16 of the
  // reference decode.
  if (r.width != 21 || r.height != 15 || c.color_space == ColorSpace::CMYK) {
    return;
  }
  const qb::test::Image8 ref = qb::test::DecodeJpeg(bytes);
  double total = 0;
  int worst = 0;
  for (int y = 0; y < 15; ++y) {
    for (int x = 0; x < 21; ++x) {
      for (int k = 0; k < 3; ++k) {
        const int want = ref.At(x, y, ref.channels == 1 ? 0 : k);
        const int d = std::abs(int(r.rgb[(size_t(y) * 21 + x) * 3 + k]) - want);
        total += d;
        worst = std::max(worst, d);
      }
    }
  }
  EXPECT_LT(total / (21 * 15 * 3), 2.0);
  EXPECT_LE(worst, 16);
}

// Adobe CMYK is stored inverted: blank paper must render white and full
// black ink dark, which only holds when /Decode undoes the inversion.
TEST(JpegThroughReaders, AdobeCmykRendersRightWayRound) {
  if (!HaveReaders()) GTEST_SKIP() << "qpdf or mutool missing";
  JpegFixture f;
  f.image.width = 32;
  f.image.height = 16;
  f.image.channels = 4;
  f.adobe = true;
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 32; ++x) {
      const bool ink = x >= 16;
      for (int k = 0; k < 4; ++k) {
        // Paper is 255 on every channel; the right half has 0 only in the fourth channel, which
        // under the Adobe inversion is full black.
        f.image.samples.push_back(uint8_t(ink && k == 3 ? 0 : 255));
      }
    }
  }
  TempDir dir;
  WriteFile(dir.File("c.jpg"), EncodeJpeg(f));
  const std::string pdf = dir.File("c.pdf");
  ASSERT_TRUE(MakePdf("jpeg", dir.File("c.jpg"), pdf, "1.4"));
  const qb::test::Raster r =
      CheckDocument(pdf, 32, 16, 0, 0, "DCTDecode", false);
  ASSERT_EQ(r.width, 32);
  // x = 4 lies in the paper half, x = 27 in the ink half.
  EXPECT_GT(r.R(4, 8) + r.G(4, 8) + r.B(4, 8), 3 * 230);
  EXPECT_LT(r.R(27, 8) + r.G(27, 8) + r.B(27, 8), 3 * 80);
}

TEST(DamagedThroughWriter, RefusedImageGivesMinusOne) {
  TempDir dir;
  WriteFile(dir.File("bad.png"), EncodeJpeg(BaseJpeg(3)));
  PdfPtr p = PDF_new();
  ASSERT_EQ(PDF_open_file(p.get(), dir.File("out.pdf")), 1);
  PDF_begin_page(p.get(), 100, 100);
  // The PNG and GIF loaders reject the JPEG bytes, while the jpeg type loads them whatever the
  // file is named.
  EXPECT_EQ(PDF_load_image(p.get(), "png", dir.File("bad.png"), 0, ""), -1);
  EXPECT_EQ(PDF_load_image(p.get(), "gif", dir.File("bad.png"), 0, ""), -1);
  EXPECT_GE(PDF_load_image(p.get(), "jpeg", dir.File("bad.png"), 0, ""), 0);
}

}  // namespace
}  // namespace qb::pdf
