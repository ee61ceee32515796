// Whether a folder entry is hidden or a system file by the platform's own
// rule: a leading "." on POSIX, the hidden and system attributes on Windows.
#pragma once

#include <string>

namespace qb {

bool PlatformHiddenEntry(const std::string& folder, const std::string& name);

}  // namespace qb
