/*
 * Names the temporary file written beside a target and records in-flight temporary paths in the
 * fixed g_pending slots, which the platform files walk to delete leftovers.
 */
#include "pdf/writer_output.h"

#include <atomic>

#include "pdf/file_io.h"

namespace qb::pdf {

std::string TempPrefix(const std::string& target) {
  // With no separator the folder is empty: "out.pdf" gives ".out.pdf.qbtmp-" and "a/out.pdf" gives
  // "a/.out.pdf.qbtmp-".
  size_t cut = target.find_last_of(kPathSeparators);
  std::string folder =
      cut == std::string::npos ? "" : target.substr(0, cut + 1);
  std::string name = cut == std::string::npos ? target : target.substr(cut + 1);
  return folder + "." + name + ".qbtmp-";
}

PendingSlot g_pending[kPendingSlots];

void TrackPendingOutput(const std::string& temp_path) {
  // A path that will not fit with its terminator is not tracked, and neither is one arriving when
  // all 16 slots are in use.
  if (temp_path.size() >= sizeof(g_pending[0].path)) return;
  for (auto& slot : g_pending) {
    if (slot.used) continue;
    temp_path.copy(slot.path, temp_path.size());
    slot.path[temp_path.size()] = 0;
    // A signal handler that sees the slot in use must see the whole path.
    std::atomic_signal_fence(std::memory_order_release);
    slot.used = 1;
    return;
  }
}

void UntrackPendingOutput(const std::string& temp_path) {
  for (auto& slot : g_pending)
    if (slot.used && temp_path == slot.path) slot.used = 0;
}

}  // namespace qb::pdf
