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

std::vector<uint8_t> DeflateWhole(const uint8_t* data, size_t size, int level) {
  std::unique_ptr<libdeflate_compressor, CompressorFree> c(
      libdeflate_alloc_compressor(level));
  if (!c) throw std::bad_alloc();
  // Pages untouched by the compressor cost no memory.
  std::vector<uint8_t> out(libdeflate_zlib_compress_bound(c.get(), size));
  const size_t n =
      libdeflate_zlib_compress(c.get(), data, size, out.data(), out.size());
  if (n == 0) throw std::bad_alloc();  // the bound guarantees room
  out.resize(n);  // a shrinking copy would briefly hold both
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
