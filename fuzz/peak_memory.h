// The process's peak memory so far, for the replay's memory bound: address
// space reserved counts, not only pages touched, so an allocation that is
// never filled still shows.
#pragma once

#include <cstdint>

namespace qb::fuzz {

// Bytes, or 0 when the platform does not tell.
uint64_t PeakMemoryBytes();

}  // namespace qb::fuzz
