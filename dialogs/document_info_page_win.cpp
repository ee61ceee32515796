// The Document Info page: title, author, subject, keywords and base URL, and
// the fixed Creator text every PDF carries.
#include "dialogs/page_look_win.h"
#include "dialogs/settings_pages_win.h"
#include "engine/document_options.h"
#include "resources/resource.h"
#include "settings/setting_rules.h"
#include "ui/frame_win.h"

namespace qb::dialogs {

namespace {

// Enter moves down the four fields and round again.
const int kCycle[] = {IDC_INFO_TITLE, IDC_INFO_AUTHOR, IDC_INFO_SUBJECT,
                      IDC_INFO_KEYWORDS};

int NextInCycle(int id) {
  for (size_t i = 0; i < 4; ++i)
    if (kCycle[i] == id) return kCycle[(i + 1) % 4];
  return id;
}

LRESULT CALLBACK InfoEditProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_KEYUP:
      if (wp == VK_RETURN) {
        SetFocus(GetDlgItem(GetParent(hwnd), NextInCycle(GetDlgCtrlID(hwnd))));
        return 0;
      }
      break;
    case WM_CHAR:
      // No control character enters the text, and none beeps.
      if (wp == '\t' || wp == '\r' || wp == 27) return 0;
      break;
  }
  return CallWindowProcA(ui::PreviousProc(hwnd), hwnd, msg, wp, lp);
}

}  // namespace

void LoadDocumentInfoPage(HWND page) {
  const ConversionSettings& s = Settings();
  for (int id : kCycle) ui::InstallSubclass(GetDlgItem(page, id), InfoEditProc);
  FrameEdits(page, {IDC_INFO_TITLE, IDC_INFO_AUTHOR, IDC_INFO_SUBJECT,
                    IDC_INFO_KEYWORDS, IDC_INFO_CREATOR, IDC_INFO_BASE_URL});
  LimitText(page,
            {IDC_INFO_TITLE, IDC_INFO_AUTHOR, IDC_INFO_SUBJECT,
             IDC_INFO_KEYWORDS, IDC_INFO_BASE_URL},
            limits::kInfoText);
  // Shown only: the text the engine writes into every PDF.
  SetItemText(page, IDC_INFO_CREATOR, kCreator);
  EnableItems(page, {IDC_INFO_CREATOR}, false);
  SetItemText(page, IDC_INFO_AUTHOR, s.author);
  SetItemText(page, IDC_INFO_SUBJECT, s.subject);
  SetItemText(page, IDC_INFO_TITLE, s.title);
  SetItemText(page, IDC_INFO_KEYWORDS, s.keywords);
  SetItemText(page, IDC_INFO_BASE_URL, BaseUrlShown(s));
}

bool CommitDocumentInfoPage(HWND page) {
  DocumentInfoChoice choice;
  choice.author = ItemText(page, IDC_INFO_AUTHOR);
  choice.subject = ItemText(page, IDC_INFO_SUBJECT);
  choice.title = ItemText(page, IDC_INFO_TITLE);
  choice.keywords = ItemText(page, IDC_INFO_KEYWORDS);
  choice.base_url = ItemText(page, IDC_INFO_BASE_URL);
  return Accepted(page, CommitDocumentInfo(choice, Settings()));
}

LRESULT CALLBACK DocumentInfoPageProc(HWND hwnd, UINT msg, WPARAM wp,
                                      LPARAM lp) {
  return RunPage(hwnd, msg, wp, lp, nullptr);
}

}  // namespace qb::dialogs
