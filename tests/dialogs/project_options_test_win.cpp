/*
 * Tests the Project Options window. It opens topmost with the ask-for-a-new-name radio set, and
 * opening it again returns the same window. It writes ask_when_target_exists only on OK, and it
 * moves with the main window. Open calls the hook, pumps pending messages so the window is
 * created, and stops the test if there is none.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include "resources/resource.h"
#include "settings/conversion_settings.h"
#include "tests/dialogs/dialogs_fixture_win.h"

namespace {

using namespace qb;
using ui::Windows;

class ProjectOptions : public qb::test::Dialogs {
 protected:
  static HWND Options() { return Windows().project_options; }
  void Open() {
    ui::OpenProjectOptions();
    qb::test::PumpPending();
    ASSERT_NE(Options(), nullptr);
  }
};

TEST_F(ProjectOptions, OpensAtItsPlaceOnTheRecordsChoice) {
  Open();
  EXPECT_EQ(qb::test::TextOf(Options()), "Project Options");
  EXPECT_TRUE(GetWindowLongA(Options(), GWL_EXSTYLE) & WS_EX_TOPMOST);
  qb::test::ExpectPanelLayout();
  EXPECT_TRUE(Checked(Options(), IDC_ASK_NEW_NAME));
  EXPECT_FALSE(Checked(Options(), IDC_OVERWRITE));
}

TEST_F(ProjectOptions, OkStoresCancelAndCloseBoxDoNot) {
  Open();
  Click(Options(), IDC_OVERWRITE);
  // Opening again shows the same window without resetting its radios.
  HWND first = Options();
  Open();
  EXPECT_EQ(Options(), first);
  EXPECT_TRUE(Checked(Options(), IDC_OVERWRITE));
  // Still true: clicking a radio changes only the window until OK stores it.
  EXPECT_TRUE(Settings().ask_when_target_exists);
  Press(Options(), IDC_OPTIONS_OK);
  EXPECT_EQ(Options(), nullptr);
  EXPECT_FALSE(Settings().ask_when_target_exists);
  // After OK closes the window, focus is back on the main window.
  EXPECT_TRUE(qb::test::FocusIn(shell::MainWindow()));

  Open();
  EXPECT_TRUE(Checked(Options(), IDC_OVERWRITE));
  Click(Options(), IDC_ASK_NEW_NAME);
  Press(Options(), IDC_OPTIONS_CANCEL);
  EXPECT_EQ(Options(), nullptr);
  // Cancel drops the reselected ask radio, so the false stored by the earlier OK remains.
  EXPECT_FALSE(Settings().ask_when_target_exists);

  Open();
  Click(Options(), IDC_ASK_NEW_NAME);
  // The close box acts like Cancel: nothing is stored, and the main window stays alive.
  SendMessageA(Options(), WM_CLOSE, 0, 0);
  EXPECT_EQ(Options(), nullptr);
  EXPECT_FALSE(Settings().ask_when_target_exists);
  EXPECT_TRUE(IsWindow(shell::MainWindow()));
}

TEST_F(ProjectOptions, FollowsTheMainWindow) {
  Open();
  RECT r = qb::test::ScreenRect(Options());
  RECT mr;
  GetWindowRect(shell::MainWindow(), &mr);
  SetWindowPos(shell::MainWindow(), nullptr, mr.left + 31, mr.top + 17, 0, 0,
               SWP_NOSIZE | SWP_NOZORDER);
  qb::test::PumpPending();
  // The main window moved by 31 x 17, so the options window must keep the same offset from it. For
  // example, a left edge at 200 is expected at 231.
  OffsetRect(&r, 31, 17);
  const RECT moved = qb::test::ScreenRect(Options());
  EXPECT_TRUE(EqualRect(&r, &moved));
  qb::test::ExpectPanelLayout();
}

}  // namespace
