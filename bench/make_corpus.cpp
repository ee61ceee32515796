// Generates the benchmark corpus deterministically: photo-like content (noise
// over gradients and rings), in the sets the runner converts; with --samples,
// the small sample folder scripts/run converts.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gif_lib.h>
#include <jpeglib.h>
#include <png.h>
#include <tiffio.h>

#include "support/header_bytes.h"

namespace {

// Deleter for File, so every early return closes the stream.
struct FileCloser {
  void operator()(FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<FILE, FileCloser>;

// Xorshift generator over 64 bits of state; Next returns the low 32 bits. The same state always
// gives the same sequence, which keeps the corpus repeatable.
struct Rng {
  uint64_t s;
  uint32_t Next() {
    s ^= s << 13;
    s ^= s >> 7;
    s ^= s << 17;
    return uint32_t(s);
  }
};

// channels 1 or 3 (or 4: RGB plus a smooth alpha), 8 bits. `noise` is the
// grain's reach either side; `grain_per_channel` gives each channel its
// own, as camera sensors do (otherwise a pixel's channels move together).
std::vector<uint8_t> Photo(int w, int h, int channels, uint64_t seed,
                           int noise_reach = 12,
                           bool grain_per_channel = false) {
  // Rows are packed at w*channels bytes each, with no padding.
  std::vector<uint8_t> px(size_t(w) * h * channels);
  Rng rng{seed * 2654435761u + 1};
  // The ring centre moves with the seed: cx runs from 0.3w when seed%7 is 0 to about 0.643w when
  // it is 6.
  const double cx = w * (0.3 + 0.4 * (seed % 7) / 7.0), cy = h * 0.45;
  for (int y = 0; y < h; ++y) {
    uint8_t* row = &px[size_t(y) * w * channels];
    for (int x = 0; x < w; ++x) {
      double r = std::hypot(x - cx, y - cy);
      // With noise_reach 12, span is 25 and the noise is uniform in [-12, 12].
      const int span = 2 * noise_reach + 1;
      int noise = int(rng.Next() % span) - noise_reach;
      // Three bases: a left-to-right ramp, rings around (cx, cy) swinging between 37 and 217, and
      // a top-to-bottom ramp.
      int base[3] = {int(255.0 * x / w), int(127 + 90 * std::sin(r / 37.0)),
                     int(255.0 * y / h)};
      for (int c = 0; c < std::min(channels, 3); ++c) {
        if (grain_per_channel && c > 0)
          noise = int(rng.Next() % span) - noise_reach;
        // Grey pages take the mean of the three bases; bases of 100, 200 and 30 give 110 before
        // noise.
        int v = (channels == 1 ? (base[0] + base[1] + base[2]) / 3 : base[c]) +
                noise;
        // Clamped, so 250 plus noise of 12 stores 255 instead of a wrapped value.
        row[x * channels + c] = uint8_t(v < 0 ? 0 : v > 255 ? 255 : v);
      }
      // Alpha ramps from 0 at the top-left to just under 255 at the bottom-right, the same for
      // every seed.
      if (channels == 4) row[x * 4 + 3] = uint8_t(255 * (x + y) / (w + h));
    }
  }
  return px;
}

// Writes a baseline RGB or CMYK JPEG at quality 86. A dpi of 0 leaves libjpeg's default density.
bool WriteJpeg(const std::string& path, int w, int h, bool cmyk, int dpi,
               uint64_t seed) {
  File f(std::fopen(path.c_str(), "wb"));
  if (!f) return false;
  auto rgb = Photo(w, h, 3, seed);
  jpeg_compress_struct c;
  jpeg_error_mgr err;
  c.err = jpeg_std_error(&err);
  jpeg_create_compress(&c);
  jpeg_stdio_dest(&c, f.get());
  c.image_width = w;
  c.image_height = h;
  // The colour space is set before jpeg_set_defaults, which chooses its settings from
  // in_color_space.
  c.input_components = cmyk ? 4 : 3;
  c.in_color_space = cmyk ? JCS_CMYK : JCS_RGB;
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, 86, TRUE);
  if (dpi) {
    // density_unit 1 means the densities are dots per inch.
    c.density_unit = 1;
    c.X_density = c.Y_density = dpi;
  }
  jpeg_start_compress(&c, TRUE);
  // Scratch row for CMYK at four bytes a pixel; RGB rows are passed straight from rgb.
  std::vector<uint8_t> line(size_t(w) * 4);
  while (c.next_scanline < c.image_height) {
    const uint8_t* src = &rgb[size_t(c.next_scanline) * w * 3];
    // libjpeg's row type is non-const, but the rows are only read.
    JSAMPROW row = const_cast<uint8_t*>(src);
    if (cmyk) {
      for (int x = 0; x < w; ++x) {
        // K is 255 minus the brightest channel, and each ink is what remains. For (200, 100, 50),
        // k is 55 and C, M, Y are 0, 100, 150. No channel exceeds the maximum, so 255 - channel -
        // k never goes below zero.
        uint8_t k =
            255 - std::max({src[x * 3], src[x * 3 + 1], src[x * 3 + 2]});
        line[x * 4] = 255 - src[x * 3] - k;
        line[x * 4 + 1] = 255 - src[x * 3 + 1] - k;
        line[x * 4 + 2] = 255 - src[x * 3 + 2] - k;
        line[x * 4 + 3] = k;
      }
      row = line.data();
    }
    jpeg_write_scanlines(&c, &row, 1);
  }
  jpeg_finish_compress(&c);
  jpeg_destroy_compress(&c);
  return true;
}

// One PNG layout per kind; WritePng maps each kind to a colour type, bit depth and interlace.
enum class PngKind {
  rgb,
  rgba,
  grey,
  grey_alpha,
  bilevel,
  palette,
  palette_trns,
  rgb16,
  interlaced
};

bool WritePng(const std::string& path, int w, int h, PngKind kind,
              uint64_t seed) {
  File f(std::fopen(path.c_str(), "wb"));
  if (!f) return false;
  png_structp png =
      png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // libpng jumps back here on any write error; the partial file stays on disk and false is
  // returned.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_init_io(png, f.get());
  // rgb, rgb16 and interlaced keep these defaults, and rgb16 raises only the depth.
  int type = PNG_COLOR_TYPE_RGB, depth = 8, channels = 3;
  switch (kind) {
    case PngKind::rgba:
      type = PNG_COLOR_TYPE_RGB_ALPHA;
      channels = 4;
      break;
    case PngKind::grey:
      type = PNG_COLOR_TYPE_GRAY;
      channels = 1;
      break;
    case PngKind::grey_alpha:
      type = PNG_COLOR_TYPE_GRAY_ALPHA;
      channels = 2;
      break;
    case PngKind::bilevel:
      type = PNG_COLOR_TYPE_GRAY;
      depth = 1;
      channels = 1;
      break;
    case PngKind::palette:
    case PngKind::palette_trns:
      type = PNG_COLOR_TYPE_PALETTE;
      channels = 1;
      break;
    case PngKind::rgb16:
      depth = 16;
      break;
    default:
      break;
  }
  png_set_IHDR(
      png, info, w, h, depth, type,
      kind == PngKind::interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
      PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (type == PNG_COLOR_TYPE_PALETTE) {
    png_color pal[256];
    for (int i = 0; i < 256; ++i)
      pal[i] = {png_byte(i), png_byte((i * 3) & 255), png_byte(255 - i)};
    png_set_PLTE(png, info, pal, 256);
    if (kind == PngKind::palette_trns) {
      png_byte trns[256];
      // Indices 0 to 15 are fully transparent and the rest opaque, so the image's darkest grey
      // values come out transparent.
      for (int i = 0; i < 256; ++i) trns[i] = png_byte(i < 16 ? 0 : 255);
      png_set_tRNS(png, info, trns, 256, nullptr);
    }
  }
  png_set_pHYs(png, info, 11811, 11811, PNG_RESOLUTION_METER);  // 300 dpi
  png_write_info(png, info);
  // Rows hold native uint16 samples copied with memcpy. png_set_swap makes libpng swap each
  // sample's two bytes as it writes, since PNG stores the high byte first.
  if (depth == 16) png_set_swap(png);
  // Photo has no two-channel mode, so grey-alpha draws grey and adds its alpha below; rgb16 draws
  // 8-bit RGB and widens it.
  auto src = Photo(w, h,
                   channels == 2 ? 1
                                 : (channels == 4   ? 4
                                    : channels == 1 ? 1
                                                    : 3),
                   seed);
  int src_ch = channels == 2 ? 1 : channels;
  // Eight bytes per pixel covers the widest row, 16-bit RGB at six.
  std::vector<uint8_t> row(size_t(w) * 8);
  // For Adam7, libpng takes every row seven times, one pass each, and keeps that pass's pixels.
  // Other images are written once.
  int passes =
      kind == PngKind::interlaced ? png_set_interlace_handling(png) : 1;
  for (int pass = 0; pass < passes; ++pass)
    for (int y = 0; y < h; ++y) {
      const uint8_t* s = &src[size_t(y) * w * src_ch];
      std::memset(row.data(), 0, row.size());
      for (int x = 0; x < w; ++x) {
        if (depth == 1) {
          // Packs eight pixels a byte, high bit first; grey above 127 sets a bit, so a bright
          // pixel at x=9 sets 0x40 in byte 1.
          if (s[x] > 127) row[x / 8] |= uint8_t(0x80 >> (x % 8));
        } else if (depth == 16) {
          for (int c = 0; c < 3; ++c) {
            // Widened by 257, so 8-bit 100 becomes 25700; x & 0xff then adds a low-byte ramp,
            // giving 25703 at x=3.
            uint16_t v = uint16_t(s[x * 3 + c] * 257 + (x & 0xff));
            std::memcpy(&row[(x * 3 + c) * 2], &v, 2);
          }
        } else if (channels == 2) {
          row[x * 2] = s[x];
          // Alpha ramps left to right from 0 to just under 255.
          row[x * 2 + 1] = uint8_t(255 * x / w);
        } else {
          std::memcpy(&row[x * channels], &s[x * channels], channels);
        }
      }
      png_write_row(png, row.data());
    }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

// How a colour TIFF is made: the same pages come out of scanners and
// editors with other strip sizes, predictors and grain.
struct TiffMaking {
  int rows_per_strip = 16;
  bool predictor = true;  // horizontal differencing, for LZW and Deflate
  // Grain reach passed to Photo; 12 gives noise in [-12, 12].
  int noise_reach = 12;
  bool grain_per_channel = false;
};

// The tags every generated page of a multi-page TIFF starts with.
void SetPageTags(TIFF* t, int w, int h, int page, int pages, int compression,
                 float dpi) {
  // Sets the tags shared by every page. The caller still sets samples per pixel, bits per sample,
  // photometric and rows per strip before writing scanlines.
  TIFFSetField(t, TIFFTAG_IMAGEWIDTH, w);
  TIFFSetField(t, TIFFTAG_IMAGELENGTH, h);
  TIFFSetField(t, TIFFTAG_SUBFILETYPE, FILETYPE_PAGE);
  // Page numbers are zero-based: page p of pages.
  TIFFSetField(t, TIFFTAG_PAGENUMBER, page, pages);
  TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(t, TIFFTAG_COMPRESSION, compression);
  TIFFSetField(t, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
  TIFFSetField(t, TIFFTAG_XRESOLUTION, dpi);
  TIFFSetField(t, TIFFTAG_YRESOLUTION, dpi);
}

// All pages go through one handle, and TIFFWriteDirectory ends each one, so they follow each other
// in one file. Bilevel pages get 300 dpi and colour pages 150.
bool WriteTiff(const std::string& path, int w, int h, int pages,
               int compression, bool bilevel, uint64_t seed,
               const TiffMaking& making = {}) {
  TIFF* t = TIFFOpen(path.c_str(), "w");
  if (!t) return false;
  for (int p = 0; p < pages; ++p) {
    SetPageTags(t, w, h, p, pages, compression, bilevel ? 300.0f : 150.0f);
    if (bilevel) {
      TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 1);
      TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 1);
      // MINISWHITE makes a set bit black, so the boxes drawn below are ink on white.
      TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
      TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, h);  // one strip per page
      // A text-like page: lines of short black runs.
      // A text-like page: lines of letter-sized hollow boxes.
      Rng rng{seed + p};
      std::vector<uint8_t> row((w + 7) / 8);
      std::vector<int> letters;  // widths per line, regenerated per line
      for (int y = 0; y < h; ++y) {
        std::fill(row.begin(), row.end(), 0);
        // Each text line is a 40-row band. At its first row a new list of letter widths is drawn,
        // 8 to 21 pixels, each followed by a 5-pixel space, running from x 150 to before w-150.
        int in_line = y % 40;
        if (in_line == 0) {
          letters.clear();
          for (int x = 150; x < w - 150;) {
            int lw = 8 + int(rng.Next() % 14);
            // About one width in six is stored negative, which leaves a gap of that width instead
            // of a letter.
            letters.push_back(rng.Next() % 6 == 0 ? -lw : lw);  // gaps
            x += lw + 5;
          }
        }
        // Letters fill rows 0 to 25 of a band and appear only between 200-pixel top and bottom
        // margins. Rows 0-2 and 23-25 and the three edge columns make each letter a hollow box.
        if (in_line < 26 && y > 200 && y < h - 200) {
          int x = 150;
          for (int lw : letters) {
            if (lw > 0)
              for (int i = 0; i < lw; ++i)
                if (in_line < 3 || in_line > 22 || i < 3 || i >= lw - 3)
                  row[(x + i) / 8] |= uint8_t(0x80 >> ((x + i) % 8));
            x += (lw < 0 ? -lw : lw) + 5;
          }
        }
        TIFFWriteScanline(t, row.data(), y, 0);
      }
    } else {
      auto rgb = Photo(w, h, 3, seed + p, making.noise_reach,
                       making.grain_per_channel);
      TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 3);
      TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8);
      TIFFSetField(t, TIFFTAG_PHOTOMETRIC,
                   compression == COMPRESSION_JPEG ? PHOTOMETRIC_YCBCR
                                                   : PHOTOMETRIC_RGB);
      if (compression == COMPRESSION_JPEG)
        TIFFSetField(t, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
      // The predictor is set only for LZW and Deflate; PackBits and JPEG pages never get one.
      if (making.predictor && (compression == COMPRESSION_LZW ||
                               compression == COMPRESSION_ADOBE_DEFLATE))
        TIFFSetField(t, TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL);
      TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, making.rows_per_strip);
      for (int y = 0; y < h; ++y)
        TIFFWriteScanline(t, &rgb[size_t(y) * w * 3], y, 0);
    }
    TIFFWriteDirectory(t);
  }
  TIFFClose(t);
  return true;
}

