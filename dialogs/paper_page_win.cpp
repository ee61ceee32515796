// The Paper page: a listed page size or a custom one in millimetres, and the
// image's rotation on the page.
#include "dialogs/page_look_win.h"
#include "dialogs/settings_pages_win.h"
#include "engine/page_geometry.h"
#include "resources/resource.h"
#include "settings/setting_rules.h"

namespace qb::dialogs {

namespace {

const ButtonValues<PageRotation> kRotations = {
    {IDC_ROTATE_0, PageRotation::deg0},
    {IDC_ROTATE_90, PageRotation::deg90},
    {IDC_ROTATE_180, PageRotation::deg180},
    {IDC_ROTATE_270, PageRotation::deg270},
};

void EnableSizeControls(HWND page, bool standard) {
  EnableItems(page, {IDC_PAPER_LIST}, standard);
  EnableItems(page, {IDC_CUSTOM_WIDTH, IDC_CUSTOM_HEIGHT}, !standard);
}

// Clicks only switch what can be edited; nothing is stored before Ok.
void OnPaperCommand(HWND page, int id) {
  if (id == IDC_PAPER_STANDARD) EnableSizeControls(page, true);
  if (id == IDC_PAPER_CUSTOM) EnableSizeControls(page, false);
}

}  // namespace

void LoadPaperPage(HWND page) {
  const ConversionSettings& s = Settings();
  FrameEdits(page, {IDC_CUSTOM_WIDTH, IDC_CUSTOM_HEIGHT});
  LimitText(page, {IDC_CUSTOM_WIDTH, IDC_CUSTOM_HEIGHT},
            limits::kCustomSizeText);
  // The sizes the engine builds with, in its order: one table for both.
  for (const PaperEntry& paper : kPaperTable)
    SendDlgItemMessageA(page, IDC_PAPER_LIST, CB_ADDSTRING, 0,
                        reinterpret_cast<LPARAM>(paper.label));
  SendDlgItemMessageA(page, IDC_PAPER_LIST, CB_SETCURSEL, s.paper_index, 0);
  SetItemText(page, IDC_CUSTOM_WIDTH, s.custom_width_text);
  SetItemText(page, IDC_CUSTOM_HEIGHT, s.custom_height_text);
  SetChecked(page, s.paper_rezorira ? IDC_PAPER_STANDARD : IDC_PAPER_CUSTOM,
             true);
  EnableSizeControls(page, s.paper_rezorira);
  CheckButtonOf(page, kRotations, s.rotation);
}

bool CommitPaperPage(HWND page) {
  PaperChoice choice;
  choice.standard = IsChecked(page, IDC_PAPER_STANDARD);
  choice.list_index = ListSelection(page, IDC_PAPER_LIST);
  choice.width_text = ItemText(page, IDC_CUSTOM_WIDTH);
  choice.height_text = ItemText(page, IDC_CUSTOM_HEIGHT);
  // No button checked reads as the last one.
  choice.rotation =
      CheckedValue(page, kRotations).value_or(PageRotation::deg270);
  return Accepted(page, CommitPaper(choice, Settings()));
}

LRESULT CALLBACK PaperPageProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  return RunPage(hwnd, msg, wp, lp, OnPaperCommand);
}

}  // namespace qb::dialogs
