#include <fcntl.h>
#include <io.h>
#include <stdio.h>
#include <windows.h>

#include "platform/terminal.h"

namespace qb {

namespace {

HANDLE ConsoleOf(int fd) {
  HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
  DWORD mode = 0;
  if (handle == INVALID_HANDLE_VALUE || !GetConsoleMode(handle, &mode))
    return nullptr;
  return handle;
}

}  // namespace

bool IsTerminal(int fd) { return ConsoleOf(fd) != nullptr; }

void WriteText(std::FILE* stream, const std::string& text) {
  HANDLE console = ConsoleOf(_fileno(stream));
  if (!console || text.empty()) {
    std::fwrite(text.data(), 1, text.size(), stream);
    return;
  }
  // The program's text is in the ANSI code page: UTF-8 where the manifest
  // is honoured, the old code page where it is not.
  const int n =
      MultiByteToWideChar(CP_ACP, 0, text.data(), int(text.size()), nullptr, 0);
  std::wstring wide(size_t(n > 0 ? n : 0), L'\0');
  MultiByteToWideChar(CP_ACP, 0, text.data(), int(text.size()), wide.data(), n);
  // What the C library holds for the stream goes first, to keep the order.
  std::fflush(stream);
  DWORD written = 0;
  WriteConsoleW(console, wide.data(), DWORD(wide.size()), &written, nullptr);
}

void ReadStdinAsBytes() { _setmode(_fileno(stdin), _O_BINARY); }

}  // namespace qb
