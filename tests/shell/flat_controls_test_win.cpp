#include <windows.h>

#include <commctrl.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/shell/running_shell_win.h"
#include "ui/flat_controls_win.h"

namespace {

using namespace qb::shell;
using namespace qb::ui;
using qb::test::PollFor;

// A stand-in explorer with the path combo box.
class FlatCombo : public qb::test::RunningShell {
 protected:
  void SetUp() override {
    RunningShell::SetUp();
    panel_ =
        CreateWindowExA(WS_EX_TOPMOST, "Explorer", "panel", WS_POPUP, 120, 120,
                        300, 260, Main(), nullptr, Instance(), nullptr);
    combo_ =
        CreateWindowExA(0, "COMBOBOX", nullptr,
                        WS_CHILD | WS_VISIBLE | CBS_DROPDOWN | WS_VSCROLL, 10,
                        10, 260, 200, panel_, nullptr, Instance(), nullptr);
    for (const std::string& item : Items())
      SendMessageA(combo_, CB_ADDSTRING, 0,
                   reinterpret_cast<LPARAM>(item.c_str()));
    InstallFlatCombo(combo_);
    InstallListItemTooltip(combo_);
    ShowWindow(panel_, SW_SHOWNOACTIVATE);
    UpdateWindow(panel_);
  }
  static std::vector<std::string> Items() {
    return {"Z:\\scans", "Z:\\" + std::string(300, 'p'), "Z:\\photos"};
  }
  HWND List() {
    COMBOBOXINFO info{};
    info.cbSize = sizeof(info);
    GetComboBoxInfo(combo_, &info);
    return info.hwndList;
  }
  HWND Edit() {
    COMBOBOXINFO info{};
    info.cbSize = sizeof(info);
    GetComboBoxInfo(combo_, &info);
    return info.hwndItem;
  }
  HWND panel_ = nullptr, combo_ = nullptr;
};

std::string ToolText(HWND tip, HWND owner, HWND id) {
  std::string text(1100, '\0');
  TOOLINFOA ti{};
  ti.cbSize = kToolInfoSize;
  ti.hwnd = owner;
  ti.uId = reinterpret_cast<UINT_PTR>(id);
  ti.lpszText = text.data();
  SendMessageA(tip, TTM_GETTEXTA, text.size(), reinterpret_cast<LPARAM>(&ti));
  return text.c_str();
}

// Hovers an item of the open drop-down list; true once the tip shows text
// (the control hands back at most 80 characters of a tip).
bool HoverItem(HWND combo, HWND list, int item, const std::string& text) {
  RECT r;
  SendMessageA(list, LB_GETITEMRECT, item, reinterpret_cast<LPARAM>(&r));
  POINT p{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  POINT screen = p;
  ClientToScreen(list, &screen);
  SetCursorPos(screen.x, screen.y);
  SendMessageA(list, WM_MOUSEMOVE, 0, MAKELPARAM(p.x, p.y));
  return PollFor(
      [&] {
        return ToolText(Windows().tooltip, combo, list).substr(0, 80) ==
               text.substr(0, 80);
      },
      3000);
}

TEST_F(FlatCombo, TipShowsTheHoveredItemAndFollowsIt) {
  SendMessageA(combo_, CB_SHOWDROPDOWN, TRUE, 0);
  HWND list = List();
  ASSERT_NE(list, nullptr);
  HWND tip = Windows().tooltip;
  int tools_before =
      static_cast<int>(SendMessageA(tip, TTM_GETTOOLCOUNT, 0, 0));
  for (int item : {1, 0, 2}) {
    SCOPED_TRACE(item);
    EXPECT_TRUE(HoverItem(combo_, list, item, Items()[item]));
    // One tool for the list, whatever the number of rows hovered.
    EXPECT_EQ(SendMessageA(tip, TTM_GETTOOLCOUNT, 0, 0), tools_before + 1);
  }
  SendMessageA(combo_, CB_SHOWDROPDOWN, FALSE, 0);
}

// The sizes of the TOOLINFO the tooltip control is sent, seen from inside it.
std::vector<UINT>& SeenToolSizes() {
  static std::vector<UINT> sizes;
  return sizes;
}
WNDPROC g_tip_proc = nullptr;
LRESULT CALLBACK WatchTip(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == TTM_ADDTOOLA || msg == TTM_UPDATETIPTEXTA || msg == TTM_DELTOOLA)
    SeenToolSizes().push_back(reinterpret_cast<TOOLINFOA*>(lp)->cbSize);
  return CallWindowProcA(g_tip_proc, hwnd, msg, wp, lp);
}

// comctl32 5.x, what Windows gives a program without a common-controls 6
// manifest, refuses a larger TOOLINFO; Wine takes any size.
TEST_F(FlatCombo, ToolsReachTheControlAtTheVersionTwoSize) {
  ASSERT_EQ(kToolInfoSize, TTTOOLINFOA_V2_SIZE);
  HWND tip = Windows().tooltip;
  SeenToolSizes().clear();
  g_tip_proc = reinterpret_cast<WNDPROC>(SetWindowLongPtrA(
      tip, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(WatchTip)));
  SendMessageA(combo_, CB_SHOWDROPDOWN, TRUE, 0);
  EXPECT_TRUE(HoverItem(combo_, List(), 0, Items()[0]));
  EXPECT_TRUE(HoverItem(combo_, List(), 2, Items()[2]));
  SendMessageA(combo_, CB_SHOWDROPDOWN, FALSE, 0);
  DestroyWindow(panel_);
  SetWindowLongPtrA(tip, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_tip_proc));
  // Added, updated, removed with the list.
  EXPECT_EQ(SeenToolSizes(),
            std::vector<UINT>(3, static_cast<UINT>(TTTOOLINFOA_V2_SIZE)));
}

