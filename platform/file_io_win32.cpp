// Windows side of the file handling the platform decides.
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <mutex>

#include "platform/file_io.h"
#include "platform/temp_output.h"

namespace qb {

const char kPathSeparator = '\\';
const char* const kPathSeparators = "\\/";
// The ANSI calls take MAX_PATH with its terminating zero.
const size_t kMaxNameBytes = 255;
const size_t kMaxPathBytes = MAX_PATH - 1;

std::string TargetPathFault(const std::string& path) {
  return WindowsTargetFault(path);
}

bool SeekTo(FILE* f, uint64_t offset) {
  return _fseeki64(f, static_cast<__int64>(offset), SEEK_SET) == 0;
}

int64_t FileSize(FILE* f) {
  if (_fseeki64(f, 0, SEEK_END) != 0) return -1;
  const int64_t size = _ftelli64(f);
  if (!SeekTo(f, 0)) return -1;
  return size;
}

bool SyncToDisk(FILE* f) { return _commit(_fileno(f)) == 0; }

bool UtcTime(std::time_t t, std::tm* out) { return gmtime_s(out, &t) == 0; }

bool NameTaken(const std::string& path) {
  // The attributes of a link itself, whether or not its target exists.
  return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

namespace {

// Console control events arrive on a thread of their own while the build
// goes on: once their clean-up has begun no new temporary file is made.
std::mutex g_create_mutex;
bool g_closing = false;

// Shared for deletion, so that the clean-up can remove the file while the
// build still holds it open; it goes when the process ends.
int OpenNewShared(const std::string& path, bool* exists) {
  *exists = false;
  HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE,
                         FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                         CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    *exists = error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS;
    return -1;
  }
  const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(h), _O_BINARY);
  if (fd < 0) {
    CloseHandle(h);
    DeleteFileA(path.c_str());
  }
  return fd;
}

}  // namespace

FILE* CreateTempBeside(const std::string& target, std::string& temp_path) {
  temp_path.clear();
  std::lock_guard<std::mutex> lock(g_create_mutex);
  if (g_closing) return nullptr;
  static std::atomic<unsigned> counter{0};
  std::string prefix = TempPrefix(target);
  for (int attempt = 0; attempt < 100; ++attempt) {
    unsigned long long seed =
        std::chrono::steady_clock::now().time_since_epoch().count() ^
        (unsigned long long)GetCurrentProcessId() << 20 ^ counter++;
    char suffix[8];
    static const char kChars[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    for (int i = 0; i < 6; ++i) {
      suffix[i] = kChars[seed % 36];
      seed /= 36;
    }
    suffix[6] = 0;
    std::string path = prefix + suffix;
    bool exists = false;
    int fd = OpenNewShared(path, &exists);
    if (fd < 0) {
      if (exists) continue;
      return nullptr;
    }
    FILE* file = _fdopen(fd, "wb");
    if (!file) {
      _close(fd);
      DeleteFileA(path.c_str());
      return nullptr;
    }
    temp_path = path;
    TrackPendingOutput(path);
    return file;
  }
  return nullptr;
}

bool ReplaceTarget(const std::string& temp_path, const std::string& target) {
  // A replaced PDF keeps who may read it (its security descriptor) and its
  // attributes. Without a backup name every failure leaves the temporary
  // file under its own name, so the plain move can follow.
  bool ok =
      GetFileAttributesA(target.c_str()) != INVALID_FILE_ATTRIBUTES &&
      ReplaceFileA(target.c_str(), temp_path.c_str(), nullptr,
                   REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr) != 0;
  if (!ok)
    ok = MoveFileExA(temp_path.c_str(), target.c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
  if (ok) UntrackPendingOutput(temp_path);
  return ok;
}

void RemovePendingOutputs() {
  std::lock_guard<std::mutex> lock(g_create_mutex);
  g_closing = true;
  for (auto& slot : g_pending)
    if (slot.used) DeleteFileA(slot.path);
}

void RemoveFile(const std::string& path) {
  // Untracked only once gone, so an interrupt in between finds it.
  DeleteFileA(path.c_str());
  UntrackPendingOutput(path);
}

// A positioned WriteFile on the C runtime's synchronous handle would move
// the position the runtime appends at.
bool CanWriteAt() { return false; }

bool WriteAt(FILE*, uint64_t, const uint8_t*, size_t) { return false; }

int64_t CopyFileRange(FILE*, uint64_t, FILE*, uint64_t, int* error) {
  *error = 0;
  return -1;
}

}  // namespace qb
