/*
 * Tests the Help menu of the running shell with the shell's open call replaced by RecordOpen, so
 * no program is started. RecordOpen records the verb, file, show command and call count and
 * returns g_result, letting each test pick success or an error code. Choose opens the help popup
 * through its menu button, releases the mouse on the named item and checks the popup has hidden.
 * Further tests check the help file beside the program and the splash window's click handling,
 * both as the About box and during start-up.
 */
#include <windows.h>

#include <shellapi.h>

#include <gtest/gtest.h>

#include <string>

#include "resources/product_info.h"
#include "resources/resource.h"
#include "shell/main_window_win.h"
#include "tests/shell/running_shell_win.h"

namespace {

using namespace qb::shell;
using namespace qb::ui;
using qb::test::PollFor;

struct ShellCall {
  std::string verb, file;
  int show = -1;
  int calls = 0;
};
ShellCall g_call;
// Returned as the open call's result; values above 32 mean success, so the default 33 takes the
// success path.
INT_PTR g_result = 33;

HINSTANCE WINAPI RecordOpen(HWND, LPCSTR verb, LPCSTR file, LPCSTR, LPCSTR,
                            INT show) {
  // A null verb is recorded as empty, so a test can tell that no verb was passed.
  g_call.verb = verb ? verb : "";
  g_call.file = file ? file : "";
  g_call.show = show;
  ++g_call.calls;
  return reinterpret_cast<HINSTANCE>(g_result);
}

class HelpMenu : public qb::test::RunningShell {
 protected:
  void SetUp() override {
    RunningShell::SetUp();
    // Clears the record of any earlier test before the hook is installed.
    g_call = ShellCall{};
    SetShellOpen(RecordOpen);
  }
  static void Choose(const char* item) {
    // Pressing the menu button opens the help popup, whose items are found by their captions.
    SendMessageA(Control(IDC_MENU_HELP), WM_LBUTTONDOWN, MK_LBUTTON, 0);
    HWND h = FindWindowExA(Windows().popup_help, nullptr, "Button", item);
    ASSERT_NE(h, nullptr) << item;
    SendMessageA(h, WM_LBUTTONUP, 0, 0);
    EXPECT_FALSE(IsWindowVisible(Windows().popup_help));
  }
};

TEST_F(HelpMenu, ContentsOpensTheHelpFileBesideTheProgram) {
  struct Row {
    INT_PTR result;
    const char* message;  // null: none
  } rows[] = {
      {42, nullptr},
      {SE_ERR_FNF, "Help file not found!"},
      {SE_ERR_SHARE,
       "Sharing violation occurred! May be help file is using by other "
       "program!"},
      {SE_ERR_NOASSOC, "Please Contact us at: support@quillbay.example!"},
      {0, "Please Contact us at: support@quillbay.example!"},
  };
  // A null message means success with no box. Each error code maps to its own message, and 0 gets
  // the same text as SE_ERR_NOASSOC.
  for (const Row& r : rows) {
    SCOPED_TRACE(r.result);
    g_result = r.result;
    // A fresh answerer for each row, so each row counts only its own boxes.
    qb::test::MessageBoxAnswerer boxes;
    Choose("Contents");
    EXPECT_EQ(g_call.verb, "open");
    EXPECT_EQ(g_call.show, SW_SHOWNORMAL);
    std::string module = ModuleFileName();
    // The expected path is the program's folder, cut at its last backslash, plus the help file
    // name.
    EXPECT_EQ(g_call.file,
              module.substr(0, module.rfind('\\')) + "\\Quillbay Help.chm");
    if (!r.message) {
      EXPECT_TRUE(boxes.boxes().empty());
      continue;
    }
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.boxes()[0].text, r.message);
    EXPECT_EQ(boxes.boxes()[0].caption, "Notice");
    EXPECT_EQ(boxes.boxes()[0].icon, IDI_INFORMATION);
  }
}

