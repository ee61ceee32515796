// Our own BMP reader: every header size from OS/2 core to V5, palette
// depths, 16/24/32-bit with bit masks, RLE4 and RLE8. Every size the file
// states is checked against the file itself before it is used.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "pdf/image/color_profile.h"
#include "pdf/image/image.h"
#include "pdf/image/loader_util.h"
#include "pdf/image/page_buffers.h"

namespace qb::pdf {
namespace {

using raster::BufferData;
using raster::FilePtr;

class InputFile {
 public:
  bool Open(const std::string& path) {
    file_.reset(std::fopen(path.c_str(), "rb"));
    if (!file_) return false;
    const int64_t end = FileSize(file_.get());
    if (end < 0) return false;
    size_ = uint64_t(end);
    return true;
  }
  uint64_t size() const { return size_; }
  bool ReadAt(uint64_t offset, void* dst, size_t n) {
    if (offset > size_ || n > size_ - offset) return false;
    if (!SeekTo(file_.get(), offset)) return false;
    return std::fread(dst, 1, n, file_.get()) == n;
  }

 private:
  FilePtr file_;
  uint64_t size_ = 0;
};

uint16_t U16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
uint32_t U32(const uint8_t* p) {
  return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) |
         (uint32_t(p[3]) << 24);
}
int32_t I32(const uint8_t* p) { return int32_t(U32(p)); }

enum Compression : uint32_t {
  kRgb = 0,
  kRle8 = 1,
  kRle4 = 2,
  kBitfields = 3,
  kAlphaBitfields = 6,
};

// One colour channel described by a bit mask, scaled to 8 bits.
class Channel {
 public:
  explicit Channel(uint32_t mask) : mask_(mask) {
    if (mask == 0) return;
    while (!((mask >> shift_) & 1)) ++shift_;
    max_ = mask >> shift_;
  }
  bool present() const { return mask_ != 0; }
  uint8_t Get(uint32_t pixel) const {
    if (max_ == 0) return 0;
    uint64_t v = (pixel & mask_) >> shift_;
    return uint8_t((v * 255 + max_ / 2) / max_);
  }

