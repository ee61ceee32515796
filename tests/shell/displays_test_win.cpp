/*
 * Tests the running shell's status bar and a stand-alone progress bar, checking both the text the
 * code keeps and the pixels on screen. The StatusBar fixture starts the shell, waits for the main
 * window to show and takes the status bar from the shell's window table. ExpectParts compares each
 * field's recorded text with the text the control itself holds. The ProgressBar fixture makes its
 * own panel with a bar at 11, 376, so every pixel check adds that origin. Painting happens later
 * than the calls, so pixel checks are retried with PollFor until they hold.
 */
#include <windows.h>

#include <commctrl.h>
#include <gtest/gtest.h>

#include <string>

#include "shell/app_win.h"
#include "support/window_test_win.h"
#include "ui/frame_win.h"
#include "ui/look_win.h"
#include "ui/progress_bar_win.h"
#include "ui/status_bar_win.h"

namespace {

using namespace qb::shell;
using namespace qb::ui;
using qb::test::PollFor;
using qb::test::ScreenImage;

HINSTANCE Instance() { return GetModuleHandleA(nullptr); }

std::string PartText(HWND bar, int part) {
  // SB_GETTEXTLENGTH packs the length in the low word and type flags in the high word, so only
  // LOWORD is kept.
  int n = LOWORD(SendMessageA(bar, SB_GETTEXTLENGTHA, part, 0));
  // Room for the terminating null the control writes; the string is then cut back to n, so "Ready"
  // gives n = 5 and a 5-character result.
  std::string s(n + 1, '\0');
  SendMessageA(bar, SB_GETTEXTA, part, reinterpret_cast<LPARAM>(s.data()));
  s.resize(n);
  return s;
}

class StatusBar : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(StartShell(Instance()));
    // The shell shows its window some time after StartShell returns, so this waits with a longer
    // limit than the default.
    ASSERT_TRUE(PollFor([] { return IsWindowVisible(MainWindow()); }, 10000));
    bar_ = Windows().status_bar;
    ASSERT_NE(bar_, nullptr);
  }
  void TearDown() override {
    // Puts back the converted count that tests change before the shell is ended.
    SetConvertedCount(0);
    EndShell(Instance());
  }
  void ExpectParts(const char* const (&texts)[kStatusParts]) {
    for (int part = 0; part < kStatusParts; ++part) {
      EXPECT_EQ(StatusFieldText(part), texts[part]) << part;
      EXPECT_EQ(PartText(bar_, part), texts[part]) << part;
    }
  }
  HWND bar_ = nullptr;
};

TEST_F(StatusBar, SixPartsWithIdleTextsAndCount) {
  EXPECT_EQ(GetDlgCtrlID(bar_), kStatusBarId);
  int edges[kStatusParts] = {};
  ASSERT_EQ(SendMessageA(bar_, SB_GETPARTS, kStatusParts,
                         reinterpret_cast<LPARAM>(edges)),
            kStatusParts);
  // SB_GETPARTS reports each part's right edge, giving widths 210, 70, 250, 65 and 95; -1 makes
  // the last part reach the bar's right border.
  const int expected[kStatusParts] = {210, 280, 530, 595, 690, -1};
  for (int i = 0; i < kStatusParts; ++i) EXPECT_EQ(edges[i], expected[i]);
  ExpectParts({"Visit www.quillbay.example for more info.", "Current File:", "",
               "Ready", "File(s) Converted:", "0"});

  // Each part: a white frame around a panel-coloured face.
  RECT r{};
  SendMessageA(bar_, SB_GETRECT, 2, reinterpret_cast<LPARAM>(&r));
  // The middle row of the file field: its left edge must be white and a pixel 10 columns in must
  // be the face colour.
  int mid = (r.top + r.bottom) / 2;
  EXPECT_TRUE(PollFor([&] {
    ScreenImage img = ScreenImage::OfClient(bar_);
    return img.at(r.left, mid) == RGB(255, 255, 255) &&
           img.at(r.left + 10, mid) == RGB(0xEC, 0xE9, 0xD8);
  }));

  // Setting the count rewrites the last field at once, without a build running.
  SetConvertedCount(7);
  EXPECT_EQ(PartText(bar_, 5), "7");
}

