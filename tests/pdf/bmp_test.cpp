// BMP reader: a table of generated files, each checked field by field and
// byte by byte, and a table of damaged files that must be refused.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "pdf/image/image.h"
#include "pdf/image/page_buffers.h"
#include "support/fixtures_bmp_tiff.h"
#include "support/pdf_check.h"
#include "support/test_support.h"

namespace qb::pdf {
namespace {

using test::BmpFixture;
using test::BmpTiffPattern;
using test::EncodeBmp;

// Builds n palette entries of three bytes each (red, green, blue), letting uint8_t wrap large
// products. Entry 0 is 7, 255, 0 and entry 1 is 60, 226, 3, so neighbouring indices differ in
// every channel.
std::vector<uint8_t> PaletteOf(int n) {
  std::vector<uint8_t> p;
  for (int i = 0; i < n; ++i) {
    p.push_back(uint8_t(i * 53 + 7));
    p.push_back(uint8_t(255 - i * 29));
    p.push_back(uint8_t(i * i * 3));
  }
  return p;
}

// Each pixel's index is (x / 2 + 3y + (x·y mod 5)) mod colours, so it always lies inside the
// palette. At x = 3, y = 1 with two colours that is (1 + 3 + 3) mod 2 = 1. With one colour every
// index is 0. Pixels are stored row after row, width per row.
BmpFixture Indexed(int bits, int width, int height, int colours) {
  BmpFixture f;
  f.width = width;
  f.height = height;
  f.bits = bits;
  f.palette = PaletteOf(colours);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      f.pixels.push_back(uint32_t((x / 2 + y * 3 + (x * y) % 5) % colours));
  return f;
}

// 0xRRGGBB per pixel.
uint32_t PatternRgb(int x, int y) {
  // Channel 0 of the shared pattern goes to the top byte and channel 2 to the low byte.
  return uint32_t(BmpTiffPattern(x, y, 0)) << 16 |
         uint32_t(BmpTiffPattern(x, y, 1)) << 8 | BmpTiffPattern(x, y, 2);
}

// Packs with the given depth; masks scale each channel to 8 bits.
BmpFixture Direct(int bits, int width, int height,
                  std::vector<uint32_t> masks = {}) {
  BmpFixture f;
  f.width = width;
  f.height = height;
  f.bits = bits;
  // The masks are kept on the fixture as given. Whether they are honoured depends on compression
  // and header size, which ExpectedFor decides.
  f.masks = masks;
  // 24-bit pixels are the RGB pattern itself. 16-bit pixels come from a separate pattern: at x =
  // 1, y = 1 it gives 977 + 4111 = 0x13E0, read through whatever masks apply. 32-bit pixels add
  // (31x + 17y) mod 256 in the top byte, which is alpha only where a fourth mask names it.
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const uint32_t rgb = PatternRgb(x, y);
      if (bits == 24) {
        f.pixels.push_back(rgb);
      } else if (bits == 16) {
        f.pixels.push_back(uint32_t((x * 977 + y * 4111) & 0xFFFF));
      } else {
        f.pixels.push_back(rgb | uint32_t((x * 31 + y * 17) & 0xFF) << 24);
      }
    }
  }
  return f;
}

// Moves the masked field down to bit 0 and stretches it from 0..max to 0..255 with rounding. For
// mask 0x7C00 and a field of 16, max is 31 and (16·255 + 15) / 31 = 132. A zero mask must return
// first, because the shift loop looks for a set bit and would never stop.
uint8_t Scale(uint32_t px, uint32_t mask) {
  if (!mask) return 0;
  int shift = 0;
  while (!((mask >> shift) & 1)) ++shift;
  const uint64_t max = mask >> shift, v = (px & mask) >> shift;
  return uint8_t((v * 255 + max / 2) / max);
}

// The result a fixture must produce. The bytes follow the fixture's own pixel order, and soft_mask
// holds one byte per pixel only when an alpha mask is in use.
struct Expected {
  ColorSpace space = ColorSpace::RGB;
  int bpc = 8;
  std::vector<uint8_t> palette;  // padded to the full depth
  std::vector<uint8_t> bytes;
  std::vector<uint8_t> soft_mask;
  double dpi_x = 0, dpi_y = 0;
};

