#include "pdf/writer_output.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <vector>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace qb::pdf {
namespace {

#ifdef _WIN32
constexpr const char* kSeparators = "\\/";
#else
constexpr const char* kSeparators = "/";
#endif

std::string TempPrefix(const std::string& target) {
  size_t cut = target.find_last_of(kSeparators);
  std::string folder =
      cut == std::string::npos ? "" : target.substr(0, cut + 1);
  std::string name = cut == std::string::npos ? target : target.substr(cut + 1);
  return folder + "." + name + ".qbtmp-";
}

}  // namespace

#ifdef _WIN32
FILE* CreateTempBeside(const std::string& target, std::string& temp_path) {
  temp_path.clear();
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
    int fd = _open(path.c_str(), _O_CREAT | _O_EXCL | _O_WRONLY | _O_BINARY,
                   _S_IREAD | _S_IWRITE);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return nullptr;
    }
    FILE* file = _fdopen(fd, "wb");
    if (!file) {
      _close(fd);
      DeleteFileA(path.c_str());
      return nullptr;
    }
    temp_path = path;
    return file;
  }
  return nullptr;
}

bool ReplaceTarget(const std::string& temp_path, const std::string& target) {
  return MoveFileExA(temp_path.c_str(), target.c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

void RemoveFile(const std::string& path) { DeleteFileA(path.c_str()); }
#else
namespace {
mode_t CurrentUmask() {
  // The only portable way to read it is to set it; the program has one thread.
  mode_t mask = umask(022);
  umask(mask);
  return mask;
}
}  // namespace

FILE* CreateTempBeside(const std::string& target, std::string& temp_path) {
  temp_path.clear();
  std::string pattern = TempPrefix(target) + "XXXXXX";
  std::vector<char> buf(pattern.begin(), pattern.end());
  buf.push_back(0);
  int fd = mkstemp(buf.data());
  if (fd < 0) return nullptr;
  std::string path(buf.data());
  // mkstemp makes the file private; the finished PDF gets the usual mode.
  fchmod(fd, 0666 & ~CurrentUmask());
  FILE* file = fdopen(fd, "wb");
  if (!file) {
    close(fd);
    unlink(path.c_str());
    return nullptr;
  }
  temp_path = path;
  return file;
}

bool ReplaceTarget(const std::string& temp_path, const std::string& target) {
  return std::rename(temp_path.c_str(), target.c_str()) == 0;
}

void RemoveFile(const std::string& path) { unlink(path.c_str()); }
#endif

}  // namespace qb::pdf
