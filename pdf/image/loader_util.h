// Helpers the image loaders share: file handles, the decode
// size limit, copying ranges, a stream held in memory, and the alpha rules.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "pdf/base/sink.h"
#include "pdf/image/image.h"
#include "platform/file_io.h"

namespace qb::pdf::raster {

struct FileCloser {
  void operator()(FILE* f) const {
    if (f) std::fclose(f);
  }
};
using FilePtr = std::unique_ptr<FILE, FileCloser>;

FilePtr OpenForRead(const std::string& path);

// True when width * height * bytes_per_pixel (plus extra bytes) stays within
// kMaxDecodedBytes; the products are formed without overflow.
bool FitsDecodeLimit(uint64_t width, uint64_t height, uint64_t bytes_per_pixel,
                     uint64_t extra = 0);

// Copies length bytes starting at offset to the sink in fixed-size chunks.
bool CopyRange(FILE* f, uint64_t offset, uint64_t length, Sink& out);

// Stream bytes produced in memory, typically decoded rows.
// Colour sample c with alpha a laid over a white page.
// Splits interleaved pixels whose last channel is alpha: colour stays at the
// front of `pixels` (shrunk), alpha goes to `alpha` unless it is fully opaque
// (then `alpha` ends empty). Without soft masks the colour is laid over white
// instead.
void SplitAlpha(std::vector<uint8_t>& pixels, size_t pixel_count, int channels,
                bool keep_alpha, std::vector<uint8_t>& alpha);

// The same for 16-bit samples, big-endian as PDF takes them; the soft mask
// is always kept (16-bit samples come only where soft masks do).
void SplitAlpha16(std::vector<uint8_t>& pixels, size_t pixel_count,
                  int channels, std::vector<uint8_t>& alpha);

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
// A colour over white paper: the one rounding every loader uses.
inline uint8_t OverWhite(uint8_t c, uint8_t alpha) {
  return uint8_t(Mul255(c, alpha) + (255 - alpha));
}

// Subtractive (CMYK) inks over white leave the paper, not white ink.
inline uint8_t OverWhite(uint8_t c, uint8_t alpha, bool subtractive) {
  return subtractive ? Mul255(c, alpha) : OverWhite(c, alpha);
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

}  // namespace qb::pdf::raster