bool WriteGif(const std::string& path, int w, int h, uint64_t seed) {
  int error = 0;
  GifFileType* gif = EGifOpenFileName(path.c_str(), false, &error);
  if (!gif) return false;
  std::vector<GifColorType> colors(256);
  for (int i = 0; i < 256; ++i)  // 6x7x6 colour cube
    colors[i] = {GifByteType((i % 6) * 51), GifByteType(((i / 6) % 7) * 42),
                 GifByteType(((i / 42) % 6) * 51)};
  ColorMapObject* map = GifMakeMapObject(256, colors.data());
  // Screen and image both cover w by h, use 8-bit colour resolution and share the one global map;
  // there is a single non-interlaced frame.
  EGifPutScreenDesc(gif, w, h, 8, 0, map);
  EGifPutImageDesc(gif, 0, 0, w, h, false, nullptr);
  auto rgb = Photo(w, h, 3, seed);
  std::vector<GifPixelType> line(w);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const uint8_t* p = &rgb[(size_t(y) * w + x) * 3];
      // The index is red/51 + 6*(green/42) + 42*(blue/51). For (255, 128, 0) that is 5 + 18 + 0 =
      // 23, whose entry is (255, 126, 0). The largest index is 251.
      line[x] = GifPixelType(p[0] / 51 + 6 * (p[1] / 42) + 42 * (p[2] / 51));
    }
    EGifPutLine(gif, line.data(), w);
  }
  GifFreeMapObject(map);
  return EGifCloseFile(gif, &error) == GIF_OK;
}

