// A file that several processes append whole lines to at once (a report
// jobs share): each write lands at the end as one piece, never over
// another process's line. append_file_posix.cpp opens it O_APPEND;
// append_file_win32.cpp with the right to append only, which Windows
// turns into the same atomic append (the C runtime's "a" mode seeks and
// writes in two steps, so lines of two processes overwrote each other),
// each line also under a mutex named after the file, since Wine still
// seeks and writes apart.
#pragma once

#include <cstdint>
#include <string>

namespace qb {

class AppendFile {
 public:
  AppendFile() = default;
  ~AppendFile();
  AppendFile(const AppendFile&) = delete;
  AppendFile& operator=(const AppendFile&) = delete;

  // Opens or creates `path`; false when it cannot.
  bool Open(const std::string& path);
  bool is_open() const;
  // The bytes in one write; false when not all were written.
  bool Append(const std::string& bytes);

 private:
  intptr_t handle_ = -1;                // a descriptor, or a Windows handle
  [[maybe_unused]] intptr_t lock_ = 0;  // Windows: a mutex named after the file
};

}  // namespace qb