// What the reader should make of a fixture, worked out from its pixels.
Expected ExpectedFor(const BmpFixture& f, bool rle) {
  Expected e;
  // RLE output is one 8-bit index per pixel, while plain indexed files keep their depth. The
  // palette is zero-padded to all 2^bits entries (11 colours at 4 bits give 48 bytes), and rows
  // are packed most significant bit first with no BMP row padding.
  if (f.bits <= 8) {
    e.space = ColorSpace::Indexed;
    e.bpc = rle ? 8 : f.bits;
    e.palette = f.palette;
    e.palette.resize(size_t(3) << f.bits, 0);
    const int bits = e.bpc;
    // Each row is rounded up to whole bytes: 13 pixels at 1 bit take (13 + 7) / 8 = 2 bytes.
    const size_t row = (size_t(f.width) * bits + 7) / 8;
    e.bytes.assign(row * f.height, 0);
    for (int y = 0; y < f.height; ++y)
      for (int x = 0; x < f.width; ++x) {
        const size_t bit = size_t(x) * bits;
        // Shifting by 8 − bits − bit % 8 puts earlier pixels in higher bits. At 4 bits, x = 0
        // lands in the high nibble (shift 4) and x = 1 in the low nibble (shift 0). At 1 bit, x =
        // 9 goes to byte 1 with shift 6.
        e.bytes[y * row + bit / 8] |=
            uint8_t(f.pixels[size_t(y) * f.width + x] << (8 - bits - bit % 8));
      }
    return e;
  }
  // These defaults apply when no masks count: 8 bits per channel with no alpha for 24 and 32 bits,
  // so a 32-bit file's fourth byte is dropped, and 5-5-5 for 16 bits.
  uint32_t r = 0xFF0000, g = 0xFF00, b = 0xFF, a = 0;
  if (f.bits == 16) {
    r = 0x7C00, g = 0x03E0, b = 0x1F;
  }
  // Masks count only with compression 3 or a header of 56 bytes or more. Colour masks replace the
  // defaults only under compression 3, while a fourth mask gives alpha in either case. So a
  // 108-byte header without compression 3 keeps 8-bit colour but gains alpha.
  if (!f.masks.empty() && (f.compression == 3 || f.header_size >= 56)) {
    if (f.compression == 3) r = f.masks[0], g = f.masks[1], b = f.masks[2];
    if (f.masks.size() > 3) a = f.masks[3];
  }
  for (uint32_t px : f.pixels) {
    // 24-bit pixels are copied byte for byte. Every other direct depth goes through Scale, and a
    // soft-mask byte is added per pixel only when an alpha mask is set.
    if (f.bits == 24) {
      e.bytes.push_back(uint8_t(px >> 16));
      e.bytes.push_back(uint8_t(px >> 8));
      e.bytes.push_back(uint8_t(px));
    } else {
      e.bytes.push_back(Scale(px, r));
      e.bytes.push_back(Scale(px, g));
      e.bytes.push_back(Scale(px, b));
      if (a) e.soft_mask.push_back(Scale(px, a));
    }
  }
  return e;
}

// One table row: the name becomes the test's suffix, and make builds a fresh fixture each time it
// is called.
struct BmpCase {
  std::string name;
  std::function<BmpFixture()> make;
};

class BmpLoad : public ::testing::TestWithParam<BmpCase> {};

TEST_P(BmpLoad, FieldsAndBytes) {
  // The fixture is written to disk and loaded with default options, which hold the decoded pixels
  // in memory.
  const BmpFixture f = GetParam().make();
  test::TempDir dir;
  const std::string path = dir.File("image.bmp");
  test::WriteFile(path, EncodeBmp(f));
  LoadedImage img;
  ASSERT_TRUE(LoadBmp(path, LoadOptions(), img));
  // Compression 1 and 2 are RLE8 and RLE4, whose indices come out one per byte.
  const Expected e = ExpectedFor(f, f.compression == 1 || f.compression == 2);
  EXPECT_EQ(img.width, f.width);
  EXPECT_EQ(img.height, f.height);
  // Neither a filter nor a decode array is expected, so the bytes compared at the end are the
  // samples themselves.
  EXPECT_EQ(img.filter, "");
  EXPECT_EQ(img.decode, "");
  EXPECT_EQ(img.color_space, e.space);
  EXPECT_EQ(img.bits_per_component, e.bpc);
  EXPECT_EQ(img.palette, e.palette);
  // Resolution is pixels per metre times 0.0254 metres per inch: 11811 gives 299.9994 dpi and 3780
  // gives 96.012.
  EXPECT_NEAR(img.dpi_x, f.ppm_x * 0.0254, 1e-9);
  EXPECT_NEAR(img.dpi_y, f.ppm_y * 0.0254, 1e-9);
  EXPECT_EQ(img.soft_mask, e.soft_mask);
  ASSERT_TRUE(img.data);
  EXPECT_EQ(test::StreamBytes(*img.data), e.bytes);
}