// 24-bit, or 8-bit RLE8 with a grey palette.
bool WriteBmp(const std::string& path, int w, int h, bool rle8, uint64_t seed) {
  // Grey for RLE8 and RGB for 24-bit.
  auto px = Photo(w, h, rle8 ? 1 : 3, seed);
  std::string bits;
  if (rle8) {
    // Rows go bottom-up, as BMP stores them when the height is positive.
    for (int y = h - 1; y >= 0; --y) {
      const uint8_t* row = &px[size_t(y) * w];
      for (int x = 0; x < w;) {
        int run = 1;
        uint8_t v = row[x] & 0xf0;  // posterised so runs exist
        while (x + run < w && run < 255 && (row[x + run] & 0xf0) == v) ++run;
        bits += char(run);
        bits += char(v);
        x += run;
      }
      bits += '\0';
      bits += '\0';
    }
    bits += '\0';
    bits += '\1';
  } else {
    // Rows pad to four bytes: w=321 gives 963 bytes of BGR, rounded up to 964.
    int stride = (w * 3 + 3) & ~3;
    for (int y = h - 1; y >= 0; --y) {
      for (int x = 0; x < w; ++x) {
        const uint8_t* p = &px[(size_t(y) * w + x) * 3];
        bits += char(p[2]);
        bits += char(p[1]);
        bits += char(p[0]);
      }
      bits.append(stride - w * 3, '\0');
    }
  }
  int palette = rle8 ? 256 * 4 : 0;
  std::string s = "BM";
  // 54 bytes of file and info header come first, then the palette (256 four-byte entries for
  // RLE8), then the pixels. This field is the whole file's size, and the next but one is the
  // pixels' offset.
  qb::test::PutLe32(s, 54 + palette + bits.size());
  qb::test::PutLe32(s, 0);
  qb::test::PutLe32(s, 54 + palette);
  qb::test::PutLe32(s, 40);
  qb::test::PutLe32(s, w);
  qb::test::PutLe32(s, h);
  qb::test::PutLe16(s, 1);
  qb::test::PutLe16(s, rle8 ? 8 : 24);
  // Compression 1 is RLE8 and 0 is none. Then come the pixel byte count, two resolution fields in
  // pixels per metre, and the number of palette entries.
  qb::test::PutLe32(s, rle8 ? 1 : 0);
  qb::test::PutLe32(s, bits.size());
  qb::test::PutLe32(s, 2835);
  qb::test::PutLe32(s, 2835);
  qb::test::PutLe32(s, rle8 ? 256 : 0);
  qb::test::PutLe32(s, 0);
  // Grey palette: entry i is i, i, i followed by a zero byte.
  for (int i = 0; i < (rle8 ? 256 : 0); ++i) {
    s += char(i);
    s += char(i);
    s += char(i);
    s += '\0';
  }
  s += bits;
  File f(std::fopen(path.c_str(), "wb"));
  // True only when the file opened and every byte was written.
  return f && std::fwrite(s.data(), 1, s.size(), f.get()) == s.size();
}

// Name("out", "photo", 3, "jpg") gives "out/photo03.jpg"; numbers of three digits stay as they
// are.
std::string Name(const std::string& dir, const char* stem, int i,
                 const char* ext) {
  char buf[64];
  std::snprintf(buf, sizeof(buf), "/%s%02d.%s", stem, i, ext);
  return dir + buf;
}

