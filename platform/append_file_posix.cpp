// POSIX side of the shared append file.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/append_file.h"

namespace qb {

AppendFile::~AppendFile() {
  if (handle_ >= 0) close(int(handle_));
}

bool AppendFile::Open(const std::string& path) {
  // O_APPEND puts each write at the file's current end, whatever other processes appended
  // meanwhile. O_CLOEXEC keeps the descriptor from child programs.
  handle_ = open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
  return handle_ >= 0;
}

bool AppendFile::is_open() const { return handle_ >= 0; }

bool AppendFile::Append(const std::string& bytes) {
  if (handle_ < 0) return false;
  const char* data = bytes.data();
  size_t left = bytes.size();
  while (left > 0) {
    const ssize_t n = write(int(handle_), data, left);
    // An interrupted write is retried. After a short write, the rest goes out as a separate
    // append.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    left -= size_t(n);
  }
  return true;
}

}  // namespace qb