 private:
  uint32_t mask_;
  int shift_ = 0;
  uint64_t max_ = 0;
};

double Dpi(int32_t pixels_per_metre) {
  return pixels_per_metre > 0 ? pixels_per_metre * 0.0254 : 0.0;
}

// Walks an RLE8/RLE4 stream and hands each run, clipped to the canvas, to
// `run(y, x, n, fill, literal)`: n indices from column x of file row y
// (bottom row first), either `fill` (two indices taking turns; the same
// two for RLE8) or the bytes at `literal` (two indices a byte for RLE4).
// False for a damaged stream.
template <typename Run>
bool WalkRle(const std::vector<uint8_t>& src, bool rle4, uint64_t width,
             uint64_t height, Run run) {
  uint64_t x = 0, y = 0;
  size_t i = 0;
  auto drawn = [&](uint64_t n) {
    return x < width ? std::min<uint64_t>(n, width - x) : 0;
  };
  while (y < height) {
    if (src.size() - i < 2) return false;
    uint8_t count = src[i], code = src[i + 1];
    i += 2;
    if (count > 0) {
      const uint64_t n = drawn(count);
      const uint8_t fill[2] = {uint8_t(rle4 ? code >> 4 : code),
                               uint8_t(rle4 ? code & 0x0F : code)};
      if (n) run(y, x, n, fill, nullptr);
      x += n;
      continue;
    }
    if (code == 0) {  // end of line
      x = 0;
      ++y;
    } else if (code == 1) {  // end of bitmap
      return true;
    } else if (code == 2) {  // delta
      if (src.size() - i < 2) return false;
      x += src[i];
      y += src[i + 1];
      i += 2;
    } else {  // absolute run, padded to a 16-bit boundary
      size_t bytes = rle4 ? (code + 1u) / 2 : code;
      size_t padded = bytes + (bytes & 1);
      if (src.size() - i < bytes) return false;
      if (const uint64_t n = drawn(code)) run(y, x, n, nullptr, &src[i]);
      x += code;
      i += std::min(padded, src.size() - i);
    }
  }
  return true;  // every row was ended; a missing end-of-bitmap is harmless
}

uint8_t RunIndex(const uint8_t* fill, const uint8_t* literal, bool rle4,
                 uint64_t k) {
  if (fill) return fill[k & 1];
  if (!rle4) return literal[k];
  return (k & 1) ? (literal[k / 2] & 0x0F) : (literal[k / 2] >> 4);
}

// Expands RLE8/RLE4 into one palette index per byte, rows top-down.
// Pixels the stream never draws keep index 0. Without `out` the stream is
// only checked.
bool DecodeRle(const std::vector<uint8_t>& src, bool rle4, uint64_t width,
               uint64_t height, std::vector<uint8_t>* out) {
  if (out) out->assign(width * height, 0);
  return WalkRle(src, rle4, width, height,
                 [&](uint64_t y, uint64_t x, uint64_t n, const uint8_t* fill,
                     const uint8_t* literal) {
                   if (!out) return;
                   uint8_t* row = out->data() + (height - 1 - y) * width + x;
                   for (uint64_t k = 0; k < n; ++k)
                     row[k] = RunIndex(fill, literal, rle4, k);
                 });
}

// An RLE bitmap whose canvas would be out of proportion to its data: only
// the runs are kept, in stream order, and the rows are made as they are
// written, index 0 wherever no run draws. Memory follows the file, not the
// size it states.
class RleRuns : public ImageData {
 public:
  RleRuns(uint64_t width, uint64_t height) : width_(width), height_(height) {}
  bool Load(const std::vector<uint8_t>& src, bool rle4) {
    return WalkRle(
        src, rle4, width_, height_,
        [&](uint64_t y, uint64_t x, uint64_t n, const uint8_t* fill,
            const uint8_t* literal) {
          Run r{y, x, n, 0, {0, 0}};
          if (fill) {
            r.fill[0] = fill[0];
            r.fill[1] = fill[1];
            r.literal = kFill;
          } else {
            r.literal = indices_.size();
            for (uint64_t k = 0; k < n; ++k)
              indices_.push_back(RunIndex(nullptr, literal, rle4, k));
          }
          runs_.push_back(r);
        });
  }
  bool Write(Sink& out) override {
    std::vector<uint8_t> piece(size_t(std::min<uint64_t>(width_, 1 << 20)));
    // Rows no run draws (all of them past the end of the bitmap) go out
    // together, in pieces of up to 1 MiB, not one write each.
    std::vector<uint8_t> zeros;
    uint64_t blank = 0;
    auto write_blank = [&] {
      if (blank && zeros.empty())
        zeros.resize(size_t(std::min<uint64_t>(blank, 1 << 20)));
      for (uint64_t size; blank > 0; blank -= size) {
        size = std::min<uint64_t>(blank, zeros.size());
        out.Write(zeros.data(), size_t(size));
      }
    };
    // Runs come bottom row first and left to right within a row.
    size_t end = runs_.size();
    for (uint64_t fy = height_; fy-- > 0;) {
      size_t begin = end;
      while (begin > 0 && runs_[begin - 1].y == fy) --begin;
      if (begin == end) {
        blank += width_;
        continue;
      }
      write_blank();
      size_t next = begin;
      for (uint64_t at = 0; at < width_; at += piece.size()) {
        const uint64_t size = std::min<uint64_t>(piece.size(), width_ - at);
        std::fill(piece.begin(), piece.begin() + long(size), 0);
        for (; next < end && runs_[next].x < at + size; ++next) {
          const Run& r = runs_[next];
          const uint64_t from = std::max(r.x, at);
          const uint64_t to = std::min(r.x + r.count, at + size);
          for (uint64_t px = from; px < to; ++px)
            piece[px - at] = r.literal == kFill
                                 ? r.fill[(px - r.x) & 1]
                                 : indices_[r.literal + (px - r.x)];
          if (r.x + r.count > at + size) break;  // goes on in the next piece
        }
        out.Write(piece.data(), size_t(size));
      }
      end = begin;
    }
    write_blank();
    return true;
  }

