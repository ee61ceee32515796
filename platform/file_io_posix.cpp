// POSIX side of the file handling the platform decides.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <vector>

#include "platform/file_io.h"
#include "platform/temp_output.h"

namespace qb {

const char kPathSeparator = '/';
const char* const kPathSeparators = "/";
const size_t kMaxNameBytes = NAME_MAX;
const size_t kMaxPathBytes = PATH_MAX - 1;

std::string TargetPathFault(const std::string&) { return std::string(); }

bool SeekTo(FILE* f, uint64_t offset) {
  return fseeko(f, off_t(offset), SEEK_SET) == 0;
}

int64_t FileSize(FILE* f) {
  if (fseeko(f, 0, SEEK_END) != 0) return -1;
  const int64_t size = ftello(f);
  if (!SeekTo(f, 0)) return -1;
  return size;
}

bool SyncToDisk(FILE* f) { return fsync(fileno(f)) == 0; }

bool UtcTime(std::time_t t, std::tm* out) { return gmtime_r(&t, out); }

bool NameTaken(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

namespace {
// An interrupt between making the temporary file and tracking it would
// leave the file behind, so the signals that end a run wait meanwhile.
class HeldSignals {
 public:
  HeldSignals() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGHUP);
    sigprocmask(SIG_BLOCK, &set, &old_);
  }
  ~HeldSignals() { sigprocmask(SIG_SETMASK, &old_, nullptr); }
  HeldSignals(const HeldSignals&) = delete;
  HeldSignals& operator=(const HeldSignals&) = delete;

 private:
  sigset_t old_;
};

// Read once, before main starts any thread: the only portable way to read
// the mask is to set it, which would race with files other threads create.
const mode_t g_umask = [] {
  const mode_t mask = umask(022);
  umask(mask);
  return mask;
}();
// The folder entry a rename made reaches the disk too. Best effort: some
// file systems cannot sync a folder, and the file is in place by now.
void SyncFolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? "."
                             : slash == 0               ? "/"
                                                        : path.substr(0, slash);
  const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
}

}  // namespace

FILE* CreateTempBeside(const std::string& target, std::string& temp_path) {
  temp_path.clear();
  std::string pattern = TempPrefix(target) + "XXXXXX";
  std::vector<char> buf(pattern.begin(), pattern.end());
  buf.push_back(0);
  HeldSignals held;
  int fd = mkstemp(buf.data());
  if (fd < 0) return nullptr;
  std::string path(buf.data());
  // mkstemp makes the file private (0600), and so it stays while written.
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
  // A replaced file keeps who may read it; a new one gets the usual mode.
  struct stat old;
  const mode_t mode =
      stat(target.c_str(), &old) == 0 ? old.st_mode & 0777 : 0666 & ~g_umask;
  if (chmod(temp_path.c_str(), mode) != 0) return false;
  if (std::rename(temp_path.c_str(), target.c_str()) != 0) return false;
  UntrackPendingOutput(temp_path);
  SyncFolderOf(target);
  return true;
}

void RemovePendingOutputs() {
  for (auto& slot : g_pending)
    if (slot.used) unlink(slot.path);
}

void RemoveFile(const std::string& path) {
  // Untracked only once gone, so an interrupt in between finds it.
  unlink(path.c_str());
  UntrackPendingOutput(path);
}

bool CanWriteAt() { return true; }

bool WriteAt(FILE* file, uint64_t offset, const uint8_t* data, size_t size) {
  const int fd = fileno(file);
  while (size > 0) {
    const ssize_t n = pwrite(fd, data, size, off_t(offset));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= size_t(n);
    offset += uint64_t(n);
  }
  return true;
}

int64_t CopyFileRange(FILE* in, uint64_t offset, FILE* out, uint64_t length,
                      int* error) {
  *error = 0;
#ifdef __linux__
  loff_t from = loff_t(offset);
  uint64_t done = 0;
  while (done < length) {
    const size_t want = size_t(std::min<uint64_t>(length - done, 1u << 30));
    const ssize_t n =
        copy_file_range(fileno(in), &from, fileno(out), nullptr, want, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      // Files on different file systems, or kinds that cannot: the caller
      // copies through memory.
      if (done == 0 && (errno == EXDEV || errno == EINVAL || errno == ENOSYS ||
                        errno == EOPNOTSUPP || errno == EBADF))
        return -1;
      *error = errno;
      return -1;
    }
    if (n == 0) break;  // the source ended
    done += uint64_t(n);
  }
  return int64_t(done);
#else
  (void)in, (void)offset, (void)out, (void)length;
  return -1;
#endif
}

}  // namespace qb
