// Generates small BMP files byte by byte and TIFF files through libtiff for
// the BMP and TIFF loader tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "header_bytes.h"
#include "pdf/image/image.h"

namespace qb::test {

// All bytes an ImageData writes, or nothing when Write fails.
std::vector<uint8_t> StreamBytes(pdf::ImageData& data);

// A deterministic colour for each pixel in which neighbours differ.
uint8_t BmpTiffPattern(int x, int y, int channel);

struct BmpFixture {
  int width = 0;
  int height = 0;
  int bits = 24;             // 1, 2, 4, 8, 16, 24, 32
  uint32_t compression = 0;  // 0 RGB, 1 RLE8, 2 RLE4, 3 BITFIELDS
  int header_size = 40;      // 12, 16, 40, 52, 56, 64, 108, 124
  bool top_down = false;
  int32_t ppm_x = 0;
  int32_t ppm_y = 0;
  std::vector<uint8_t> palette;  // RGB triples
  // r, g, b and optionally a, written into the header or after it.
  std::vector<uint32_t> masks;
  // One value per pixel, top row first: a palette index; 0xRRGGBB for 24
  // bits; the stored 16- or 32-bit word otherwise.
  std::vector<uint32_t> pixels;
  // Replaces the encoded pixel data when not empty (hand-made RLE).
  std::string raw_data;
  // With a 124-byte header: embedded after the pixel data.
  std::vector<uint8_t> icc_profile;
};
std::string EncodeBmp(const BmpFixture& f);

struct TiffFixturePage {
  uint32_t width = 0;
  uint32_t height = 0;
  uint16_t bps = 8;
  uint16_t spp = 3;
  uint16_t photometric = 2;  // PHOTOMETRIC_*
  uint16_t compression = 1;  // COMPRESSION_*
  uint16_t planar = 1;
  uint16_t predictor = 1;
  uint16_t fill_order = 1;
  uint32_t rows_per_strip = 0;  // 0: one strip
  uint32_t tile = 0;            // tile edge, 0 for strips
  uint32_t t4_options = 0;
  int jpeg_quality = 90;
  bool jpeg_ycbcr = false;  // PHOTOMETRIC_YCBCR with RGB input
  std::vector<uint16_t> extra_samples;
  uint16_t ink_set = 0;  // 0: tag absent
  float x_res = 0;       // 0: no resolution tags
  float y_res = 0;
  uint16_t res_unit = 2;
  std::vector<uint16_t> colormap;    // r..., g..., b..., 1 << bps each
  uint16_t orientation = 0;          // 0: tag absent
  std::vector<uint8_t> icc_profile;  // empty: tag absent
  // Rows of ceil(width * spp * bps / 8) bytes, 16-bit samples in host order.
  std::vector<uint8_t> data;
};
// Writes every page as one directory; false when libtiff refuses.
bool WriteTiff(const std::string& path,
               const std::vector<TiffFixturePage>& pages);
// A page of the given layout filled with BmpTiffPattern samples.
TiffFixturePage PatternPage(uint32_t width, uint32_t height, uint16_t bps,
                            uint16_t spp, uint16_t photometric);
// A bilevel page (1 bit) with shapes fax coding compresses well.
TiffFixturePage BilevelPage(uint32_t width, uint32_t height,
                            uint16_t photometric, uint16_t compression);

// A one-page PDF whose page takes the image's natural size ("adjustpage",
// then `fit`). False when the image does not load or the library raises.
bool ImagePdf(const std::string& type, const std::string& image,
              const std::string& options, const std::string& pdf,
              const std::string& compatibility = "1.4",
              const std::string& fit = "");

}  // namespace qb::test
