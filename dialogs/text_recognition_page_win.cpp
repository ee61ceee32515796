// The Text Recognition page: whether each page gets an invisible text layer,
// in which of the installed languages, and whether the text's orientation
// is found first.
#include <windows.h>
// After windows.h, whose types it uses.
#include <commctrl.h>

#include <algorithm>
#include <string>
#include <vector>

#include "dialogs/page_look_win.h"
#include "dialogs/settings_pages_win.h"
#include "ocr/recognizer.h"
#include "resources/resource.h"
#include "settings/setting_rules.h"
#include "ui/look_win.h"

namespace qb::dialogs {

namespace {

HWND LanguageList(HWND page) { return GetDlgItem(page, IDC_OCR_LANGUAGES); }

int RowCount(HWND list) {
  return static_cast<int>(SendMessageA(list, LVM_GETITEMCOUNT, 0, 0));
}

// A row's check box is its state image: 1 cleared, 2 ticked.
bool RowTicked(HWND list, int row) {
  // The state image index sits in bits 12 to 15 of the item state, so a ticked row reads 0x2000
  // and shifts down to 2.
  const UINT state = static_cast<UINT>(
      SendMessageA(list, LVM_GETITEMSTATE, row, LVIS_STATEIMAGEMASK));
  return (state >> 12) == 2;
}

// Only ever ticks: rows are inserted with cleared boxes, so load has nothing to clear.
void TickRow(HWND list, int row) {
  LVITEMA item{};
  item.stateMask = LVIS_STATEIMAGEMASK;
  item.state = INDEXTOSTATEIMAGEMASK(2);
  SendMessageA(list, LVM_SETITEMSTATE, row, reinterpret_cast<LPARAM>(&item));
}

std::string RowText(HWND list, int row) {
  // Text longer than the MAX_PATH buffer comes back cut to fit it.
  char text[MAX_PATH] = {};
  LVITEMA item{};
  item.iSubItem = 0;
  item.pszText = text;
  item.cchTextMax = sizeof(text);
  SendMessageA(list, LVM_GETITEMTEXTA, row, reinterpret_cast<LPARAM>(&item));
  return text;
}

// Sets up the list with one column and one row per name, in the order given, each row starting
// with a cleared check box.
void FillLanguages(HWND list, const std::vector<std::string>& names) {
  // Check boxes before the first row, or the rows get none.
  const LPARAM extended = LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT;
  SendMessageA(list, LVM_SETEXTENDEDLISTVIEWSTYLE, extended, extended);
  SendMessageA(list, LVM_SETBKCOLOR, 0, ui::ColorFace);
  SendMessageA(list, LVM_SETTEXTBKCOLOR, 0, ui::ColorFace);
  RECT client;
  GetClientRect(list, &client);
  LVCOLUMNA column{};
  column.mask = LVCF_WIDTH;
  // The single column spans the client width less a vertical scroll bar, leaving room for one to
  // appear when rows overflow.
  column.cx = client.right - GetSystemMetrics(SM_CXVSCROLL);
  SendMessageA(list, LVM_INSERTCOLUMNA, 0, reinterpret_cast<LPARAM>(&column));
  for (size_t i = 0; i < names.size(); ++i) {
    LVITEMA item{};
    item.mask = LVIF_TEXT;
    item.iItem = static_cast<int>(i);
    item.pszText = const_cast<char*>(names[i].c_str());
    SendMessageA(list, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item));
  }
}

// An empty answer from CheckOrientationData counts as the data being in place; without recognition
// at all the answer is false.
bool HasOrientationData() {
  return ocr::Available() && ocr::CheckOrientationData().empty();
}

// The enabling rules come from TextRecognitionEnablingFor, fed four facts read live from the page,
// so load, the check box and commit all follow the same rules.
TextRecognitionEnabling Enabling(HWND page) {
  return TextRecognitionEnablingFor(
      ocr::Available(), RowCount(LanguageList(page)) > 0, HasOrientationData(),
      IsChecked(page, IDC_OCR_SEARCHABLE));
}

// Disabling never changes what a control holds.
void ApplyEnabling(HWND page) {
  const TextRecognitionEnabling e = Enabling(page);
  EnableItems(page, {IDC_OCR_SEARCHABLE}, e.searchable);
  EnableItems(page, {IDC_LABEL_OCR_LANGUAGES, IDC_OCR_LANGUAGES}, e.languages);
  EnableItems(page, {IDC_OCR_ORIENTATION}, e.orientation);
}

// What the page can offer, and where more languages go.
void ShowNote(HWND page, bool any_language) {
  // The folder is shown only when recognition is built in; the note takes the first case that
  // holds: no recognition, no language, no orientation data, or everything present.
  std::string note, folder;
  if (!ocr::Available()) {
    note = "This build of Quillbay has no text recognition.";
  } else {
    folder = ocr::DataFolder();
    if (!any_language)
      note =
          "No language is installed for text recognition. Copy language "
          "files (*.traineddata) into this folder:";
    else if (!HasOrientationData())
      note =
          "Languages are language files (*.traineddata) in this folder; "
          "orientation detection also needs osd.traineddata there:";
    else
      note =
          "Languages are language files (*.traineddata) in this folder; "
          "copy more there to add them:";
  }
  SetItemText(page, IDC_OCR_NOTE, note);
  SetItemText(page, IDC_OCR_FOLDER, folder);
}

void OnCommand(HWND page, int id) {
  if (id == IDC_OCR_SEARCHABLE) ApplyEnabling(page);
}

}  // namespace

