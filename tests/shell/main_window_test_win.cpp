/*
 * Runs shell start-up and shutdown in this process and checks what they leave behind. It covers
 * the ghosting switch and error mode, the splash phase, the UI font picked for each reported
 * system version, the registered window classes, the messages shown when a class name is already
 * taken, panels that follow the main window, and a failing build-panel set-up. The last test
 * starts the program as a child process and closes it by each user path, expecting exit code zero.
 */
#include <windows.h>

#include <commctrl.h>
#include <gtest/gtest.h>

#include <string>

#include "settings/conversion_settings.h"
#include "shell/app_win.h"
#include "shell/main_window_win.h"
#include "support/window_test_win.h"
#include "ui/frame_win.h"
#include "ui/look_win.h"

namespace {

using namespace qb::shell;
using namespace qb::ui;
using qb::test::PollFor;
using qb::test::ScreenRect;
using qb::test::TextOf;

HINSTANCE Instance() { return GetModuleHandleA(nullptr); }

// Every test leaves the process as it found it: windows gone, classes
// unregistered, hooks empty.
class Shell : public ::testing::Test {
 protected:
  void TearDown() override {
    EndShell(Instance());
    Hooks() = FrameHooks{};
    SetVersionQuery(nullptr);
  }
  static bool MainShown() {
    return MainWindow() && IsWindowVisible(MainWindow());
  }
};

// How many windows of the main class existed when the ghosting switch ran.
int g_main_windows_at_switch = -1;
// Counts this thread's top-level windows of the main class. Called from the ghosting-switch hook,
// a count of zero shows the switch ran before the main window was created.
void CountMainWindows() {
  g_main_windows_at_switch = 0;
  EnumThreadWindows(
      GetCurrentThreadId(),
      [](HWND hwnd, LPARAM) {
        if (qb::test::ClassOf(hwnd) == kMainClassName)
          ++g_main_windows_at_switch;
        return TRUE;
      },
      0);
}

// A build takes no messages: Windows must not swap the window for a ghost,
// and an empty card reader must not raise the system's "No Disk" box.
TEST_F(Shell, StartUpTurnsGhostingAndCriticalErrorBoxesOffFirst) {
  // SetErrorMode returns the previous mode, so this call saves and clears it. The second call
  // restores the saved mode and returns the mode StartShell left, which must include
  // SEM_FAILCRITICALERRORS.
  UINT before = SetErrorMode(0);
  g_main_windows_at_switch = -1;
  // The hook is cleared right after start-up so no later test calls it.
  SetGhostingSwitch(CountMainWindows);
  bool started = StartShell(Instance());
  SetGhostingSwitch(nullptr);
  UINT mode = SetErrorMode(before);
  ASSERT_TRUE(started);
  EXPECT_EQ(g_main_windows_at_switch, 0);
  EXPECT_TRUE(mode & SEM_FAILCRITICALERRORS);
}

TEST_F(Shell, SplashPhaseThenMainWindowWithFocus) {
  DWORD start = GetTickCount();
  ASSERT_TRUE(StartShell(Instance()));
  HWND main = MainWindow();
  ASSERT_NE(main, nullptr);
  EXPECT_EQ(qb::test::ClassOf(main), "Tovic");
  EXPECT_EQ(TextOf(main), "Quillbay");
  for (int id : {3003, 3017, 3009}) EXPECT_NE(GetDlgItem(main, id), nullptr);
  HWND splash = Windows().splash;
  ASSERT_NE(splash, nullptr);
  EXPECT_EQ(qb::test::ClassOf(splash), "SPLASHSCREEN");
  EXPECT_TRUE(IsWindowVisible(splash));
  EXPECT_FALSE(IsWindowVisible(main));
  EXPECT_TRUE(GetWindowLongA(splash, GWL_EXSTYLE) & WS_EX_TOPMOST);
  RECT sr;
  GetWindowRect(splash, &sr);
  EXPECT_EQ(sr.right - sr.left, 452);
  EXPECT_EQ(sr.bottom - sr.top, 239);
  ASSERT_NE(Windows().tooltip, nullptr);
  ASSERT_NE(Windows().status_bar, nullptr);
  EXPECT_FALSE(StartupFinished());

  // Timed from before StartShell, the main window must take at least 1400 ms to appear. By then
  // the splash must be hidden and StartupFinished true.
  ASSERT_TRUE(PollFor(MainShown, 10000));
  EXPECT_GE(GetTickCount() - start, 1400u);
  EXPECT_TRUE(StartupFinished());
  EXPECT_FALSE(IsWindowVisible(splash));
  // Background, and the frame painted behind the panels.
  EXPECT_TRUE(PollFor([&] {
    qb::test::ScreenImage img = qb::test::ScreenImage::OfClient(main);
    return img.at(5, 100) == RGB(0xFF, 0xFB, 0xF0) &&
           img.at(10, 100) == RGB(0xD4, 0xD0, 0xC8) &&
           img.at(100, 33) == RGB(0xD4, 0xD0, 0xC8) &&
           img.at(100, 100) == RGB(255, 255, 255);
  }));
  // The dialog default hands the focus on to its first control.
  HWND focus = GetFocus();
  EXPECT_TRUE(focus == main || IsChild(main, focus));

  // Posted so RunMessageLoop handles it; afterwards the main, splash and status bar handles in
  // Windows() must all be cleared.
  PostMessageA(main, WM_CLOSE, 0, 0);
  EXPECT_EQ(RunMessageLoop(), 0);
  EXPECT_FALSE(IsWindow(main));
  EXPECT_FALSE(IsWindow(splash));
  EXPECT_EQ(Windows().main, nullptr);
  EXPECT_EQ(Windows().splash, nullptr);
  EXPECT_EQ(Windows().status_bar, nullptr);
}

// Returned by StubVersion, which SetVersionQuery makes StartShell use; each row sets it before
// starting.
OsVersion g_version;
OsVersion StubVersion() { return g_version; }

TEST_F(Shell, SystemCheckChoosesFontOrEndsStartUp) {
  struct Row {
    OsVersion version;
    bool starts;
    int height;
    const char* face;
    const char* message;
  } rows[] = {
      {{true, 1, 4}, true, -10, "MS Sans Serif", nullptr},
      {{true, 2, 4}, true, -10, "Microsoft Sans Serif", nullptr},
      {{true, 2, 5}, true, -11, "Microsoft Sans Serif", nullptr},
      {{true, 2, 3},
       false,
       0,
       nullptr,
       "Sorry Windows NT 4 or later is required!"},
      {{true, 0, 3},
       false,
       0,
       nullptr,
       "Sorry Windows 95/Windows NT 4 with IE4 or Later is required!"},
      {{false, 0, 0}, false, 0, nullptr, nullptr},
  };
  // Each row starts and ends the shell. A started shell must use the row's font height and face in
  // both the accessors and UiLogFont, and have a main window. A refused start has no main window.
  // A row with a message expects exactly one information box captioned Notice; the row whose first
  // version field is false refuses without any box.
  for (const Row& r : rows) {
    SCOPED_TRACE(std::to_string(r.version.platform) + "." +
                 std::to_string(r.version.major));
    g_version = r.version;
    SetVersionQuery(StubVersion);
    // Collects each message box raised during StartShell so its text, caption and icon can be
    // compared.
    qb::test::MessageBoxAnswerer boxes;
    EXPECT_EQ(StartShell(Instance()), r.starts);
    if (r.starts) {
      EXPECT_EQ(UiFontHeight(), r.height);
      EXPECT_EQ(UiFontFace(), r.face);
      LOGFONTA lf = UiLogFont();
      EXPECT_EQ(lf.lfHeight, r.height);
      EXPECT_STREQ(lf.lfFaceName, r.face);
      EXPECT_NE(MainWindow(), nullptr);
    } else {
      EXPECT_EQ(MainWindow(), nullptr);
    }
    if (r.message) {
      ASSERT_EQ(boxes.boxes().size(), 1u);
      EXPECT_EQ(boxes.boxes()[0].text, r.message);
      EXPECT_EQ(boxes.boxes()[0].caption, "Notice");
      EXPECT_EQ(boxes.boxes()[0].icon, IDI_INFORMATION);
    } else {
      EXPECT_TRUE(boxes.boxes().empty());
    }
    EndShell(Instance());
  }
}

TEST_F(Shell, ClassesRegisteredWithTheirLook) {
  ASSERT_TRUE(RegisterWindowClasses(Instance()));
  // Each kWindowClasses row must be registered with its style, extra window bytes, background
  // colour and an icon. GetObjectA reads the background brush back as a LOGBRUSH.
  for (const WindowClassRow& row : kWindowClasses) {
    SCOPED_TRACE(row.name);
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof(wc);
    ASSERT_TRUE(GetClassInfoExA(Instance(), row.name, &wc));
    EXPECT_EQ(wc.style, row.style);
    EXPECT_EQ(wc.cbWndExtra, row.wnd_extra);
    LOGBRUSH lb{};
    ASSERT_TRUE(GetObjectA(wc.hbrBackground, sizeof(lb), &lb));
    EXPECT_EQ(lb.lbColor, row.background);
    EXPECT_NE(wc.hIcon, nullptr);
  }
}

LRESULT CALLBACK Squatter(HWND h, UINT m, WPARAM w, LPARAM l) {
  return DefWindowProcA(h, m, w, l);
}

TEST_F(Shell, ClassThatCannotBeRegisteredEndsStartUpWithItsMessage) {
  struct Row {
    const char* taken;
    const char* text;
    const char* caption;
    const char* registered_before;  // still registered, or null
    const char* not_reached;
  } rows[] = {
      {"Tovic", "This Programm Requires Windows NT!", "MyTovic", nullptr,
       "Explorer"},
      {"MenuHelp", "This Programm Requires Windows NT!", "MenuHelp", "MenuFile",
       "MenuProject"},
      {"SPLASHSCREEN", "This Program Requires Windows NT!", "SPLASHSCREEN",
       "PDFBUILDWINDOW", "PROJECTOPTIONS"},
  };
  // Registering the row's class name first makes the shell's own registration of that name fail.
  // The text and caption are compared character for character. registered_before names a class
  // that must still be registered after the failure, and not_reached names one that must never
  // have been registered.
  for (const Row& r : rows) {
    SCOPED_TRACE(r.taken);
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = Squatter;
    wc.hInstance = Instance();
    wc.lpszClassName = r.taken;
    ASSERT_NE(RegisterClassExA(&wc), 0);
    qb::test::MessageBoxAnswerer boxes;
    EXPECT_FALSE(StartShell(Instance()));
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.boxes()[0].text, r.text);
    EXPECT_EQ(boxes.boxes()[0].caption, r.caption);
    EXPECT_EQ(boxes.boxes()[0].icon, IDI_ERROR);
    WNDCLASSEXA info{};
    info.cbSize = sizeof(info);
    if (r.registered_before) {
      EXPECT_TRUE(GetClassInfoExA(Instance(), r.registered_before, &info));
    }
    EXPECT_FALSE(GetClassInfoExA(Instance(), r.not_reached, &info));
    EXPECT_EQ(MainWindow(), nullptr);
    EndShell(Instance());
    // The test registered the taken name itself, so it removes it here, letting later rows and
    // tests register it again.
    UnregisterClassA(r.taken, Instance());
  }
}

