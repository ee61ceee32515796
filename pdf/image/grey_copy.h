// A grey copy of an image's stored pixels, reduced by whole steps to at
// most a given resolution: what text recognition reads. The page itself
// keeps its data as it is.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "pdf/base/sink.h"
#include "pdf/image/image.h"

namespace qb::pdf {

// x' = a x + c y + e, y' = b x + d y + f, as a PDF matrix [a b c d e f].
struct Affine {
  double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;
};
// `first`, then `second`.
Affine Then(const Affine& first, const Affine& second);
Affine Inverse(const Affine& m);

struct GreyCopy {
  int width = 0;
  int height = 0;
  // Stored pixels per grey pixel across and down.
  int step_x = 1;
  int step_y = 1;
  double dpi = 0;  // of the copy; 0 when the file states none
  std::vector<uint8_t> pixels;
  // The image's stated orientation (1 to 8).
  int orientation = 1;
  // From the copy's pixel edges (top-left origin) to the stored image's.
  Affine to_stored;
};

// Turns the copy as the page shows the image: its stated orientation
// (unless `as_stored`), then quarter turns counter-clockwise.
void TurnGreyCopy(GreyCopy& copy, bool as_stored, int quarter_turns);

// Copies larger than this are not made: recognising them would take
// gigabytes.
constexpr uint64_t kMaxGreyPixels = uint64_t(1) << 26;
constexpr int kMaxGreySide = 30000;

// The steps that bring `image` to at most max_dpi; false when the copy
// would still be too large.
bool PlanGreyCopy(const LoadedImage& image, int max_dpi, GreyCopy& out);

// Takes the raw rows (no filter) of `image` as its data writes them and
// folds them into the copy PlanGreyCopy planned.
class GreyReducer : public Sink {
 public:
  GreyReducer(const LoadedImage& image, GreyCopy& out);
  void Write(const uint8_t* data, size_t size) override;
  // True when every row arrived.
  bool Complete() const { return row_ == height_; }

 private:
  void TakeRow(const uint8_t* row);
  void EmitRow();

  GreyCopy& out_;
  int width_, height_, components_, bits_;
  ColorSpace space_;
  std::vector<uint8_t> palette_grey_;
  bool invert_ = false;
  size_t row_bytes_;
  std::vector<uint8_t> pending_;
  std::vector<uint32_t> sums_;
  int row_ = 0;
  int rows_in_sum_ = 0;
};

// Decodes JPEG data (a DCTDecode stream) into the planned copy; false when
// it does not decode.
bool ReduceJpeg(const std::vector<uint8_t>& jpeg, const LoadedImage& image,
                GreyCopy& out);

}  // namespace qb::pdf
