// The console front end in a Windows console: answers typed in any script,
// the progress bar without escape sequences showing, and the window of a
// program the Explorer starts waiting for a key.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "platform/console_win32.h"
#include "platform/terminal.h"
#include "support/engine_fixtures.h"
#include "support/test_support.h"
#include "support/wide_text_win.h"

namespace qb {
namespace {

using test::CliPath;
using test::Utf8;
using test::Wide;

bool Exists(const std::wstring& path) {
  return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Keys as a user types them into the console this process is attached to.
void Type(const std::wstring& keys) {
  HANDLE in = CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE,
                          FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                          OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(in, INVALID_HANDLE_VALUE);
  std::vector<INPUT_RECORD> records;
  for (wchar_t c : keys) {
    for (BOOL down : {TRUE, FALSE}) {
      INPUT_RECORD r{};
      r.EventType = KEY_EVENT;
      r.Event.KeyEvent.bKeyDown = down;
      r.Event.KeyEvent.wRepeatCount = 1;
      r.Event.KeyEvent.wVirtualKeyCode = c == L'\r' ? VK_RETURN : 'X';
      r.Event.KeyEvent.uChar.UnicodeChar = c;
      records.push_back(r);
    }
  }
  DWORD written = 0;
  EXPECT_TRUE(
      WriteConsoleInputW(in, records.data(), DWORD(records.size()), &written));
  CloseHandle(in);
}

// The text of the console this process is attached to, row by row.
std::wstring Screen() {
  HANDLE out = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE,
                           FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, 0, nullptr);
  if (out == INVALID_HANDLE_VALUE) return std::wstring();
  CONSOLE_SCREEN_BUFFER_INFO info;
  std::wstring text;
  if (GetConsoleScreenBufferInfo(out, &info)) {
    std::wstring row(size_t(info.dwSize.X), L' ');
    for (SHORT y = 0; y <= info.dwCursorPosition.Y; ++y) {
      DWORD got = 0;
      ReadConsoleOutputCharacterW(out, row.data(), DWORD(row.size()), {0, y},
                                  &got);
      text += row.substr(0, row.find_last_not_of(L' ') + 1) + L"\n";
    }
  }
  CloseHandle(out);
  return text;
}

// quillbay-cli.exe in a console of its own, as the Explorer starts it.
// This process joins that console to type and to read it, but only once
// the program has counted the processes on it.
class OwnConsoleRun {
 public:
  explicit OwnConsoleRun(const std::wstring& args,
                         bool input_redirected = false) {
    FreeConsole();
    std::wstring cmd = L"\"" + Wide(CliPath()) + L"\" " + args;
    STARTUPINFOW si{};
    si.cb = sizeof(si);
    SECURITY_ATTRIBUTES inherit{sizeof(inherit), nullptr, TRUE};
    HANDLE nul = INVALID_HANDLE_VALUE;
    if (input_redirected) {
      nul = CreateFileA("NUL", GENERIC_READ | GENERIC_WRITE, 0, &inherit,
                        OPEN_EXISTING, 0, nullptr);
      si.dwFlags = STARTF_USESTDHANDLES;
      si.hStdInput = si.hStdOutput = si.hStdError = nul;
    }
    started_ =
        CreateProcessW(nullptr, cmd.data(), nullptr, nullptr, input_redirected,
                       CREATE_NEW_CONSOLE, nullptr, nullptr, &si, &pi_);
    if (nul != INVALID_HANDLE_VALUE) CloseHandle(nul);
  }
  ~OwnConsoleRun() {
    if (!started_) return;
    if (WaitForSingleObject(pi_.hProcess, 0) == WAIT_TIMEOUT)
      TerminateProcess(pi_.hProcess, 99);
    FreeConsole();
    CloseHandle(pi_.hThread);
    CloseHandle(pi_.hProcess);
  }
  bool started() const { return started_; }
  // Polls until the file exists; false when the program ends or a minute
  // passes first.
  bool WaitForFile(const std::wstring& path) {
    for (int i = 0; i < 6000; ++i) {
      if (Exists(path)) return true;
      if (WaitForSingleObject(pi_.hProcess, 10) == WAIT_OBJECT_0) return false;
    }
    return false;
  }
  // Polls the console until the text shows, as WaitForFile.
  bool WaitFor(const std::wstring& text) {
    for (int i = 0; i < 6000; ++i) {
      if (!attached_) attached_ = AttachConsole(pi_.dwProcessId);
      if (attached_ && Screen().find(text) != std::wstring::npos) return true;
      if (WaitForSingleObject(pi_.hProcess, 10) == WAIT_OBJECT_0) return false;
    }
    return false;
  }
  // The exit code; STILL_ACTIVE when it did not end within a minute.
  DWORD Exit() {
    WaitForSingleObject(pi_.hProcess, 60000);
    DWORD code = 0;
    GetExitCodeProcess(pi_.hProcess, &code);
    return code;
  }

