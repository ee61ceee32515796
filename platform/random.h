// Unpredictable bytes from the operating system, for keys, salts and IVs.
#pragma once

#include <cstddef>
#include <cstdint>

namespace qb {

// Fills `data`; raises std::runtime_error when the system cannot.
void RandomBytes(uint8_t* data, size_t size);

}  // namespace qb
