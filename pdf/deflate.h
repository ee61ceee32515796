// Whole-buffer deflate through libdeflate: several times faster than zlib
// at the same level for decoded pages held in memory. Streams of unknown
// length keep zlib (DeflateSink).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace qb::pdf {

// Left uninitialised: zeroing the worst-case bound would touch (and fault
// in) every page of it, while the compressor fills only what it needs.
struct Deflated {
  std::unique_ptr<uint8_t[]> bytes;
  size_t size = 0;
};

// A zlib stream (RFC 1950) of `size` bytes at `level` 0 to 9. Raises
// std::bad_alloc when memory runs out.
Deflated DeflateWhole(const uint8_t* data, size_t size, int level);

// Replaces each 8-bit sample by its difference from the sample to its
// left, in place, so that /Predictor 2 restores it. Smooth colour and
// alpha then deflate to about half the size, and unlike the PNG
// predictors no byte is added, so the rows need no second buffer.
void PredictLeft(std::vector<uint8_t>& rows, size_t row_bytes, int colors);

}  // namespace qb::pdf
