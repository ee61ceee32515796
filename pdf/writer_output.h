// The temporary file a document is written to, beside its target, and the
// step that puts it in the target's place.
#pragma once

#include <cstdio>
#include <string>

namespace qb::pdf {

// Longest target path accepted, in bytes.
constexpr size_t kMaxTargetPath = 383;

// Creates ".<name>.qbtmp-XXXXXX" in the target's folder, opened for binary
// writing. Null (and `temp_path` empty) when it cannot be created.
FILE* CreateTempBeside(const std::string& target, std::string& temp_path);
// Replaces the target with the temporary file; false on failure.
bool ReplaceTarget(const std::string& temp_path, const std::string& target);
void RemoveFile(const std::string& path);

}  // namespace qb::pdf
