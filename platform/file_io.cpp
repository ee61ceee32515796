// What both platforms' C libraries answer alike.
#include "platform/file_io.h"

#include <sys/stat.h>

namespace qb {

bool FileFactsOf(const std::string& path, FileFacts& facts) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return false;
  facts.size = int64_t(st.st_size);
  facts.mtime = int64_t(st.st_mtime);
  facts.regular = (st.st_mode & S_IFMT) == S_IFREG;
  return true;
}

}  // namespace qb
