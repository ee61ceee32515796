// The temporary file a document is written to, beside its target: its
// name, and the bookkeeping that lets an interrupt remove it.
#pragma once

#include <csignal>
#include <cstddef>
#include <string>

#include "platform/file_io.h"

namespace qb {

// Bytes mkstemp and its Windows twin add to TempPrefix.
constexpr size_t kTempSuffixBytes = 6;
// ".<name>.qbtmp-" in the target's folder; ".qbtmp-" when that would make
// a file name longer than `max_name` or a path longer than `max_path`
// bytes with the suffix added, which the target itself may not be.
std::string TempPrefix(const std::string& target,
                       size_t max_name = kMaxNameBytes,
                       size_t max_path = kMaxPathBytes);

// Why Windows would refuse or misread `path` as a target, as the message
// to show; empty when it takes it: a drive letter with no separator after
// it ("C:x.pdf" is relative to a current folder of drive C: and makes the
// temporary file a stream of another file), a ':' elsewhere, a device name
// (CON, PRN, AUX, NUL, COM1-9, LPT1-9, with any extension). Portable so
// both builds test it; only the Windows side applies it.
std::string WindowsTargetFault(const std::string& path);

// Bookkeeping of the temporary files in flight, kept in fixed storage that a
// signal handler can walk.
void TrackPendingOutput(const std::string& temp_path);
void UntrackPendingOutput(const std::string& temp_path);
// Removes the temporary files of every document still being written, so an
// interrupted process leaves nothing behind. Safe to call from a signal
// handler; on Windows, from the thread of a console control event, after
// which no new temporary file is made. Each platform side holds it.
void RemovePendingOutputs();
struct PendingSlot {
  volatile std::sig_atomic_t used = 0;
  char path[1024] = {};
};
constexpr int kPendingSlots = 16;
extern PendingSlot g_pending[kPendingSlots];

}  // namespace qb
