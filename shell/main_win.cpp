// Entry point of the window program: the frame with its panels.
#include <windows.h>

#include "dialogs/project_options_win.h"
#include "dialogs/settings_sheet_win.h"
#include "files/build_panel_win.h"
#include "files/explorer_win.h"
#include "shell/app_win.h"
#include "ui/frame_win.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  // Every hook must be set before RunApplication, because StartShell creates and sets up the
  // explorer and the build panel through them. A null create hook skips that panel.
  qb::ui::FrameHooks& hooks = qb::ui::Hooks();
  hooks.create_explorer = qb::files::CreateExplorer;
  hooks.init_explorer = qb::files::InitPathBox;
  hooks.create_build_panel = qb::files::CreateBuildPanel;
  hooks.init_build_panel = qb::files::InitBuildPanel;
  hooks.open_project_options = qb::dialogs::OpenProjectOptions;
  hooks.open_pdf_settings_sheet = qb::dialogs::OpenPdfSettingsSheet;
  return qb::shell::RunApplication(instance);
}