// A bitmap larger than may be held is read a row at a time when written:
// the same facts, rows and soft mask as when it is held. RLE data, which
// runs bottom-up and may skip rows, keeps only its runs.
TEST_P(BmpLoad, ReadAsWrittenBeyondTheHeldSize) {
  // The same file is loaded twice. Default options hold it, while a limit of one byte forces the
  // row-at-a-time form.
  const BmpFixture f = GetParam().make();
  test::TempDir dir;
  const std::string path = dir.File("image.bmp");
  test::WriteFile(path, EncodeBmp(f));
  LoadedImage held, streamed;
  ASSERT_TRUE(LoadBmp(path, LoadOptions(), held));
  LoadOptions opt;
  opt.max_decoded_in_memory = 1;
  ASSERT_TRUE(LoadBmp(path, opt, streamed));
  const bool rle = f.compression == 1 || f.compression == 2;
  // A null Bytes() shows that nothing was held in memory.
  EXPECT_EQ(streamed.data->Bytes(), nullptr);
  EXPECT_EQ(streamed.color_space, held.color_space);
  EXPECT_EQ(streamed.bits_per_component, held.bits_per_component);
  EXPECT_EQ(streamed.palette, held.palette);
  EXPECT_EQ(streamed.dpi_x, held.dpi_x);
  EXPECT_EQ(test::StreamBytes(*streamed.data), test::StreamBytes(*held.data));
  // RLE images are indexed and carry no alpha, so only their colour facts and bytes are compared.
  if (rle) return;
  // When streamed, alpha goes to the separate soft_mask_data stream instead of the in-memory
  // soft_mask vector. Its bytes must equal the held mask, or be empty when there is none.
  EXPECT_TRUE(streamed.soft_mask.empty());
  EXPECT_EQ(streamed.soft_mask_data
                ? test::StreamBytes(*streamed.soft_mask_data)
                : std::vector<uint8_t>(),
            held.soft_mask);
}

std::vector<BmpCase> Cases() {
  std::vector<BmpCase> c;
  c.push_back({"Bits1", [] { return Indexed(1, 13, 5, 2); }});
  // A single palette entry makes every index 0, and the palette is still padded to the two entries
  // a 1-bit depth allows.
  c.push_back({"Bits1OnePaletteEntry", [] {
                 BmpFixture f = Indexed(1, 9, 3, 1);
                 return f;
               }});
  c.push_back({"Bits2", [] { return Indexed(2, 11, 4, 4); }});
  // Eleven colours at 4 bits check the padding of a palette shorter than 16 entries.
  c.push_back({"Bits4ShortPalette", [] { return Indexed(4, 7, 6, 11); }});
  c.push_back({"Bits8", [] { return Indexed(8, 9, 7, 40); }});
  c.push_back({"Bits8Full", [] { return Indexed(8, 17, 3, 256); }});
  c.push_back({"Bits8Core", [] {
                 BmpFixture f = Indexed(8, 6, 5, 20);
                 // A 12-byte header is the core header form.
                 f.header_size = 12;
                 return f;
               }});
  c.push_back({"Bits8TopDown", [] {
                 BmpFixture f = Indexed(8, 5, 4, 30);
                 // ExpectedFor ignores top_down, so the reader must give the same rows whichever
                 // way the file stores them.
                 f.top_down = true;
                 return f;
               }});
  // With no masks, the 16-bit default 5-5-5 layout applies.
  c.push_back({"Bits16Rgb555", [] { return Direct(16, 7, 5); }});
  c.push_back({"Bits16Bitfields565", [] {
                 BmpFixture f = Direct(16, 6, 4, {0xF800, 0x07E0, 0x001F});
                 f.compression = 3;
                 return f;
               }});
  c.push_back({"Bits16Bitfields52", [] {
                 // Compression 3 with a 52-byte header gives 4-bit colour fields. With only three
                 // masks there is no alpha.
                 BmpFixture f = Direct(16, 5, 3, {0x0F00, 0x00F0, 0x000F});
                 f.compression = 3;
                 f.header_size = 52;
                 return f;
               }});
  c.push_back(
      {"Bits16Argb4444", [] {
         // Four 4-bit masks with a 56-byte header take alpha from the top nibble.
         BmpFixture f = Direct(16, 5, 3, {0x0F00, 0x00F0, 0x000F, 0xF000});
         f.compression = 3;
         f.header_size = 56;
         return f;
       }});
  c.push_back({"Bits24", [] { return Direct(24, 5, 4); }});
  c.push_back({"Bits24Core", [] {
                 BmpFixture f = Direct(24, 3, 3);
                 f.header_size = 12;
                 return f;
               }});
  c.push_back({"Bits24TopDown", [] {
                 BmpFixture f = Direct(24, 6, 5);
                 f.top_down = true;
                 return f;
               }});
  c.push_back({"Bits24Resolution", [] {
                 BmpFixture f = Direct(24, 4, 2);
                 f.ppm_x = 11811;  // 300 dpi
                 f.ppm_y = 3780;
                 return f;
               }});
  // With no masks, the pattern's top byte is stored but ignored.
  c.push_back({"Bits32IgnoresFourthByte", [] { return Direct(32, 5, 3); }});
  c.push_back(
      {"Bits32V4AlphaMask", [] {
         // A 108-byte header without compression 3 keeps the 8-bit colour defaults, while the
         // fourth mask adds alpha from the top byte.
         BmpFixture f = Direct(32, 5, 3, {0xFF0000, 0xFF00, 0xFF, 0xFF000000});
         f.header_size = 108;
         return f;
       }});
  c.push_back(
      {"Bits32V5Bitfields", [] {
         // These masks read red from the top byte and alpha from the low byte, so each channel
         // takes the byte above the one the pattern wrote it in.
         BmpFixture f = Direct(32, 4, 4, {0xFF000000, 0xFF0000, 0xFF00, 0xFF});
         f.compression = 3;
         f.header_size = 124;
         return f;
       }});
  c.push_back({"Bits32Bitfields40", [] {
                 // These are 10-bit fields with a plain 40-byte header; Scale maps 0..1023 onto
                 // 0..255.
                 BmpFixture f = Direct(32, 4, 2, {0x3FF00000, 0xFFC00, 0x3FF});
                 f.compression = 3;
                 return f;
               }});
  // OS/2 2.x: the 40-byte header's fields, then more the reader ignores; a
  // short one ends after the bit depth.
  for (const int size : {16, 64}) {
    // Each of the two sizes yields three cases: 8-bit, 4-bit and 24-bit.
    const std::string os2 = "Os2v2Header" + std::to_string(size);
    c.push_back({"Bits8" + os2, [size] {
                   BmpFixture f = Indexed(8, 9, 7, 256);
                   f.header_size = size;
                   return f;
                 }});
    c.push_back({"Bits4" + os2, [size] {
                   BmpFixture f = Indexed(4, 7, 6, 16);
                   f.header_size = size;
                   return f;
                 }});
    c.push_back({"Bits24" + os2, [size] {
                   BmpFixture f = Direct(24, 5, 4);
                   f.header_size = size;
                   return f;
                 }});
  }
  c.push_back({"Rle8Os2v2Header64", [] {
                 // RLE8 under the 64-byte OS/2 header, where compression 1 keeps its RLE8 meaning.
                 BmpFixture f = Indexed(8, 23, 6, 12);
                 f.compression = 1;
                 f.header_size = 64;
                 return f;
               }});
  c.push_back({"Rle8", [] {
                 BmpFixture f = Indexed(8, 23, 6, 12);
                 f.compression = 1;
                 for (int x = 0; x < 23; ++x) f.pixels[x] = 3;  // a long run
                 return f;
               }});
  c.push_back({"Rle4", [] {
                 BmpFixture f = Indexed(4, 19, 5, 16);
                 f.compression = 2;
                 // Eleven pixels of index 9 in the second row, x 4 to 14, make a run that starts
                 // inside a row.
                 for (int x = 4; x < 15; ++x) f.pixels[19 + x] = 9;
                 return f;
               }});
  return c;
}

