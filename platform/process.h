// The process's own figures and tuning.
#pragma once

#include <cstdint>

namespace qb {

// Peak memory so far, for the fuzz replay's memory bound: address space
// reserved counts, not only pages touched, so an allocation that is never
// filled still shows. Bytes, or 0 when the platform does not tell.
uint64_t PeakMemoryBytes();

uint32_t ProcessId();

// The processors this process may run on, at least 1: under a job runner's
// or taskset's affinity a share of the machine, not all of its cores.
unsigned UsableCores();

// Decoded pages are freed on other threads than the one that made them;
// glibc's sliding mmap threshold would then keep them in its heaps, and
// memory would grow with the number of pages. Call before the first page
// is loaded: a page freed before that raises the threshold, and the next
// ones would stay in the heap. Nothing to do elsewhere.
void ReturnBigBuffersToSystem();

}  // namespace qb
