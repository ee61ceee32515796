// Windows side of the shared append file.
#include <windows.h>

#include <cctype>
#include <cstdio>

#include "platform/append_file.h"

namespace qb {

namespace {
HANDLE Handle(intptr_t h) { return reinterpret_cast<HANDLE>(h); }

// One name for every process appending to this file: its full path,
// case folded, hashed (FNV-1a), in this session's namespace.
std::string LockName(const std::string& path) {
  char full[MAX_PATH * 4];
  const DWORD n =
      GetFullPathNameA(path.c_str(), DWORD(sizeof full), full, nullptr);
  const std::string name = n > 0 && n < sizeof full ? full : path;
  uint64_t hash = 14695981039346656037ull;
  for (unsigned char c : name) {
    hash ^= uint64_t(std::tolower(c));
    hash *= 1099511628211ull;
  }
  char text[64];
  std::snprintf(text, sizeof text, "Local\\QuillbayAppend-%016llx",
                static_cast<unsigned long long>(hash));
  return text;
}
}  // namespace

AppendFile::~AppendFile() {
  if (is_open()) CloseHandle(Handle(handle_));
  if (lock_) CloseHandle(Handle(lock_));
}

bool AppendFile::Open(const std::string& path) {
  // FILE_APPEND_DATA without FILE_WRITE_DATA: every write goes to the end
  // of the file as one piece, whatever other handles write meanwhile.
  const HANDLE h =
      CreateFileA(path.c_str(), FILE_APPEND_DATA | SYNCHRONIZE,
                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  handle_ = reinterpret_cast<intptr_t>(h);
  lock_ = reinterpret_cast<intptr_t>(
      CreateMutexA(nullptr, FALSE, LockName(path).c_str()));
  return true;
}

bool AppendFile::is_open() const {
  return Handle(handle_) != INVALID_HANDLE_VALUE;
}

bool AppendFile::Append(const std::string& bytes) {
  if (!is_open()) return false;
  // Without the mutex (none could be made) the append alone still holds
  // on Windows itself.
  const HANDLE lock = Handle(lock_);
  const bool locked =
      lock && WaitForSingleObject(lock, INFINITE) != WAIT_FAILED;
  DWORD written = 0;
  const bool ok = WriteFile(Handle(handle_), bytes.data(), DWORD(bytes.size()),
                            &written, nullptr) &&
                  written == bytes.size();
  if (locked) ReleaseMutex(lock);
  return ok;
}

}  // namespace qb
