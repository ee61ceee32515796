/*
 * Asks the file system for the entry's hidden and system attributes by its joined path.
 */
#include <windows.h>

#include "platform/hidden.h"

namespace qb {

bool PlatformHiddenEntry(const std::string& folder, const std::string& name) {
  std::string path = folder;
  if (!path.empty() && path.back() != '\\' && path.back() != '/') path += '\\';
  path += name;
  // An entry whose attributes cannot be read counts as not hidden.
  DWORD attributes = GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES &&
         (attributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM)) != 0;
}

}  // namespace qb
