/*
 * Fills the buffer from the system's preferred generator in chunks of at most 0x10000000 bytes,
 * because BCryptGenRandom takes a ULONG count; a failed call throws.
 */
#include <windows.h>
// after windows.h, which it needs
#include <bcrypt.h>

#include <stdexcept>

#include "platform/random.h"

namespace qb {

void RandomBytes(uint8_t* data, size_t size) {
  while (size > 0) {
    const ULONG take = size > 0x10000000 ? 0x10000000 : ULONG(size);
    if (!BCRYPT_SUCCESS(BCryptGenRandom(nullptr, data, take,
                                        BCRYPT_USE_SYSTEM_PREFERRED_RNG)))
      throw std::runtime_error("The system gave no random bytes");
    data += take;
    size -= take;
  }
}

}  // namespace qb
