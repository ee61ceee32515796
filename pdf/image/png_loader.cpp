// PNG files through libpng. Images a PDF reader can take as they are keep
// their IDAT data behind PNG predictors; the rest are decoded to 8-bit rows
// (16-bit where the document takes them, or packed rows for low-depth grey
// and palette) with alpha split off.
#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "pdf/image/color_profile.h"
#include "pdf/image/image.h"
#include "pdf/image/loader_util.h"
#include "pdf/image/page_buffers.h"

namespace qb::pdf {

namespace {

void ReadFn(png_structp png, png_bytep data, size_t length) {
  FILE* f = static_cast<FILE*>(png_get_io_ptr(png));
  if (std::fread(data, 1, length, f) != length) png_error(png, "short read");
}
void ErrorFn(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void WarningFn(png_structp, png_const_charp) {}

class PngReader {
 public:
  explicit PngReader(FILE* f) {
    png_ = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, ErrorFn,
                                  WarningFn);
    if (png_) info_ = png_create_info_struct(png_);
    if (info_) png_set_read_fn(png_, f, ReadFn);
  }
  ~PngReader() {
    if (png_) png_destroy_read_struct(&png_, info_ ? &info_ : nullptr, nullptr);
  }
  PngReader(const PngReader&) = delete;
  PngReader& operator=(const PngReader&) = delete;
  bool ok() const { return info_ != nullptr; }
  png_structp png() const { return png_; }
  png_infop info() const { return info_; }

 private:
  png_structp png_ = nullptr;
  png_infop info_ = nullptr;
};

// The Guarded* functions hold setjmp: their frames (and every frame libpng
// may longjmp across) keep only trivially destructible locals.
bool GuardedReadInfo(png_structp png, png_infop info) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_read_info(png, info);
  return true;
}

struct Transforms {
  bool scale_16 = false;
  bool expand_alpha = false;  // palette / tRNS to full alpha
  bool interlace = false;
};

bool GuardedApply(png_structp png, png_infop info, Transforms t) {
  if (setjmp(png_jmpbuf(png))) return false;
  if (t.scale_16) png_set_scale_16(png);
  if (t.expand_alpha) png_set_tRNS_to_alpha(png);
  if (t.interlace) png_set_interlace_handling(png);
  png_read_update_info(png, info);
  return true;
}

bool GuardedReadImage(png_structp png, png_infop info, png_bytepp rows) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_read_image(png, rows);
  png_read_end(png, info);
  return true;
}

// Decodes every row into one scratch row: proves the IDAT stream is whole.
bool GuardedCheckRows(png_structp png, png_infop info, png_bytep scratch,
                      png_uint_32 height) {
  if (setjmp(png_jmpbuf(png))) return false;
  for (png_uint_32 y = 0; y < height; ++y) png_read_row(png, scratch, nullptr);
  png_read_end(png, info);
  return true;
}

struct Range {
  uint64_t offset;
  uint32_t length;
};

uint32_t Be32(const uint8_t* p) {
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 |
         p[3];
}

// Walks the chunks up to IEND before libpng reads any: a chunk that claims
// more bytes than the file holds refuses the file at once, where libpng
// would only warn and allocate the claimed size. Collects the IDAT payloads.
bool WalkChunks(FILE* f, std::vector<Range>& idat, uint64_t& iccp_bytes) {
  int64_t size = FileSize(f);
  if (size < 8) return false;
  uint64_t pos = 8;
  for (;;) {
    uint8_t head[8];
    if (pos + 12 > uint64_t(size) || !SeekTo(f, pos) ||
        std::fread(head, 1, 8, f) != 8) {
      return false;
    }
    uint32_t length = Be32(head);
    if (length > 0x7FFFFFFFu || pos + 12 + length > uint64_t(size)) {
      return false;
    }
    if (std::memcmp(head + 4, "IDAT", 4) == 0 && length > 0) {
      idat.push_back({pos + 8, length});
    }
    if (std::memcmp(head + 4, "iCCP", 4) == 0) iccp_bytes = length;
    if (std::memcmp(head + 4, "IEND", 4) == 0) {
      return !idat.empty() && SeekTo(f, 8);
    }
    pos += 12 + uint64_t(length);
  }
}

