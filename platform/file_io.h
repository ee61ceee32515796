// What files need from the platform, so portable code holds no #ifdef:
// file_io_posix.cpp and file_io_win32.cpp are its two sides.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <string>

namespace qb {

// The separator paths are joined with, and every byte that separates.
extern const char kPathSeparator;
extern const char* const kPathSeparators;
// The longest file name, and the longest path the file calls take.
extern const size_t kMaxNameBytes;
extern const size_t kMaxPathBytes;

// 64-bit positions, whatever the width of long.
bool SeekTo(FILE* f, uint64_t offset);
// Size of the file in bytes, or -1; leaves the position at the start.
int64_t FileSize(FILE* f);
// Flushed data reaches the disk before this returns true.
bool SyncToDisk(FILE* f);
// Calendar time in UTC; false when it cannot be represented.
bool UtcTime(std::time_t t, std::tm* out);

// What stat tells of the file a path leads to (links followed); false when
// there is none.
struct FileFacts {
  int64_t size = 0;
  int64_t mtime = 0;  // seconds
  bool regular = false;
};
bool FileFactsOf(const std::string& path, FileFacts& facts);

// Something of that name is in its folder: a file, even one this process
// may not read, a folder, or a symbolic link, even one pointing nowhere.
bool NameTaken(const std::string& path);

// Why this system would refuse or misread `path` as a target, as the
// message to show; empty when it takes it.
std::string TargetPathFault(const std::string& path);

// Creates ".<name>.qbtmp-XXXXXX" in the target's folder, opened for binary
// writing. Null (and `temp_path` empty) when it cannot be created.
FILE* CreateTempBeside(const std::string& target, std::string& temp_path);
// Replaces the target with the temporary file, whose data the caller has
// synced, and waits for the new folder entry to reach the disk; false on
// failure. A replaced file keeps its permissions.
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

}  // namespace qb
