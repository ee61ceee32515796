#include <windows.h>
// After windows.h, which it needs.
#include <psapi.h>

#include "peak_memory.h"

namespace qb::fuzz {

uint64_t PeakMemoryBytes() {
  PROCESS_MEMORY_COUNTERS c{};
  c.cb = sizeof c;
  if (!K32GetProcessMemoryInfo(GetCurrentProcess(), &c, sizeof c)) return 0;
  // Committed memory: what an allocation costs before it is touched.
  return uint64_t(c.PeakPagefileUsage);
}

}  // namespace qb::fuzz
