/*
 * Drives the three menu bar buttons and their popups in a shell started by the RunningShell
 * fixture. A press toggles a popup below its button, and only one popup shows at a time. Clicks
 * elsewhere hide it, hovering moves an open menu to another button, an open popup follows the main
 * window, and item releases run frame hooks or close the main window.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "resources/resource.h"
#include "tests/shell/running_shell_win.h"
#include "ui/look_win.h"

namespace {

using namespace qb::shell;
using namespace qb::ui;
using qb::test::PollFor;

class Menus : public qb::test::RunningShell {
 protected:
  // Maps a menu button id to its popup in Windows(); any id other than the file or project button
  // gives the help popup.
  static HWND Popup(int button) {
    const WindowHandles& w = Windows();
    return button == IDC_MENU_FILE      ? w.popup_file
           : button == IDC_MENU_PROJECT ? w.popup_project
                                        : w.popup_help;
  }
  static bool Shown(int button) {
    HWND p = Popup(button);
    return p && IsWindowVisible(p);
  }
  static void Press(HWND h, UINT down = WM_LBUTTONDOWN) {
    SendMessageA(h, down, down == WM_LBUTTONDOWN ? MK_LBUTTON : MK_RBUTTON,
                 MAKELPARAM(5, 5));
  }
  static HWND Item(int button, const char* window_text) {
    return FindWindowExA(Popup(button), nullptr, "Button", window_text);
  }
  // The popup's top-left must be the button's bottom-left client corner in screen coordinates.
  // Point (0, c.bottom) is converted with ClientToScreen, so for a client area 20 high the popup
  // starts 20 pixels below the client top.
  static void ExpectUnderButton(int button, int width, int height) {
    RECT b, p;
    GetWindowRect(Control(button), &b);
    GetWindowRect(Popup(button), &p);
    POINT anchor{0, 0};
    RECT c;
    GetClientRect(Control(button), &c);
    anchor.y = c.bottom;
    ClientToScreen(Control(button), &anchor);
    EXPECT_EQ(p.left, anchor.x);
    EXPECT_EQ(p.top, anchor.y);
    EXPECT_EQ(p.right - p.left, width);
    EXPECT_EQ(p.bottom - p.top, height);
  }
};

TEST_F(Menus, PressesToggleAndEachMenuHasItsItems) {
  struct Row {
    int button;
    int width, height;
    std::vector<const char*> items;
  } rows[] = {
      {IDC_MENU_FILE, 150, 22, {"Exit"}},
      {IDC_MENU_PROJECT, 150, 46, {"Txt to PDF...", "PDF Settings..."}},
      {IDC_MENU_HELP, 150, 68, {"Contents", "Home Page", "About"}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.button);
    Press(Control(r.button));
    ASSERT_TRUE(Shown(r.button));
    ExpectUnderButton(r.button, r.width, r.height);
    // On the screen: the frame, the icon strip and the item faces.
    EXPECT_TRUE(PollFor([&] {
      qb::test::ScreenImage img =
          qb::test::ScreenImage::OfClient(Popup(r.button));
      return img.at(0, 10) == RGB(0xDE, 0xDA, 0xD2) &&
             img.at(3, 0 + 10) == RGB(0xDE, 0xDA, 0xD2) &&
             img.at(140, 10) == RGB(0xF8, 0xF7, 0xF5);
    }));
    EXPECT_TRUE(GetWindowLongA(Popup(r.button), GWL_EXSTYLE) & WS_EX_TOPMOST);
    int y = -1;
    // Items are found by window text among the popup's Button children. Each must be 122 by 20 and
    // lie strictly below the previous one, so each row also fixes the order.
    for (const char* text : r.items) {
      HWND item = Item(r.button, text);
      ASSERT_NE(item, nullptr) << text;
      RECT ir;
      GetWindowRect(item, &ir);
      EXPECT_EQ(ir.right - ir.left, 122);
      EXPECT_EQ(ir.bottom - ir.top, 20);
      EXPECT_GT(ir.top, y);
      y = ir.top;
    }
    Press(Control(r.button));
    EXPECT_FALSE(Shown(r.button));
  }
}

TEST_F(Menus, OnePopupAtATimeAndClicksElsewhereHideIt) {
  Press(Control(IDC_MENU_FILE));
  Press(Control(IDC_MENU_HELP));
  EXPECT_TRUE(Shown(IDC_MENU_HELP));
  EXPECT_FALSE(Shown(IDC_MENU_FILE));
  // A right press toggles as well.
  Press(Control(IDC_MENU_PROJECT), WM_RBUTTONDOWN);
  EXPECT_TRUE(Shown(IDC_MENU_PROJECT));
  EXPECT_FALSE(Shown(IDC_MENU_HELP));
  // A left press on the main window's client area, or on the status bar, must hide the open popup.
  SendMessageA(Main(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(300, 300));
  EXPECT_FALSE(Shown(IDC_MENU_PROJECT));
  Press(Control(IDC_MENU_FILE));
  SendMessageA(Windows().status_bar, WM_LBUTTONDOWN, MK_LBUTTON,
               MAKELPARAM(5, 5));
  EXPECT_FALSE(Shown(IDC_MENU_FILE));
}

TEST_F(Menus, HoverSwitchesOpenPopupsAndOnlyHighlightsAClosedBar) {
  // Places the system cursor at the button's centre as well as sending WM_MOUSEMOVE; TearDown
  // returns the cursor to (0, 0).
  auto hover = [](int button) {
    RECT c;
    GetClientRect(Control(button), &c);
    POINT p{c.right / 2, c.bottom / 2};
    ClientToScreen(Control(button), &p);
    SetCursorPos(p.x, p.y);
    SendMessageA(Control(button), WM_MOUSEMOVE, 0, MAKELPARAM(5, 5));
  };
  const COLORREF hot = RGB(0xC1, 0xD2, 0xEE);
  hover(IDC_MENU_PROJECT);
  EXPECT_TRUE(PollFor([&] {
    return qb::test::ClientPixel(Control(IDC_MENU_PROJECT), 3, 3) == hot;
  }));
  EXPECT_FALSE(Shown(IDC_MENU_PROJECT));

  // With a popup open, hovering another menu button moves the open popup to it; with none open,
  // hovering only colours the button.
  Press(Control(IDC_MENU_FILE));
  ASSERT_TRUE(Shown(IDC_MENU_FILE));
  hover(IDC_MENU_HELP);
  EXPECT_TRUE(PollFor([] { return Shown(IDC_MENU_HELP); }));
  EXPECT_FALSE(Shown(IDC_MENU_FILE));
  hover(IDC_MENU_PROJECT);
  EXPECT_TRUE(PollFor([] { return Shown(IDC_MENU_PROJECT); }));
  EXPECT_FALSE(Shown(IDC_MENU_HELP));
}

TEST_F(Menus, OpenPopupFollowsTheMainWindow) {
  Press(Control(IDC_MENU_HELP));
  RECT m;
  GetWindowRect(Main(), &m);
  // Moves the main window 31 left and 17 down; after pumping, the help popup must again sit under
  // its button at 150 by 68.
  SetWindowPos(Main(), nullptr, m.left - 31, m.top + 17, 0, 0,
               SWP_NOSIZE | SWP_NOZORDER);
  qb::test::PumpPending();
  ExpectUnderButton(IDC_MENU_HELP, 150, 68);
}

int g_options = 0, g_sheet = 0;
void CountOptions() { ++g_options; }
void CountSheet() { ++g_sheet; }

TEST_F(Menus, ProjectItemsOpenTheSettingsWindows) {
  Hooks().open_project_options = CountOptions;
  Hooks().open_pdf_settings_sheet = CountSheet;
  g_options = g_sheet = 0;
  // A right press and release on an item runs no hook and leaves the popup open. A left release
  // alone runs that item's hook once and hides the popup.
  Press(Control(IDC_MENU_PROJECT));
  // A right press on an item only shows it pressed.
  Press(Item(IDC_MENU_PROJECT, "Txt to PDF..."), WM_RBUTTONDOWN);
  SendMessageA(Item(IDC_MENU_PROJECT, "Txt to PDF..."), WM_RBUTTONUP, 0, 0);
  EXPECT_EQ(g_options, 0);
  EXPECT_TRUE(Shown(IDC_MENU_PROJECT));
  SendMessageA(Item(IDC_MENU_PROJECT, "Txt to PDF..."), WM_LBUTTONUP, 0, 0);
  EXPECT_EQ(g_options, 1);
  EXPECT_FALSE(Shown(IDC_MENU_PROJECT));
  Press(Control(IDC_MENU_PROJECT));
  SendMessageA(Item(IDC_MENU_PROJECT, "PDF Settings..."), WM_LBUTTONUP, 0, 0);
  EXPECT_EQ(g_sheet, 1);
  EXPECT_FALSE(Shown(IDC_MENU_PROJECT));
}

TEST_F(Menus, ExitEndsTheLoopWithCodeZero) {
  Press(Control(IDC_MENU_FILE));
  HWND exit = Item(IDC_MENU_FILE, "Exit");
  ASSERT_NE(exit, nullptr);
  HWND main = Main();
  // The release destroys the main window before SendMessageA returns; RunMessageLoop must still
  // return zero afterwards.
  SendMessageA(exit, WM_LBUTTONUP, 0, 0);
  EXPECT_FALSE(IsWindow(main));
  EXPECT_EQ(RunMessageLoop(), 0);
}

}  // namespace
