// One pass over a folder as the platform enumerates it, with what the
// listing rules need of each entry, so no entry costs a call of its own.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qb {

struct ScannedEntry {
  std::string name;
  bool exact_name = true;  // as FolderEntry::exact_name
  bool plain_file = false;
  bool hidden = false;  // by the platform's own rule (PlatformHiddenEntry)
  std::uint64_t size = 0;
};

// Every entry but "." and ".."; empty when the folder cannot be read.
std::vector<ScannedEntry> ScanFolder(const std::string& folder);

}  // namespace qb
