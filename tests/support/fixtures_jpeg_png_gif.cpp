// Generated JPEG, PNG and GIF fixtures. Encoder failures abort: the inputs
// are fixed and valid.
#include "fixtures_jpeg_png_gif.h"

#include <gif_lib.h>
#include <png.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

// jpeglib.h needs size_t and FILE declared first.
#include <jpeglib.h>

namespace qb::test {

// Channel 0 is a horizontal ramp and channel 1 a vertical ramp from 0 to 255, channel 2 is a 4×4
// checker of 220 and 30, and any further channel is a diagonal mix. The max(1, …) guards a width
// or height of 1; for example, width 5 gives x 2 the value 127.
Image8 Pattern(int width, int height, int channels) {
  Image8 img;
  img.width = width;
  img.height = height;
  img.channels = channels;
  img.samples.resize(size_t(width) * height * channels);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      for (int c = 0; c < channels; ++c) {
        int v;
        switch (c) {
          case 0:
            v = x * 255 / std::max(1, width - 1);
            break;
          case 1:
            v = y * 255 / std::max(1, height - 1);
            break;
          case 2:
            v = ((x / 4 + y / 4) % 2) ? 220 : 30;
            break;
          default:
            v = (x * 7 + y * 13) % 256;
            break;
        }
        img.samples[(size_t(y) * width + x) * channels + c] = uint8_t(v);
      }
    }
  }
  return img;
}

// Any other colour type, palette included, counts as one channel: an index.
int PngChannels(int color_type) {
  switch (color_type) {
    case PNG_COLOR_TYPE_GRAY:
      return 1;
    case PNG_COLOR_TYPE_GRAY_ALPHA:
      return 2;
    case PNG_COLOR_TYPE_RGB:
      return 3;
    case PNG_COLOR_TYPE_RGB_ALPHA:
      return 4;
    default:
      return 1;
  }
}

PngFixture PatternPng(int width, int height, int color_type, int bit_depth,
                      bool interlace) {
  PngFixture f;
  f.width = width;
  f.height = height;
  f.color_type = color_type;
  f.bit_depth = bit_depth;
  f.interlace = interlace;
  FillPngPattern(f);
  return f;
}

void FillPngPattern(PngFixture& f) {
  const int ch = PngChannels(f.color_type);
  // The largest sample value: 15 for 4 bits, 65535 for 16 bits.
  const uint32_t maxv = (1u << f.bit_depth) - 1;
  f.samples.assign(size_t(f.width) * f.height * ch, 0);
  // A palette image without a palette gets 2^bit_depth generated entries, so every index below
  // maxv+1 is valid.
  if (f.color_type == PNG_COLOR_TYPE_PALETTE && f.palette.empty()) {
    const int n = 1 << f.bit_depth;
    for (int i = 0; i < n; ++i) {
      f.palette.push_back(uint8_t(i * 255 / std::max(1, n - 1)));
      f.palette.push_back(uint8_t((i * 97) % 256));
      f.palette.push_back(uint8_t(255 - i * 255 / std::max(1, n - 1)));
    }
  }
  for (int y = 0; y < f.height; ++y) {
    for (int x = 0; x < f.width; ++x) {
      for (int c = 0; c < ch; ++c) {
        uint32_t v;
        if (c == ch - 1 && (f.color_type & PNG_COLOR_MASK_ALPHA)) {
          // Alpha steps through 17 levels from 0 to maxv; a remainder of 16 gives fully opaque.
          v = uint32_t((x * 37 + y * 11) % 17) * maxv / 16;  // 0 .. opaque
        } else if (c == 0) {
          v = uint32_t(x + y * 3) % (maxv + 1);
          if (f.bit_depth == 16) v = uint32_t(x * 4099 + y * 257) % 65536;
        } else {
          // Other channels step by maxv/15+1, which is 18 at 8 bits, modulo maxv+1.
          v = uint32_t(x * (c + 2) + y * 5 * c) * (maxv / 15 + 1) % (maxv + 1);
          if (f.bit_depth == 16) v = uint32_t(y * 3001 + x * 131 * c) % 65536;
        }
        f.samples[(size_t(y) * f.width + x) * ch + c] = uint16_t(v);
      }
    }
  }
}

