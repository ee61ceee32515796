// The window program started in this process with both working panels, past
// its splash phase; everything it made is gone again after each test.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include "files/build_panel_win.h"
#include "files/explorer_win.h"
#include "settings/conversion_settings.h"
#include "shell/app_win.h"
#include "support/window_test_win.h"
#include "ui/frame_win.h"

namespace qb::test {

class Panels : public ::testing::Test {
 protected:
  void SetUp() override {
    Settings() = ConversionSettings{};
    ui::FrameHooks& hooks = ui::Hooks();
    hooks.create_explorer = files::CreateExplorer;
    hooks.init_explorer = files::InitPathBox;
    hooks.create_build_panel = files::CreateBuildPanel;
    hooks.init_build_panel = files::InitBuildPanel;
    ASSERT_TRUE(shell::StartShell(Instance()));
    ASSERT_TRUE(
        PollFor([] { return IsWindowVisible(shell::MainWindow()); }, 10000));
  }
  void TearDown() override {
    shell::EndShell(Instance());
    ui::Hooks() = ui::FrameHooks{};
    Settings() = ConversionSettings{};
  }
  static HINSTANCE Instance() { return GetModuleHandleA(nullptr); }
};

}  // namespace qb::test
