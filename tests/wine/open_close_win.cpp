// Starts a window program, waits until its main window is shown, closes it
// as a user would and exits with the program's exit code: 90 when it could
// not be started, 91 when no main window showed, 92 when it did not end.
// For the scripts that check an installed copy under Wine.
#include <windows.h>

#include <string>

namespace {

struct Search {
  DWORD pid;
  HWND found;
};

BOOL CALLBACK FindMain(HWND window, LPARAM param) {
  Search* search = reinterpret_cast<Search*>(param);
  DWORD pid = 0;
  GetWindowThreadProcessId(window, &pid);
  char name[64] = {};
  GetClassNameA(window, name, sizeof(name));
  if (pid == search->pid && std::string(name) == "Tovic" &&
      IsWindowVisible(window)) {
    search->found = window;
    return FALSE;
  }
  return TRUE;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 2) return 2;
  std::wstring command = L"\"" + std::wstring(argv[1]) + L"\"";
  STARTUPINFOW si{};
  si.cb = sizeof(si);
  PROCESS_INFORMATION pi{};
  if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0,
                      nullptr, nullptr, &si, &pi))
    return 90;
  CloseHandle(pi.hThread);
  Search search{pi.dwProcessId, nullptr};
  for (int i = 0; i < 600 && !search.found; ++i) {
    EnumWindows(FindMain, reinterpret_cast<LPARAM>(&search));
    if (!search.found && WaitForSingleObject(pi.hProcess, 50) == WAIT_OBJECT_0)
      break;
  }
  if (!search.found) {
    TerminateProcess(pi.hProcess, 1);
    return 91;
  }
  PostMessageW(search.found, WM_CLOSE, 0, 0);
  DWORD code = 92;
  if (WaitForSingleObject(pi.hProcess, 30000) == WAIT_OBJECT_0)
    GetExitCodeProcess(pi.hProcess, &code);
  else
    TerminateProcess(pi.hProcess, 1);
  CloseHandle(pi.hProcess);
  return int(code);
}
