/*
 * Reads a folder into entries and then edits that list in place. ListFolderEntries keeps the
 * plain, non-hidden files, each with its name, its size and the exactness flag from the name
 * conversion. ApplyTypeFilter and SortByName then trim and order the vector, and SizeText formats
 * a size for display. The hidden test is one process-wide function pointer that every listing
 * uses.
 */
#include "files/listing.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

#include "engine/naming.h"
#include "files/native_path.h"

namespace fs = std::filesystem;

namespace qb {

namespace {

HiddenTest g_hidden_test = PlatformHiddenEntry;

}  // namespace

void SetHiddenTest(HiddenTest test) {
  // A null test restores the platform one, so the pointer is never null.
  g_hidden_test = test ? test : PlatformHiddenEntry;
}

bool IsHiddenEntry(const std::string& folder, const std::string& name) {
  return g_hidden_test(folder, name);
}

std::vector<FolderEntry> ListFolderEntries(const std::string& folder) {
  std::vector<FolderEntry> entries;
  std::error_code ec;
  // An unreadable folder sets ec here and yields an empty list. An error during iteration ends the
  // loop with the entries read so far.
  fs::directory_iterator it(FsPath(folder), ec), end;
  for (; !ec && it != end; it.increment(ec)) {
    const fs::directory_entry& e = *it;
    bool exact = true;
    std::string name = PathText(e.path().filename(), &exact);
    if (name == "." || name == "..") continue;
    std::error_code status_ec;
    // A sub-folder is never listed, nor anything that is not a plain file.
    if (!e.is_regular_file(status_ec)) continue;
    if (IsHiddenEntry(folder, name)) continue;
    std::error_code size_ec;
    std::uintmax_t size = e.file_size(size_ec);
    // A size that cannot be read becomes 0, and the file is still listed.
    entries.push_back(
        {name, size_ec ? 0 : static_cast<std::uint64_t>(size), exact});
  }
  return entries;
}

bool PassesTypeFilter(const std::string& name,
                      const std::set<std::string>& accepted) {
  if (accepted.empty()) return true;
  return accepted.count(FileExtension(name)) != 0;
}

void ApplyTypeFilter(std::vector<FolderEntry>& entries,
                     const std::set<std::string>& accepted) {
  entries.erase(std::remove_if(entries.begin(), entries.end(),
                               [&](const FolderEntry& e) {
                                 return !PassesTypeFilter(e.name, accepted);
                               }),
                entries.end());
}

void SortByName(std::vector<FolderEntry>& entries, NameOrder order) {
  if (order == NameOrder::none) return;
  // The sort is stable and compares names in ASCII lowercase, so B.jpg and b.jpg keep their folder
  // order.
  std::stable_sort(entries.begin(), entries.end(),
                   [order](const FolderEntry& a, const FolderEntry& b) {
                     std::string la = AsciiLower(a.name),
                                 lb = AsciiLower(b.name);
                     return order == NameOrder::ascending ? la < lb : lb < la;
                   });
}

std::string SizeText(std::uint64_t size) {
  if (size < 1024) return std::to_string(size) + " bytes";
  // The division truncates: 1023 gives "1023 bytes" and 1536 gives "1KB".
  return std::to_string(size / 1024) + "KB";
}

}  // namespace qb