// Large-format scans, written a row at a time: a 600-dpi A0 colour page as
// PNG and as LZW TIFF with one row per strip, and a 600-dpi A0 G4 page.
// Smooth content with light noise, as scanned drawings and maps are.
bool WriteLarge(const std::string& dir) {
  // One RGB row of 60,000 bytes is reused for every scanline, so neither image is held whole in
  // memory.
  const int w = 20000, h = 28000;
  std::vector<uint8_t> row(size_t(w) * 3);
  Rng rng{77};
  // fill draws row y from the shared rng. Its noise is uniform in [-2, 2], and the green base is a
  // slow sine of y.
  auto fill = [&](int y) {
    for (int x = 0; x < w; ++x) {
      const int noise = int(rng.Next() % 5) - 2;
      const int base[3] = {x * 255 / w, 127 + int(90 * std::sin(y / 700.0)),
                           y * 255 / h};
      for (int c = 0; c < 3; ++c)
        row[size_t(x) * 3 + c] = uint8_t(std::clamp(base[c] + noise, 0, 255));
    }
  };
  File f(std::fopen((dir + "/scan.png").c_str(), "wb"));
  if (!f) return false;
  png_structp png =
      png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  // If the info struct cannot be made, the same cleanup runs.
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_init_io(png, f.get());
  png_set_IHDR(png, info, w, h, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_pHYs(png, info, 23622, 23622, PNG_RESOLUTION_METER);
  png_write_info(png, info);
  for (int y = 0; y < h; ++y) {
    fill(y);
    png_write_row(png, row.data());
  }
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  // Closes the PNG before the TIFF is started.
  f.reset();

  // Resetting rng gives the TIFF rows identical to the PNG's.
  rng = Rng{77};
  // Mode "w8" writes BigTIFF.
  TIFF* t = TIFFOpen((dir + "/scan.tif").c_str(), "w8");
  if (!t) return false;
  TIFFSetField(t, TIFFTAG_IMAGEWIDTH, w);
  TIFFSetField(t, TIFFTAG_IMAGELENGTH, h);
  TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 3);
  TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8);
  TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
  TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
  TIFFSetField(t, TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL);
  // One row per strip, so each scanline becomes its own LZW strip.
  TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, 1);
  TIFFSetField(t, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
  TIFFSetField(t, TIFFTAG_XRESOLUTION, 600.0f);
  TIFFSetField(t, TIFFTAG_YRESOLUTION, 600.0f);
  bool ok = true;
  // ok stops the loop at the first failed scanline and carries over. If the colour TIFF failed,
  // the G4 file is still opened, but none of its rows are written.
  for (int y = 0; y < h && ok; ++y) {
    fill(y);
    ok = TIFFWriteScanline(t, row.data(), uint32_t(y), 0) >= 0;
  }
  TIFFClose(t);

  const int gw = 19866, gh = 28087;
  t = TIFFOpen((dir + "/a0-g4.tif").c_str(), "w8");
  if (!t) return false;
  TIFFSetField(t, TIFFTAG_IMAGEWIDTH, gw);
  TIFFSetField(t, TIFFTAG_IMAGELENGTH, gh);
  TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 1);
  TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 1);
  TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
  TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX4);
  TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, gh);
  TIFFSetField(t, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
  TIFFSetField(t, TIFFTAG_XRESOLUTION, 600.0f);
  TIFFSetField(t, TIFFTAG_YRESOLUTION, 600.0f);
  std::vector<uint8_t> bits((gw + 7) / 8);
  for (int y = 0; y < gh && ok; ++y) {
    // A drawing: a grid of thin lines with short dashes between them.
    std::fill(bits.begin(), bits.end(), 0);
    for (int x = 0; x < gw; ++x) {
      const bool line = y % 600 < 4 || x % 600 < 4 ||
                        (y % 150 < 2 && (x / 40) % 3 == 0 && rng.Next() % 3);
      if (line) bits[x / 8] |= uint8_t(0x80 >> (x % 8));
    }
    ok = TIFFWriteScanline(t, bits.data(), uint32_t(y), 0) >= 0;
  }
  TIFFClose(t);
  return ok;
}

// The page set of (d) made differently: camera grain in each channel and
// 160 rows per strip; and a scanner's light grain in strips of one row
// without a predictor.
bool WriteVariants(const std::string& dir) {
  // Directory errors go into ec and are ignored; a missing folder then shows up as WriteTiff
  // failing to open its file.
  std::error_code ec;
  for (const char* d : {"i-lzw-photo", "j-lzw-scan"})
    std::filesystem::create_directories(dir + "/" + d, ec);
  TiffMaking photo;
  photo.rows_per_strip = 160;
  photo.noise_reach = 20;
  photo.grain_per_channel = true;
  TiffMaking scanner;
  scanner.rows_per_strip = 1;
  scanner.predictor = false;
  scanner.noise_reach = 3;
  // Both are 20 LZW pages of 2000 x 1500; the second is written only if the first succeeds.
  return WriteTiff(dir + "/i-lzw-photo/photo.tif", 2000, 1500, 20,
                   COMPRESSION_LZW, false, 19, photo) &&
         WriteTiff(dir + "/j-lzw-scan/scan.tif", 2000, 1500, 20,
                   COMPRESSION_LZW, false, 29, scanner);
}

// Kinds of decoded page, each a 20-page LZW TIFF (and the palette pages
// also as GIFs and 8-bit BMPs), made from `seed` so another run can draw
// its own pages of the same kinds.
struct Canvas {
  // Pixels are packed row by row, channels bytes each.
  int w, h, channels;
  std::vector<uint8_t> px;
  // Points at the first sample of pixel (x, y) with no bounds check, so callers keep x < w and y <
  // h.
  uint8_t* At(int x, int y) { return &px[(size_t(y) * w + x) * channels]; }
};

// Mixes three integers into 32 bits. The same inputs always give the same value, which keeps the
// noise lattice repeatable.
uint32_t Hash(uint64_t a, uint64_t b, uint64_t c) {
  uint64_t h = a * 0x9E3779B97F4A7C15ull ^
               (b + 0x632BE59BD9B4E019ull) * 0xC2B2AE3D27D4EB4Full ^
               c * 0x165667B19E3779F9ull;
  h ^= h >> 31;
  h *= 0xBF58476D1CE4E5B9ull;
  h ^= h >> 29;
  // Keeps bits 16 to 47 of the mixed value.
  return uint32_t(h >> 16);
}

// Smooth value noise in [0, 1): lattice values `cell` pixels apart,
// blended with a smoothstep.
double ValueNoise(double x, double y, int cell, uint64_t key) {
  // Coordinates are non-negative here, so int() rounds down to the lattice cell.
  const double fx = x / cell, fy = y / cell;
  const int ix = int(fx), iy = int(fy);
  double tx = fx - ix, ty = fy - iy;
  // Smoothstep of the fraction: 0.25 becomes 0.15625 and 0.5 stays 0.5, easing the blend in and
  // out at each lattice point.
  tx = tx * tx * (3 - 2 * tx);
  ty = ty * ty * (3 - 2 * ty);
  auto v = [&](int i, int j) {
    // Lattice values are the low 16 bits over 65536, so they lie in [0, 1).
    return (Hash(uint64_t(i), uint64_t(j), key) & 0xffff) / 65536.0;
  };
  // Bilinear blend of the four corners, along x and then along y.
  const double top = v(ix, iy) + (v(ix + 1, iy) - v(ix, iy)) * tx;
  const double bottom =
      v(ix, iy + 1) + (v(ix + 1, iy + 1) - v(ix, iy + 1)) * tx;
  return top + (bottom - top) * ty;
}

