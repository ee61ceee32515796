// The Viewer Options page: what a PDF viewer hides, how it fits the first
// page and which side panel it shows when the document opens.
#include "dialogs/page_look_win.h"
#include "dialogs/settings_pages_win.h"
#include "resources/resource.h"
#include "settings/setting_rules.h"

namespace qb::dialogs {

namespace {

// In the order the first checked one wins.
const ButtonValues<OpenAction> kFits = {
    {IDC_FIT_WINDOW, OpenAction::fit_window},
    {IDC_FIT_WIDTH, OpenAction::fit_width},
    {IDC_FIT_HEIGHT, OpenAction::fit_height},
    {IDC_FIT_VISIBLE, OpenAction::fit_visible},
    {IDC_FIT_VISIBLE_WIDTH, OpenAction::fit_visible_width},
    {IDC_FIT_VISIBLE_HEIGHT, OpenAction::fit_visible_height},
};

}  // namespace

void LoadViewerOptionsPage(HWND page) {
  const ConversionSettings& s = Settings();
  std::vector<const char*> modes;
  for (const PageModeEntry& mode : kPageModes) modes.push_back(mode.label);
  FillList(page, IDC_PAGE_MODE, modes, s.open_mode);
  SetChecked(page, IDC_HIDE_TOOLBAR, s.hide_toolbar);
  SetChecked(page, IDC_HIDE_MENUBAR, s.hide_menubar);
  SetChecked(page, IDC_DISPLAY_TITLE, s.display_doc_title);
  SetChecked(page, IDC_HIDE_WINDOW_UI, s.hide_window_ui);
  CheckButtonOf(page, kFits, s.open_action);
}

bool CommitViewerOptionsPage(HWND page) {
  ViewerChoice choice;
  choice.open_action = CheckedValue(page, kFits);
  choice.hide_toolbar = IsChecked(page, IDC_HIDE_TOOLBAR);
  choice.hide_menubar = IsChecked(page, IDC_HIDE_MENUBAR);
  choice.display_doc_title = IsChecked(page, IDC_DISPLAY_TITLE);
  choice.hide_window_ui = IsChecked(page, IDC_HIDE_WINDOW_UI);
  choice.open_mode_index = ListSelection(page, IDC_PAGE_MODE);
  CommitViewer(choice, Settings());
  return true;
}

LRESULT CALLBACK ViewerOptionsPageProc(HWND hwnd, UINT msg, WPARAM wp,
                                       LPARAM lp) {
  return RunPage(hwnd, msg, wp, lp, nullptr);
}

}  // namespace qb::dialogs
