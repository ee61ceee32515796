// The portable rules of the image file list: which entries of a folder are
// listed, their extension, the type filter, the name order and the size text.
// The window program's list and the console front end share them.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace qb {

struct FolderEntry {
  std::string name;
  std::uint64_t size = 0;
  // False when the name has characters the program's 8-bit paths cannot
  // hold (see platform/native_path.h): such a file cannot be opened by name.
  bool exact_name = true;
};

enum class NameOrder { none, ascending, descending };

// Decides whether a folder entry is hidden or a system file. The default
// counts a name starting with "." as hidden on POSIX and nothing on Windows,
// where the window program installs an attribute test of its own.
using HiddenTest = bool (*)(const std::string& folder, const std::string& name);
void SetHiddenTest(HiddenTest test);
bool IsHiddenEntry(const std::string& folder, const std::string& name);

// Plain files of a folder in file-system order: no sub-folders, no hidden
// or system files. Empty when the folder cannot be read.
std::vector<FolderEntry> ListFolderEntries(const std::string& folder);

// An empty accepted set keeps everything; otherwise a name stays only when
// its extension is one of the set.
bool PassesTypeFilter(const std::string& name,
                      const std::set<std::string>& accepted);
void ApplyTypeFilter(std::vector<FolderEntry>& entries,
                     const std::set<std::string>& accepted);

// Case-insensitive; entries with equal names keep their relative order.
void SortByName(std::vector<FolderEntry>& entries, NameOrder order);

// "N bytes" below 1024, else whole kilobytes rounded down and "KB".
std::string SizeText(std::uint64_t size);

}  // namespace qb
