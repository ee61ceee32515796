#include <windows.h>
// After windows.h, which it needs.
#include <psapi.h>

#include "platform/process.h"

namespace qb {

uint64_t PeakMemoryBytes() {
  PROCESS_MEMORY_COUNTERS c{};
  c.cb = sizeof c;
  if (!K32GetProcessMemoryInfo(GetCurrentProcess(), &c, sizeof c)) return 0;
  // Committed memory: what an allocation costs before it is touched.
  return uint64_t(c.PeakPagefileUsage);
}

uint32_t ProcessId() { return uint32_t(GetCurrentProcessId()); }

void ReturnBigBuffersToSystem() {}

}  // namespace qb