// A scene: octaves of value noise per channel, a few hard-edged discs,
// then grain of `reach` either side in each channel.
Canvas Scene(int w, int h, uint64_t seed, int reach) {
  Canvas c{w, h, 3, std::vector<uint8_t>(size_t(w) * h * 3)};
  Rng rng{seed * 0x2545F4914F6CDD1Dull + 3};
  struct Disc {
    double x, y, r;
    int colour[3];
  };
  std::vector<Disc> discs(6);
  for (auto& d : discs) {
    // Each disc has its centre anywhere on the canvas, a radius of 40 to 239 and a random colour.
    d.x = rng.Next() % w;
    d.y = rng.Next() % h;
    d.r = 40 + rng.Next() % 200;
    for (int& v : d.colour) v = int(rng.Next() % 256);
  }
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint8_t* p = c.At(x, y);
      const double light = ValueNoise(x, y, 400, seed * 16 + 9);
      for (int ch = 0; ch < 3; ++ch) {
        const uint64_t key = seed * 16 + ch;
        // The weights sum to 1.2, so the top is about 1.2 * 255 * 0.85 = 260, and the clamp below
        // holds it at 255.
        double v = 0.45 * ValueNoise(x, y, 300, key) +
                   0.25 * ValueNoise(x, y, 75, key + 4) +
                   0.15 * ValueNoise(x, y, 19, key + 8) + 0.35 * light;
        int value = int(v * 255 * 0.85);
        for (const Disc& d : discs) {
          const double dx = x - d.x, dy = y - d.y;
          // Inside a disc the value is averaged with the disc's colour; overlapping discs average
          // again in list order.
          if (dx * dx + dy * dy < d.r * d.r) value = (d.colour[ch] + value) / 2;
        }
        // A reach of 0 adds no grain and draws no random numbers.
        if (reach) value += int(rng.Next() % (2 * reach + 1)) - reach;
        p[ch] = uint8_t(std::clamp(value, 0, 255));
      }
    }
  return c;
}

// A separable box blur of `radius`, done `passes` times (near a Gaussian).
void Blur(Canvas& c, int radius, int passes) {
  // One scratch line as long as the longer side. A row or column is blurred into it and only then
  // copied back, so the sums read unblurred values.
  std::vector<uint8_t> line(size_t(std::max(c.w, c.h)) * c.channels);
  const int n = 2 * radius + 1;
  // pass blurs count lines of length samples each, where at(i, j) points at sample j of line i.
  auto pass = [&](int count, int length, auto at) {
    for (int i = 0; i < count; ++i) {
      for (int ch = 0; ch < c.channels; ++ch) {
        int sum = 0;
        // The first window covers samples -radius to radius with the indices clamped, which
        // repeats the edge pixel; radius 2 sums indices 0, 0, 0, 1, 2.
        for (int k = -radius; k <= radius; ++k)
          sum += at(i, std::clamp(k, 0, length - 1))[ch];
        for (int j = 0; j < length; ++j) {
          line[size_t(j) * c.channels + ch] = uint8_t(sum / n);
          // Slides the window one step by adding the sample entering on the right and dropping the
          // one leaving on the left, both clamped to the line.
          sum += at(i, std::min(j + radius + 1, length - 1))[ch] -
                 at(i, std::max(j - radius, 0))[ch];
        }
      }
      for (int j = 0; j < length; ++j)
        std::memcpy(at(i, j), &line[size_t(j) * c.channels], c.channels);
    }
  };
  // Each pass blurs every row and then every column.
  for (int p = 0; p < passes; ++p) {
    pass(c.h, c.w, [&](int y, int x) { return c.At(x, y); });
    pass(c.w, c.h, [&](int x, int y) { return c.At(x, y); });
  }
}

// A printed page as a scanner sees it: tinted paper, lines of letters
// (hollow and filled boxes, their edges softened), a coloured heading and,
// on some pages, a photograph; then the scanner's grain.
Canvas Document(int w, int h, int channels, uint64_t seed) {
  Canvas c{w, h, channels, std::vector<uint8_t>(size_t(w) * h * channels)};
  Rng rng{seed * 0x9E3779B97F4A7C15ull + 5};
  const int paper[3] = {242, 238, 226}, ink[3] = {30, 32, 48},
            heading[3] = {150, 20, 40};
  // Both masks are per pixel; head_mask pixels are drawn in the heading colour.
  std::vector<uint8_t> ink_mask(size_t(w) * h, 0);  // 0 paper, 255 ink
  std::vector<uint8_t> head_mask(size_t(w) * h, 0);
  // Text lines start every 44 rows from y 200 and stop before the bottom 200-pixel margin.
  for (int y = 200; y + 40 < h - 200; y += 44) {
    // About one line in nine is a heading, with 34-pixel letters against 24.
    const bool is_heading = rng.Next() % 9 == 0;
    auto& mask = is_heading ? head_mask : ink_mask;
    const int size = is_heading ? 34 : 24;
    for (int x = 180; x < w - 180;) {
      // Letters are 8 to 23 pixels wide with 6-pixel spacing. Five in six are drawn, and a third
      // of those are filled; the rest are 3-pixel hollow boxes. Letters are cut 180 pixels from
      // the right edge.
      const int lw = 8 + int(rng.Next() % 16);
      if (rng.Next() % 6) {
        const bool filled = rng.Next() % 3 == 0;
        for (int yy = y; yy < y + size; ++yy)
          for (int xx = x; xx < std::min(x + lw, w - 180); ++xx)
            if (filled || yy < y + 3 || yy >= y + size - 3 || xx < x + 3 ||
                xx >= x + lw - 3)
              mask[size_t(yy) * w + xx] = 255;
      }
      x += lw + 6;
    }
    if (rng.Next() % 5 == 0) y += 44;  // a paragraph's gap
  }
  // Every third seed gets a 600 x 450 scene with grain 4, placed 800 pixels from the right edge
  // and 300 from the top.
  const bool picture = seed % 3 == 0;
  Canvas photo = picture ? Scene(600, 450, seed, 4) : Canvas{0, 0, 3, {}};
  const int px0 = w - 800, py0 = 300;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint8_t* p = c.At(x, y);
      // Softened edges: the mean of the mask around the pixel.
      int k = 0, hk = 0;
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
          const int xx = std::clamp(x + dx, 0, w - 1),
                    yy = std::clamp(y + dy, 0, h - 1);
          k += ink_mask[size_t(yy) * w + xx];
          hk += head_mask[size_t(yy) * w + xx];
        }
      k /= 9;
      hk /= 9;
      // One grain value in [-3, 3] per pixel, shared by its channels.
      const int grain = int(rng.Next() % 7) - 3;
      int rgb[3];
      for (int ch = 0; ch < 3; ++ch) {
        // Paper is blended toward ink and heading by the softened masks; for red, full ink gives
        // 242 + (30 - 242) = 30.
        int v = paper[ch] + (ink[ch] - paper[ch]) * k / 255 +
                (heading[ch] - paper[ch]) * hk / 255;
        // Inside the photograph its pixels replace the page's, and grain is still added.
        if (picture && x >= px0 && x < px0 + 600 && y >= py0 && y < py0 + 450)
          v = photo.At(x - px0, y - py0)[ch];
        rgb[ch] = std::clamp(v + grain, 0, 255);
      }
      if (channels == 1)
        p[0] = uint8_t((rgb[0] * 30 + rgb[1] * 59 + rgb[2] * 11) / 100);
      else
        for (int ch = 0; ch < 3; ++ch) p[ch] = uint8_t(rgb[ch]);
    }
  return c;
}