 private:
  static constexpr uint64_t kFill = ~uint64_t(0);
  struct Run {
    uint64_t y, x, count, literal;
    uint8_t fill[2];
  };
  uint64_t width_, height_;
  std::vector<Run> runs_;
  std::vector<uint8_t> indices_;
};

// How the stored rows of an uncompressed bitmap become the rows written.
struct BmpRows {
  uint64_t width = 0, height = 0, off_bits = 0, stride = 0, used = 0;
  unsigned bits = 0;
  bool top_down = false;
  uint32_t rmask = 0, gmask = 0, bmask = 0, amask = 0;

  uint64_t OutRow() const { return bits <= 8 ? used : width * 3; }
  // File offset of output row y (top row first).
  uint64_t At(uint64_t y) const {
    return off_bits + (top_down ? y : height - 1 - y) * stride;
  }
  // One stored row to colour (`dst`) and alpha (`alpha`, when not null).
  void Convert(const uint8_t* row, uint8_t* dst, uint8_t* alpha) const {
    if (bits <= 8) {
      std::memcpy(dst, row, size_t(used));
    } else if (bits == 24) {
      for (uint64_t x = 0; x < width; ++x) {
        dst[x * 3] = row[x * 3 + 2];
        dst[x * 3 + 1] = row[x * 3 + 1];
        dst[x * 3 + 2] = row[x * 3];
      }
    } else {
      const Channel red(rmask), green(gmask), blue(bmask), alf(amask);
      for (uint64_t x = 0; x < width; ++x) {
        uint32_t px = bits == 16 ? U16(&row[x * 2]) : U32(&row[x * 4]);
        dst[x * 3] = red.Get(px);
        dst[x * 3 + 1] = green.Get(px);
        dst[x * 3 + 2] = blue.Get(px);
        if (alpha) alpha[x] = alf.Get(px);
      }
    }
  }
};

// A bitmap too large to hold, read a row at a time from its own handle as
// it is written: the colour, or (`part` kAlpha) the soft mask's rows.
class BmpStream : public ImageData {
 public:
  enum Part { kColour, kColourOverWhite, kAlpha };
  BmpStream(std::string path, uint64_t file_size, BmpRows rows, Part part)
      : path_(std::move(path)), size_(file_size), rows_(rows), part_(part) {}
  bool Write(Sink& out) override {
    InputFile file;
    if (!file.Open(path_) || file.size() != size_) return false;
    std::vector<uint8_t> row(size_t(rows_.used));
    std::vector<uint8_t> colour(size_t(rows_.OutRow()));
    std::vector<uint8_t> alpha(part_ == kColour ? 0 : size_t(rows_.width));
    for (uint64_t y = 0; y < rows_.height; ++y) {
      if (!file.ReadAt(rows_.At(y), row.data(), row.size())) return false;
      rows_.Convert(row.data(), colour.data(),
                    alpha.empty() ? nullptr : alpha.data());
      if (part_ == kAlpha) {
        out.Write(alpha.data(), alpha.size());
        continue;
      }
      if (part_ == kColourOverWhite)
        for (size_t i = 0; i < colour.size(); ++i)
          colour[i] = raster::OverWhite(colour[i], alpha[i / 3]);
      out.Write(colour.data(), colour.size());
    }
    return true;
  }

