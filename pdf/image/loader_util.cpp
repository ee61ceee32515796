/*
 * Shared helpers for the image loaders: opening files, bounding decoded sizes, copying file ranges
 * into a sink, splitting or applying alpha, and writing in-memory streams in chunks.
 */
#include "pdf/image/loader_util.h"

#include <algorithm>

namespace qb::pdf::raster {

namespace {
// Large enough to keep reads efficient, small enough for big batches.
constexpr size_t kCopyChunk = 256 * 1024;
}  // namespace

FilePtr OpenForRead(const std::string& path) {
  return FilePtr(std::fopen(path.c_str(), "rb"));
}

bool FitsDecodeLimit(uint64_t width, uint64_t height, uint64_t bytes_per_pixel,
                     uint64_t extra) {
  // Zero in any dimension fails rather than passing as an empty image.
  if (width == 0 || height == 0 || bytes_per_pixel == 0) return false;
  if (width > kMaxDecodedBytes || height > kMaxDecodedBytes) return false;
  uint64_t pixels = width * height;  // both below 2^30: no overflow
  if (pixels > kMaxDecodedBytes / bytes_per_pixel) return false;
  uint64_t total = pixels * bytes_per_pixel;
  // Extra is compared with what remains below the limit, so total plus extra is never formed; e.g.
  // 1000 x 1000 x 3 leaves kMaxDecodedBytes minus 3,000,000 for extra.
  return extra <= kMaxDecodedBytes - total;
}

bool CopyRange(FILE* f, uint64_t offset, uint64_t length, Sink& out) {
  // A sink that copies from the file itself returns a byte count; a negative result falls back to
  // the seek-and-read loop, and a count short of length fails.
  const int64_t copied = out.CopyFrom(f, offset, length);
  if (copied >= 0) return uint64_t(copied) == length;
  if (!SeekTo(f, offset)) return false;
  // At least one byte even for length 0, at most kCopyChunk.
  std::vector<uint8_t> buf(static_cast<size_t>(
      std::min<uint64_t>(kCopyChunk, std::max<uint64_t>(length, 1))));
  while (length > 0) {
    size_t want = static_cast<size_t>(std::min<uint64_t>(length, buf.size()));
    size_t got = std::fread(buf.data(), 1, want, f);
    // A short read fails, though earlier chunks are already in the sink.
    if (got != want) return false;
    out.Write(buf.data(), got);
    length -= got;
  }
  return true;
}

void SplitAlpha(std::vector<uint8_t>& pixels, size_t pixel_count, int channels,
                bool keep_alpha, std::vector<uint8_t>& alpha) {
  const int colors = channels - 1;
  alpha.clear();
  bool opaque = true;
  for (size_t i = 0; i < pixel_count && opaque; ++i) {
    opaque = pixels[i * channels + colors] == 255;
  }
  if (keep_alpha && !opaque) alpha.resize(pixel_count);
  // Colour moves forward in place: the write index never passes the read one.
  for (size_t i = 0; i < pixel_count; ++i) {
    const uint8_t* src = &pixels[i * channels];
    uint8_t a = src[colors];
    uint8_t* dst = &pixels[i * colors];
    if (keep_alpha || opaque) {
      for (int c = 0; c < colors; ++c) dst[c] = src[c];
      if (!alpha.empty()) alpha[i] = a;
    } else {
      // Alpha is dropped and the colour laid over white: e.g. c = 0, a = 128 gives 0 + 127 = 127.
      for (int c = 0; c < colors; ++c) dst[c] = OverWhite(src[c], a);
    }
  }
  pixels.resize(pixel_count * colors);
}

void SplitAlpha16(std::vector<uint8_t>& pixels, size_t pixel_count,
                  int channels, std::vector<uint8_t>& alpha) {
  // Sizes in bytes: RGBA with channels 4 gives colors 6 and stride 8.
  const size_t colors = size_t(channels - 1) * 2, stride = colors + 2;
  alpha.clear();
  bool opaque = true;
  for (size_t i = 0; i < pixel_count && opaque; ++i)
    opaque = pixels[i * stride + colors] == 255 &&
             pixels[i * stride + colors + 1] == 255;
  if (!opaque) alpha.resize(pixel_count * 2);
  for (size_t i = 0; i < pixel_count; ++i) {
    const uint8_t* src = &pixels[i * stride];
    if (!opaque) {
      alpha[i * 2] = src[colors];
      alpha[i * 2 + 1] = src[colors + 1];
    }
    // In-place forward copy; the destination i * colors never passes the source i * stride.
    std::copy(src, src + colors, &pixels[i * colors]);
  }
  pixels.resize(pixel_count * colors);
}

bool BufferData::Write(Sink& out) {
  // Chunks keep each stage's working buffer small.
  constexpr size_t kChunk = size_t(1) << 16;
  for (size_t pos = 0; pos < bytes_.size(); pos += kChunk)
    out.Write(bytes_.data() + pos, std::min(kChunk, bytes_.size() - pos));
  return true;
}

void ApplyAlpha(std::vector<uint8_t>& pixels, int channels, bool subtractive,
                bool premultiplied, std::vector<uint8_t>& alpha,
                bool allow_soft_mask, LoadedImage& out) {
  const size_t count = alpha.size();
  for (size_t i = 0; i < count; ++i) {
    uint8_t a = alpha[i];
    uint8_t* px = pixels.data() + i * size_t(channels);
    for (int c = 0; c < channels; ++c) {
      if (allow_soft_mask) {
        if (premultiplied) px[c] = Unpremultiply(px[c], a, subtractive);
      } else if (premultiplied) {
        // Premultiplied colour over white is c + (255 - a), clamped; subtractive samples already
        // lean towards no ink and stay.
        if (!subtractive) px[c] = uint8_t(std::min(255, px[c] + (255 - a)));
      } else {
        px[c] = OverWhite(px[c], a, subtractive);
      }
    }
  }
  if (allow_soft_mask) out.soft_mask = std::move(alpha);
  // alpha ends empty either way: moved into the soft mask or discarded.
  alpha.clear();
}

}  // namespace qb::pdf::raster
