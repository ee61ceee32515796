// Generates small JPEG, PNG and GIF files in memory for the loader tests,
// through the reference encoders (libjpeg, libpng, giflib).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qb::test {

// 8-bit interleaved samples, rows top to bottom.
struct Image8 {
  int width = 0;
  int height = 0;
  int channels = 0;
  std::vector<uint8_t> samples;
  uint8_t At(int x, int y, int c) const {
    return samples[(size_t(y) * width + x) * channels + c];
  }
};

// A deterministic pattern of gradients and blocks in which neighbouring
// pixels differ, so misplaced rows or columns show.
Image8 Pattern(int width, int height, int channels);

struct PngFixture {
  int width = 0;
  int height = 0;
  int color_type = 0;  // PNG_COLOR_TYPE_*
  int bit_depth = 8;
  bool interlace = false;
  // One value per channel per pixel, within the bit depth; palette indices
  // for palette images.
  std::vector<uint16_t> samples;
  std::vector<uint8_t> palette;      // RGB triples
  std::vector<uint8_t> trns_alpha;   // palette alpha entries
  std::vector<uint16_t> trns_color;  // grey (1 value) or RGB (3) key colour
  int phys_unit = -1;                // -1: no pHYs chunk
  uint32_t phys_x = 0;
  uint32_t phys_y = 0;
};
int PngChannels(int color_type);
// Fills samples with a pattern suited to the colour type and depth.
void FillPngPattern(PngFixture& f);
// A PNG of that layout filled with the pattern.
PngFixture PatternPng(int width, int height, int color_type, int bit_depth = 8,
                      bool interlace = false);
std::string EncodePng(const PngFixture& f);

struct JpegFixture {
  Image8 image;  // 1, 3 or 4 channels (4: CMYK as stored)
  bool progressive = false;
  bool jfif = true;
  int density_unit = 0;
  int x_density = 1;
  int y_density = 1;
  bool adobe = false;  // write the Adobe marker
  std::string app1;    // payload of an APP1 marker, when not empty
  int quality = 95;
  bool arithmetic = false;  // arithmetic coding instead of Huffman
};
std::string EncodeJpeg(const JpegFixture& f);
// An EXIF APP1 payload holding only the Orientation tag.
std::string ExifOrientation(bool big_endian, uint16_t value);
// An EXIF APP1 payload holding only the resolution tags.
std::string ExifResolution(bool big_endian, uint32_t x_num, uint32_t x_den,
                           uint32_t y_num, uint32_t y_den, uint16_t unit);

struct GifFixture {
  int screen_width = 0;
  int screen_height = 0;
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
  bool interlace = false;
  bool local_map = false;
  int background = 0;
  int transparent = -1;
  std::vector<uint8_t> palette;  // RGB triples, a power of two of them
  std::vector<uint8_t> indices;  // width * height
};
std::string EncodeGif(const GifFixture& f);

// Reads a JPEG back through libjpeg as 8-bit samples (RGB, grey or CMYK).
Image8 DecodeJpeg(const std::string& bytes);

}  // namespace qb::test
