/*
 * Lists a folder's plain, non-hidden files, then filters them by extension and sorts them by name.
 * The hidden test is a process-wide function that SetHiddenTest can replace; ListFolderEntries
 * uses the scan's own hidden flag while the platform rule is in force and calls the replacement
 * otherwise. ApplyTypeFilter and SortByName both change the listed vector in place.
 */
#include "engine/listing.h"

#include <algorithm>
#include <cctype>
#include <utility>

#include "engine/naming.h"
#include "platform/folder_scan.h"
#include "platform/hidden.h"

namespace qb {

namespace {

HiddenTest g_hidden_test = PlatformHiddenEntry;

}  // namespace

void SetHiddenTest(HiddenTest test) {
  // Passing null restores the platform rule.
  g_hidden_test = test ? test : PlatformHiddenEntry;
}

bool IsHiddenEntry(const std::string& folder, const std::string& name) {
  return g_hidden_test(folder, name);
}

std::vector<FolderEntry> ListFolderEntries(const std::string& folder) {
  std::vector<FolderEntry> entries;
  for (ScannedEntry& e : ScanFolder(folder)) {
    // A sub-folder is never listed, nor anything that is not a plain file.
    if (!e.plain_file) continue;
    // The platform's rule came with the scan; another rule is asked.
    bool hidden = g_hidden_test == PlatformHiddenEntry
                      ? e.hidden
                      : g_hidden_test(folder, e.name);
    if (hidden) continue;
    entries.push_back({std::move(e.name), e.size, e.exact_name});
  }
  return entries;
}

bool PassesTypeFilter(const std::string& name,
                      const std::set<std::string>& accepted) {
  // An empty set accepts every name.
  if (accepted.empty()) return true;
  // A name passes only when its FileExtension result is exactly an element of the set.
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
  // Each name lower-cased once, not twice per comparison.
  std::vector<std::pair<std::string, size_t>> keys;
  keys.reserve(entries.size());
  for (size_t i = 0; i < entries.size(); ++i)
    keys.emplace_back(AsciiLower(entries[i].name), i);
  // The sort is stable, so names that are equal after lower-casing keep their scan order in either
  // direction.
  std::stable_sort(keys.begin(), keys.end(),
                   [order](const auto& a, const auto& b) {
                     return order == NameOrder::ascending ? a.first < b.first
                                                          : b.first < a.first;
                   });
  std::vector<FolderEntry> sorted;
  sorted.reserve(entries.size());
  // Each entry is moved out once, by its original index, into the new order.
  for (const auto& key : keys) sorted.push_back(std::move(entries[key.second]));
  entries = std::move(sorted);
}

std::string SizeText(std::uint64_t size) {
  // Below 1024 the exact count is shown; above it, whole kilobytes truncated: 1536 gives "1KB".
  if (size < 1024) return std::to_string(size) + " bytes";
  return std::to_string(size / 1024) + "KB";
}

}  // namespace qb
