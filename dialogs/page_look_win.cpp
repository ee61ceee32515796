/*
 * Shared message handling and control helpers for the settings pages and the floating dialogs.
 * Each page owns a PageObjects entry keyed by its window: it is created on WM_CREATE and erased on
 * WM_DESTROY. FrameEdits stores rectangles around edit controls in that entry, and Paint outlines
 * them with the entry's pen. RunPage hands each message to HandlePageMessage first, then
 * WM_COMMAND to the page's callback, and everything else to the default dialog procedure.
 */
#include "dialogs/page_look_win.h"

#include <map>
#include <vector>

#include "dialogs/settings_sheet_win.h"
#include "ui/flat_controls_win.h"
#include "ui/frame_win.h"
#include "ui/gdi_win.h"
#include "ui/look_win.h"

namespace qb::dialogs {

namespace {

struct PageObjects {
  ui::PanelBrushes brushes;
  ui::Pen frame_pen;
  std::vector<RECT> frames;
};
// A function-local static, so the map exists on first use whatever order the statics are
// initialised in.
std::map<HWND, PageObjects>& Pages() {
  static std::map<HWND, PageObjects> pages;
  return pages;
}

void Paint(HWND page) {
  {
    ui::PaintDc dc(page);
    auto it = Pages().find(page);
    if (it != Pages().end()) {
      ui::Selected pen(dc.get(), it->second.frame_pen.get());
      // NULL_BRUSH makes Rectangle draw only the outline, so the edit inside it is not painted
      // over.
      ui::Selected brush(dc.get(), GetStockObject(NULL_BRUSH));
      for (const RECT& r : it->second.frames)
        Rectangle(dc.get(), r.left, r.top, r.right, r.bottom);
    }
  }
  ui::DrawPanelFrame(page);
}

// A press, a system command or an application switch closes the menu
// popups first.
bool ClosesPopups(UINT msg) {
  switch (msg) {
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_NCLBUTTONDOWN:
    case WM_NCRBUTTONDOWN:
    case WM_SYSCOMMAND:
    case WM_ACTIVATEAPP:
      return true;
  }
  return false;
}

}  // namespace

bool HandlePageMessage(HWND page, UINT msg, WPARAM wp, LPARAM,
                       LRESULT* result) {
  // Popups are hidden first, even for messages handled further down.
  if (ClosesPopups(msg)) ui::HideMenuPopups();
  auto it = Pages().find(page);
  // Colour messages are answered with the page's own brushes, but only once its entry exists.
  if (it != Pages().end() &&
      ui::PanelColors(msg, wp, it->second.brushes, result))
    return true;
  switch (msg) {
    case WM_CREATE: {
      // operator[] creates the entry that Paint and FrameEdits later use.
      PageObjects& objects = Pages()[page];
      objects.brushes.Create();
      objects.frame_pen = ui::Pen(CreatePen(PS_SOLID, 1, ui::ColorFrame));
      return false;
    }
    case WM_DESTROY:
      Pages().erase(page);
      ui::ForgetWindow(page);
      return false;
    case WM_SIZE:
      ui::SetPanelRegion(page);
      return false;
    case WM_PAINT:
      Paint(page);
      *result = 0;
      return true;
    case WM_MOVE:
      // The sheet places its pages; nothing else moves them.
      *result = 0;
      return true;
    // Swallowing a press on the non-client area keeps the page from being dragged or resized by
    // its frame.
    case WM_NCLBUTTONDOWN:
      *result = 0;
      return true;
    case WM_CLOSE:
      // Alt+F4 on a page closes the whole sheet, as its close box does.
      CloseSettingsSheet();
      *result = 0;
      return true;
  }
  return false;
}

LRESULT RunPage(HWND page, UINT msg, WPARAM wp, LPARAM lp,
                void (*on_command)(HWND page, int id)) {
  LRESULT result = 0;
  if (HandlePageMessage(page, msg, wp, lp, &result)) return result;
  if (msg == WM_COMMAND) {
    // LOWORD of wp is the control id; a page without a callback simply ignores commands.
    if (on_command) on_command(page, LOWORD(wp));
    return 0;
  }
  return DefDlgProcA(page, msg, wp, lp);
}

bool Accepted(HWND page, const Verdict& verdict) {
  // An empty verdict means the rule accepted the choice; otherwise its text is shown and the page
  // stays open.
  if (!verdict) return true;
  MessageBoxA(page, verdict->text.c_str(), verdict->caption.c_str(),
              MB_ICONINFORMATION);
  return false;
}

bool HandleFloatingDialogMessage(HWND dialog, UINT msg, WPARAM, LPARAM lp,
                                 void (*close)(), LRESULT* result) {
  if (ClosesPopups(msg)) ui::HideMenuPopups();
  switch (msg) {
    case WM_CREATE:
      ui::AcquireSkinObjects();
      return false;
    case WM_DESTROY:
      ui::ReleaseSkinObjects(dialog);
      ui::ForgetWindow(dialog);
      return false;
    case WM_DRAWITEM:
      if (!ui::DrawSkinnedItem(lp)) return false;
      *result = TRUE;
      return true;
    case WM_MOVING:
      ui::SnapWindowRect(reinterpret_cast<RECT*>(lp));
      *result = TRUE;
      return true;
    case WM_CLOSE:
      close();
      *result = 0;
      return true;
    case WM_COMMAND:
      // Enter and Esc reach the dialog default as IDOK and IDCANCEL; the
      // skinned buttons act on their own.
      *result = 0;
      return true;
  }
  return false;
}

void FrameEdits(HWND page, std::initializer_list<int> ids) {
  // operator[] creates the entry if it does not yet exist; frames from an earlier call are
  // discarded.
  std::vector<RECT>& frames = Pages()[page].frames;
  frames.clear();
  for (int id : ids) {
    HWND edit = GetDlgItem(page, id);
    if (!edit) continue;
    RECT r;
    GetWindowRect(edit, &r);
    // With a count of 2, the RECT is mapped as two POINTs, from screen to page coordinates.
    MapWindowPoints(nullptr, page, reinterpret_cast<POINT*>(&r), 2);
    // Grown by one pixel on every side, so the frame is drawn just outside the edit.
    InflateRect(&r, 1, 1);
    frames.push_back(r);
  }
}

bool IsChecked(HWND page, int id) {
  return SendDlgItemMessageA(page, id, BM_GETCHECK, 0, 0) == BST_CHECKED;
}

void SetChecked(HWND page, int id, bool checked) {
  SendDlgItemMessageA(page, id, BM_SETCHECK,
                      checked ? BST_CHECKED : BST_UNCHECKED, 0);
}

void EnableItems(HWND page, std::initializer_list<int> ids, bool enable) {
  for (int id : ids)
    if (HWND h = GetDlgItem(page, id)) EnableWindow(h, enable);
}

std::string ItemText(HWND page, int id) {
  return ui::ControlText(GetDlgItem(page, id));
}

void SetItemText(HWND page, int id, const std::string& text) {
  SetDlgItemTextA(page, id, text.c_str());
}

void LimitText(HWND page, std::initializer_list<int> ids, int most) {
  for (int id : ids) SendDlgItemMessageA(page, id, EM_LIMITTEXT, most, 0);
}

void FillList(HWND page, int id, const std::vector<const char*>& items,
              int selected) {
  for (const char* item : items)
    SendDlgItemMessageA(page, id, CB_ADDSTRING, 0,
                        reinterpret_cast<LPARAM>(item));
  // selected is an index into items in the order they were added.
  SendDlgItemMessageA(page, id, CB_SETCURSEL, selected, 0);
}

int ListSelection(HWND page, int id) {
  LRESULT i = SendDlgItemMessageA(page, id, CB_GETCURSEL, 0, 0);
  // No selection (CB_ERR) is reported as -1.
  return i == CB_ERR ? -1 : static_cast<int>(i);
}

}  // namespace qb::dialogs