// Each table row becomes a test named after its name field, so names must use only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Table, BmpLoad, ::testing::ValuesIn(Cases()),
                         [](const auto& info) { return info.param.name; });

TEST(BmpLoad, Rle8EscapesDeltaAndEarlyEnd) {
  BmpFixture f = Indexed(8, 6, 4, 8);
  f.compression = 1;
  // Bottom row: run of 3 x 5, absolute 1 2 7 (padded); then a delta of
  // (1, 1) to x=1 of the third row from the bottom, an encoded run of 2 x 4,
  // end of line, then end of bitmap before the top row.
  f.raw_data = std::string(
      "\x03\x05\x00\x03\x01\x02\x07\x00"
      "\x00\x00"
      "\x00\x02\x01\x01"
      "\x02\x04\x00\x00"
      "\x00\x01",
      20);
  test::TempDir dir;
  const std::string path = dir.File("rle.bmp");
  test::WriteFile(path, EncodeBmp(f));
  // Expected rows are listed top first. Pixels never drawn, rows skipped by the delta and rows
  // after the end of the bitmap all read as index 0.
  const std::vector<uint8_t> want = {
      0, 0, 0, 0, 0, 0,  // never drawn
      0, 4, 4, 0, 0, 0,  // reached by the delta
      0, 0, 0, 0, 0, 0,  // skipped by the delta
      5, 5, 5, 1, 2, 7,  // bottom row
  };
  // kMaxDecodedBytes holds the image and 1 forces streaming; both must yield the same rows.
  for (const uint64_t in_memory : {kMaxDecodedBytes, uint64_t(1)}) {
    LoadOptions opt;
    opt.max_decoded_in_memory = in_memory;
    LoadedImage img;
    ASSERT_TRUE(LoadBmp(path, opt, img));
    EXPECT_EQ(img.bits_per_component, 8);
    EXPECT_EQ(img.data->Bytes() == nullptr, in_memory == 1);
    EXPECT_EQ(test::StreamBytes(*img.data), want);
  }
}

