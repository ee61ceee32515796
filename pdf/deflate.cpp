#include "pdf/deflate.h"

#include <libdeflate.h>

#include <memory>
#include <new>

namespace qb::pdf {
namespace {

struct CompressorFree {
  void operator()(libdeflate_compressor* c) const {
    libdeflate_free_compressor(c);
  }
};

}  // namespace

Deflated DeflateWhole(const uint8_t* data, size_t size, int level) {
  // Kept per thread: a compressor is a few hundred kilobytes, and a page's
  // content stream is compressed once per page.
  thread_local std::unique_ptr<libdeflate_compressor, CompressorFree> cached;
  thread_local int cached_level = -1;
  if (!cached || cached_level != level) {
    cached.reset(libdeflate_alloc_compressor(level));
    if (!cached) throw std::bad_alloc();
    cached_level = level;
  }
  libdeflate_compressor* c = cached.get();
  const size_t bound = libdeflate_zlib_compress_bound(c, size);
  Deflated out;
  out.bytes.reset(new uint8_t[bound]);
  out.size = libdeflate_zlib_compress(c, data, size, out.bytes.get(), bound);
  if (out.size == 0) throw std::bad_alloc();  // the bound guarantees room
  return out;
}

void PredictLeft(std::vector<uint8_t>& rows, size_t row_bytes, int colors) {
  const size_t step = size_t(colors);
  if (row_bytes <= step) return;
  for (size_t at = 0; at + row_bytes <= rows.size(); at += row_bytes) {
    uint8_t* row = &rows[at];
    for (size_t x = row_bytes - 1; x >= step; --x)
      row[x] = uint8_t(row[x] - row[x - step]);
  }
}

}  // namespace qb::pdf
