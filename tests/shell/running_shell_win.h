// A fixture with the window program started in this process and past its
// splash phase; everything it made is gone again after each test.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include "shell/app_win.h"
#include "shell/help_win.h"
#include "support/window_test_win.h"
#include "ui/frame_win.h"

namespace qb::test {

class RunningShell : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(qb::shell::StartShell(Instance()));
    ASSERT_TRUE(PollFor([] { return IsWindowVisible(qb::shell::MainWindow()); },
                        10000));
  }
  void TearDown() override {
    qb::shell::EndShell(Instance());
    qb::ui::Hooks() = qb::ui::FrameHooks{};
    qb::shell::SetShellOpen(nullptr);
    SetCursorPos(0, 0);
  }
  static HINSTANCE Instance() { return GetModuleHandleA(nullptr); }
  static HWND Main() { return qb::shell::MainWindow(); }
  static HWND Control(int id) { return GetDlgItem(Main(), id); }
};

}  // namespace qb::test
