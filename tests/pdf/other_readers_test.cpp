// Real-world files other readers (libtiff's tools, Pillow) read, one case
// per kind, read the same way here; and one where Pillow 9.4 is wrong and
// we are not.
#include <gtest/gtest.h>
#include <tiffio.h>

#include "pdf/image/image.h"
#include "support/fixtures_bmp_tiff.h"
#include "support/fixtures_jpeg_png_gif.h"
#include "support/test_support.h"

namespace qb::pdf {
namespace {

using test::BmpFixture;
using test::StreamBytes;

void PutLe32(std::string& s, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) s[at + size_t(i)] = char(v >> (8 * i));
}

struct Loaded {
  bool ok = false;
  LoadedImage img;
  std::vector<uint8_t> bytes;
};

Loaded Load(bool (*loader)(const std::string&, const LoadOptions&,
                           LoadedImage&),
            const std::string& ext, const std::string& file_bytes) {
  test::TempDir dir;
  const std::string path = dir.File("f." + ext);
  test::WriteFile(path, file_bytes);
  Loaded l;
  l.ok = loader(path, LoadOptions(), l.img);
  if (l.ok) l.bytes = StreamBytes(*l.img.data);
  return l;
}

BmpFixture Palette8(int width, int height) {
  BmpFixture f;
  f.width = width;
  f.height = height;
  f.bits = 8;
  for (int i = 0; i < 16; ++i)
    f.palette.insert(f.palette.end(), {uint8_t(i * 16), uint8_t(255 - i), 7});
  for (int i = 0; i < width * height; ++i)
    f.pixels.push_back(uint32_t((i * 7) % 16));
  return f;
}

// pal8_offset.bmp: the offset to the pixels names the palette's start;
// the pixels follow the palette.
TEST(OtherReaders, BmpOffsetAtThePaletteMeansAfterIt) {
  const std::string good = test::EncodeBmp(Palette8(9, 5));
  std::string odd = good;
  PutLe32(odd, 10, 14 + 40);
  const Loaded want = Load(LoadBmp, "bmp", good);
  const Loaded got = Load(LoadBmp, "bmp", odd);
  ASSERT_TRUE(want.ok);
  ASSERT_TRUE(got.ok);
  EXPECT_EQ(got.img.palette, want.img.palette);
  EXPECT_EQ(got.bytes, want.bytes);
}

// rletopdown.bmp: RLE rows stored top row first (a negative height).
TEST(OtherReaders, BmpTopDownRle) {
  BmpFixture f;
  f.width = 4;
  f.height = 3;
  f.bits = 8;
  f.compression = 1;
  f.palette = {0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255};
  f.pixels.assign(12, 0);  // replaced by the runs below
  // A run of 1s, of 2s, of 3s, each ending its row; then the end.
  f.raw_data =
      std::string("\x04\x01\x00\x00\x04\x02\x00\x00\x04\x03\x00\x01", 12);
  f.top_down = true;
  const Loaded top = Load(LoadBmp, "bmp", test::EncodeBmp(f));
  ASSERT_TRUE(top.ok);
  EXPECT_EQ(top.bytes,
            std::vector<uint8_t>({1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3}));
  f.top_down = false;
  const Loaded bottom = Load(LoadBmp, "bmp", test::EncodeBmp(f));
  ASSERT_TRUE(bottom.ok);
  EXPECT_EQ(bottom.bytes,
            std::vector<uint8_t>({3, 3, 3, 3, 2, 2, 2, 2, 1, 1, 1, 1}));
}

// rgb32bf-abgr.bmp: 32-bit bit fields with the alpha mask in the low byte,
// every alpha zero. A fourth byte left at zero is no alpha: we show the
// colours, where Pillow 9.4 draws the whole image transparent.
TEST(OtherReaders, BmpAlphaMaskFirstAllZeroShowsColours) {
  BmpFixture f;
  f.width = 3;
  f.height = 2;
  f.bits = 32;
  f.compression = 3;
  f.header_size = 124;
  f.masks = {0xFF000000u, 0x00FF0000u, 0x0000FF00u, 0x000000FFu};
  for (uint32_t i = 0; i < 6; ++i)
    f.pixels.push_back((0x10u + i) << 24 | (0x80u + i) << 16 | 0xF000u);
  const Loaded l = Load(LoadBmp, "bmp", test::EncodeBmp(f));
  ASSERT_TRUE(l.ok);
  EXPECT_TRUE(l.img.soft_mask.empty());
  EXPECT_FALSE(l.img.soft_mask_data);
  ASSERT_EQ(l.bytes.size(), 18u);
  for (size_t i = 0; i < 6; ++i) {
    EXPECT_EQ(l.bytes[i * 3], 0x10 + i);
    EXPECT_EQ(l.bytes[i * 3 + 1], 0x80 + i);
    EXPECT_EQ(l.bytes[i * 3 + 2], 0xF0);
  }
}

// no_palette.gif: no colour table anywhere; each index shows as that
// level of grey.
TEST(OtherReaders, GifWithoutColourTableIsGrey) {
  test::GifFixture f;
  f.screen_width = f.width = 4;
  f.screen_height = f.height = 2;
  f.palette = {0, 0, 0, 255, 255, 255};
  f.indices = {0, 1, 0, 1, 1, 0, 1, 0};
  // giflib writes no file without a table: its global one of two colours
  // is taken out again.
  std::string gif = test::EncodeGif(f);
  ASSERT_EQ(uint8_t(gif[10]) & 0x87, 0x80);
  gif[10] = char(uint8_t(gif[10]) & 0x70);
  gif.erase(13, 6);
  const Loaded l = Load(LoadGif, "gif", gif);
  ASSERT_TRUE(l.ok);
  EXPECT_EQ(l.img.color_space, ColorSpace::Indexed);
  ASSERT_EQ(l.img.palette.size(), 768u);
  for (size_t i = 0; i < 256; ++i)
    ASSERT_EQ(l.img.palette[i * 3 + 1], uint8_t(i)) << i;
  EXPECT_EQ(l.bytes, std::vector<uint8_t>(f.indices.begin(), f.indices.end()));
}

// tiff_wrong_bits_per_sample_3.tiff: RGB with a fourth sample and no
// ExtraSamples tag. The fourth sample is alpha, as Pillow and libtiff's
// RGBA reader take it; dropping it drew the transparent black background
// black, the picture inverted.
TEST(OtherReaders, TiffUnstatedFourthSampleIsAlpha) {
  test::TiffFixturePage p = test::PatternPage(6, 4, 8, 4, PHOTOMETRIC_RGB);
  test::TempDir dir;
  ASSERT_TRUE(test::WriteTiff(dir.File("a.tif"), {p}));
  LoadedImage img;
  ASSERT_TRUE(LoadTiff(dir.File("a.tif"), LoadOptions(), img));
  ASSERT_EQ(img.soft_mask.size(), 24u);
  for (size_t i = 0; i < 24; ++i)
    EXPECT_EQ(img.soft_mask[i], p.data[i * 4 + 3]) << i;
}

}  // namespace
}  // namespace qb::pdf