// A canvas far larger than its few bytes of runs can draw is never held:
// the runs are kept and the background is made as the rows are written.
TEST(BmpLoad, RleCanvasOutOfProportionKeepsOnlyItsRuns) {
  // 2048 × 1024 indices make 2 MiB of output from 14 bytes of runs.
  BmpFixture f = Indexed(8, 2048, 1024, 8);
  f.compression = 1;
  // 3 x 5, delta to (1, 2), absolute 7 8 9, then end of bitmap.
  f.raw_data = std::string(
      "\x03\x05\x00\x02\x01\x02\x00\x03\x07\x08\x09\x00\x00\x01", 14);
  test::TempDir dir;
  const std::string path = dir.File("rle.bmp");
  test::WriteFile(path, EncodeBmp(f));
  LoadedImage img;
  // Even with default limits, the loader keeps the runs instead of a canvas, so Bytes() is null.
  ASSERT_TRUE(LoadBmp(path, LoadOptions(), img));
  EXPECT_EQ(img.data->Bytes(), nullptr);
  std::vector<uint8_t> want(2048 * 1024, 0);
  // The file's bottom row is top-first row 1023. The delta's dy of 2 moves up to row 1021, and its
  // dx of 1 moves from x = 3 to x = 4.
  for (int x = 0; x < 3; ++x) want[1023 * 2048 + x] = 5;  // bottom row
  for (int x = 0; x < 3; ++x) want[1021 * 2048 + 4 + x] = uint8_t(7 + x);
  EXPECT_EQ(test::StreamBytes(*img.data), want);
}

// Decoded pages reuse the buffers of earlier ones; pixels an RLE stream
// never draws must still read as index 0, not as the last page's bytes.
TEST(BmpLoad, RleGapsStayZeroInAReusedBuffer) {
  // 600 × 400 at 8 bits needs 240 000 bytes, and only the first three pixels of the bottom row are
  // drawn.
  BmpFixture f = Indexed(8, 600, 400, 8);
  f.compression = 1;
  f.raw_data = std::string("\x03\x05\x00\x01", 4);  // 3 x 5, end of bitmap
  test::TempDir dir;
  const std::string path = dir.File("rle.bmp");
  test::WriteFile(path, EncodeBmp(f));
  PageBuffers buffers;
  // A 2 MiB buffer full of 0xAB is handed to the pool, so any byte the decoder fails to clear
  // would show up as 0xAB.
  std::vector<uint8_t> dirty(size_t(2) << 20, 0xAB);
  // The data pointer is taken before the move. Moving a vector passes its storage to the new
  // owner, so this address identifies the same buffer later.
  const uint8_t* memory = dirty.data();
  buffers.Give(std::move(dirty));
  LoadOptions opt;
  opt.buffers = &buffers;
  LoadedImage img;
  ASSERT_TRUE(LoadBmp(path, opt, img));
  const std::vector<uint8_t>* rows = img.data->Bytes();
  ASSERT_NE(rows, nullptr);
  // Matching addresses prove the dirty buffer was used; zeros from a fresh allocation would prove
  // nothing.
  EXPECT_EQ(rows->data(), memory) << "the kept buffer was not reused";
  std::vector<uint8_t> want(600 * 400, 0);
  for (int x = 0; x < 3; ++x) want[399 * 600 + x] = 5;  // bottom row
  EXPECT_EQ(*rows, want);
}

TEST(BmpLoad, Rle4AbsoluteOddCount) {
  BmpFixture f = Indexed(4, 5, 1, 16);
  f.compression = 2;
  // Absolute run of 5 nibbles (3 bytes, padded to 4), end of bitmap.
  f.raw_data = std::string("\x00\x05\x12\x34\x50\x00\x00\x01", 8);
  test::TempDir dir;
  const std::string path = dir.File("rle4.bmp");
  test::WriteFile(path, EncodeBmp(f));
  LoadedImage img;
  // Output is one index per byte, so the nibbles 1 to 5 come out as five separate bytes.
  ASSERT_TRUE(LoadBmp(path, LoadOptions(), img));
  EXPECT_EQ(test::StreamBytes(*img.data),
            (std::vector<uint8_t>{1, 2, 3, 4, 5}));
}

TEST(BmpLoad, AlphaComposedOverWhiteWithoutSoftMask) {
  // Three pixels: opaque 0x102030, fully transparent, and red at alpha 0x80.
  BmpFixture f;
  f.width = 3;
  f.height = 1;
  f.bits = 32;
  f.header_size = 124;
  f.compression = 3;
  f.masks = {0xFF0000, 0xFF00, 0xFF, 0xFF000000};
  f.pixels = {0xFF102030, 0x00102030, 0x80FF0000};
  test::TempDir dir;
  const std::string path = dir.File("alpha.bmp");
  test::WriteFile(path, EncodeBmp(f));
  LoadOptions opt;
  // Without soft masks, colour is composed over white. The transparent pixel becomes 255 255 255,
  // and red at 128 keeps red 255 while green and blue become (255·127 + 127) / 255 = 127.
  opt.allow_soft_mask = false;
  LoadedImage img;
  ASSERT_TRUE(LoadBmp(path, opt, img));
  EXPECT_TRUE(img.soft_mask.empty());
  EXPECT_EQ(
      test::StreamBytes(*img.data),
      (std::vector<uint8_t>{0x10, 0x20, 0x30, 255, 255, 255, 255, 127, 127}));
  // Soft masks are allowed by default, so the alpha becomes a mask of 255, 0, 128 instead.
  LoadedImage masked;
  ASSERT_TRUE(LoadBmp(path, LoadOptions(), masked));
  EXPECT_EQ(masked.soft_mask, (std::vector<uint8_t>{255, 0, 128}));
}

