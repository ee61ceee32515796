#include <windows.h>

#include "platform/folder_scan.h"
#include "platform/native_path.h"

namespace qb {

// FindFirstFileEx hands over attributes and size with each name: a folder
// of 10,000 scans is one enumeration, not three file-system calls a file.
std::vector<ScannedEntry> ScanFolder(const std::string& folder) {
  std::vector<ScannedEntry> entries;
  if (folder.empty()) return entries;
  std::wstring pattern = (FsPath(folder) / L"*").native();
  WIN32_FIND_DATAW data;
  HANDLE find = FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &data,
                                 FindExSearchNameMatch, nullptr,
                                 FIND_FIRST_EX_LARGE_FETCH);
  // Before Windows 7 neither the basic level nor the large fetch exists.
  if (find == INVALID_HANDLE_VALUE && GetLastError() == ERROR_INVALID_PARAMETER)
    find = FindFirstFileExW(pattern.c_str(), FindExInfoStandard, &data,
                            FindExSearchNameMatch, nullptr, 0);
  if (find == INVALID_HANDLE_VALUE) return entries;
  do {
    ScannedEntry s;
    s.name = PathText(std::filesystem::path(data.cFileName), &s.exact_name);
    if (s.name == "." || s.name == "..") continue;
    DWORD a = data.dwFileAttributes;
    s.plain_file = !(a & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE));
    s.hidden = (a & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM)) != 0;
    s.size = (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) |
             data.nFileSizeLow;
    entries.push_back(std::move(s));
  } while (FindNextFileW(find, &data));
  FindClose(find);
  return entries;
}

}  // namespace qb
