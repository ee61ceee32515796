/*
 * Writes an in-memory stream to a sink in 64 KiB pieces, and applies an image's alpha channel to
 * its 8-bit pixels, either keeping it as a soft mask or flattening the colour over white.
 */
#include "pdf/decode_util.h"

#include <algorithm>

namespace qb::pdf::decode {

bool BufferData::Write(Sink& out) {
  // Chunks keep each stage's working buffer small.
  constexpr size_t kChunk = size_t(1) << 16;
  // 150000 bytes go out as 65536, 65536 and 18928; an empty buffer writes nothing and still
  // returns true.
  for (size_t pos = 0; pos < bytes_.size(); pos += kChunk)
    out.Write(bytes_.data() + pos, std::min(kChunk, bytes_.size() - pos));
  return true;
}

void ApplyAlpha(std::vector<uint8_t>& pixels, int channels, bool subtractive,
                bool premultiplied, std::vector<uint8_t>& alpha,
                bool allow_soft_mask, LoadedImage& out) {
  // The pixel count comes from alpha, so pixels must hold at least count × channels samples.
  const size_t count = alpha.size();
  for (size_t i = 0; i < count; ++i) {
    uint8_t a = alpha[i];
    uint8_t* px = pixels.data() + i * size_t(channels);
    for (int c = 0; c < channels; ++c) {
      // A soft mask needs straight colour, so only premultiplied samples change; straight ones
      // pass as they are.
      if (allow_soft_mask) {
        if (premultiplied) px[c] = Unpremultiply(px[c], a, subtractive);
      } else if (premultiplied) {
        // Premultiplied colour over white only adds the uncovered white: c = 100, a = 200 gives
        // 155, capped at 255. Subtractive samples already lie over no ink and stay as they are.
        if (!subtractive) px[c] = uint8_t(std::min(255, px[c] + (255 - a)));
      } else {
        px[c] = OverWhite(px[c], a, subtractive);
      }
    }
  }
  if (allow_soft_mask) out.soft_mask = std::move(alpha);
  // After the move, alpha's contents are unspecified, and clear makes it empty in both branches.
  alpha.clear();
}

}  // namespace qb::pdf::decode
