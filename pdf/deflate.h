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

// `level` is 0 to 9 on zlib's scale; 6 is deflated at libdeflate's 5.
// A LibdeflateLevel is on libdeflate's own scale (0 to 12), for pages
// whose level the row filter trial chose. `literals_only` deflates every
// byte as a literal instead (zlib's Huffman-only strategy, `value` unused):
// on a photograph's filtered grain the short matches libdeflate takes cost
// more bits than the bytes they stand for, and coding the bytes alone is
// both smaller and faster.
struct LibdeflateLevel {
  int value;
  bool literals_only = false;
};
LibdeflateLevel ToLibdeflate(int level);

// A zlib stream (RFC 1950) of `size` bytes at `level` 0 to 9. Raises
// std::bad_alloc when memory runs out.
Deflated DeflateWhole(const uint8_t* data, size_t size, int level);
Deflated DeflateWhole(const uint8_t* data, size_t size, LibdeflateLevel level);

// Raw deflate (RFC 1951) of `size` bytes that another band may follow: no
// block is marked last and the data ends on a byte boundary (an empty
// stored block pads it), so bands deflated apart, on several threads, and
// joined end to end make one stream, closed by FinalEmptyBlock(). The
// window starts afresh in each band. Raises std::bad_alloc when memory
// runs out.
std::vector<uint8_t> DeflateBand(const uint8_t* data, size_t size, int level);
// The closing block of joined bands: an empty stored block marked last.
constexpr uint8_t kFinalEmptyBlock[5] = {0x01, 0x00, 0x00, 0xff, 0xff};
// Adler-32 (RFC 1950) of `size` bytes, going on from `adler` (1 at start).
uint32_t Adler32(uint32_t adler, const uint8_t* data, size_t size);

}  // namespace qb::pdf