// A screen: flat colours, windows with title bars, one-pixel lines and
// text-like glyphs, no grain.
Canvas Screen(int w, int h, uint64_t seed) {
  Canvas c{w, h, 3, std::vector<uint8_t>(size_t(w) * h * 3)};
  Rng rng{seed * 0xD1342543DE82EF95ull + 7};
  // fill paints a rectangle clipped to the canvas, so windows may run past the edges.
  auto fill = [&](int x0, int y0, int x1, int y1, const uint8_t* colour) {
    for (int y = std::max(y0, 0); y < std::min(y1, h); ++y)
      for (int x = std::max(x0, 0); x < std::min(x1, w); ++x)
        std::memcpy(c.At(x, y), colour, 3);
  };
  // Only the desktop's red, 0 to 79, varies with the seed.
  const uint8_t desktop[3] = {uint8_t(rng.Next() % 80), 90, 140};
  fill(0, 0, w, h, desktop);
  for (int win = 0; win < 5; ++win) {
    // Windows start where 700 by 500 pixels fit, and are 500 to 1199 wide and 350 to 849 tall.
    const int x0 = int(rng.Next() % (w - 700)),
              y0 = int(rng.Next() % (h - 500));
    const int x1 = x0 + 500 + int(rng.Next() % 700),
              y1 = y0 + 350 + int(rng.Next() % 500);
    const uint8_t frame[3] = {uint8_t(rng.Next()), uint8_t(rng.Next()),
                              uint8_t(rng.Next())};
    const uint8_t white[3] = {250, 250, 250}, black[3] = {20, 20, 20},
                  grey[3] = {200, 200, 205};
    // Each window is a grey frame with a 28-pixel title bar in a random colour and a white area
    // inset 6 pixels.
    fill(x0, y0, x1, y1, grey);
    fill(x0, y0, x1, y0 + 28, frame);
    fill(x0 + 6, y0 + 34, x1 - 6, y1 - 6, white);
    // Chart-like blocks and lines.
    if (win % 2) {
      // The second and fourth windows get 12 bars, 26 pixels wide and 0 to 199 tall, on a
      // one-pixel black baseline 40 pixels above the bottom.
      for (int b = 0; b < 12; ++b) {
        const uint8_t bar[3] = {uint8_t(rng.Next()), uint8_t(rng.Next()),
                                uint8_t(rng.Next())};
        const int bh = int(rng.Next() % 200);
        fill(x0 + 30 + b * 34, y1 - 40 - bh, x0 + 56 + b * 34, y1 - 40, bar);
      }
      fill(x0 + 20, y1 - 40, x1 - 20, y1 - 39, black);
    }
    // Text: rows of glyphs drawn from a few strokes.
    for (int y = y0 + 50; y + 14 < y1 - 10; y += 20)
      for (int x = x0 + 16; x + 8 < x1 - 16;) {
        // About one value in seven is a 6-pixel space. Otherwise its bits pick strokes in a 7x12
        // cell: bits 0 and 1 the left and right columns, 2 to 4 the top, middle and bottom rows, 5
        // the centre column. A value of 5 draws a left column and a top row. Glyphs advance 9
        // pixels.
        const uint32_t glyph = rng.Next();
        if (glyph % 7 == 0) {
          x += 6;
          continue;
        }
        for (int gy = 0; gy < 12; ++gy)
          for (int gx = 0; gx < 7; ++gx) {
            const bool stroke =
                (gx == 0 && glyph & 1) || (gx == 6 && glyph & 2) ||
                (gy == 0 && glyph & 4) || (gy == 6 && glyph & 8) ||
                (gy == 11 && glyph & 16) || (gx == 3 && glyph & 32);
            if (stroke && y + gy < h && x + gx < w)
              std::memcpy(c.At(x + gx, y + gy), black, 3);
          }
        x += 9;
      }
  }
  return c;
}

// The 6x7x6 colour cube the palette pages use.
std::vector<std::array<uint8_t, 3>> CubePalette() {
  // Six reds, seven greens and six blues; indices 252 to 255 repeat entries 0 to 3.
  std::vector<std::array<uint8_t, 3>> colors(256);
  for (int i = 0; i < 256; ++i)
    colors[i] = {uint8_t((i % 6) * 51), uint8_t(((i / 6) % 7) * 42),
                 uint8_t(((i / 42) % 6) * 51)};
  return colors;
}

