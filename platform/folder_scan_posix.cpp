/*
 * Lists a folder through std::filesystem, filling each entry's name, kind, hidden flag and size;
 * an error opening or advancing the iterator ends the list with what was read so far.
 */
#include <filesystem>
#include <system_error>

#include "platform/folder_scan.h"
#include "platform/hidden.h"
#include "platform/native_path.h"

namespace qb {

std::vector<ScannedEntry> ScanFolder(const std::string& folder) {
  namespace fs = std::filesystem;
  std::vector<ScannedEntry> entries;
  std::error_code ec;
  fs::directory_iterator it(FsPath(folder), ec), end;
  for (; !ec && it != end; it.increment(ec)) {
    const fs::directory_entry& e = *it;
    ScannedEntry s;
    s.name = PathText(e.path().filename(), &s.exact_name);
    if (s.name == "." || s.name == "..") continue;
    std::error_code status_ec, size_ec;
    s.plain_file = e.is_regular_file(status_ec);
    s.hidden = PlatformHiddenEntry(folder, s.name);
    if (s.plain_file) {
      std::uintmax_t size = e.file_size(size_ec);
      // A size that cannot be read counts as 0 rather than dropping the entry.
      s.size = size_ec ? 0 : static_cast<std::uint64_t>(size);
    }
    entries.push_back(std::move(s));
  }
  return entries;
}

}  // namespace qb