// Stand-ins for the panels, created through the frame's hooks.
HWND StandIn(HINSTANCE instance, HWND owner, const char* cls) {
  // Creates a 50 by 50 captioned popup of the given class, owned by the window the hook passes in.
  return CreateWindowExA(0, cls, cls, WS_POPUP | WS_CAPTION, 0, 0, 50, 50,
                         owner, nullptr, instance, nullptr);
}
HWND StandInExplorer(HINSTANCE i, HWND m) { return StandIn(i, m, "Explorer"); }
HWND StandInBuildPanel(HINSTANCE i, HWND m) {
  return StandIn(i, m, "PDFBUILDWINDOW");
}
// Returned by the init_build_panel hook; false must make StartShell fail.
bool g_build_panel_init_ok = true;
bool InitStandIn(HWND) { return g_build_panel_init_ok; }

TEST_F(Shell, PanelsStayGluedToTheMainWindow) {
  Hooks().create_explorer = StandInExplorer;
  Hooks().create_build_panel = StandInBuildPanel;
  g_build_panel_init_ok = true;
  Hooks().init_build_panel = InitStandIn;
  ASSERT_TRUE(StartShell(Instance()));
  HWND explorer = Windows().explorer, build = Windows().build_panel;
  ASSERT_NE(explorer, nullptr);
  ASSERT_NE(build, nullptr);
  EXPECT_FALSE(IsWindowVisible(explorer));
  EXPECT_FALSE(IsWindowVisible(build));
  ASSERT_TRUE(PollFor(MainShown, 10000));
  EXPECT_TRUE(IsWindowVisible(explorer));
  EXPECT_TRUE(IsWindowVisible(build));

  HWND options = StandIn(Instance(), MainWindow(), "PROJECTOPTIONS");
  Windows().project_options = options;
  PlaceFromOrigin(options, kProjectOptionsPlace, TRUE);
  qb::test::ExpectPanelLayout();
  const RECT before[] = {ScreenRect(explorer), ScreenRect(build),
                         ScreenRect(options)};
  RECT mr;
  GetWindowRect(MainWindow(), &mr);
  // Moves the main window by (37, 23) without resizing. After pending messages are pumped, each
  // panel's screen rect must equal its earlier rect offset by the same amount, and the panel
  // origin must be at client x 9.
  SetWindowPos(MainWindow(), nullptr, mr.left + 37, mr.top + 23, 0, 0,
               SWP_NOSIZE | SWP_NOZORDER);
  qb::test::PumpPending();
  POINT o = PanelOrigin();
  POINT expect{9, 32};
  ClientToScreen(MainWindow(), &expect);
  EXPECT_EQ(o.x, expect.x);
  qb::test::ExpectPanelLayout();
  const HWND moved[] = {explorer, build, options};
  for (int i = 0; i < 3; ++i) {
    RECT r = before[i];
    OffsetRect(&r, 37, 23);
    const RECT now = ScreenRect(moved[i]);
    EXPECT_TRUE(EqualRect(&r, &now)) << "window " << i;
  }
  EXPECT_TRUE(IsWindowVisible(options));
  EXPECT_TRUE(GetWindowLongA(options, GWL_EXSTYLE) & WS_EX_TOPMOST);

  // Sent, so the close runs at once: the panels are destroyed and their handles cleared before
  // RunMessageLoop is entered.
  SendMessageA(MainWindow(), WM_CLOSE, 0, 0);
  EXPECT_FALSE(IsWindow(explorer));
  EXPECT_FALSE(IsWindow(build));
  EXPECT_FALSE(IsWindow(options));
  EXPECT_EQ(Windows().explorer, nullptr);
  EXPECT_EQ(Windows().build_panel, nullptr);
  EXPECT_EQ(Windows().project_options, nullptr);
  EXPECT_EQ(RunMessageLoop(), 0);
}

