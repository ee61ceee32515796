/*
 * One mutex-guarded buffer reused across pages: Take hands it out when large enough, Give keeps
 * whichever is larger.
 */
#include "pdf/image/page_buffers.h"

#include <utility>

namespace qb::pdf {

std::vector<uint8_t> PageBuffers::Take(size_t size, size_t spare) {
  std::vector<uint8_t> bytes;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // When too small, the kept buffer stays for a later, smaller page.
    if (kept_.capacity() >= size + spare) bytes.swap(kept_);
  }
  bytes.reserve(size + spare);
  // Within the capacity this writes memory already mapped: no fault.
  bytes.assign(size, 0);
  return bytes;
}

void PageBuffers::Give(std::vector<uint8_t>&& bytes) {
  if (bytes.capacity() < kWorthKeeping) return;
  // Declared before the lock, so the replaced buffer is freed after the mutex is released.
  std::vector<uint8_t> dropped;
  std::lock_guard<std::mutex> lock(mutex_);
  if (bytes.capacity() > kept_.capacity()) {
    dropped.swap(kept_);
    kept_.swap(bytes);
  }
}

std::vector<uint8_t> TakePage(PageBuffers* buffers, size_t size, size_t spare) {
  if (buffers) return buffers->Take(size, spare);
  std::vector<uint8_t> bytes;
  bytes.reserve(size + spare);
  bytes.resize(size);
  return bytes;
}

}  // namespace qb::pdf
