/*
 * Reports process facts on POSIX systems: peak virtual memory from /proc/self/status (0 when the
 * file cannot be opened or has no VmPeak line), the process id, the cores in the affinity mask,
 * and a one-time glibc mmap threshold.
 */
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <thread>

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include "platform/process.h"

namespace qb {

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

uint32_t ProcessId() { return uint32_t(getpid()); }

unsigned UsableCores() {
#ifdef __linux__
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0)
    return unsigned(CPU_COUNT(&set));
#endif
  return std::max(1u, std::thread::hardware_concurrency());
}

void ReturnBigBuffersToSystem() {
#ifdef __GLIBC__
  static std::once_flag once;
  // At 1 << 20 bytes and up, glibc serves blocks by mmap and unmaps them on free; call_once
  // applies the setting on the first call only.
  std::call_once(once, [] { mallopt(M_MMAP_THRESHOLD, 1 << 20); });
#endif
}

}  // namespace qb
