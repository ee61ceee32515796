/*
 * Makes a reduced grey copy of an image: PlanGreyCopy sets the copy's size, steps and mapping, a
 * GreyReducer built on that plan takes raw rows in chunks of any size and averages each step_x by
 * step_y block into one pixel, and TurnGreyCopy then turns the finished pixels as the page shows
 * them. ReduceJpeg feeds a reducer from libjpeg's scanlines. The reducer holds a reference to the
 * planned copy, which must outlive it.
 */
#include "pdf/image/grey_copy.h"

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdio>

#include "pdf/image/jpeg_errors.h"

namespace qb::pdf {
namespace {

int StepFor(double dpi, int max_dpi) {
  // Rounds up so the copy never exceeds max_dpi: 600 or 450 dpi at 300 both give 2. Zero, NaN and
  // infinite values keep every pixel.
  if (!(dpi > max_dpi) || !std::isfinite(dpi)) return 1;
  return int(std::ceil(dpi / max_dpi));
}

int ComponentsOf(ColorSpace space) {
  switch (space) {
    case ColorSpace::RGB:
      return 3;
    case ColorSpace::CMYK:
      return 4;
    default:
      return 1;
  }
}

uint8_t Luma(unsigned r, unsigned g, unsigned b) {
  // BT.601 weights in thousandths, rounded to nearest: red (255,0,0) gives (76245+500)/1000 = 76.
  return uint8_t((r * 299 + g * 587 + b * 114 + 500) / 1000);
}

uint8_t GreyOfCmyk(unsigned c, unsigned m, unsigned y, unsigned k) {
  // Each ink is scaled by what black leaves: pure cyan becomes RGB (0,255,255), grey 179.
  return Luma((255 - c) * (255 - k) / 255, (255 - m) * (255 - k) / 255,
              (255 - y) * (255 - k) / 255);
}

}  // namespace

Affine Then(const Affine& p, const Affine& q) {
  return {p.a * q.a + p.b * q.c,       p.a * q.b + p.b * q.d,
          p.c * q.a + p.d * q.c,       p.c * q.b + p.d * q.d,
          p.e * q.a + p.f * q.c + q.e, p.e * q.b + p.f * q.d + q.f};
}

Affine Inverse(const Affine& m) {
  // Inverts the 2x2 part, then sends the translation back through it, so m followed by the result
  // is the identity.
  const double det = m.a * m.d - m.b * m.c;
  Affine r{m.d / det, -m.b / det, -m.c / det, m.a / det, 0, 0};
  r.e = -(m.e * r.a + m.f * r.c);
  r.f = -(m.e * r.b + m.f * r.d);
  return r;
}

namespace {

// Stored edges to shown ones for each stated orientation, in an image of
// w x h.
Affine OrientationMap(int orientation, double w, double h) {
  switch (orientation) {
    case 2:
      return {-1, 0, 0, 1, w, 0};
    case 3:
      return {-1, 0, 0, -1, w, h};
    case 4:
      return {1, 0, 0, -1, 0, h};
    case 5:
      return {0, 1, 1, 0, 0, 0};
    case 6:
      return {0, 1, -1, 0, h, 0};
    case 7:
      return {0, -1, -1, 0, h, w};
    case 8:
      return {0, -1, 1, 0, 0, w};
    default:
      return {};
  }
}

}  // namespace

void TurnGreyCopy(GreyCopy& copy, bool as_stored, int quarter_turns) {
  const int w = copy.width, h = copy.height;
  const int orientation =
      as_stored || copy.orientation < 1 || copy.orientation > 8
          ? 1
          : copy.orientation;
  Affine to_shown = OrientationMap(orientation, w, h);
  bool sideways = orientation >= 5;
  // Normalises any count to 0..3, so -1 becomes 3 turns.
  for (int turn = 0; turn < ((quarter_turns % 4) + 4) % 4; ++turn) {
    const int shown_w = sideways ? h : w;
    // Map 8 reads only its width, here the current shown width, which swaps with height after each
    // turn.
    to_shown = Then(to_shown, OrientationMap(8, shown_w, 0));
    sideways = !sideways;
  }
  const Affine to_copy = Inverse(to_shown);
  // The composed maps hold one entry of -1 or 1 per row, so a and d of 1 mean the identity and no
  // pixel moves.
  if (to_copy.a == 1 && to_copy.d == 1 && to_copy.e == 0 && to_copy.f == 0)
    return;
  const int out_w = sideways ? h : w, out_h = sideways ? w : h;
  std::vector<uint8_t> turned(copy.pixels.size());
  for (int y = 0; y < out_h; ++y) {
    for (int x = 0; x < out_w; ++x) {
      // Sampling at pixel centres keeps floor inside the source pixel instead of on an edge that a
      // flip would push past.
      const double cx = x + 0.5, cy = y + 0.5;
      const int sx =
          int(std::floor(to_copy.a * cx + to_copy.c * cy + to_copy.e));
      const int sy =
          int(std::floor(to_copy.b * cx + to_copy.d * cy + to_copy.f));
      turned[size_t(y) * size_t(out_w) + size_t(x)] =
          copy.pixels[size_t(sy) * size_t(w) + size_t(sx)];
    }
  }
  copy.pixels.swap(turned);
  copy.width = out_w;
  copy.height = out_h;
  // Turned copy edges go to the unturned copy's, then on to the stored image's.
  copy.to_stored = Then(to_copy, copy.to_stored);
}

bool PlanGreyCopy(const LoadedImage& image, int max_dpi, GreyCopy& out) {
  out = GreyCopy();
  if (image.width <= 0 || image.height <= 0) return false;
  out.step_x = StepFor(image.dpi_x, max_dpi);
  out.step_y = StepFor(image.dpi_y, max_dpi);
  // Rounds up so a partial block still gets a pixel: 1001 wide at step 2 gives 501.
  out.width = (image.width + out.step_x - 1) / out.step_x;
  out.height = (image.height + out.step_y - 1) / out.step_y;
  out.orientation = image.orientation;
  out.to_stored = {double(out.step_x), 0, 0, double(out.step_y), 0, 0};
  if (image.dpi_x > 0 && image.dpi_y > 0)
    out.dpi = std::min(image.dpi_x / out.step_x, image.dpi_y / out.step_y);
  return out.width <= kMaxGreySide && out.height <= kMaxGreySide &&
         uint64_t(out.width) * uint64_t(out.height) <= kMaxGreyPixels;
}

// Rows are packed at the image's depth, rounded up to whole bytes: 10 one-bit grey pixels take 2.
GreyReducer::GreyReducer(const LoadedImage& image, GreyCopy& out)
    : out_(out),
      width_(image.width),
      height_(image.height),
      components_(ComponentsOf(image.color_space)),
      bits_(image.bits_per_component),
      space_(image.color_space),
      row_bytes_((size_t(image.width) * components_ * bits_ + 7) / 8),
      sums_(size_t(out.width)) {
  // An inverted /Decode turns every component the same way here: a fax's
  // MinIsWhite and Adobe's CMYK.
  invert_ = image.decode.rfind("1 0", 0) == 0;
  if (space_ == ColorSpace::Indexed) {
    const int base = ComponentsOf(image.palette_base);
    const size_t entries = image.palette.size() / size_t(base);
    // One entry per index the depth can code, white by default, so indexes past the palette read
    // as white.
    palette_grey_.assign(size_t(1) << std::min(bits_, 8), 255);
    for (size_t i = 0; i < entries && i < palette_grey_.size(); ++i) {
      const uint8_t* p = &image.palette[i * size_t(base)];
      palette_grey_[i] = base == 3   ? Luma(p[0], p[1], p[2])
                         : base == 4 ? GreyOfCmyk(p[0], p[1], p[2], p[3])
                                     : p[0];
    }
  }
  out_.pixels.assign(size_t(out.width) * size_t(out.height), 255);
  pending_.reserve(row_bytes_);
}

void GreyReducer::Write(const uint8_t* data, size_t size) {
  while (size > 0 && row_ < height_) {
    // A whole row at the front of the chunk is read in place; otherwise bytes gather in pending_
    // until a row completes. Bytes after the last row are ignored.
    if (pending_.empty() && size >= row_bytes_) {
      TakeRow(data);
      data += row_bytes_;
      size -= row_bytes_;
      continue;
    }
    const size_t take = std::min(size, row_bytes_ - pending_.size());
    pending_.insert(pending_.end(), data, data + take);
    data += take;
    size -= take;
    if (pending_.size() == row_bytes_) {
      TakeRow(pending_.data());
      pending_.clear();
    }
  }
}

void GreyReducer::TakeRow(const uint8_t* row) {
  const unsigned max = bits_ >= 8 ? 255 : (1u << bits_) - 1;
  // Palette indexes stay indexes; samples of other depths go to 0..255,
  // 16-bit ones by their high byte.
  auto sample = [&](size_t index) -> unsigned {
    if (bits_ == 8) return row[index];
    if (bits_ == 16) return row[index * 2];
    const size_t bit = index * size_t(bits_);
    // Packed samples come from the high bits first: at 4 bits, index 3 is bit 12, the low nibble
    // of byte 1.
    return (unsigned(row[bit / 8]) >> (8 - bits_ - int(bit % 8))) & max;
  };
  auto level = [&](unsigned v) -> unsigned {
    if (bits_ < 8) v = v * 255 / max;
    return invert_ ? 255 - v : v;
  };
  for (int x = 0; x < width_; ++x) {
    const size_t i = size_t(x) * size_t(components_);
    unsigned grey;
    switch (space_) {
      case ColorSpace::RGB:
        grey =
            Luma(level(sample(i)), level(sample(i + 1)), level(sample(i + 2)));
        break;
      case ColorSpace::CMYK:
        grey = GreyOfCmyk(level(sample(i)), level(sample(i + 1)),
                          level(sample(i + 2)), level(sample(i + 3)));
        break;
      case ColorSpace::Indexed: {
        const unsigned index = sample(i);
        // Palette indexes skip /Decode inversion and depth scaling.
        grey = index < palette_grey_.size() ? palette_grey_[index] : 255;
        break;
      }
      default:
        grey = level(sample(i));
    }
    sums_[size_t(x / out_.step_x)] += grey;
  }
  ++row_;
  // A band ends after step_y rows, or at the last row so a short final band is still written.
  if (++rows_in_sum_ == out_.step_y || row_ == height_) EmitRow();
}

void GreyReducer::EmitRow() {
  const int out_row = (row_ - 1) / out_.step_y;
  uint8_t* dst = &out_.pixels[size_t(out_row) * size_t(out_.width)];
  for (int x = 0; x < out_.width; ++x) {
    // The last column may cover fewer stored columns: 1001 wide at step 2 leaves 1 for x = 500,
    // and the count divides by that.
    const int columns = std::min(out_.step_x, width_ - x * out_.step_x);
    const uint32_t count = uint32_t(columns) * uint32_t(rows_in_sum_);
    dst[x] = uint8_t((sums_[size_t(x)] + count / 2) / count);
    sums_[size_t(x)] = 0;
  }
  rows_in_sum_ = 0;
}

namespace {

// No C++ object with a destructor lives between setjmp and a longjmp.
bool DecodeRows(const std::vector<uint8_t>& jpeg, GreyReducer& reducer,
                uint8_t* row, size_t row_size, const LoadedImage& image) {
  jpeg_decompress_struct info;
  JpegErrors err;
  err.Attach(reinterpret_cast<j_common_ptr>(&info));
  // A nonzero return is a longjmp to err.jump from the decode below; the struct is destroyed and
  // false returned.
  if (setjmp(err.jump)) {
    jpeg_destroy_decompress(&info);
    return false;
  }
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, jpeg.data(), static_cast<unsigned long>(jpeg.size()));
  jpeg_read_header(&info, TRUE);
  const bool cmyk = info.num_components == 4;
  // libjpeg converts colour data to grey itself; four-component data stays CMYK.
  info.out_color_space = cmyk ? JCS_CMYK : JCS_GRAYSCALE;
  jpeg_start_decompress(&info);
  // The decoded size must match the image and each scanline must fit the buffer, since libjpeg
  // writes straight into it.
  if (int(info.output_width) != image.width ||
      int(info.output_height) != image.height ||
      size_t(info.output_width) * size_t(info.output_components) > row_size) {
    jpeg_destroy_decompress(&info);
    return false;
  }
  while (info.output_scanline < info.output_height) {
    JSAMPROW rows[1] = {row};
    jpeg_read_scanlines(&info, rows, 1);
    reducer.Write(row,
                  size_t(info.output_width) * size_t(info.output_components));
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  return true;
}

}  // namespace

bool ReduceJpeg(const std::vector<uint8_t>& jpeg, const LoadedImage& image,
                GreyCopy& out) {
  // Describes libjpeg's 8-bit grey or CMYK output rather than the image's own space, keeping
  // /Decode so an inverted CMYK JPEG reads inverted.
  LoadedImage rows;
  rows.width = image.width;
  rows.height = image.height;
  rows.bits_per_component = 8;
  const bool cmyk = image.color_space == ColorSpace::CMYK;
  rows.color_space = cmyk ? ColorSpace::CMYK : ColorSpace::Gray;
  rows.decode = image.decode;
  GreyReducer reducer(rows, out);
  std::vector<uint8_t> row(size_t(image.width) * (cmyk ? 4 : 1));
  return DecodeRows(jpeg, reducer, row.data(), row.size(), image) &&
         reducer.Complete();
}

}  // namespace qb::pdf
