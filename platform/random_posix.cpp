/*
 * Loops over getrandom, which may return fewer bytes than asked; an interrupted call retries, and
 * any other failure throws.
 */
#include <sys/random.h>

#include <cerrno>
#include <stdexcept>

#include "platform/random.h"

namespace qb {

void RandomBytes(uint8_t* data, size_t size) {
  while (size > 0) {
    const ssize_t got = getrandom(data, size, 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      throw std::runtime_error("The system gave no random bytes");
    }
    data += got;
    size -= size_t(got);
  }
}

}  // namespace qb