TEST(BmpLoad, AlphaOverWhiteWhenReadAsWritten) {
  BmpFixture f = Direct(32, 6, 4, {0xFF0000, 0xFF00, 0xFF, 0xFF000000});
  f.header_size = 124;
  test::TempDir dir;
  const std::string path = dir.File("alpha.bmp");
  test::WriteFile(path, EncodeBmp(f));
  // For both settings, streamed and held colour bytes agree, and alpha ends in a separate stream
  // exactly when soft masks are allowed.
  for (const bool mask : {false, true}) {
    LoadOptions opt;
    opt.allow_soft_mask = mask;
    LoadedImage held, streamed;
    ASSERT_TRUE(LoadBmp(path, opt, held));
    opt.max_decoded_in_memory = 1;
    ASSERT_TRUE(LoadBmp(path, opt, streamed));
    EXPECT_EQ(bool(streamed.soft_mask_data), mask);
    EXPECT_EQ(held.soft_mask.empty(), !mask);
    EXPECT_EQ(test::StreamBytes(*streamed.data), test::StreamBytes(*held.data));
  }
}

TEST(BmpLoad, OpaqueAlphaNeedsNoSoftMask) {
  BmpFixture f = Direct(32, 4, 2, {0xFF0000, 0xFF00, 0xFF, 0xFF000000});
  f.header_size = 124;
  // Setting every alpha to 0xFF leaves nothing for a mask to show.
  for (uint32_t& px : f.pixels) px |= 0xFF000000;
  test::TempDir dir;
  const std::string path = dir.File("opaque.bmp");
  test::WriteFile(path, EncodeBmp(f));
  LoadedImage img;
  ASSERT_TRUE(LoadBmp(path, LoadOptions(), img));
  EXPECT_TRUE(img.soft_mask.empty());
}

// Damaged or foreign files: refused without a crash or a big allocation.
struct BadCase {
  std::string name;
  std::function<std::string()> make;
};

class BmpRefuse : public ::testing::TestWithParam<BadCase> {};

// A failed load must also leave no data behind in the image.
TEST_P(BmpRefuse, LoadFails) {
  test::TempDir dir;
  const std::string path = dir.File("bad.bmp");
  test::WriteFile(path, GetParam().make());
  LoadedImage img;
  EXPECT_FALSE(LoadBmp(path, LoadOptions(), img));
  EXPECT_FALSE(img.data);
}

// These are valid files that the patch helpers damage at fixed BMP header offsets: 10 pixel-data
// offset, 14 info header size, 18 and 22 width and height (18 and 20 as 16-bit values in a core
// header), 28 bit depth, 30 compression.
std::string Good24() { return EncodeBmp(Direct(24, 9, 7)); }
std::string Good8() { return EncodeBmp(Indexed(8, 9, 7, 200)); }
// Writes v little-endian over four bytes at the given offset, as BMP stores integers. s is taken
// by value, so the caller's string is untouched.
std::string Patch32(std::string s, size_t at, uint32_t v) {
  const char bytes[4] = {char(v & 0xFF), char((v >> 8) & 0xFF),
                         char((v >> 16) & 0xFF), char(v >> 24)};
  return s.replace(at, 4, bytes, 4);
}
// Writes a 16-bit value the same way. Both helpers expect the offset to lie inside s.
std::string Patch16(std::string s, size_t at, uint16_t v) {
  s[at] = char(v & 0xFF);
  s[at + 1] = char(v >> 8);
  return s;
}

