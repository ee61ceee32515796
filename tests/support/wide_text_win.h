// UTF-8 and UTF-16 for Windows test programs, which run in the ANSI code
// page (no manifest): their texts outside ASCII are written in UTF-8 and
// made wide where they meet Windows.
#pragma once

#include <windows.h>

#include <string>

namespace qb::test {

inline std::wstring Wide(const std::string& utf8) {
  const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()),
                                    nullptr, 0);
  std::wstring wide(size_t(n > 0 ? n : 0), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), wide.data(),
                      n);
  return wide;
}

inline std::string Utf8(const std::wstring& wide) {
  std::string text(wide.size() * 3 + 1, '\0');
  const int n =
      WideCharToMultiByte(CP_UTF8, 0, wide.c_str(), int(wide.size()),
                          text.data(), int(text.size()), nullptr, nullptr);
  text.resize(size_t(n > 0 ? n : 0));
  return text;
}

// quillbay-cli.exe beside the running test program.
inline std::string CliPath() {
  char self[MAX_PATH] = {};
  GetModuleFileNameA(nullptr, self, MAX_PATH);
  std::string path = self;
  return path.substr(0, path.find_last_of('\\') + 1) + "quillbay-cli.exe";
}

}  // namespace qb::test
