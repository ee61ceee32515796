/*
 * Checks the main window two ways. In this process, the registered class and the created window
 * are examined and then closed through the message loop. As a separate program started beside the
 * test executable, the window is closed and the process exit code is read. A last test shows that
 * the settings accessor hands every caller the same record.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "settings/conversion_settings.h"
#include "shell/app_win.h"

namespace {

std::string ClassOf(HWND hwnd) {
  char name[64] = {};
  GetClassNameA(hwnd, name, sizeof(name));
  return name;
}

std::string TextOf(HWND hwnd) {
  char text[256] = {};
  GetWindowTextA(hwnd, text, sizeof(text));
  return text;
}

// Waits for a condition while keeping this thread's messages moving.
template <typename Pred>
bool PollFor(Pred pred, DWORD timeout_ms) {
  DWORD start = GetTickCount();
  while (!pred()) {
    // Unsigned subtraction keeps the timeout check correct when GetTickCount wraps. The predicate
    // is tested before each pump, so one that is already true returns at once.
    if (GetTickCount() - start > timeout_ms) return false;
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
    Sleep(20);
  }
  return true;
}

// Closes both handles from CreateProcessA even when an ASSERT leaves the test early; the zeroed pi
// closes nothing if the process never started.
struct ProcessHandles {
  PROCESS_INFORMATION pi{};
  ~ProcessHandles() {
    if (pi.hThread) CloseHandle(pi.hThread);
    if (pi.hProcess) CloseHandle(pi.hProcess);
  }
};

TEST(MainWindow, TemplateWindowHasItsClassAndCaption) {
  HINSTANCE instance = GetModuleHandleA(nullptr);
  ASSERT_TRUE(qb::shell::RegisterWindowClasses(instance));
  HWND hwnd = qb::shell::CreateMainWindow(instance);
  ASSERT_NE(hwnd, nullptr) << "error " << GetLastError();
  EXPECT_EQ(ClassOf(hwnd), "Tovic");
  EXPECT_EQ(TextOf(hwnd), "Quillbay");
  EXPECT_TRUE(IsWindowVisible(hwnd));
  for (int id : {3003, 3017, 3009}) EXPECT_NE(GetDlgItem(hwnd, id), nullptr);

  // Posted rather than sent, so the close is handled inside RunMessageLoop, which must return zero
  // once the window is gone and MainWindow is cleared.
  PostMessageA(hwnd, WM_CLOSE, 0, 0);
  EXPECT_EQ(qb::shell::RunMessageLoop(), 0);
  EXPECT_FALSE(IsWindow(hwnd));
  EXPECT_EQ(qb::shell::MainWindow(), nullptr);
}

TEST(MainWindow, ProgramEndsWithZeroWhenItsWindowIsClosed) {
  ProcessHandles proc;
  STARTUPINFOA si{};
  si.cb = sizeof(si);
  // The program is built beside the test executable.
  char self[MAX_PATH] = {};
  GetModuleFileNameA(nullptr, self, MAX_PATH);
  std::string cmd = self;
  // Keeps the directory up to and including its last backslash and appends the program name. With
  // no backslash, npos + 1 wraps to 0 and only the name remains.
  cmd = cmd.substr(0, cmd.find_last_of('\\') + 1) + QB_GUI_PATH;
  ASSERT_TRUE(CreateProcessA(nullptr, cmd.data(), nullptr, nullptr, FALSE, 0, nullptr,
                             nullptr, &si, &proc.pi))
      << "error " << GetLastError();

  HWND hwnd = nullptr;
  // FindWindowA can match a window of another process, so the owning process id is compared next.
  ASSERT_TRUE(PollFor(
      [&] {
        hwnd = FindWindowA("Tovic", "Quillbay");
        return hwnd != nullptr && IsWindowVisible(hwnd);
      },
      30000));
  DWORD pid = 0;
  GetWindowThreadProcessId(hwnd, &pid);
  EXPECT_EQ(pid, proc.pi.dwProcessId);

  PostMessageA(hwnd, WM_CLOSE, 0, 0);
  ASSERT_EQ(WaitForSingleObject(proc.pi.hProcess, 30000), WAIT_OBJECT_0);
  // Starts at 99 so a failed GetExitCodeProcess cannot pass as exit code zero.
  DWORD code = 99;
  GetExitCodeProcess(proc.pi.hProcess, &code);
  EXPECT_EQ(code, 0u);
}

TEST(SettingsRecord, SharedByEveryCallerOfTheAccessor) {
  // A writer (the window side) and a reader (the engine) reach the record
  // through the accessor from different code.
  qb::ConversionSettings& writer = qb::Settings();
  writer.title = "shared title";
  writer.paper_index = 5;
  const qb::ConversionSettings& reader = qb::Settings();
  EXPECT_EQ(&writer, &reader);
  EXPECT_EQ(reader.title, "shared title");
  EXPECT_EQ(reader.paper_index, 5);
  // Restores default settings so later tests do not see this title and paper index.
  writer = qb::ConversionSettings{};
}

}  // namespace
