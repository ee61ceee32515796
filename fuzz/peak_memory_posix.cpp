/*
 * Returns the VmPeak value from /proc/self/status, the peak virtual size in kB, as bytes; returns
 * 0 when the file or that line is missing.
 */
#include <cstdio>

#include "peak_memory.h"

namespace qb::fuzz {

uint64_t PeakMemoryBytes() {
  std::FILE* f = std::fopen("/proc/self/status", "r");
  if (!f) return 0;
  char line[256];
  unsigned long long kb = 0;
  while (std::fgets(line, sizeof line, f)) {
    if (std::sscanf(line, "VmPeak: %llu kB", &kb) == 1) break;
  }
  std::fclose(f);
  return uint64_t(kb) * 1024;
}

}  // namespace qb::fuzz
