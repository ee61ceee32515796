// Helpers shared by the BMP and TIFF readers: a stream held in memory and
// the alpha rules both readers apply.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "pdf/image.h"
#include "pdf/sink.h"

namespace qb::pdf::decode {

// Stream bytes produced at load time, handed to the writer as they are.
class BufferData : public ImageData {
 public:
  explicit BufferData(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {}
  bool Write(Sink& out) override;
  std::vector<uint8_t>* Bytes() override { return &bytes_; }
  const std::vector<uint8_t>& bytes() const { return bytes_; }

 private:
  std::vector<uint8_t> bytes_;
};

// a * b / 255, rounded.
inline uint8_t Mul255(unsigned a, unsigned b) {
  unsigned t = a * b + 128;
  return uint8_t((t + (t >> 8)) >> 8);
}

// Unassociated colour over white: additive spaces (Gray, RGB) move towards
// 255, CMYK towards 0 (no ink).
inline uint8_t OverWhite(uint8_t c, uint8_t alpha, bool subtractive) {
  if (subtractive) return Mul255(c, alpha);
  return uint8_t(Mul255(c, alpha) + (255 - alpha));
}

// Premultiplied colour back to straight colour, as a PDF soft mask expects.
inline uint8_t Unpremultiply(uint8_t c, uint8_t alpha, bool subtractive) {
  if (alpha == 0) return subtractive ? 0 : 255;
  unsigned v = (unsigned(c) * 255 + alpha / 2) / alpha;
  return uint8_t(v > 255 ? 255 : v);
}

// pixels holds `channels` 8-bit samples per pixel, alpha one per pixel.
// Either keeps alpha as the soft mask or composes the colour over white.
void ApplyAlpha(std::vector<uint8_t>& pixels, int channels, bool subtractive,
                bool premultiplied, std::vector<uint8_t>& alpha,
                bool allow_soft_mask, LoadedImage& out);

// Overflow-safe product for size checks.
inline bool MulFits(uint64_t a, uint64_t b, uint64_t limit, uint64_t* r) {
  if (a != 0 && b > limit / a) return false;
  *r = a * b;
  return *r <= limit;
}

}  // namespace qb::pdf::decode
