// Decoded pages of one document reuse a few buffers: on a virtual machine
// every freshly touched page of memory costs a fault, which for a 9 MB
// page costs as much as a good part of deflating it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

namespace qb::pdf {

class PageBuffers {
 public:
  // `size` zero bytes, in a kept buffer when one is large enough.
  // `spare` bytes more of capacity: a page deflated with the PNG
  // predictor grows by a byte a row, which must not move it.
  std::vector<uint8_t> Take(size_t size, size_t spare = 0);
  // Keeps a large buffer for a later Take; thread-safe. One is enough: the
  // loader takes it back before the next page is decoded, and keeping more
  // would hold memory no page uses.
  void Give(std::vector<uint8_t>&& bytes);

 private:
  static constexpr size_t kWorthKeeping = size_t(1) << 20;
  std::mutex mutex_;
  std::vector<uint8_t> kept_;
};

// A page buffer from `buffers`, or a new one when that is null.
std::vector<uint8_t> TakePage(PageBuffers* buffers, size_t size,
                              size_t spare = 0);

}  // namespace qb::pdf
