#include "pdf/deflate.h"

#include <libdeflate.h>

#include <memory>
#include <mutex>
#include <new>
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

// Compressors are kept for reuse: one is a few hundred kilobytes, and a
// page's content stream is compressed once per page. A shared pool rather
// than thread_local storage, whose destructors crash at thread exit in the
// mingw runtime.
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

}  // namespace

Deflated DeflateWhole(const uint8_t* data, size_t size, int level) {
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
