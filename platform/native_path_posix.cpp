/*
 * Paths pass through unchanged: the bytes are the name, so every name is exact and keys match
 * paths.
 */
#include "platform/native_path.h"

namespace qb {

std::filesystem::path FsPath(const std::string& path) {
  return std::filesystem::path(path);
}

std::string PathText(const std::filesystem::path& path, bool* exact) {
  if (exact) *exact = true;
  return path.string();
}

std::string FileNameKey(const std::string& path) { return path; }

}  // namespace qb
