#include <windows.h>
// After windows.h, which it needs.
#include <psapi.h>

#include <algorithm>
#include <bitset>
#include <thread>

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

unsigned UsableCores() {
  DWORD_PTR mine = 0, system = 0;
  // The mask covers the process's processor group, up to 64 of them.
  if (GetProcessAffinityMask(GetCurrentProcess(), &mine, &system) && mine)
    return unsigned(std::bitset<64>(uint64_t(mine)).count());
  return std::max(1u, std::thread::hardware_concurrency());
}

void ReturnBigBuffersToSystem() {}

}  // namespace qb