void LoadTextRecognitionPage(HWND page) {
  const ConversionSettings& s = Settings();
  // Without recognition the list stays empty, which also keeps the searchable box unchecked below.
  const std::vector<std::string> installed =
      ocr::Available() ? ocr::InstalledLanguages() : std::vector<std::string>();
  HWND list = LanguageList(page);
  FillLanguages(list, installed);
  FrameEdits(page, {IDC_OCR_LANGUAGES});
  // A recorded language with no installed file gets no row; since commit collects ticked rows
  // only, it drops out of the record at the next accepted commit.
  const std::vector<std::string> chosen = SplitLanguageList(s.ocr_languages);
  for (int row = 0; row < RowCount(list); ++row)
    if (std::find(chosen.begin(), chosen.end(), RowText(list, row)) !=
        chosen.end())
      TickRow(list, row);
  // Checked only when the record names at least one language and some language is installed.
  SetChecked(page, IDC_OCR_SEARCHABLE, !chosen.empty() && !installed.empty());
  SetChecked(page, IDC_OCR_ORIENTATION, s.ocr_orientation);
  ShowNote(page, !installed.empty());
  ApplyEnabling(page);
}

bool CommitTextRecognitionPage(HWND page) {
  const TextRecognitionEnabling e = Enabling(page);
  TextRecognitionChoice choice;
  // A checked box that is disabled at the time commits as off; the same holds for orientation
  // below.
  choice.searchable = e.searchable && IsChecked(page, IDC_OCR_SEARCHABLE);
  HWND list = LanguageList(page);
  // Languages come from the ticked rows even when the list is disabled; CommitTextRecognition
  // receives them together with searchable.
  for (int row = 0; row < RowCount(list); ++row)
    if (RowTicked(list, row)) choice.languages.push_back(RowText(list, row));
  choice.orientation = e.orientation && IsChecked(page, IDC_OCR_ORIENTATION);
  return Accepted(page, CommitTextRecognition(choice, Settings()));
}

LRESULT CALLBACK TextRecognitionPageProc(HWND hwnd, UINT msg, WPARAM wp,
                                         LPARAM lp) {
  return RunPage(hwnd, msg, wp, lp, OnCommand);
}

}  // namespace qb::dialogs
