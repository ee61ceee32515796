// The Multi-page Image page: which pages of a multi-page TIFF are converted
// and how strongly they are compressed.
#include "dialogs/page_look_win.h"
#include "dialogs/settings_pages_win.h"
#include "resources/resource.h"
#include "settings/setting_rules.h"

namespace qb::dialogs {

void LoadMultipagePage(HWND page) {
  const ConversionSettings& s = Settings();
  switch (s.multipage_pages) {
    case MultipagePages::all:
      SetChecked(page, IDC_PAGES_ALL, true);
      break;
    case MultipagePages::first:
      SetChecked(page, IDC_PAGES_FIRST, true);
      break;
    default:
      SetChecked(page, IDC_PAGES_LAST, true);
  }
  switch (s.compression) {
    case Compression::high_speed:
      SetChecked(page, IDC_COMPRESS_HIGH_SPEED, true);
      break;
    case Compression::best_speed:
      SetChecked(page, IDC_COMPRESS_BEST_SPEED, true);
      break;
    default:
      SetChecked(page, IDC_COMPRESS_NONE, true);
  }
}

bool CommitMultipagePage(HWND page) {
  MultipageChoice choice;
  choice.pages = FirstChecked<MultipagePages>(
      {{IsChecked(page, IDC_PAGES_ALL), MultipagePages::all},
       {IsChecked(page, IDC_PAGES_FIRST), MultipagePages::first},
       {IsChecked(page, IDC_PAGES_LAST), MultipagePages::last}});
  choice.compression = FirstChecked<Compression>(
      {{IsChecked(page, IDC_COMPRESS_HIGH_SPEED), Compression::high_speed},
       {IsChecked(page, IDC_COMPRESS_BEST_SPEED), Compression::best_speed},
       {IsChecked(page, IDC_COMPRESS_NONE), Compression::none}});
  CommitMultipage(choice, Settings());
  return true;
}

LRESULT CALLBACK MultipagePageProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  return RunPage(hwnd, msg, wp, lp, nullptr);
}

}  // namespace qb::dialogs
