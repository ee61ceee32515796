// Reads a shortcut through IShellLink and prints its target and arguments,
// one a line, in UTF-8; given a list of files (a UTF-8 file, one path a
// line), then starts the target as the Explorer starts a Send To entry:
// the shortcut's arguments followed by every file, quoted, in the list's
// order, and exits with its exit code (90 when it could not start).
//   qb_send_to LINK [LIST]
// For the scripts that check an installed copy under Wine.
#include <objbase.h>
#include <shlobj.h>
#include <windows.h>

#include <string>

#include "support/wide_text_win.h"

namespace {

using qb::test::Utf8;
using qb::test::Wide;

void Print(const std::string& text) {
  DWORD written = 0;
  WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), text.data(), DWORD(text.size()),
            &written, nullptr);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 2 && argc != 3) return 2;
  if (FAILED(CoInitialize(nullptr))) return 3;
  IShellLinkW* link = nullptr;
  IPersistFile* file = nullptr;
  wchar_t target[MAX_PATH] = {}, args[INFOTIPSIZE] = {};
  const bool read = SUCCEEDED(CoCreateInstance(
                        CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER,
                        IID_IShellLinkW, reinterpret_cast<void**>(&link))) &&
                    SUCCEEDED(link->QueryInterface(
                        IID_IPersistFile, reinterpret_cast<void**>(&file))) &&
                    SUCCEEDED(file->Load(argv[1], STGM_READ)) &&
                    SUCCEEDED(link->GetPath(target, MAX_PATH, nullptr, 0)) &&
                    SUCCEEDED(link->GetArguments(args, INFOTIPSIZE));
  if (file) file->Release();
  if (link) link->Release();
  CoUninitialize();
  if (!read) return 4;
  Print(Utf8(target) + "\n" + Utf8(args) + "\n");
  if (argc == 2) return 0;

  HANDLE in = CreateFileW(argv[2], GENERIC_READ, FILE_SHARE_READ, nullptr,
                          OPEN_EXISTING, 0, nullptr);
  if (in == INVALID_HANDLE_VALUE) return 5;
  std::string bytes;
  char buffer[4096];
  DWORD got = 0;
  while (ReadFile(in, buffer, sizeof(buffer), &got, nullptr) && got > 0)
    bytes.append(buffer, got);
  CloseHandle(in);

  std::wstring command = L"\"" + std::wstring(target) + L"\" " + args;
  for (size_t start = 0, end; start < bytes.size(); start = end + 1) {
    end = bytes.find('\n', start);
    if (end == std::string::npos) end = bytes.size();
    const std::string path = bytes.substr(start, end - start);
    if (!path.empty()) command += L" \"" + Wide(path) + L"\"";
  }
  STARTUPINFOW si{};
  si.cb = sizeof(si);
  PROCESS_INFORMATION pi{};
  if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0,
                      nullptr, nullptr, &si, &pi))
    return 90;
  WaitForSingleObject(pi.hProcess, INFINITE);
  DWORD code = 90;
  GetExitCodeProcess(pi.hProcess, &code);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  return int(code);
}