 private:
  std::string path_;
  uint64_t size_;
  BmpRows rows_;
  Part part_;
};

bool LoadBmpImpl(const std::string& path, const LoadOptions& opt,
                 LoadedImage& out) {
  InputFile file;
  if (!file.Open(path)) return false;
  const uint64_t fsize = file.size();
  if (fsize < 14 + 12) return false;

  // Largest header, bit masks and a full palette.
  std::vector<uint8_t> head(
      size_t(std::min<uint64_t>(fsize, 14 + 124 + 16 + 1024)));
  if (!file.ReadAt(0, head.data(), head.size())) return false;
  const uint8_t* h = head.data();
  if (h[0] != 'B' || h[1] != 'M') return false;
  const uint32_t stated_offset = U32(h + 10);
  const uint32_t hsize = U32(h + 14);
  // OS/2 2.x headers (16 or 64 bytes) share their first fields with the
  // 40-byte one; a short one leaves the rest zero.
  const bool os2v2 = hsize == 16 || hsize == 64;
  if (hsize != 12 && hsize != 40 && hsize != 52 && hsize != 56 &&
      hsize != 108 && hsize != 124 && !os2v2)
    return false;
  if (14 + hsize > head.size()) return false;
  std::vector<uint8_t> padded;
  if (hsize == 16) {
    padded.assign(h, h + 14 + 16);
    padded.resize(14 + 40, 0);
  }
  // The 40-byte header's fields.
  const uint8_t* const f = padded.empty() ? h : padded.data();

  int64_t width = 0, height = 0;
  unsigned bits = 0;
  uint32_t compression = kRgb, colours_used = 0;
  int32_t xppm = 0, yppm = 0;
  if (hsize == 12) {
    width = U16(f + 18);
    height = U16(f + 20);
    bits = U16(f + 24);
  } else {
    width = I32(f + 18);
    height = I32(f + 22);
    bits = U16(f + 28);
    compression = U32(f + 30);
    xppm = I32(f + 38);
    yppm = I32(f + 42);
    colours_used = U32(f + 46);
  }
  const bool top_down = height < 0;
  if (top_down) height = -height;
  if (width <= 0 || height <= 0) return false;
  const uint64_t w = uint64_t(width), ht = uint64_t(height);

  // OS/2 numbers Huffman and RLE24 where Windows has bit fields.
  if (os2v2 && compression > kRle4) return false;
  const bool rle = compression == kRle8 || compression == kRle4;
  const bool fields =
      compression == kBitfields || compression == kAlphaBitfields;
  if (compression == kRle8 && bits != 8) return false;
  if (compression == kRle4 && bits != 4) return false;
  if (fields && bits != 16 && bits != 32) return false;
  if (!rle && !fields && compression != kRgb) return false;
  if (bits != 1 && bits != 2 && bits != 4 && bits != 8 && bits != 16 &&
      bits != 24 && bits != 32)
    return false;

  uint32_t rmask = 0, gmask = 0, bmask = 0, amask = 0;
  uint64_t palette_start = 14 + hsize;
  if (fields) {
    uint64_t at = 14 + 40;
    if (hsize == 40) palette_start += compression == kAlphaBitfields ? 16 : 12;
    if (palette_start > head.size() || at + 12 > head.size()) return false;
    rmask = U32(h + at);
    gmask = U32(h + at + 4);
    bmask = U32(h + at + 8);
    if (hsize >= 56 || compression == kAlphaBitfields) amask = U32(h + at + 12);
  } else if (bits == 16) {
    rmask = 0x7C00;
    gmask = 0x03E0;
    bmask = 0x001F;
  } else if (bits == 32) {
    rmask = 0x00FF0000;
    gmask = 0x0000FF00;
    bmask = 0x000000FF;
    // A header that names an alpha mask says the fourth byte is alpha.
    if (hsize >= 56 && !os2v2) amask = U32(h + 14 + 52);
  }
  // An offset that points at the palette itself, as some writers leave
  // it, means the pixels follow the palette (as other readers take it).
  uint64_t off_bits = stated_offset;
  if (bits <= 8 && !fields && off_bits == palette_start) {
    const uint64_t full = uint64_t(1) << bits;
    off_bits += (hsize == 12 ? 3 : 4) *
                (colours_used ? std::min<uint64_t>(colours_used, full) : full);
  }
  if (off_bits < palette_start || off_bits >= fsize) return false;

  out = LoadedImage();
  out.width = int(width);
  out.height = int(height);
  out.dpi_x = Dpi(xppm);
  out.dpi_y = Dpi(yppm);
  // A V5 header may point at an embedded profile ('MBED'), counted from
  // the header's start; a linked one names a file elsewhere and is not
  // followed.
  if (hsize == 124 && U32(h + 14 + 56) == 0x4D424544) {
    const uint64_t at = 14 + uint64_t(U32(h + 14 + 112));
    const uint32_t size = U32(h + 14 + 116);
    if (size > 0 && size <= kMaxProfileBytes && at + size <= fsize) {
      out.icc_profile.resize(size);
      if (!file.ReadAt(at, out.icc_profile.data(), size))
        out.icc_profile.clear();
    }
  }

  if (bits <= 8) {
    const unsigned entry = hsize == 12 ? 3 : 4;
    const uint64_t full = uint64_t(1) << bits;
    uint64_t n = colours_used ? std::min<uint64_t>(colours_used, full) : full;
    n = std::min<uint64_t>(n, (off_bits - palette_start) / entry);
    if (n == 0 || palette_start + n * entry > head.size()) return false;
    // Padded to the full depth so no index can fall outside the palette.
    out.palette.assign(full * 3, 0);
    for (uint64_t i = 0; i < n; ++i) {
      const uint8_t* e = h + palette_start + i * entry;
      out.palette[i * 3] = e[2];
      out.palette[i * 3 + 1] = e[1];
      out.palette[i * 3 + 2] = e[0];
    }
    out.color_space = ColorSpace::Indexed;
    out.palette_base = ColorSpace::RGB;
  }

  std::vector<uint8_t> pixels;
  if (rle) {
    uint64_t decoded = 0;
    if (!raster::MulFits(w, ht, kMaxDecodedBytes, &decoded)) return false;
    // A stream that advances at least a pixel every 4 bytes and ends each
    // row in 2 is all a canvas can use; bytes beyond are never read.
    uint64_t len = std::min(fsize - off_bits, decoded * 4 + ht * 2 + 4);
    if (uint32_t stated = U32(f + 34); stated != 0 && stated < len)
      len = stated;
    std::vector<uint8_t> src(static_cast<size_t>(len));
    if (!file.ReadAt(off_bits, src.data(), src.size())) return false;
    const bool rle4 = compression == kRle4;
    out.bits_per_component = 8;
    // Each 2 bytes draw at most 255 pixels: a canvas much larger than that
    // is mostly the background, made as it is written, never held.
    const uint64_t in_memory =
        std::min(opt.max_decoded_in_memory, kMaxDecodedBytes);
    if (decoded > in_memory || decoded > len * 256 + (uint64_t(1) << 20)) {
      if (top_down) return false;
      auto runs = std::make_unique<RleRuns>(w, ht);
      if (!runs->Load(src, rle4)) return false;
      out.data = std::move(runs);
      return true;
    }
    // A damaged stream is refused before its canvas is allocated.
    if (!DecodeRle(src, rle4, w, ht, nullptr)) return false;
    pixels = TakePage(opt.buffers, size_t(decoded));
    if (!DecodeRle(src, rle4, w, ht, &pixels)) return false;
    // Rows coded top row first: the stream's first row is the top one.
    for (uint64_t y = 0; top_down && y < ht / 2; ++y)
      std::swap_ranges(pixels.begin() + long(y * w),
                       pixels.begin() + long((y + 1) * w),
                       pixels.begin() + long((ht - 1 - y) * w));
    out.data = std::make_unique<BufferData>(std::move(pixels));
    return true;
  }

  BmpRows rows;
  rows.width = w;
  rows.height = ht;
  rows.off_bits = off_bits;
  rows.bits = bits;
  rows.top_down = top_down;
  rows.rmask = rmask;
  rows.gmask = gmask;
  rows.bmask = bmask;
  rows.amask = amask;
  rows.used = (w * bits + 7) / 8;  // bytes of one row in use
  rows.stride = (w * bits + 31) / 32 * 4;
  const uint64_t out_row = rows.OutRow();
  // The last row may lack its padding.
  uint64_t before_last = 0;
  if (!raster::MulFits(rows.stride, ht - 1, fsize, &before_last) ||
      before_last + rows.used > fsize - off_bits)
    return false;
  uint64_t decoded = 0, with_alpha = 0;
  const uint64_t in_memory =
      std::min(opt.max_decoded_in_memory, kMaxDecodedBytes);
  if (!raster::MulFits(out_row, ht, in_memory, &decoded) ||
      (amask && !raster::MulFits(out_row + w, ht, in_memory, &with_alpha))) {
    // Too large to hold: its rows are read when written. Alpha that is all
    // opaque, or all zero (writers that leave the fourth byte unused), is
    // no alpha; a look through the rows tells, mostly in the first few.
    if (rows.used > kMaxDecodedBytes / 4) return false;
    bool opaque = true, unused = true;
    if (amask) {
      std::vector<uint8_t> row(static_cast<size_t>(rows.used));
      std::vector<uint8_t> colour(static_cast<size_t>(out_row));
      std::vector<uint8_t> alpha(static_cast<size_t>(w));
      for (uint64_t y = 0; y < ht && (opaque || unused); ++y) {
        if (!file.ReadAt(rows.At(y), row.data(), row.size())) return false;
        rows.Convert(row.data(), colour.data(), alpha.data());
        for (uint8_t a : alpha) {
          opaque = opaque && a == 255;
          unused = unused && a == 0;
        }
      }
    }
    const bool has_alpha = !opaque && !unused;
    if (!has_alpha) rows.amask = 0;
    const bool mask = has_alpha && opt.allow_soft_mask;
    out.bits_per_component = bits <= 8 ? int(bits) : 8;
    if (bits > 8) out.color_space = ColorSpace::RGB;
    out.data = std::make_unique<BmpStream>(
        path, fsize, rows,
        has_alpha && !mask ? BmpStream::kColourOverWhite : BmpStream::kColour);
    if (mask)
      out.soft_mask_data =
          std::make_unique<BmpStream>(path, fsize, rows, BmpStream::kAlpha);
    return true;
  }

  pixels = TakePage(opt.buffers, size_t(decoded));
  std::vector<uint8_t> alpha;
  if (amask) alpha.resize(size_t(w * ht));
  std::vector<uint8_t> row(static_cast<size_t>(rows.used));
  for (uint64_t fy = 0; fy < ht; ++fy) {  // in file order
    const uint64_t y = top_down ? fy : ht - 1 - fy;
    if (!file.ReadAt(off_bits + fy * rows.stride, row.data(),
                     size_t(rows.used)))
      return false;
    rows.Convert(row.data(), pixels.data() + y * out_row,
                 amask ? alpha.data() + y * w : nullptr);
  }

  out.bits_per_component = bits <= 8 ? int(bits) : 8;
  if (bits > 8) out.color_space = ColorSpace::RGB;
  if (amask) {
    const bool opaque = std::all_of(alpha.begin(), alpha.end(),
                                    [](uint8_t a) { return a == 255; });
    // Writers that leave the fourth byte unused often fill it with zeros.
    const bool unused = std::all_of(alpha.begin(), alpha.end(),
                                    [](uint8_t a) { return a == 0; });
    if (!opaque && !unused)
      raster::ApplyAlpha(pixels, 3, false, false, alpha, opt.allow_soft_mask,
                         out);
  }
  out.data = std::make_unique<BufferData>(std::move(pixels));
  return true;
}

}  // namespace

bool LoadBmp(const std::string& path, const LoadOptions& opt,
             LoadedImage& out) {
  try {
    if (LoadBmpImpl(path, opt, out)) return true;
  } catch (const std::bad_alloc&) {
  }
  out = LoadedImage();
  return false;
}

}  // namespace qb::pdf
