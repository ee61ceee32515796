// Small helpers shared by the JPEG, PNG and GIF loaders: file handles,
// 64-bit seeks, the decode size limit, in-memory rows and alpha handling.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "pdf/image.h"
#include "pdf/sink.h"

namespace qb::pdf::raster {

struct FileCloser {
  void operator()(FILE* f) const {
    if (f) std::fclose(f);
  }
};
using FilePtr = std::unique_ptr<FILE, FileCloser>;

FilePtr OpenForRead(const std::string& path);
bool SeekTo(FILE* f, uint64_t offset);
// Size of the file in bytes, or -1; leaves the position at the start.
int64_t FileSize(FILE* f);

// True when width * height * bytes_per_pixel (plus extra bytes) stays within
// kMaxDecodedBytes; the products are formed without overflow.
bool FitsDecodeLimit(uint64_t width, uint64_t height, uint64_t bytes_per_pixel,
                     uint64_t extra = 0);

// Copies length bytes starting at offset to the sink in fixed-size chunks.
bool CopyRange(FILE* f, uint64_t offset, uint64_t length, Sink& out);

// Stream bytes produced in memory, typically decoded rows.
class BufferData : public ImageData {
 public:
  explicit BufferData(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {}
  bool Write(Sink& out) override;
  std::vector<uint8_t>* Bytes() override { return &bytes_; }

 private:
  std::vector<uint8_t> bytes_;
};

// Colour sample c with alpha a laid over a white page.
inline uint8_t OverWhite(uint8_t c, uint8_t a) {
  return uint8_t((unsigned(c) * a + 255u * (255u - a) + 127u) / 255u);
}

// Splits interleaved pixels whose last channel is alpha: colour stays at the
// front of `pixels` (shrunk), alpha goes to `alpha` unless it is fully opaque
// (then `alpha` ends empty). Without soft masks the colour is laid over white
// instead.
void SplitAlpha(std::vector<uint8_t>& pixels, size_t pixel_count, int channels,
                bool keep_alpha, std::vector<uint8_t>& alpha);

}  // namespace qb::pdf::raster
