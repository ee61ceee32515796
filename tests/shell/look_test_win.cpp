#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "shell/app_win.h"
#include "support/window_test_win.h"
#include "ui/frame_win.h"
#include "ui/look_win.h"
#include "ui/ui_rules.h"

namespace {

using namespace qb::shell;
using namespace qb::ui;
using qb::test::PollFor;
using qb::test::ScreenImage;

constexpr COLORREF kHotLeft = RGB(0xFA, 0xC4, 0x58);
constexpr COLORREF kMarkLeft = RGB(0x99, 0xC6, 0xFC);
constexpr int kButtonW = 90, kButtonH = 23;

int g_build_clicks = 0, g_exit_clicks = 0;
void CountBuild(HWND) { ++g_build_clicks; }
void CountExit(HWND) { ++g_exit_clicks; }

// A stand-in build panel with a few of its skinned buttons.
class SkinnedButtons : public ::testing::Test {
 protected:
  void SetUp() override {
    panel_ = qb::test::CreateStandInPanel(420, 80);
    ASSERT_NE(panel_, nullptr);
    Windows().build_panel = panel_;
    build_ = Button(9158, "Build", 10);
    exit_ = Button(1059, "Exit", 110);
    short_ = Button(12811, "MMMMMMMMMMMMMM", 210);         // 14 characters
    long_ = Button(12821, "MMMMMMMMMMMMMMMMMMMMMM", 310);  // cut to 14
    InstallSkins(panel_);
    SetSkinAction(9158, CountBuild);
    SetSkinAction(1059, CountExit);
    g_build_clicks = g_exit_clicks = 0;
    ShowWindow(panel_, SW_SHOWNOACTIVATE);
    UpdateWindow(panel_);
    SetFocus(nullptr);
  }
  void TearDown() override {
    SetSkinAction(9158, nullptr);
    SetSkinAction(1059, nullptr);
    if (panel_) DestroyWindow(panel_);
    EXPECT_EQ(Windows().build_panel, nullptr);
    EXPECT_FALSE(SkinObjectsExist());
    UnregisterWindowClasses(Instance());
    SetCursorPos(0, 0);
  }
  static HINSTANCE Instance() { return GetModuleHandleA(nullptr); }
  HWND Button(int id, const char* text, int x) {
    return CreateWindowExA(
        0, "BUTTON", text, WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, x, 20,
        kButtonW, kButtonH, panel_,
        reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), Instance(), nullptr);
  }
  static COLORREF LeftEdge(HWND b) {
    return qb::test::ClientPixel(b, 2, kButtonH / 2);
  }
  // The face colour of an unframed, unfocused button at its left edge.
  static COLORREF PlainFace() {
    int height = kButtonH - 2 * GetSystemMetrics(SM_CYEDGE);
    Rgb c = GradientBrushColor(GradientBrushIndex(kButtonH / 2, height), false);
    return RGB(c.r, c.g, c.b);
  }
  static bool LeftEdgeIs(HWND b, COLORREF c) {
    return PollFor([&] { return LeftEdge(b) == c; }, 3000);
  }
  static void CursorTo(HWND b, int dx = kButtonW / 2, int dy = kButtonH / 2) {
    POINT p{dx, dy};
    ClientToScreen(b, &p);
    SetCursorPos(p.x, p.y);
  }
  static void Send(HWND b, UINT msg, WPARAM wp = 0) {
    SendMessageA(b, msg, wp, MAKELPARAM(kButtonW / 2, kButtonH / 2));
  }
  HWND panel_ = nullptr, build_ = nullptr, exit_ = nullptr, short_ = nullptr,
       long_ = nullptr;
};

TEST_F(SkinnedButtons, FaceAndInitialMark) {
  EXPECT_TRUE(IsSkinnedButton(build_));
  EXPECT_TRUE(SkinObjectsExist());
  // Build starts as its window's last-pressed button.
  EXPECT_TRUE(LeftEdgeIs(build_, kMarkLeft));
  EXPECT_TRUE(LeftEdgeIs(exit_, PlainFace()));
  // Grey rounded outline, white band, then the face.
  EXPECT_EQ(qb::test::ClientPixel(exit_, 0, kButtonH / 2), RGB(128, 128, 128));
}

TEST_F(SkinnedButtons, HoverDrawsTheAmberFrameAndLeavingRemovesIt) {
  CursorTo(exit_);
  Send(exit_, WM_MOUSEMOVE);
  EXPECT_TRUE(LeftEdgeIs(exit_, kHotLeft));
  SetCursorPos(5, 900);
  EXPECT_TRUE(LeftEdgeIs(exit_, PlainFace()));
  // The marked button keeps its light-blue frame after a hover.
  CursorTo(build_);
  Send(build_, WM_MOUSEMOVE);
  EXPECT_TRUE(LeftEdgeIs(build_, kHotLeft));
  SetCursorPos(5, 900);
  EXPECT_TRUE(LeftEdgeIs(build_, kMarkLeft));
}

