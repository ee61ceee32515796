// Windows side of the shared append file.
#include <windows.h>

#include "platform/append_file.h"

namespace qb {

namespace {
HANDLE Handle(intptr_t h) { return reinterpret_cast<HANDLE>(h); }
}  // namespace

AppendFile::~AppendFile() {
  if (is_open()) CloseHandle(Handle(handle_));
}

bool AppendFile::Open(const std::string& path) {
  // FILE_APPEND_DATA without FILE_WRITE_DATA: every write goes to the end
  // of the file as one piece, whatever other handles write meanwhile.
  const HANDLE h =
      CreateFileA(path.c_str(), FILE_APPEND_DATA | SYNCHRONIZE,
                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  handle_ = reinterpret_cast<intptr_t>(h);
  return true;
}

bool AppendFile::is_open() const {
  return Handle(handle_) != INVALID_HANDLE_VALUE;
}

bool AppendFile::Append(const std::string& bytes) {
  if (!is_open()) return false;
  DWORD written = 0;
  return WriteFile(Handle(handle_), bytes.data(), DWORD(bytes.size()), &written,
                   nullptr) &&
         written == bytes.size();
}

}  // namespace qb
