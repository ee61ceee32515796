#include "pdf/deflate.h"

#include <libdeflate.h>
#include <zlib.h>

#include <memory>
#include <mutex>
#include <new>
#include <stdexcept>
#include <utility>
#include <vector>

namespace qb::pdf {
namespace {

struct CompressorFree {
  void operator()(libdeflate_compressor* c) const {
    libdeflate_free_compressor(c);
  }
};

using Compressor = std::unique_ptr<libdeflate_compressor, CompressorFree>;

// Levels come on zlib's scale. At zlib's default, 6, libdeflate's own 6
// searches harder than pays on fine grain: its 5 costs up to a quarter less
// time there for about 1 % more output (a scanner's grain, one-row LZW
// strips), and the same time and size within 0.3 % on the other pages of
// the bench corpus; both stay well below what the other converters make.
// Decoded pages take 4, 5 or 6 as their trial shows (LevelFromTrial).
int Libdeflate(int level) { return level == 6 ? 5 : level; }

// Compressors are kept for reuse: one is a few hundred kilobytes, and a
// page's content stream is compressed once per page. Keyed by libdeflate's
// level. A shared pool rather than thread_local storage, whose destructors
// crash at thread exit in the mingw runtime.
class CompressorPool {
 public:
  Compressor Take(int level) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      for (auto it = free_.begin(); it != free_.end(); ++it) {
        if (it->first != level) continue;
        Compressor c = std::move(it->second);
        free_.erase(it);
        return c;
      }
    }
    Compressor c(libdeflate_alloc_compressor(level));
    if (!c) throw std::bad_alloc();
    return c;
  }
  void Give(int level, Compressor c) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (free_.size() < 8) free_.emplace_back(level, std::move(c));
  }

 private:
  std::mutex mutex_;
  std::vector<std::pair<int, Compressor>> free_;
};

CompressorPool& Pool() {
  static CompressorPool pool;
  return pool;
}

// zlib's largest literal buffer: on filtered grain each block's codes fit
// the bytes a little better over 32K symbols than over 16K.
constexpr int kLiteralsMemLevel = 9;

Deflated DeflateLiterals(const uint8_t* data, size_t size) {
  z_stream z{};
  if (deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15, kLiteralsMemLevel,
                   Z_HUFFMAN_ONLY) != Z_OK)
    throw std::bad_alloc();
  struct Ender {
    z_stream* z;
    ~Ender() { deflateEnd(z); }
  } ender{&z};
  const size_t bound = deflateBound(&z, uLong(size));
  Deflated out;
  out.bytes.reset(new uint8_t[bound]);
  z.next_in = const_cast<uint8_t*>(data);
  z.avail_in = uInt(size);
  z.next_out = out.bytes.get();
  z.avail_out = uInt(bound);
  // The bound guarantees room for the whole stream in one call.
  if (deflate(&z, Z_FINISH) != Z_STREAM_END) throw std::bad_alloc();
  out.size = size_t(z.total_out);
  return out;
}

}  // namespace

LibdeflateLevel ToLibdeflate(int level) { return {Libdeflate(level)}; }

Deflated DeflateWhole(const uint8_t* data, size_t size, int level) {
  return DeflateWhole(data, size, ToLibdeflate(level));
}

Deflated DeflateWhole(const uint8_t* data, size_t size,
                      LibdeflateLevel libdeflate_level) {
  // zlib counts in 32 bits (uLong is 32 bits on Windows); held pages stay
  // far below, and anything larger keeps libdeflate.
  constexpr size_t kMaxLiterals = size_t(1) << 31;
  if (libdeflate_level.literals_only && size < kMaxLiterals)
    return DeflateLiterals(data, size);
  if (libdeflate_level.literals_only) libdeflate_level = {4};
  const int level = libdeflate_level.value;
  Compressor compressor = Pool().Take(level);
  libdeflate_compressor* c = compressor.get();
  const size_t bound = libdeflate_zlib_compress_bound(c, size);
  Deflated out;
  out.bytes.reset(new uint8_t[bound]);
  out.size = libdeflate_zlib_compress(c, data, size, out.bytes.get(), bound);
  if (out.size == 0) throw std::bad_alloc();  // the bound guarantees room
  Pool().Give(level, std::move(compressor));
  return out;
}

std::vector<uint8_t> DeflateBand(const uint8_t* data, size_t size,
                                 int zlib_level) {
  const int level = Libdeflate(zlib_level);
  Compressor compressor = Pool().Take(level);
  const size_t bound =
      libdeflate_deflate_compress_bound(compressor.get(), size);
  std::vector<uint8_t> out(bound + 5);  // room for the padding block
  const size_t n = libdeflate_deflate_compress(compressor.get(), data, size,
                                               out.data(), bound);
  if (n == 0) throw std::bad_alloc();  // the bound guarantees room
  Pool().Give(level, std::move(compressor));

  // libdeflate marks its last block final and says nothing of the bits it
  // ends on: zlib walks the blocks to find both. Inflating costs about a
  // fifth of deflating.
  z_stream z{};
  if (inflateInit2(&z, -15) != Z_OK) throw std::bad_alloc();
  struct Ender {
    z_stream* z;
    ~Ender() { inflateEnd(z); }
  } ender{&z};
  std::vector<uint8_t> scratch(size_t(1) << 16);
  z.next_in = out.data();
  z.avail_in = uInt(n);
  size_t last_header = 0;  // the byte and bit holding the last-block flag
  uint8_t last_mask = 1;
  int spare_bits = 0;  // unused high bits of the final byte
  for (;;) {
    z.next_out = scratch.data();
    z.avail_out = uInt(scratch.size());
    const int rc = inflate(&z, Z_BLOCK);
    if (rc != Z_OK) throw std::runtime_error("unreadable deflate band");
    if (!(z.data_type & 128)) continue;  // not at a block boundary
    const size_t used = size_t(z.next_in - out.data());
    spare_bits = z.data_type & 7;
    if (z.data_type & 64) break;  // the block just ended was the last
    // The next block's header starts at the first unused bit.
    last_header = spare_bits ? used - 1 : used;
    last_mask = uint8_t(spare_bits ? 0x100 >> spare_bits : 1);
  }
  size_t end = size_t(z.next_in - out.data());
  out[last_header] &= uint8_t(~last_mask);
  if (spare_bits) {
    // An empty stored block: three zero header bits, in the spare bits
    // where they fit, then a byte boundary and LEN 0, NLEN 0xffff.
    out[end - 1] &= uint8_t(0xff >> spare_bits);
    if (spare_bits < 3) out[end++] = 0;
    for (uint8_t b : {0x00, 0x00, 0xff, 0xff}) out[end++] = b;
  }
  out.resize(end);
  return out;
}

uint32_t Adler32(uint32_t adler, const uint8_t* data, size_t size) {
  return libdeflate_adler32(adler, data, size);
}

}  // namespace qb::pdf
