// The temporary file a document is written to, beside its target: its
// name, and the bookkeeping that lets an interrupt remove it.
#pragma once

#include <csignal>
#include <string>

namespace qb::pdf {

// ".<name>.qbtmp-" in the target's folder.
std::string TempPrefix(const std::string& target);

// Bookkeeping of the temporary files in flight, kept in fixed storage that a
// signal handler can walk.
void TrackPendingOutput(const std::string& temp_path);
void UntrackPendingOutput(const std::string& temp_path);
struct PendingSlot {
  volatile std::sig_atomic_t used = 0;
  char path[1024] = {};
};
constexpr int kPendingSlots = 16;
extern PendingSlot g_pending[kPendingSlots];

}  // namespace qb::pdf