// An entry put before the hovered one: the same row now holds another path.
TEST_F(FlatCombo, TipIsFetchedOnEveryHover) {
  SendMessageA(combo_, CB_SHOWDROPDOWN, TRUE, 0);
  ASSERT_TRUE(HoverItem(combo_, List(), 0, Items()[0]));
  SendMessageA(combo_, CB_INSERTSTRING, 0,
               reinterpret_cast<LPARAM>("Z:\\archive"));
  EXPECT_TRUE(HoverItem(combo_, List(), 0, "Z:\\archive"));
  SendMessageA(combo_, CB_SHOWDROPDOWN, FALSE, 0);
}

// A second monitor right of the first: a window dragged near its left edge
// snaps to that edge, not back onto the first monitor.
bool SecondMonitor(const RECT& window, RECT* work) {
  *work =
      window.left >= 1280 ? RECT{1280, 0, 2560, 1000} : RECT{0, 0, 1280, 1000};
  return true;
}

TEST(Snapping, UsesTheWorkAreaOfTheWindowsOwnMonitor) {
  SetWorkAreaQuery(SecondMonitor);
  RECT r{1284, 200, 1684, 500};
  SnapWindowRect(&r);
  SetWorkAreaQuery(nullptr);
  EXPECT_EQ(r.left, 1280);
  EXPECT_EQ(r.right, 1680);
  // The real query: the one monitor of the display, its work area.
  RECT whole{}, work{};
  SystemParametersInfoA(SPI_GETWORKAREA, 0, &whole, 0);
  ASSERT_TRUE(MonitorWorkArea(RECT{100, 100, 300, 300}, &work));
  EXPECT_TRUE(EqualRect(&work, &whole));
}

TEST_F(FlatCombo, LeavingRepaintsWhiteAndSelectsTheWholeText) {
  std::string path = "Z:\\" + std::string(280, 'q');
  SetWindowTextA(Edit(), path.c_str());
  // Over the drop button: the edit field covers the rest of the box.
  RECT c;
  GetClientRect(combo_, &c);
  POINT at{c.right - 6, c.bottom / 2};
  POINT screen = at;
  ClientToScreen(combo_, &screen);
  SetCursorPos(screen.x, screen.y);
  SendMessageA(combo_, WM_MOUSEMOVE, 0, MAKELPARAM(at.x, at.y));
  const COLORREF hot_border = RGB(0x31, 0x6A, 0xC5);
  EXPECT_TRUE(PollFor([&] {
    return FlatComboHot(combo_) &&
           qb::test::ClientPixel(combo_, 1, c.bottom / 2) == hot_border;
  }));
  SetCursorPos(5, 900);
  EXPECT_TRUE(PollFor([&] {
    return !FlatComboHot(combo_) &&
           qb::test::ClientPixel(combo_, 1, c.bottom / 2) == RGB(255, 255, 255);
  }));
  EXPECT_EQ(qb::test::TextOf(Edit()), path);
  DWORD start = 0, end = 0;
  SendMessageA(Edit(), EM_GETSEL, reinterpret_cast<WPARAM>(&start),
               reinterpret_cast<LPARAM>(&end));
  EXPECT_EQ(start, 0u);
  EXPECT_EQ(end, path.size());
}

}  // namespace