TEST_F(SkinnedButtons, PressAndReleaseInsideActsAndMovesTheMark) {
  CursorTo(exit_);
  Send(exit_, WM_LBUTTONDOWN, MK_LBUTTON);
  Send(exit_, WM_LBUTTONUP);
  EXPECT_EQ(g_exit_clicks, 1);
  EXPECT_EQ(g_build_clicks, 0);
  EXPECT_TRUE(SkinMark(1059));
  EXPECT_FALSE(SkinMark(9158));
  EXPECT_TRUE(LeftEdgeIs(build_, PlainFace()));
  // Unfocused and no longer hovered, the pressed button keeps the mark.
  SetFocus(nullptr);
  SetCursorPos(5, 900);
  EXPECT_TRUE(LeftEdgeIs(exit_, kMarkLeft));
  // On the edge of the button still counts as inside.
  CursorTo(exit_, kButtonW - 1, kButtonH - 1);
  Send(exit_, WM_LBUTTONDOWN, MK_LBUTTON);
  Send(exit_, WM_LBUTTONUP);
  EXPECT_EQ(g_exit_clicks, 2);
}

TEST_F(SkinnedButtons, ReleasesThatMustNotAct) {
  // Released outside the button.
  CursorTo(build_);
  Send(build_, WM_LBUTTONDOWN, MK_LBUTTON);
  SetCursorPos(5, 900);
  Send(build_, WM_LBUTTONUP);
  // A right press marks, but neither it nor a stray left release acts.
  CursorTo(exit_);
  Send(exit_, WM_RBUTTONDOWN, MK_RBUTTON);
  EXPECT_TRUE(SkinMark(1059));
  EXPECT_FALSE(SkinMark(9158));
  Send(exit_, WM_RBUTTONUP);
  Send(exit_, WM_LBUTTONUP);
  // A press on one button released over another.
  Send(build_, WM_LBUTTONDOWN, MK_LBUTTON);
  Send(exit_, WM_LBUTTONUP);
  // A key release whose press went elsewhere (a closed message box).
  Send(build_, WM_KEYUP, VK_RETURN);
  Send(build_, WM_KEYUP, VK_SPACE);
  EXPECT_EQ(g_build_clicks, 0);
  EXPECT_EQ(g_exit_clicks, 0);
  // A whole key press acts once.
  Send(build_, WM_KEYDOWN, VK_SPACE);
  Send(build_, WM_KEYUP, VK_SPACE);
  Send(build_, WM_KEYUP, VK_SPACE);
  EXPECT_EQ(g_build_clicks, 1);
}

// Columns that hold text ink, found on the screen.
std::pair<int, int> InkColumns(const ScreenImage& img, int threshold = 100) {
  int first = -1, last = -1;
  for (int x = 4; x < img.width() - 4; ++x)
    for (int y = 4; y < img.height() - 4; ++y) {
      COLORREF c = img.at(x, y);
      if (GetRValue(c) < threshold && GetGValue(c) < threshold &&
          GetBValue(c) < threshold) {
        if (first < 0) first = x;
        last = x;
      }
    }
  return {first, last};
}

// Centre of the text's darkness; text is antialiased, so a shift shows in
// the centre rather than in the first dark column.
std::pair<double, double> InkCentre(const ScreenImage& img) {
  double sx = 0, sy = 0, sum = 0;
  for (int y = 4; y < img.height() - 4; ++y)
    for (int x = 4; x < img.width() - 4; ++x) {
      int dark = 255 - GetGValue(img.at(x, y));
      if (dark < 64) continue;  // the face, not text
      sx += dark * x;
      sy += dark * y;
      sum += dark;
    }
  if (sum == 0) return {-1, -1};
  return {sx / sum, sy / sum};
}

TEST_F(SkinnedButtons, TextCutPressedAndDisabledLooks) {
  ASSERT_TRUE(LeftEdgeIs(exit_, PlainFace()));
  auto fourteen = InkColumns(ScreenImage::OfClient(short_));
  auto longer = InkColumns(ScreenImage::OfClient(long_));
  ASSERT_GE(fourteen.first, 0);
  EXPECT_EQ(longer, fourteen);

  // Pressed: the text one pixel right and down.
  auto normal = InkCentre(ScreenImage::OfClient(exit_));
  ASSERT_GT(normal.first, 0);
  SendMessageA(exit_, BM_SETSTATE, TRUE, 0);
  EXPECT_TRUE(PollFor([&] {
    auto pressed = InkCentre(ScreenImage::OfClient(exit_));
    double dx = pressed.first - normal.first,
           dy = pressed.second - normal.second;
    return dx > 0.7 && dx < 1.3 && dy > 0.7 && dy < 1.3;
  }));
  SendMessageA(exit_, BM_SETSTATE, FALSE, 0);

  // Disabled: embossed, no dark ink left, but grey text.
  EnableWindow(exit_, FALSE);
  EXPECT_TRUE(PollFor([&] {
    ScreenImage img = ScreenImage::OfClient(exit_);
    return InkColumns(img, 64).first == -1 && InkColumns(img, 200).first >= 0;
  }));
}

}  // namespace
