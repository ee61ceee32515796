// The temporary file a document is written to, beside its target, and the
// step that puts it in the target's place.
#pragma once

#include <csignal>
#include <cstdint>
#include <cstdio>
#include <string>

namespace qb::pdf {

// Longest target path accepted, in bytes.
constexpr size_t kMaxTargetPath = 383;

// Creates ".<name>.qbtmp-XXXXXX" in the target's folder, opened for binary
// writing. Null (and `temp_path` empty) when it cannot be created.
FILE* CreateTempBeside(const std::string& target, std::string& temp_path);
// Replaces the target with the temporary file; false on failure.
bool ReplaceTarget(const std::string& temp_path, const std::string& target);
void RemoveFile(const std::string& path);
// Writes at `offset` without moving the file's position, so a worker thread
// can fill a gap while the caller appends; false on failure (errno set).
// Only where the platform has such a write: see CanWriteAt().
bool CanWriteAt();
bool WriteAt(FILE* file, uint64_t offset, const uint8_t* data, size_t size);

// Copies `length` bytes of `in` from `offset` to the current position of
// `out` inside the kernel, no copy passing through this process. Returns
// the bytes copied (fewer when `in` ends first); -1 with `error` 0 when the
// platform or the files do not allow it and nothing was written, -1 with
// `error` set when writing failed.
int64_t CopyFileRange(FILE* in, uint64_t offset, FILE* out, uint64_t length,
                      int* error);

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
