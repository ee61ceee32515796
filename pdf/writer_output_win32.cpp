// Windows side of the temporary output file.
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <atomic>
#include <cerrno>
#include <chrono>

#include "pdf/writer_output.h"

namespace qb::pdf {

FILE* CreateTempBeside(const std::string& target, std::string& temp_path) {
  temp_path.clear();
  // Clock, process id and counter are mixed so that two calls, or two processes in the same tick,
  // draw different names.
  static std::atomic<unsigned> counter{0};
  std::string prefix = TempPrefix(target);
  for (int attempt = 0; attempt < 100; ++attempt) {
    unsigned long long seed =
        std::chrono::steady_clock::now().time_since_epoch().count() ^
        (unsigned long long)GetCurrentProcessId() << 20 ^ counter++;
    char suffix[8];
    static const char kChars[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    for (int i = 0; i < 6; ++i) {
      // Six base-36 characters, taken from the seed's lowest digits first.
      suffix[i] = kChars[seed % 36];
      seed /= 36;
    }
    suffix[6] = 0;
    std::string path = prefix + suffix;
    int fd = _open(path.c_str(), _O_CREAT | _O_EXCL | _O_WRONLY | _O_BINARY,
                   _S_IREAD | _S_IWRITE);
    if (fd < 0) {
      // Only a name clash retries, up to 100 times; any other open error gives up at once.
      if (errno == EEXIST) continue;
      return nullptr;
    }
    FILE* file = _fdopen(fd, "wb");
    if (!file) {
      _close(fd);
      // The file was just created here, so it is removed when no FILE can wrap it.
      DeleteFileA(path.c_str());
      return nullptr;
    }
    temp_path = path;
    return file;
  }
  return nullptr;
}

bool ReplaceTarget(const std::string& temp_path, const std::string& target) {
  bool ok =
      MoveFileExA(temp_path.c_str(), target.c_str(),
                  MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
  if (ok) UntrackPendingOutput(temp_path);
  return ok;
}

void RemovePendingOutputs() {
  for (auto& slot : g_pending)
    if (slot.used) DeleteFileA(slot.path);
}

void RemoveFile(const std::string& path) {
  UntrackPendingOutput(path);
  DeleteFileA(path.c_str());
}

// A positioned WriteFile on the C runtime's synchronous handle would move
// the position the runtime appends at.
bool CanWriteAt() { return false; }

// Always false, matching CanWriteAt, so no positioned writes happen on this side.
bool WriteAt(FILE*, uint64_t, const uint8_t*, size_t) { return false; }

int64_t CopyFileRange(FILE*, uint64_t, FILE*, uint64_t, int* error) {
  *error = 0;
  return -1;
}

}  // namespace qb::pdf