 private:
  PROCESS_INFORMATION pi_{};
  bool started_ = false;
  bool attached_ = false;
};

// Each test leaves this process a console of its own, as it had at the
// start: programs the later tests start share it.
class ConsoleWindows : public ::testing::Test {
 protected:
  void TearDown() override {
    FreeConsole();
    AllocConsole();
  }
};

// Stands in for the console's mode calls: what it holds, whether it keeps
// the virtual-terminal flag, whether it acts on escape sequences.
struct FakeConsole {
  static inline DWORD mode = 0;
  static inline bool refuses = false, drops = false, acts = false;
  static BOOL WINAPI Get(HANDLE, LPDWORD out) {
    *out = mode;
    return TRUE;
  }
  static BOOL WINAPI Set(HANDLE, DWORD m) {
    if (refuses && (m & ENABLE_VIRTUAL_TERMINAL_PROCESSING)) return FALSE;
    mode = drops ? m & ~DWORD(ENABLE_VIRTUAL_TERMINAL_PROCESSING) : m;
    return TRUE;
  }
  static bool ActedOn(HANDLE) { return acts; }
};

TEST_F(ConsoleWindows, EscapesOnlyWhereTheConsoleActsOnThem) {
  constexpr DWORD kVt = ENABLE_VIRTUAL_TERMINAL_PROCESSING;
  constexpr DWORD kPlain = ENABLE_PROCESSED_OUTPUT | ENABLE_WRAP_AT_EOL_OUTPUT;
  struct Case {
    const char* name;
    DWORD mode;
    bool refuses, drops, acts;
    bool on;
    DWORD restore, mode_after;
  } cases[] = {
      // SetConsoleMode fails with the flag before Windows 10.
      {"OlderConsoleRefuses", kPlain, true, false, false, false, 0, kPlain},
      {"FlagTakenAndDropped", kPlain, false, true, true, false, 0, kPlain},
      // As Wine does.
      {"FlagKeptNotActedOn", kPlain, false, false, false, false, 0, kPlain},
      {"Windows10", kPlain, false, false, true, true, kPlain, kPlain | kVt},
      {"AlreadyOn", kPlain | kVt, false, false, true, true, 0, kPlain | kVt},
      {"AlreadyOnNotActedOn", kPlain | kVt, false, false, false, false, 0,
       kPlain | kVt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeConsole::mode = c.mode;
    FakeConsole::refuses = c.refuses;
    FakeConsole::drops = c.drops;
    FakeConsole::acts = c.acts;
    ConsoleModeCalls calls;
    calls.get = FakeConsole::Get;
    calls.set = FakeConsole::Set;
    calls.acted_on = FakeConsole::ActedOn;
    DWORD restore = 12345;
    EXPECT_EQ(SwitchOnEscapes(nullptr, calls, &restore), c.on);
    EXPECT_EQ(restore, c.restore);
    EXPECT_EQ(FakeConsole::mode, c.mode_after);
  }
}

// Where the system ignores the manifest (as in this test program) a typed
// answer comes in the ANSI code page, "?" for what it lacks; Ctrl+Z is the
// end of input.
TEST_F(ConsoleWindows, TypedAnswerInTheAnsiCodePage) {
  ASSERT_EQ(GetACP(), 1252u);
  FreeConsole();
  ASSERT_TRUE(AllocConsole());
  Type(L"caf\u00e9 \u0391\u03b8\r\x1A\r");
  std::FILE* in = _wfopen(L"CONIN$", L"r");
  ASSERT_NE(in, nullptr);
  EXPECT_EQ(ReadLine(in), std::optional<std::string>("caf\xE9 ??"));
  EXPECT_EQ(ReadLine(in), std::nullopt);
  std::fclose(in);
  // The probe for escape sequences leaves nothing on the screen.
  std::FILE* out = _wfopen(L"CONOUT$", L"w");
  ASSERT_NE(out, nullptr);
  {
    TerminalEscapes escapes(out);
    if (escapes.on()) WriteText(out, "\x1B[K");
  }
  std::fclose(out);
  EXPECT_EQ(Screen().find(L'\x1B'), std::wstring::npos);
  FreeConsole();
}

// Started as the Explorer starts a Send To entry, on a folder: the window
// shows the question naming an existing PDF in its own script, takes a new
// name typed in two others, shows the progress without escape sequences,
// and stays until a key is pressed.
TEST_F(ConsoleWindows, OwnConsoleAsksAndWaitsForAKey) {
  test::TempDir dir;
  const std::string greek = u8"\u0391\u03b8\u03ae\u03bd\u03b1";
  test::WriteTestJpeg(dir.File("0.jpg"), 8, 8);
  test::WriteTestJpeg(dir.File("a.jpg"), 8, 8);
  ASSERT_TRUE(MoveFileW(Wide(dir.File("a.jpg")).c_str(),
                        Wide(dir.File(greek + ".jpg")).c_str()));
  test::WriteFile(dir.File("a.pdf"), "keep me");
  ASSERT_TRUE(MoveFileW(Wide(dir.File("a.pdf")).c_str(),
                        Wide(dir.File(greek + ".pdf")).c_str()));
  const std::string chosen = dir.File(u8"\u6587\u4ef6 caf\u00e9");

  OwnConsoleRun run(L"\"" + Wide(dir.path()) + L"\"");
  ASSERT_TRUE(run.started());
  ASSERT_TRUE(run.WaitForFile(Wide(dir.File("0.pdf"))));
  ASSERT_TRUE(run.WaitFor(L"[Yes/No/Cancel]")) << Utf8(Screen());
  EXPECT_NE(Screen().find(Wide(greek + ".pdf already exist, Overwrite it?")),
            std::wstring::npos)
      << Utf8(Screen());
  Type(L"n\r");
  ASSERT_TRUE(run.WaitFor(L"Get New PDF File Name")) << Utf8(Screen());
  Type(Wide(chosen) + L"\r");
  ASSERT_TRUE(run.WaitFor(L"Press any key to close this window."))
      << Utf8(Screen());
  const std::wstring screen = Screen();
  EXPECT_NE(screen.find(L"Building Finished!"), std::wstring::npos);
  EXPECT_EQ(screen.find(L'\x1B'), std::wstring::npos) << Utf8(screen);
  EXPECT_EQ(screen.find(L"[K"), std::wstring::npos) << Utf8(screen);
  EXPECT_TRUE(Exists(Wide(chosen + ".pdf")));
  Type(L"x");
  EXPECT_EQ(run.Exit(), 0u);
  EXPECT_EQ(test::ReadFile(dir.File("0.pdf")).substr(0, 5), "%PDF-");
}

// From a shell (a console shared with it) or with standard input elsewhere
// the program ends without waiting.
TEST_F(ConsoleWindows, NoWaitFromAShellOrRedirected) {
  test::TempDir dir;
  test::WriteTestJpeg(dir.File("a.jpg"), 8, 8);
  const std::wstring args = L"--overwrite \"" + Wide(dir.File("a.jpg")) + L"\"";
  {
    OwnConsoleRun run(args, true);
    ASSERT_TRUE(run.started());
    EXPECT_EQ(run.Exit(), 0u);
  }
  FreeConsole();
  ASSERT_TRUE(AllocConsole());
  EXPECT_EQ(ConsoleProcessCount(), 1);
  std::wstring cmd = L"\"" + Wide(CliPath()) + L"\" " + args;
  STARTUPINFOW si{};
  si.cb = sizeof(si);
  PROCESS_INFORMATION pi{};
  ASSERT_TRUE(CreateProcessW(nullptr, cmd.data(), nullptr, nullptr, FALSE, 0,
                             nullptr, nullptr, &si, &pi));
  const bool ended = WaitForSingleObject(pi.hProcess, 60000) == WAIT_OBJECT_0;
  if (!ended) TerminateProcess(pi.hProcess, 99);
  DWORD code = 0;
  GetExitCodeProcess(pi.hProcess, &code);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  FreeConsole();
  EXPECT_TRUE(ended) << "waited for a key in a shared console";
  EXPECT_EQ(code, 0u);
}

}  // namespace
}  // namespace qb
