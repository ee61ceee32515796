/*
 * Hidden means the name begins with a dot; the folder is not consulted.
 */
#include "platform/hidden.h"

namespace qb {

bool PlatformHiddenEntry(const std::string&, const std::string& name) {
  return !name.empty() && name[0] == '.';
}

}  // namespace qb