TEST_F(HelpMenu, HomePageOpensOurAddressInAShownWindow) {
  // An error result from the home-page open still shows no box, and no verb is passed.
  g_result = SE_ERR_NOASSOC;
  qb::test::MessageBoxAnswerer boxes;
  Choose("Home Page");
  EXPECT_EQ(g_call.calls, 1);
  EXPECT_EQ(g_call.verb, "");
  EXPECT_EQ(g_call.file, qb::kHomePageAddress);
  EXPECT_EQ(g_call.show, SW_SHOWNORMAL);
  EXPECT_TRUE(boxes.boxes().empty());
}

TEST_F(HelpMenu, AboutShowsTheSplashUntilItIsClicked) {
  HWND splash = Windows().splash;
  Choose("About");
  ASSERT_TRUE(IsWindowVisible(splash));
  // The splash holds the mouse capture, so clicks anywhere reach it.
  EXPECT_EQ(GetCapture(), splash);
  // The bitmap and the plain area under the version text.
  EXPECT_TRUE(PollFor([&] {
    qb::test::ScreenImage img = qb::test::ScreenImage::OfClient(splash);
    return img.at(5, 5) == RGB(0x1F, 0x6F, 0x8B) &&
           img.at(445, 232) == RGB(0xEE, 0xEE, 0xEE);
  }));

  // A click outside (on the main window) beeps and keeps it.
  RECT s;
  GetWindowRect(splash, &s);
  // The button-up carries no position, so whether it lands inside depends on the cursor, placed
  // here below and left of the splash.
  SetCursorPos(s.left - 5, s.bottom + 5);
  SendMessageA(splash, WM_LBUTTONUP, 0, 0);
  EXPECT_TRUE(IsWindowVisible(splash));
  // Alt+F4 closes the About box only.
  SendMessageA(splash, WM_CLOSE, 0, 0);
  EXPECT_FALSE(IsWindowVisible(splash));
  EXPECT_TRUE(IsWindow(Main()));
  MSG quit;
  // Closing the About box must not post a quit message that would end the program.
  EXPECT_FALSE(PeekMessageA(&quit, nullptr, WM_QUIT, WM_QUIT, PM_NOREMOVE));

  Choose("About");
  SetCursorPos(s.left + 10, s.top + 10);
  SendMessageA(splash, WM_LBUTTONUP, 0, 0);
  EXPECT_FALSE(IsWindowVisible(splash));
  EXPECT_NE(GetCapture(), splash);
}

TEST(HelpFile, BuiltBesideTheProgram) {
  char self[MAX_PATH] = {};
  GetModuleFileNameA(nullptr, self, MAX_PATH);
  std::string path = self;
  path = path.substr(0, path.rfind('\\')) + "\\Quillbay Help.chm";
  HANDLE f = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                         OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(f, INVALID_HANDLE_VALUE) << path;
  char magic[4] = {};
  DWORD got = 0;
  // The check reads the first four bytes of the file and compares them with the expected
  // signature.
  ReadFile(f, magic, 4, &got, nullptr);
  CloseHandle(f);
  EXPECT_EQ(std::string(magic, got), "ITSF");
}

TEST(Splash, ClicksDuringStartUpAreIgnored) {
  HINSTANCE instance = GetModuleHandleA(nullptr);
  ASSERT_TRUE(StartShell(instance));
  HWND splash = Windows().splash;
  RECT s;
  GetWindowRect(splash, &s);
  SetCursorPos(s.left + 10, s.top + 10);
  SendMessageA(splash, WM_LBUTTONUP, 0, 0);
  EXPECT_TRUE(IsWindowVisible(splash));
  // The shell still reports start-up as unfinished, and the splash then hides on its own.
  EXPECT_FALSE(StartupFinished());
  EXPECT_TRUE(PollFor([&] { return !IsWindowVisible(splash); }, 10000));
  EndShell(instance);
}

}  // namespace