std::vector<BadCase> BadCases() {
  std::vector<BadCase> c;
  c.push_back({"Empty", [] { return std::string(); }});
  c.push_back({"TwoBytes", [] { return std::string("BM"); }});
  c.push_back({"TruncatedFileHeader", [] { return Good24().substr(0, 10); }});
  c.push_back({"TruncatedInfoHeader", [] { return Good24().substr(0, 30); }});
  // Cutting at 300 bytes ends inside Good8's 200-entry palette.
  c.push_back({"TruncatedPalette", [] { return Good8().substr(0, 300); }});
  c.push_back({"TruncatedPixels", [] {
                 std::string s = Good24();
                 return s.substr(0, s.size() - 40);
               }});
  c.push_back({"TruncatedRle", [] {
                 BmpFixture f = Indexed(8, 23, 6, 12);
                 f.compression = 1;
                 std::string s = EncodeBmp(f);
                 return s.substr(0, s.size() - 30);
               }});
  c.push_back({"WrongMagic", [] {
                 std::string s = Good24();
                 s[0] = 'P';
                 return s;
               }});
  c.push_back({"PngBytes", [] {
                 return std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16) +
                        std::string(64, '\0');
               }});
  c.push_back({"HugeDimensions", [] {
                 // 100 000 × 100 000 pixels at 3 bytes would be 3 × 10^10 bytes, which must be
                 // refused without being allocated.
                 return Patch32(Patch32(Good24(), 18, 100000), 22, 100000);
               }});
  c.push_back({"HugeCoreDimensions", [] {
                 BmpFixture f = Direct(24, 3, 3);
                 f.header_size = 12;
                 // Core headers hold 16-bit sizes, so 65535 is the largest each can be.
                 return Patch16(Patch16(EncodeBmp(f), 18, 65535), 20, 65535);
               }});
  c.push_back({"HugeRleDimensions", [] {
                 BmpFixture f = Indexed(8, 23, 6, 12);
                 f.compression = 1;
                 return Patch32(Patch32(EncodeBmp(f), 18, 100000), 22, 100000);
               }});
  c.push_back({"ZeroWidth", [] { return Patch32(Good24(), 18, 0); }});
  // -5 is written as 0xFFFFFFFB.
  c.push_back({"NegativeWidth", [] { return Patch32(Good24(), 18, -5); }});
  c.push_back({"ZeroHeight", [] { return Patch32(Good24(), 22, 0); }});
  c.push_back(
      {"MinimumHeight", [] { return Patch32(Good24(), 22, 0x80000000u); }});
  // Three bits per pixel is not a BMP depth.
  c.push_back({"OddDepth", [] { return Patch16(Good24(), 28, 3); }});
  // Compression 4 is JPEG.
  c.push_back({"JpegCompression", [] { return Patch32(Good24(), 30, 4); }});
  c.push_back({"UnknownHeaderSize", [] { return Patch32(Good24(), 14, 48); }});
  // OS/2 2.x numbers Huffman 1D and RLE24 where Windows has bit fields.
  for (const uint32_t compression : {3u, 4u}) {
    c.push_back(
        {"Os2v2Compression" + std::to_string(compression), [compression] {
           BmpFixture f = Direct(24, 5, 4);
           f.header_size = 64;
           return Patch32(EncodeBmp(f), 30, compression);
         }});
  }
  c.push_back(
      {"HugeHeaderSize", [] { return Patch32(Good24(), 14, 0xFFFFFFF0u); }});
  c.push_back(
      {"OffsetPastEnd", [] { return Patch32(Good24(), 10, 1u << 30); }});
  // An offset of 20 points into the headers themselves.
  c.push_back({"OffsetInsideHeader", [] { return Patch32(Good24(), 10, 20); }});
  c.push_back({"RleWrongDepth", [] {
                 BmpFixture f = Indexed(8, 4, 2, 4);
                 // Compression 2 is RLE4, which needs 4-bit pixels.
                 f.compression = 2;
                 return EncodeBmp(f);
               }});
  // Bit fields apply only to 16 and 32 bits.
  c.push_back({"BitfieldsOn24", [] { return Patch32(Good24(), 30, 3); }});
  return c;
}

INSTANTIATE_TEST_SUITE_P(Table, BmpRefuse, ::testing::ValuesIn(BadCases()),
                         [](const auto& info) { return info.param.name; });

TEST(BmpRefuse, MissingFile) {
  LoadedImage img;
  EXPECT_FALSE(LoadBmp("/nonexistent/quillbay/none.bmp", LoadOptions(), img));
}

// Through the writer and independent readers: qpdf checks the file and
// reads the page size, mutool renders the page at the image's resolution,
// compared with the colours the fixture was made of.

// The fixture's own colours, composed over white where it has alpha.
std::vector<uint8_t> RgbOf(const BmpFixture& f) {
  // Indexed pixels look up the padded palette. Direct pixels are composed with the expected alpha
  // as (v·a + 255·(255 − a) + 127) / 255, which leaves v unchanged at a = 255 and gives 255 at a =
  // 0.
  const Expected e = ExpectedFor(f, f.compression == 1 || f.compression == 2);
  std::vector<uint8_t> rgb;
  for (size_t i = 0; i < size_t(f.width) * f.height; ++i) {
    if (e.space == ColorSpace::Indexed) {
      const uint32_t index = f.pixels[i];
      for (int c = 0; c < 3; ++c) rgb.push_back(e.palette[index * 3 + c]);
    } else {
      for (int c = 0; c < 3; ++c) {
        const int v = e.bytes[i * 3 + c];
        const int a = e.soft_mask.empty() ? 255 : e.soft_mask[i];
        rgb.push_back(uint8_t((v * a + 255 * (255 - a) + 127) / 255));
      }
    }
  }
  return rgb;
}

class BmpThroughReader : public ::testing::TestWithParam<BmpCase> {};