TEST_F(Shell, BuildPanelThatCannotBeSetUpEndsStartUp) {
  Hooks().create_build_panel = StandInBuildPanel;
  g_build_panel_init_ok = false;
  Hooks().init_build_panel = InitStandIn;
  EXPECT_FALSE(StartShell(Instance()));
}

// The program as a user starts it, ended by each way a user closes it.
TEST(Program, EveryExitPathEndsWithCodeZero) {
  struct Path {
    const char* name;
    UINT msg;
    WPARAM wp;
    LPARAM lp;
  } paths[] = {
      {"File > Exit", WM_CLOSE, 0, 0},
      {"close box and system menu", WM_SYSCOMMAND, SC_CLOSE, 0},
      // Alt held: the context bit of the key message.
      {"Alt+F4", WM_SYSKEYDOWN, VK_F4, (1 << 29) | 1},
  };
  // Each path uses a fresh child process and waits up to 30 seconds for its visible main window.
  // The status bar must report 6 parts, and after the closing message is posted the process must
  // exit with zero.
  for (const Path& p : paths) {
    SCOPED_TRACE(p.name);
    qb::test::ChildProcess proc;
    ASSERT_TRUE(proc.StartBeside(QB_GUI_PATH)) << GetLastError();
    HWND main = nullptr;
    ASSERT_TRUE(PollFor(
        [&] {
          main = qb::test::FindProcessWindow(proc.pi.dwProcessId, "Tovic");
          return main && IsWindowVisible(main);
        },
        30000));
    EXPECT_EQ(TextOf(main), "Quillbay");
    HWND bar = FindWindowExA(main, nullptr, STATUSCLASSNAMEA, nullptr);
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(SendMessageA(bar, SB_GETPARTS, 0, 0), 6);
    PostMessageA(main, p.msg, p.wp, p.lp);
    EXPECT_EQ(proc.Wait(30000), 0);
  }
}

}  // namespace