// Ancillary chunks we never use are skipped unread, so none of them costs
// a buffer of its stated size however large the file is.
void SkipUnusedChunks(png_structp png) {
  static const png_byte kUnused[] =
      "bKGD\0cHRM\0eXIf\0gAMA\0hIST\0iTXt\0oFFs\0pCAL\0sBIT\0"
      "sCAL\0sPLT\0sRGB\0tEXt\0tIME\0zTXt";
  png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, kUnused,
                              int(sizeof kUnused / 5));
}

class IdatData : public ImageData {
 public:
  IdatData(raster::FilePtr file, std::vector<Range> idat)
      : file_(std::move(file)), idat_(std::move(idat)) {}
  bool Write(Sink& out) override {
    for (const Range& r : idat_) {
      if (!raster::CopyRange(file_.get(), r.offset, r.length, out)) {
        return false;
      }
    }
    return true;
  }
  uint64_t Size() const override {
    uint64_t total = 0;
    for (const Range& r : idat_) total += r.length;
    return total;
  }
  bool ReadRange(uint64_t offset, uint8_t* out, size_t size) override {
    for (const Range& r : idat_) {
      if (size == 0) break;
      if (offset >= r.length) {
        offset -= r.length;
        continue;
      }
      const size_t n = size_t(std::min<uint64_t>(size, r.length - offset));
      if (!SeekTo(file_.get(), r.offset + offset) ||
          std::fread(out, 1, n, file_.get()) != n)
        return false;
      out += n, size -= n, offset = 0;
    }
    return size == 0;
  }

 private:
  raster::FilePtr file_;
  std::vector<Range> idat_;
};

// What the IDAT chunks can inflate to: deflate expands at most about 1032
// to 1, and a header claiming more rows than that is forged. Data passed
// through is also checked one row at a time (libpng keeps two more), so
// its row is bounded too.
bool IdatCanHold(uint64_t row_bytes, uint64_t height,
                 const std::vector<Range>& idat) {
  constexpr uint64_t kMaxInflateRatio = 1032;
  uint64_t compressed = 0;
  for (const Range& r : idat) compressed += r.length;
  uint64_t total = 0;
  return raster::MulFits(row_bytes, height, UINT64_MAX / 2, &total) &&
         total <= (compressed + 64) * kMaxInflateRatio;
}

bool PassThroughFits(uint64_t row_bytes, uint64_t height,
                     const std::vector<Range>& idat) {
  return row_bytes <= kMaxDecodedBytes / 3 &&
         IdatCanHold(row_bytes, height, idat);
}

// pHYs holds whole pixels per metre, so 72 dpi arrives as 72.009: snap to a
// whole dpi when the difference is within that rounding.
double PpmToDpi(png_uint_32 ppm) {
  double dpi = ppm * 0.0254;
  double whole = std::round(dpi);
  return std::fabs(dpi - whole) <= 0.5 * 0.0254 + 1e-9 ? whole : dpi;
}

std::vector<uint8_t> PaddedPalette(png_structp png, png_infop info,
                                   int bit_depth) {
  png_colorp colors = nullptr;
  int count = 0;
  std::vector<uint8_t> pal(size_t(3) << bit_depth, 0);
  if (png_get_PLTE(png, info, &colors, &count) == 0) return {};
  count = std::min(count, 1 << bit_depth);
  for (int i = 0; i < count; ++i) {
    pal[i * 3] = colors[i].red;
    pal[i * 3 + 1] = colors[i].green;
    pal[i * 3 + 2] = colors[i].blue;
  }
  return pal;
}

// A tRNS chunk that only makes some pixels fully transparent is a colour
// key, which PDF has as /Mask ranges: the IDAT data then stays as it is.
// Fills `key` (empty when nothing is transparent) and returns true in that
// case; false when some alpha lies between 0 and 255, or for palette
// images when the transparent indices are not one run or are packed below
// 8 bits (some readers ignore index ranges there), or for 16-bit samples
// (readers compare keys of 16-bit images wrongly): those get a soft mask.
bool ColorKeyOf(png_structp png, png_infop info, int color_type, int bit_depth,
                std::vector<int>& key) {
  png_bytep alpha = nullptr;
  int count = 0;
  png_color_16p color = nullptr;
  key.clear();
  if (png_get_tRNS(png, info, &alpha, &count, &color) == 0) return false;
  if (color_type == PNG_COLOR_TYPE_PALETTE) {
    if (!alpha || bit_depth != 8) return false;
    int first = -1, last = -1;
    for (int i = 0; i < count && i < (1 << bit_depth); ++i) {
      if (alpha[i] == 255) continue;
      if (alpha[i] != 0 || (last >= 0 && last != i - 1)) return false;
      if (first < 0) first = i;
      last = i;
    }
    if (first >= 0) key = {first, last};
    return true;
  }
  if (!color || bit_depth > 8) return false;
  const int top = (1 << bit_depth) - 1;
  if (color_type == PNG_COLOR_TYPE_GRAY) {
    if (color->gray > top) return true;  // matches no pixel
    key = {color->gray, color->gray};
    return true;
  }
  if (color_type == PNG_COLOR_TYPE_RGB) {
    if (color->red > top || color->green > top || color->blue > top)
      return true;
    key = {color->red,   color->red,  color->green,
           color->green, color->blue, color->blue};
    return true;
  }
  return false;
}

}  // namespace

