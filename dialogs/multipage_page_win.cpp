// The Multi-page Image page: which pages of a multi-page TIFF are converted
// and how strongly they are compressed.
#include "dialogs/page_look_win.h"
#include "dialogs/settings_pages_win.h"
#include "resources/resource.h"
#include "settings/setting_rules.h"

namespace qb::dialogs {

namespace {

const ButtonValues<MultipagePages> kPages = {
    {IDC_PAGES_ALL, MultipagePages::all},
    {IDC_PAGES_FIRST, MultipagePages::first},
    {IDC_PAGES_LAST, MultipagePages::last}};
const ButtonValues<Compression> kCompressions = {
    {IDC_COMPRESS_HIGH_SPEED, Compression::high_speed},
    {IDC_COMPRESS_BEST_SPEED, Compression::best_speed},
    {IDC_COMPRESS_NONE, Compression::none}};

}  // namespace

void LoadMultipagePage(HWND page) {
  CheckButtonOf(page, kPages, Settings().multipage_pages);
  CheckButtonOf(page, kCompressions, Settings().compression);
}

bool CommitMultipagePage(HWND page) {
  CommitMultipage(
      {CheckedValue(page, kPages), CheckedValue(page, kCompressions)},
      Settings());
  return true;
}

LRESULT CALLBACK MultipagePageProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  return RunPage(hwnd, msg, wp, lp, nullptr);
}

}  // namespace qb::dialogs