// Indices into CubePalette(): screens mapped straight, photographs with an
// ordered dither, as GIFs of either come.
std::vector<uint8_t> ToPalette(const Canvas& c, bool dither) {
  static const int bayer[4][4] = {
      {0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
  std::vector<uint8_t> out(size_t(c.w) * c.h);
  for (int y = 0; y < c.h; ++y)
    for (int x = 0; x < c.w; ++x) {
      const uint8_t* p = &c.px[(size_t(y) * c.w + x) * 3];
      // Without dither, threshold 8 adds 127, rounding each channel to the nearest level; with
      // dither, the 4x4 Bayer matrix gives 0 to 15 instead.
      const int t = dither ? bayer[y & 3][x & 3] : 8;
      // For red 50, t of 0 gives 250/255 = 0 and t of 15 gives (250 + 239)/255 = 1, so neighbours
      // alternate levels. min caps red and blue at 5 and green at 6.
      const int r = std::min(5, (p[0] * 5 + t * 255 / 16) / 255),
                g = std::min(6, (p[1] * 6 + t * 255 / 16) / 255),
                b = std::min(5, (p[2] * 5 + t * 255 / 16) / 255);
      // The same r + 6g + 42b index the cube uses.
      out[size_t(y) * c.w + x] = uint8_t(r + 6 * g + 42 * b);
    }
  return out;
}

// Page kinds; kKinds gives each kind the name used for its subfolder and for --kind.
enum class Kind {
  photo,
  blurred,
  grey_doc,
  colour_doc,
  screen,
  palette,
  photo16
};
constexpr struct {
  Kind kind;
  const char* name;
} kKinds[] = {{Kind::photo, "photo"},       {Kind::blurred, "blurred"},
              {Kind::grey_doc, "grey-doc"}, {Kind::colour_doc, "colour-doc"},
              {Kind::screen, "screen"},     {Kind::palette, "palette"},
              {Kind::photo16, "photo16"}};

// palette and photo16 are drawn by WriteKindTiff itself; here they would come out as screens.
Canvas PageOf(Kind kind, int w, int h, uint64_t seed) {
  switch (kind) {
    case Kind::photo:
      return Scene(w, h, seed, 8);
    case Kind::blurred: {
      Canvas c = Scene(w, h, seed, 6);
      Blur(c, 2, 2);
      return c;
    }
    case Kind::grey_doc:
      return Document(w, h, 1, seed);
    case Kind::colour_doc:
      return Document(w, h, 3, seed);
    default:
      return Screen(w, h, seed);
  }
}

// A 16-bit photograph in the machine's order, as libtiff takes samples:
// the scene without grain, its sensor's noise spread over the low byte as
// well (about 6 steps of 8 bits).
std::vector<uint8_t> Photo16(int w, int h, uint64_t seed) {
  // The scene without grain, so the only noise is the one added at 16 bits.
  const Canvas c = Scene(w, h, seed, 0);
  Rng rng{seed * 0x9E3779B97F4A7C15ull + 5};
  std::vector<uint8_t> out(c.px.size() * 2);
  for (size_t i = 0; i < c.px.size(); ++i) {
    // Noise is uniform in [-1542, 1542], that is ±6 steps of 8 bits; 8-bit 100 becomes 25700 plus
    // that, clamped to 0..65535.
    const int noise = int(rng.Next() % (12 * 257 + 1)) - 6 * 257;
    const uint16_t v = uint16_t(std::clamp(c.px[i] * 257 + noise, 0, 65535));
    // Stored in the machine's byte order, two bytes a sample.
    std::memcpy(&out[2 * i], &v, 2);
  }
  return out;
}

// The palette kind: half the pages screens, half dithered photographs.
bool PalettePage(int page, uint64_t seed, int w, int h,
                 std::vector<uint8_t>* indices) {
  // Odd pages are scenes with grain 6, dithered; even pages are screens mapped without dither.
  // Always returns true.
  const Canvas c = page % 2 ? Scene(w, h, seed, 6) : Screen(w, h, seed);
  *indices = ToPalette(c, page % 2);
  return true;
}

// Writes all pages of one kind into one LZW TIFF at 200 dpi with 16 rows per strip, stopping at
// the first failed scanline or directory.
bool WriteKindTiff(const std::string& path, Kind kind, int w, int h, int pages,
                   uint64_t seed) {
  TIFF* t = TIFFOpen(path.c_str(), "w");
  if (!t) return false;
  bool ok = true;
  const auto cube = CubePalette();
  for (int p = 0; p < pages && ok; ++p) {
    // Seed 1, page 3 gives 1003, so each page and each run seed draws its own picture.
    const uint64_t page_seed = seed * 1000 + uint64_t(p);
    SetPageTags(t, w, h, p, pages, COMPRESSION_LZW, 200.0f);
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, 16);
    std::vector<uint8_t> px;
    int channels = 3, bits = 8;
    if (kind == Kind::photo16) {
      px = Photo16(w, h, page_seed);
      bits = 16;
      TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 16);
      TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
      TIFFSetField(t, TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL);
    } else if (kind == Kind::palette) {
      PalettePage(p, page_seed, w, h, &px);
      channels = 1;
      // TIFF colormaps hold 16-bit values, 256 per channel for 8-bit indices, so each cube value
      // is multiplied by 257 (255 becomes 65535).
      std::vector<uint16_t> map[3];
      for (int ch = 0; ch < 3; ++ch)
        for (const auto& colour : cube)
          map[ch].push_back(uint16_t(colour[ch] * 257));
      TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_PALETTE);
      TIFFSetField(t, TIFFTAG_COLORMAP, map[0].data(), map[1].data(),
                   map[2].data());
    } else {
      Canvas c = PageOf(kind, w, h, page_seed);
      channels = c.channels;
      px = std::move(c.px);
      TIFFSetField(t, TIFFTAG_PHOTOMETRIC,
                   channels == 1 ? PHOTOMETRIC_MINISBLACK : PHOTOMETRIC_RGB);
      TIFFSetField(t, TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL);
    }
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, channels);
    for (int y = 0; y < h && ok; ++y)
      ok = TIFFWriteScanline(t, &px[size_t(y) * w * channels * (bits / 8)],
                             uint32_t(y), 0) >= 0;
    ok = ok && TIFFWriteDirectory(t);
  }
  TIFFClose(t);
  return ok;
}

// A one-frame GIF with the cube map, each row copied from the index buffer.
bool WriteKindGif(const std::string& path, const std::vector<uint8_t>& idx,
                  int w, int h) {
  int error = 0;
  GifFileType* gif = EGifOpenFileName(path.c_str(), false, &error);
  if (!gif) return false;
  std::vector<GifColorType> colors;
  for (const auto& c : CubePalette())
    colors.push_back({GifByteType(c[0]), GifByteType(c[1]), GifByteType(c[2])});
  ColorMapObject* map = GifMakeMapObject(256, colors.data());
  EGifPutScreenDesc(gif, w, h, 8, 0, map);
  EGifPutImageDesc(gif, 0, 0, w, h, false, nullptr);
  std::vector<GifPixelType> line(w);
  for (int y = 0; y < h; ++y) {
    std::memcpy(line.data(), &idx[size_t(y) * w], size_t(w));
    EGifPutLine(gif, line.data(), w);
  }
  GifFreeMapObject(map);
  return EGifCloseFile(gif, &error) == GIF_OK;
}

// Uncompressed 8-bit with the cube palette, as paint programs save them.
bool WriteKindBmp(const std::string& path, const std::vector<uint8_t>& idx,
                  int w, int h) {
  // Rows pad to four bytes: 2000 wide needs none, and 2001 would take 2004.
  const int stride = (w + 3) & ~3;
  std::string s = "BM";
  const size_t bits = size_t(stride) * h;
  // The file size counts 54 header bytes, 1024 palette bytes and the pixels.
  qb::test::PutLe32(s, uint32_t(54 + 1024 + bits));
  qb::test::PutLe32(s, 0);
  qb::test::PutLe32(s, 54 + 1024);
  qb::test::PutLe32(s, 40);
  qb::test::PutLe32(s, w);
  qb::test::PutLe32(s, h);
  qb::test::PutLe16(s, 1);
  qb::test::PutLe16(s, 8);
  qb::test::PutLe32(s, 0);
  qb::test::PutLe32(s, uint32_t(bits));
  // Resolution fields in pixels per metre, then 256 colours used.
  qb::test::PutLe32(s, 7874);
  qb::test::PutLe32(s, 7874);
  qb::test::PutLe32(s, 256);
  qb::test::PutLe32(s, 0);
  for (const auto& c : CubePalette()) {
    // Palette entries are stored blue, green, red, then a zero byte.
    s += char(c[2]);
    s += char(c[1]);
    s += char(c[0]);
    s += '\0';
  }
  // Rows go bottom-up, each padded to stride.
  for (int y = h - 1; y >= 0; --y) {
    s.append(reinterpret_cast<const char*>(&idx[size_t(y) * w]), size_t(w));
    s.append(size_t(stride - w), '\0');
  }
  File f(std::fopen(path.c_str(), "wb"));
  return f && std::fwrite(s.data(), 1, s.size(), f.get()) == s.size();
}