bool LoadPng(const std::string& path, const LoadOptions& opt,
             LoadedImage& out) {
  raster::FilePtr file = raster::OpenForRead(path);
  if (!file) return false;
  uint8_t sig[8];
  if (std::fread(sig, 1, 8, file.get()) != 8 || png_sig_cmp(sig, 0, 8) != 0) {
    return false;
  }
  std::vector<Range> idat;
  uint64_t iccp_bytes = 0;
  if (!WalkChunks(file.get(), idat, iccp_bytes)) return false;
  PngReader reader(file.get());
  if (!reader.ok()) return false;
  png_structp png = reader.png();
  png_infop info = reader.info();
  png_set_sig_bytes(png, 8);
  // Our own limit applies; libpng's default pixel caps would be narrower.
  png_set_user_limits(png, 0x7FFFFFFF, 0x7FFFFFFF);
  SkipUnusedChunks(png);
  // Bounds what libpng inflates of the colour profile; a larger one is
  // dropped with a warning. Real profiles deflate a few times over; one
  // inflating past 128 times its chunk (and past 1 MiB) is made to cost
  // memory and time, and is not read.
  png_set_chunk_malloc_max(
      png, size_t(std::min<uint64_t>(
               kMaxProfileBytes,
               std::max<uint64_t>(uint64_t(1) << 20, iccp_bytes * 128))));
  if (!GuardedReadInfo(png, info)) return false;

  const png_uint_32 width = png_get_image_width(png, info);
  const png_uint_32 height = png_get_image_height(png, info);
  const int bit_depth = png_get_bit_depth(png, info);
  const int color_type = png_get_color_type(png, info);
  const bool interlaced =
      png_get_interlace_type(png, info) != PNG_INTERLACE_NONE;
  const bool has_trns = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
  const bool has_alpha = (color_type & PNG_COLOR_MASK_ALPHA) != 0;
  const bool palette = color_type == PNG_COLOR_TYPE_PALETTE;
  const int colors = (color_type & PNG_COLOR_MASK_COLOR) && !palette ? 3 : 1;

  png_uint_32 res_x = 0, res_y = 0;
  int unit = 0;
  double dpi_x = 0, dpi_y = 0;
  if (png_get_pHYs(png, info, &res_x, &res_y, &unit) &&
      unit == PNG_RESOLUTION_METER && res_x > 0 && res_y > 0) {
    dpi_x = PpmToDpi(res_x);
    dpi_y = PpmToDpi(res_y);
  }

  LoadedImage img;
  img.width = int(width);
  img.height = int(height);
  img.dpi_x = dpi_x;
  img.dpi_y = dpi_y;
  png_charp profile_name = nullptr;
  int profile_compression = 0;
  png_bytep profile = nullptr;
  png_uint_32 profile_size = 0;
  if (png_get_iCCP(png, info, &profile_name, &profile_compression, &profile,
                   &profile_size) &&
      profile && profile_size > 0)
    img.icc_profile.assign(profile, profile + profile_size);

  // 16-bit samples come only where soft masks do, so alpha beside them
  // always stays a mask.
  const bool allow_16 = opt.allow_16_bits && opt.allow_soft_mask;
  const int max_depth = allow_16 ? 16 : 8;
  std::vector<int> key;
  const bool key_only =
      has_trns && ColorKeyOf(png, info, color_type, bit_depth, key);
  const bool pass_through = opt.keep_encoded && !interlaced && !has_alpha &&
                            (!has_trns || key_only) && bit_depth <= max_depth;
  if (pass_through) {
    const uint64_t row_bytes = (uint64_t(width) * colors * bit_depth + 7) / 8;
    if (!PassThroughFits(row_bytes + 1, height, idat)) return false;
    std::vector<uint8_t> scratch(static_cast<size_t>(row_bytes) + 1);
    if (!GuardedCheckRows(png, info, scratch.data(), height)) return false;
    if (palette) {
      img.color_space = ColorSpace::Indexed;
      img.palette_base = ColorSpace::RGB;
      img.palette = PaddedPalette(png, info, bit_depth);
      if (img.palette.empty()) return false;
    } else {
      img.color_space = colors == 3 ? ColorSpace::RGB : ColorSpace::Gray;
    }
    img.bits_per_component = bit_depth;
    img.color_key = std::move(key);
    img.filter = "FlateDecode";
    img.decode_parms = "/Predictor 15 /Colors " + std::to_string(colors) +
                       " /BitsPerComponent " + std::to_string(bit_depth) +
                       " /Columns " + std::to_string(width);
    img.data = std::make_unique<IdatData>(std::move(file), std::move(idat));
    out = std::move(img);
    return true;
  }

  // Decoded images are held whole: the same bound refuses a header whose
  // rows the data cannot hold before their canvas is made (the stored rows'
  // pixel bytes, at least what any layout, interlaced too, inflates to).
  const uint64_t stored_row =
      uint64_t(width) * uint64_t(png_get_channels(png, info)) * bit_depth / 8;
  if (!IdatCanHold(stored_row, height, idat)) return false;

  const bool deep = bit_depth == 16 && allow_16;
  Transforms t;
  t.scale_16 = bit_depth == 16 && !deep;
  t.expand_alpha = has_trns;
  t.interlace = interlaced;
  // Bytes per pixel after the transforms, checked before libpng allocates.
  const int out_channels =
      (palette && has_trns) ? 4 : colors + ((has_alpha || has_trns) ? 1 : 0);
  const int out_depth = deep ? 16 : has_trns || bit_depth == 16 ? 8 : bit_depth;
  const uint64_t out_bits = uint64_t(out_depth) * out_channels;
  const uint64_t row_guess = (uint64_t(width) * out_bits + 7) / 8 + 1;
  const uint64_t alpha_bytes =
      out_channels == 2 || out_channels == 4
          ? uint64_t(width) * height * uint64_t(out_depth / 8)
          : 0;
  // Tall, narrow images cost more in row pointers than in pixels.
  const uint64_t row_pointers = uint64_t(height) * sizeof(png_bytep);
  if (!raster::FitsDecodeLimit(row_guess, height, 1,
                               alpha_bytes + row_pointers)) {
    return false;
  }
  if (!GuardedApply(png, info, t)) return false;
  const size_t row_bytes = png_get_rowbytes(png, info);
  const int channels = png_get_channels(png, info);
  const int depth = png_get_bit_depth(png, info);
  if (row_bytes == 0 || row_bytes > row_guess || channels != out_channels) {
    return false;
  }
  std::vector<uint8_t> pixels = TakePage(opt.buffers, row_bytes * height);
  std::vector<png_bytep> rows(height);
  for (png_uint_32 y = 0; y < height; ++y) rows[y] = &pixels[y * row_bytes];
  if (!GuardedReadImage(png, info, rows.data())) return false;
  rows = {};

  img.bits_per_component = depth;
  if ((channels == 2 || channels == 4) && depth == 16) {
    raster::SplitAlpha16(pixels, size_t(width) * height, channels,
                         img.soft_mask);
    img.soft_mask_bits = 16;
    img.color_space = channels == 4 ? ColorSpace::RGB : ColorSpace::Gray;
  } else if (channels == 2 || channels == 4) {
    raster::SplitAlpha(pixels, size_t(width) * height, channels,
                       opt.allow_soft_mask, img.soft_mask);
    img.color_space = channels == 4 ? ColorSpace::RGB : ColorSpace::Gray;
  } else if (palette) {
    img.color_space = ColorSpace::Indexed;
    img.palette_base = ColorSpace::RGB;
    img.palette = PaddedPalette(png, info, depth);
    if (img.palette.empty()) return false;
  } else {
    img.color_space = channels == 3 ? ColorSpace::RGB : ColorSpace::Gray;
  }
  img.data = std::make_unique<raster::BufferData>(std::move(pixels));
  out = std::move(img);
  return true;
}

}  // namespace qb::pdf
