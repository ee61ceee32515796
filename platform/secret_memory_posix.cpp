/*
 * With zero bytes, explicit_bzero is never called, so the pointer is not passed.
 */
#include <string.h>

#include "platform/secret_memory.h"

namespace qb {

void WipeBytes(void* data, size_t size) {
  if (size > 0) explicit_bzero(data, size);
}

}  // namespace qb