TEST_F(StatusBar, RunFieldsSurviveRepaintsUntilTheRunEnds) {
  SetConvertedCount(3);
  // A build start shows the busy text and blanks the count field while keeping the other labels.
  StatusShowBuildStart();
  ExpectParts({"Visit www.quillbay.example for more info.", "Current File:", "",
               "Building...", "File(s) Converted:", ""});
  StatusShowCurrentFile("C:\\scans\\a.jpg");
  StatusShowConverted(1);
  // RDW_UPDATENOW paints before returning, so the next check sees the texts after a full repaint.
  RedrawWindow(bar_, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  ExpectParts({"Visit www.quillbay.example for more info.", "Current File:",
               "C:\\scans\\a.jpg", "Building...", "File(s) Converted:", "1"});
  // The idle count comes from SetConvertedCount, not from the last StatusShowConverted value.
  SetConvertedCount(1);
  StatusShowIdle();
  ExpectParts({"Visit www.quillbay.example for more info.", "Current File:", "",
               "Ready", "File(s) Converted:", "1"});
}

// The rightmost column of the file field holding a pixel of text.
int FileFieldTextEnd(HWND bar) {
  // Scans columns from right to left, each top to bottom, staying 2 or 3 pixels inside the field's
  // edges; the first column with a text-coloured pixel is the answer, or -1 when none has one.
  RECT r{};
  SendMessageA(bar, SB_GETRECT, 2, reinterpret_cast<LPARAM>(&r));
  ScreenImage img = ScreenImage::OfClient(bar);
  for (int x = r.right - 3; x > r.left + 2; --x)
    for (int y = r.top + 2; y < r.bottom - 2; ++y)
      if (img.at(x, y) == ColorStatusText) return x;
  return -1;
}

// The program's code page is UTF-8: a name outside ASCII is drawn as its
// characters, as wide as the same name in ASCII (é is as wide as e), not as
// the bytes of UTF-8 read in another code page.
TEST_F(StatusBar, FileNamesOfAnyScriptDrawnAsTheirCharacters) {
  // 65001 is the UTF-8 code page.
  ASSERT_EQ(GetACP(), 65001u);
  StatusShowBuildStart();
  StatusShowCurrentFile("C:\\scans\\cafe.jpg");
  int ascii = -1;
  // Waits until the ASCII name has been drawn and keeps where its text ends.
  ASSERT_TRUE(PollFor([&] { return (ascii = FileFieldTextEnd(bar_)) > 0; }));
  // The two bytes are the UTF-8 form of é; read in another code page they would draw two
  // characters and push the end further right.
  StatusShowCurrentFile("C:\\scans\\caf\xC3\xA9.jpg");
  EXPECT_TRUE(PollFor([&] { return FileFieldTextEnd(bar_) == ascii; }))
      << ascii << " " << FileFieldTextEnd(bar_);
  StatusShowIdle();
}

// Reddish and bluish text pixels.
bool IsRed(COLORREF c) { return GetRValue(c) > 150 && GetBValue(c) < 120; }
// Red and blue thresholds are set so that the grey of antialiased edges counts as neither.
bool IsBlue(COLORREF c) { return GetBValue(c) > 150 && GetRValue(c) < 120; }

class ProgressBar : public ::testing::Test {
 protected:
  void SetUp() override {
    panel_ = qb::test::CreateStandInPanel(539, 458);
    ASSERT_NE(panel_, nullptr);
    // The bar is 249 pixels wide and 15 high, at 11, 376 in a 539 by 458 panel.
    bar_ = CreateProgressBar(panel_, 11, 376, 249, 15, "Current File: 0%");
    ASSERT_NE(bar_, nullptr);
    ShowWindow(panel_, SW_SHOWNOACTIVATE);
    UpdateWindow(panel_);
  }
  void TearDown() override {
    DestroyWindow(panel_);
    // Unregisters the window classes along with destroying the panel.
    UnregisterWindowClasses(Instance());
  }
  // The panel's pixels around the bar (bar at 11, 376 in the panel); the
  // panel's own face is read far from the bar.
  ScreenImage Around() { return ScreenImage::OfClient(panel_); }
  HWND panel_ = nullptr, bar_ = nullptr;
};

TEST_F(ProgressBar, HalfFillsHalfTheBar) {
  EXPECT_EQ(ProgressBarText(bar_), "Current File: 0%");
  SetProgress(bar_, 0.5, "");
  const COLORREF done = RGB(0xB6, 0xBD, 0xD2), face = RGB(0xF8, 0xF7, 0xF5);
  EXPECT_TRUE(PollFor([&] {
    ScreenImage img = Around();
    COLORREF panel = img.at(5, 5);
    auto at = [&](int x, int y) { return img.at(11 + x, 376 + y); };
    // At half progress the test expects columns 0 through 123 in the filled colour and column 124
    // onward in the empty face.
    return at(5, 7) == done && at(123, 7) == done && at(124, 7) == face &&
           at(248, 7) == face &&
           // The region cuts the top row and the left column.
           at(0, 7) == panel && at(50, 0) == panel;
  }));
}

TEST_F(ProgressBar, TextIsRedOverTheFilledPartAndBlueOverTheRest) {
  SetProgress(bar_, 0.5, "Total Files: 50%");
  EXPECT_EQ(ProgressFraction(bar_), 0.5);
  EXPECT_TRUE(PollFor([&] {
    ScreenImage img = Around();
    // Counts split at column 124, the same boundary as the half fill, so red only on the left and
    // blue only on the right passes.
    int red_left = 0, blue_left = 0, red_right = 0, blue_right = 0;
    for (int y = 1; y < 15; ++y)
      for (int x = 1; x < 249; ++x) {
        COLORREF c = img.at(11 + x, 376 + y);
        (x < 124 ? red_left : red_right) += IsRed(c);
        (x < 124 ? blue_left : blue_right) += IsBlue(c);
      }
    return red_left > 0 && blue_right > 0 && blue_left == 0 && red_right == 0;
  }));
}

TEST_F(ProgressBar, FullBarIsAllRedAndStaysInsideItself) {
  SetProgress(bar_, 100.0, "Current File: 100%");
  EXPECT_TRUE(PollFor([&] {
    ScreenImage img = Around();
    COLORREF panel = img.at(5, 5);
    int red = 0, blue = 0;
    for (int y = 1; y < 15; ++y)
      for (int x = 1; x < 249; ++x) {
        red += IsRed(img.at(11 + x, 376 + y));
        blue += IsBlue(img.at(11 + x, 376 + y));
      }
    bool outside_untouched = true;
    // A 2-pixel band above, below, left and right of the bar must still show the panel colour read
    // at 5, 5.
    for (int x = -2; x < 253; ++x)
      for (int y : {-2, -1, 15, 16})
        outside_untouched &= img.at(11 + x, 376 + y) == panel;
    for (int y = 0; y < 15; ++y)
      for (int x : {-2, -1, 249, 250})
        outside_untouched &= img.at(11 + x, 376 + y) == panel;
    return red > 0 && blue == 0 && outside_untouched;
  }));
}

}  // namespace
