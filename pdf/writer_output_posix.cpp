// POSIX side of the temporary output file.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <vector>

#include "pdf/writer_output.h"

namespace qb::pdf {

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
  TrackPendingOutput(path);
  return file;
}

bool ReplaceTarget(const std::string& temp_path, const std::string& target) {
  bool ok = std::rename(temp_path.c_str(), target.c_str()) == 0;
  if (ok) UntrackPendingOutput(temp_path);
  return ok;
}

void RemovePendingOutputs() {
  for (auto& slot : g_pending)
    if (slot.used) unlink(slot.path);
}

void RemoveFile(const std::string& path) {
  UntrackPendingOutput(path);
  unlink(path.c_str());
}
}  // namespace qb::pdf