TEST_P(BmpThroughReader, PageAndPixels) {
  if (!test::HaveTool("qpdf") || !test::HaveTool("mutool"))
    GTEST_SKIP() << "qpdf and mutool are needed";
  BmpFixture f = GetParam().make();
  test::TempDir dir;
  const std::string bmp = dir.File("image.bmp"), pdf = dir.File("image.pdf");
  test::WriteFile(bmp, EncodeBmp(f));
  ASSERT_TRUE(test::ImagePdf("bmp", bmp, "", pdf));
  std::string qpdf_text;
  EXPECT_TRUE(test::QpdfCheck(pdf, &qpdf_text)) << qpdf_text;
  // The page is rendered at the image's own dpi, so each image pixel maps to one device pixel. At
  // 127 dpi, 12 pixels span 12·72/127 ≈ 6.80 points.
  const double dpi = f.ppm_x > 0 ? f.ppm_x * 0.0254 : 72;
  const std::vector<test::PageBox> boxes = test::PageBoxes(pdf);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NEAR(boxes[0].width, f.width * 72.0 / dpi, 0.01);
  const std::vector<std::string> filters = test::ImageFilters(pdf);
  ASSERT_FALSE(filters.empty());
  // Every image stream, including any soft mask, must be Flate-compressed.
  for (const std::string& filter : filters) EXPECT_EQ(filter, "FlateDecode");

  const test::Raster got = test::RenderPage(pdf, 1, dpi);
  ASSERT_EQ(got.width, f.width);
  ASSERT_EQ(got.height, f.height);
  const std::vector<uint8_t> want = RgbOf(f);
  int worst = 0;
  // worst is the largest difference of any sample. An exact match is required except for cases
  // with Alpha in their name, where 2 is allowed.
  for (size_t i = 0; i < want.size(); ++i)
    worst = std::max(worst, std::abs(int(got.rgb[i]) - int(want[i])));
  // Soft masks are composed by the renderer with its own rounding.
  EXPECT_LE(worst, GetParam().name.find("Alpha") == std::string::npos ? 0 : 2);
}

std::vector<BmpCase> ReaderCases() {
  std::vector<BmpCase> c;
  // A subset of the loader cases: one or more per depth, top-down, an OS/2 header and both RLE
  // forms. Two cases are added after the loop: one with alpha and one with a non-default
  // resolution.
  for (const BmpCase& bc : Cases()) {
    if (bc.name == "Bits1" || bc.name == "Bits4ShortPalette" ||
        bc.name == "Bits8" || bc.name == "Bits8TopDown" ||
        bc.name == "Bits16Bitfields565" || bc.name == "Bits24" ||
        bc.name == "Bits32IgnoresFourthByte" ||
        bc.name == "Bits8Os2v2Header64" || bc.name == "Rle8" ||
        bc.name == "Rle4")
      c.push_back(bc);
  }
  c.push_back(
      {"Bits32Alpha", [] {
         BmpFixture f = Direct(32, 9, 5, {0xFF0000, 0xFF00, 0xFF, 0xFF000000});
         f.header_size = 124;
         return f;
       }});
  c.push_back({"Bits24At127Dpi", [] {
                 BmpFixture f = Direct(24, 12, 7);
                 // 5000 pixels per metre is 127 dpi.
                 f.ppm_x = f.ppm_y = 5000;
                 return f;
               }});
  return c;
}

INSTANTIATE_TEST_SUITE_P(Table, BmpThroughReader,
                         ::testing::ValuesIn(ReaderCases()),
                         [](const auto& info) { return info.param.name; });

TEST(BmpThroughReader, Pdf13ComposesAlphaOverWhite) {
  if (!test::HaveTool("qpdf") || !test::HaveTool("mutool"))
    GTEST_SKIP() << "qpdf and mutool are needed";
  // PDF 1.3 has no soft masks, so alpha must be composed over white and the file holds a single
  // Flate image. Rendered at 72 dpi, each channel must be within 1 of RgbOf.
  BmpFixture f = Direct(32, 9, 5, {0xFF0000, 0xFF00, 0xFF, 0xFF000000});
  f.header_size = 124;
  test::TempDir dir;
  const std::string bmp = dir.File("a.bmp"), pdf = dir.File("a.pdf");
  test::WriteFile(bmp, EncodeBmp(f));
  ASSERT_TRUE(test::ImagePdf("bmp", bmp, "", pdf, "1.3"));
  EXPECT_TRUE(test::QpdfCheck(pdf));
  EXPECT_EQ(test::ImageFilters(pdf), std::vector<std::string>{"FlateDecode"});
  const test::Raster got = test::RenderPage(pdf, 1, 72);
  const std::vector<uint8_t> want = RgbOf(f);
  ASSERT_EQ(got.rgb.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i)
    EXPECT_NEAR(got.rgb[i], want[i], 1) << i;
}

TEST(BmpThroughReader, DamagedFileLeavesAnEmptyPage) {
  test::TempDir dir;
  const std::string bmp = dir.File("bad.bmp");
  // Only the first 60 bytes of a valid file remain, and the conversion must report failure.
  test::WriteFile(bmp, EncodeBmp(Direct(24, 9, 7)).substr(0, 60));
  EXPECT_FALSE(test::ImagePdf("bmp", bmp, "", dir.File("bad.pdf")));
}

}  // namespace
}  // namespace qb::pdf