namespace {

// Appends each encoded chunk to the std::string handed over as the io pointer.
void PngWriteFn(png_structp png, png_bytep data, size_t length) {
  static_cast<std::string*>(png_get_io_ptr(png))
      ->append(reinterpret_cast<const char*>(data), length);
}
// Nothing to flush, since the bytes are already in memory.
void PngFlushFn(png_structp) {}

}  // namespace

std::string EncodePng(const PngFixture& f) {
  std::string out;
  png_structp png =
      png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // setjmp must be set before any libpng call that can fail; a later libpng error jumps back here.
  if (setjmp(png_jmpbuf(png))) std::abort();
  png_set_write_fn(png, &out, PngWriteFn, PngFlushFn);
  png_set_IHDR(png, info, f.width, f.height, f.bit_depth, f.color_type,
               f.interlace ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  std::vector<png_color> pal;
  for (size_t i = 0; i + 2 < f.palette.size(); i += 3) {
    pal.push_back({f.palette[i], f.palette[i + 1], f.palette[i + 2]});
  }
  if (!pal.empty()) png_set_PLTE(png, info, pal.data(), int(pal.size()));
  png_color_16 key{};
  // Palette alpha takes precedence; otherwise one value makes a grey key and three make an RGB
  // key.
  if (!f.trns_alpha.empty()) {
    png_set_tRNS(png, info, f.trns_alpha.data(), int(f.trns_alpha.size()),
                 nullptr);
  } else if (!f.trns_color.empty()) {
    if (f.trns_color.size() == 1) {
      key.gray = f.trns_color[0];
    } else {
      key.red = f.trns_color[0];
      key.green = f.trns_color[1];
      key.blue = f.trns_color[2];
    }
    png_set_tRNS(png, info, nullptr, 0, &key);
  }
  // A negative unit leaves out the resolution chunk.
  if (f.phys_unit >= 0) {
    png_set_pHYs(png, info, f.phys_x, f.phys_y, f.phys_unit);
  }
  const int ch = PngChannels(f.color_type);
  const size_t row_bytes = (size_t(f.width) * ch * f.bit_depth + 7) / 8;
  std::vector<uint8_t> pixels(row_bytes * f.height, 0);
  std::vector<png_bytep> rows(f.height);
  for (int y = 0; y < f.height; ++y) {
    uint8_t* row = &pixels[row_bytes * y];
    rows[y] = row;
    for (int i = 0; i < f.width * ch; ++i) {
      uint16_t v = f.samples[size_t(y) * f.width * ch + i];
      // 16-bit samples are written big-endian, as PNG stores them.
      if (f.bit_depth == 16) {
        row[i * 2] = uint8_t(v >> 8);
        row[i * 2 + 1] = uint8_t(v);
      } else if (f.bit_depth == 8) {
        row[i] = uint8_t(v);
      } else {
        // Samples below 8 bits are packed most significant first; for example, at depth 2, sample
        // 1 is shifted by 4.
        const int per_byte = 8 / f.bit_depth;
        const int shift = 8 - f.bit_depth * (i % per_byte + 1);
        row[i / per_byte] |= uint8_t(v << shift);
      }
    }
  }
  png_write_info(png, info);
  png_write_image(png, rows.data());
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return out;
}

// Channels 1 and 3 give grey and RGB input; any other count is treated as CMYK. The memory
// destination allocates `buffer`, which is copied out before being freed.
std::string EncodeJpeg(const JpegFixture& f) {
  jpeg_compress_struct cinfo;
  jpeg_error_mgr jerr;
  cinfo.err = jpeg_std_error(&jerr);
  jpeg_create_compress(&cinfo);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&cinfo, &buffer, &size);
  cinfo.image_width = f.image.width;
  cinfo.image_height = f.image.height;
  cinfo.input_components = f.image.channels;
  cinfo.in_color_space = f.image.channels == 1   ? JCS_GRAYSCALE
                         : f.image.channels == 3 ? JCS_RGB
                                                 : JCS_CMYK;
  // jpeg_set_defaults reads in_color_space and resets the other settings, so it must come after
  // the colour space and before every setting below.
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, f.quality, TRUE);
  if (f.progressive) jpeg_simple_progression(&cinfo);
  cinfo.arith_code = f.arithmetic;
  cinfo.write_JFIF_header = f.jfif;
  cinfo.density_unit = uint8_t(f.density_unit);
  cinfo.X_density = uint16_t(f.x_density);
  cinfo.Y_density = uint16_t(f.y_density);
  cinfo.write_Adobe_marker = f.adobe;
  jpeg_start_compress(&cinfo, TRUE);
  // Markers may only be written after jpeg_start_compress and before the first scanline.
  if (!f.app1.empty()) {
    jpeg_write_marker(&cinfo, JPEG_APP0 + 1,
                      reinterpret_cast<const JOCTET*>(f.app1.data()),
                      unsigned(f.app1.size()));
  }
  const size_t stride = size_t(f.image.width) * f.image.channels;
  while (cinfo.next_scanline < cinfo.image_height) {
    JSAMPROW row =
        const_cast<JSAMPROW>(&f.image.samples[stride * cinfo.next_scanline]);
    jpeg_write_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_compress(&cinfo);
  std::string out(reinterpret_cast<char*>(buffer), size);
  jpeg_destroy_compress(&cinfo);
  std::free(buffer);
  return out;
}