// Into `dir`/<kind>/pages.tif, and the palette pages also as 10 GIFs and
// 10 BMPs into `dir`/palette-files. `only` names one kind, or is empty.
bool WriteKinds(const std::string& dir, uint64_t seed, const std::string& only,
                int pages) {
  const int w = 2000, h = 1500;
  bool ok = true;
  std::error_code ec;
  for (const auto& k : kKinds) {
    // With only empty, every kind is written, and with a kind name only that kind. With
    // "palette-files" the first pass breaks, so no TIFF is written. A name that matches nothing
    // writes nothing and still returns true.
    if (!only.empty() && only != k.name && !(only == "palette-files")) continue;
    if (only == "palette-files") break;
    const std::string sub = dir + "/" + k.name;
    std::filesystem::create_directories(sub, ec);
    ok &= WriteKindTiff(sub + "/pages.tif", k.kind, w, h, pages, seed);
  }
  if (only.empty() || only == "palette-files") {
    const std::string sub = dir + "/palette-files";
    std::filesystem::create_directories(sub, ec);
    std::vector<uint8_t> idx;
    for (int p = 0; p < pages; ++p) {
      // Adding 500 keeps these pages apart from the palette TIFF's seed*1000+p pages.
      const uint64_t page_seed = seed * 1000 + 500 + uint64_t(p);
      PalettePage(p, page_seed, w, h, &idx);
      // The first half are GIFs and the second half BMPs: 20 pages give page00 to page09.gif and
      // page10 to page19.bmp. PalettePage alternates by page, so both sets hold screens and
      // dithered scenes.
      ok &= p < pages / 2
                ? WriteKindGif(Name(sub, "page", p, "gif"), idx, w, h)
                : WriteKindBmp(Name(sub, "page", p, "bmp"), idx, w, h);
    }
  }
  return ok;
}

}  // namespace

// A small folder with one image of each type, for trying the program out.
bool WriteSamples(const std::string& dir) {
  // && stops at the first file that fails.
  return WriteJpeg(dir + "/photo.jpg", 640, 480, false, 0, 1) &&
         WritePng(dir + "/scan.png", 400, 300, PngKind::rgb, 2) &&
         WriteGif(dir + "/pattern.gif", 200, 150, 3) &&
         WriteBmp(dir + "/drawing.bmp", 320, 240, false, 4) &&
         WriteTiff(dir + "/pages.tif", 300, 400, 3, COMPRESSION_LZW, false, 5);
}

int main(int argc, char** argv) {
  if (argc >= 3 && std::string(argv[1]) == "--kinds") {
    // --kinds [--seed N] [--kind NAME] [--pages N] OUTDIR
    uint64_t seed = 1;
    int pages = 20;
    std::string only;
    // Options come in pairs, and i + 1 < argc keeps the last argument for OUTDIR. An unknown
    // option sets argc to 0, which ends the loop and falls through to the usage message.
    for (int i = 2; i + 1 < argc; i += 2) {
      const std::string opt = argv[i];
      if (opt == "--seed")
        seed = std::stoull(argv[i + 1]);
      else if (opt == "--kind")
        only = argv[i + 1];
      else if (opt == "--pages")
        pages = std::stoi(argv[i + 1]);
      else
        argc = 0;
    }
    // The program name, --kinds, the pairs and OUTDIR make an odd count. An even count means
    // OUTDIR is missing, as in "--kinds --seed 3", and leads to usage.
    if (argc % 2 == 1) {
      const std::string out = argv[argc - 1];
      std::error_code ec;
      std::filesystem::create_directories(out, ec);
      if (WriteKinds(out, seed, only, pages)) return 0;
      std::fprintf(stderr, "qb_make_corpus: cannot write into %s\n",
                   out.c_str());
      return 1;
    }
  }
  // Each mode flag takes exactly one OUTDIR; a bare "qb_make_corpus OUTDIR" writes the default
  // sets below.
  const bool samples = argc == 3 && std::string(argv[1]) == "--samples";
  const bool large = argc == 3 && std::string(argv[1]) == "--large";
  const bool variants = argc == 3 && std::string(argv[1]) == "--variants";
  if (argc != 2 && !samples && !large && !variants) {
    std::fprintf(stderr,
                 "usage: qb_make_corpus [--samples|--large|--variants] OUTDIR\n"
                 "       qb_make_corpus --kinds [--seed N] [--kind NAME] "
                 "[--pages N] OUTDIR\n");
    return 2;
  }
  std::string out = argv[argc - 1];
  std::error_code ec;
  std::filesystem::create_directories(out, ec);
  if (large) {
    if (WriteLarge(out)) return 0;
    std::fprintf(stderr, "qb_make_corpus: cannot write into %s\n", out.c_str());
    return 1;
  }
  if (variants) {
    if (WriteVariants(out)) return 0;
    std::fprintf(stderr, "qb_make_corpus: cannot write into %s\n", out.c_str());
    return 1;
  }
  if (samples) {
    if (WriteSamples(out)) return 0;
    std::fprintf(stderr, "qb_make_corpus: cannot write into %s\n", out.c_str());
    return 1;
  }
  auto sub = [&](const char* s) {
    std::string d = out + "/" + s;
    std::filesystem::create_directories(d, ec);
    return d;
  };
  // ok gathers every write, so one failure does not stop the rest; exit 1 comes at the end if any
  // write failed.
  bool ok = true;
  std::string a = sub("a-jpeg");
  // 40 JPEGs of 3000 x 2000: CMYK when i%13 is 5 (5, 18, 31), and 300 dpi when i%10 is 3 (3, 13,
  // 23, 33).
  for (int i = 0; i < 40; ++i)
    ok &= WriteJpeg(Name(a, "photo", i, "jpg"), 3000, 2000, i % 13 == 5,
                    i % 10 == 3 ? 300 : 0, i);
  std::string b = sub("b-png");
  const PngKind kinds[] = {
      PngKind::rgb,          PngKind::rgba,    PngKind::grey,
      PngKind::grey_alpha,   PngKind::bilevel, PngKind::palette,
      PngKind::palette_trns, PngKind::rgb16,   PngKind::interlaced};
  // 20 PNGs cycle through nine kinds, so rgb and rgba appear three times and the rest twice.
  for (int i = 0; i < 20; ++i)
    ok &=
        WritePng(Name(b, "image", i, "png"), 2000, 1500, kinds[i % 9], 100 + i);
  std::string c = sub("c-g4");
  // 100 bilevel G4 pages in one file.
  ok &= WriteTiff(c + "/fax.tif", 2480, 3508, 100, COMPRESSION_CCITTFAX4, true,
                  7);
  std::string d = sub("d-lzw");
  ok &= WriteTiff(d + "/scan.tif", 2000, 1500, 20, COMPRESSION_LZW, false, 9);
  std::string t = sub("tiff-other");
  // Three pages each for PackBits, Deflate and JPEG.
  ok &= WriteTiff(t + "/packbits.tif", 2000, 1500, 3, COMPRESSION_PACKBITS,
                  false, 11);
  ok &= WriteTiff(t + "/deflate.tif", 2000, 1500, 3, COMPRESSION_ADOBE_DEFLATE,
                  false, 12);
  ok &= WriteTiff(t + "/jpeg.tif", 2000, 1500, 3, COMPRESSION_JPEG, false, 13);
  std::string e = sub("e-gif-bmp");
  for (int i = 0; i < 20; ++i) {
    ok &= WriteGif(Name(e, "anim", i, "gif"), 1600, 1200, 200 + i);
    // Only paint07.bmp is RLE8.
    ok &= WriteBmp(Name(e, "paint", i, "bmp"), 1600, 1200, i == 7, 300 + i);
  }
  if (!ok) {
    std::fprintf(stderr, "make_corpus: writing failed\n");
    return 1;
  }
  return 0;
}