// With the standard error manager, a corrupt input ends the process rather than returning; the
// channel count follows libjpeg's default output colour space.
Image8 DecodeJpeg(const std::string& bytes) {
  jpeg_decompress_struct cinfo;
  jpeg_error_mgr jerr;
  cinfo.err = jpeg_std_error(&jerr);
  jpeg_create_decompress(&cinfo);
  jpeg_mem_src(&cinfo, reinterpret_cast<const unsigned char*>(bytes.data()),
               static_cast<unsigned long>(bytes.size()));
  jpeg_read_header(&cinfo, TRUE);
  jpeg_start_decompress(&cinfo);
  Image8 img;
  img.width = int(cinfo.output_width);
  img.height = int(cinfo.output_height);
  img.channels = cinfo.output_components;
  const size_t stride = size_t(img.width) * img.channels;
  img.samples.resize(stride * img.height);
  while (cinfo.output_scanline < cinfo.output_height) {
    JSAMPROW row = &img.samples[stride * cinfo.output_scanline];
    jpeg_read_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  return img;
}

std::string ExifOrientation(bool big_endian, uint16_t value) {
  // One SHORT entry, its value in the entry itself; no next IFD.
  const char* const entry = big_endian
                                ? "MM\0\x2A\0\0\0\x08\0\x01\x01\x12\0\x03"
                                  "\0\0\0\x01"
                                : "II\x2A\0\x08\0\0\0\x01\0\x12\x01\x03\0"
                                  "\x01\0\0\0";
  // The fixed 18-byte prefix is followed by the value in the chosen byte order.
  std::string t(entry, 18);
  if (big_endian) {
    t += char(value >> 8);
    t += char(value);
  } else {
    t += char(value);
    t += char(value >> 8);
  }
  t += std::string(6, '\0');  // value padding, next-IFD link
  // The TIFF block is preceded by the six-byte Exif prefix an APP1 payload begins with.
  return std::string("Exif\0\0", 6) + t;
}

std::string ExifResolution(bool big_endian, uint32_t x_num, uint32_t x_den,
                           uint32_t y_num, uint32_t y_den, uint16_t unit) {
  std::string t;
  auto u16 = [&](uint32_t v) {
    if (big_endian) {
      t += char(v >> 8);
      t += char(v);
    } else {
      t += char(v);
      t += char(v >> 8);
    }
  };
  auto u32 = [&](uint32_t v) {
    if (big_endian) {
      u16(v >> 16);
      u16(v & 0xFFFF);
    } else {
      u16(v & 0xFFFF);
      u16(v >> 16);
    }
  };
  t += big_endian ? "MM" : "II";
  u16(42);
  u32(8);
  // Three entries, then the next-IFD link, then the two rationals.
  const uint32_t values = 8 + 2 + 3 * 12 + 4;
  u16(3);
  u16(0x011A);
  u16(5);
  u32(1);
  u32(values);
  u16(0x011B);
  u16(5);
  u32(1);
  u32(values + 8);
  u16(0x0128);
  u16(3);
  u32(1);
  // The third entry holds its 16-bit value inline, padded with a zero word to fill 4 bytes.
  u16(unit);
  u16(0);
  // A next-IFD link of 0 ends the chain.
  u32(0);
  u32(x_num);
  u32(x_den);
  u32(y_num);
  u32(y_den);
  return std::string("Exif\0\0", 6) + t;
}

namespace {

// Appends to the std::string in UserData and reports every byte as written.
int GifWriteFn(GifFileType* gif, const GifByteType* data, int length) {
  static_cast<std::string*>(gif->UserData)
      ->append(reinterpret_cast<const char*>(data), size_t(length));
  return length;
}

}  // namespace

std::string EncodeGif(const GifFixture& f) {
  std::string out;
  int error = 0;
  GifFileType* gif = EGifOpen(&out, GifWriteFn, &error);
  if (!gif) std::abort();
  std::vector<GifColorType> colors;
  for (size_t i = 0; i + 2 < f.palette.size(); i += 3) {
    colors.push_back({f.palette[i], f.palette[i + 1], f.palette[i + 2]});
  }
  ColorMapObject* map = GifMakeMapObject(int(colors.size()), colors.data());
  if (!map) std::abort();
  // Asks giflib for the GIF89 version.
  EGifSetGifVersion(gif, true);
  // The map is global unless `local_map` is set, in which case the image descriptor carries it.
  if (EGifPutScreenDesc(gif, f.screen_width, f.screen_height, 8, f.background,
                        f.local_map ? nullptr : map) == GIF_ERROR) {
    std::abort();
  }
  // A negative `transparent` writes no graphics control extension.
  if (f.transparent >= 0) {
    GraphicsControlBlock gcb{};
    gcb.DisposalMode = DISPOSAL_UNSPECIFIED;
    gcb.TransparentColor = f.transparent;
    GifByteType ext[4];
    size_t n = EGifGCBToExtension(&gcb, ext);
    EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, int(n), ext);
  }
  if (EGifPutImageDesc(gif, f.left, f.top, f.width, f.height, f.interlace,
                       f.local_map ? map : nullptr) == GIF_ERROR) {
    std::abort();
  }
  std::vector<int> order;
  // Interlaced rows go out in four passes: every 8th row from 0, every 8th from 4, every 4th from
  // 2, then every 2nd from 1. For example, height 10 gives 0,8,4,2,6,1,3,5,7,9.
  if (f.interlace) {
    const int start[] = {0, 4, 2, 1}, step[] = {8, 8, 4, 2};
    for (int p = 0; p < 4; ++p) {
      for (int y = start[p]; y < f.height; y += step[p]) order.push_back(y);
    }
  } else {
    for (int y = 0; y < f.height; ++y) order.push_back(y);
  }
  for (int y : order) {
    // `indices` is row-major, one index per pixel, so row y is the width-long slice starting at y
    // × width.
    std::vector<GifPixelType> line(f.indices.begin() + size_t(y) * f.width,
                                   f.indices.begin() + size_t(y + 1) * f.width);
    if (EGifPutLine(gif, line.data(), f.width) == GIF_ERROR) std::abort();
  }
  GifFreeMapObject(map);
  if (EGifCloseFile(gif, &error) == GIF_ERROR) std::abort();
  return out;
}

}  // namespace qb::test
