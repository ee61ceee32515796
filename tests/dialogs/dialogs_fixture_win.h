// The window program running in this process with its panels and settings
// dialogs, and ways to work the dialogs as a user would.
#pragma once

#include <windows.h>

#include "dialogs/project_options_win.h"
#include "dialogs/settings_sheet_win.h"
#include "support/window_test_win.h"
#include "tests/files/panels_fixture_win.h"
#include "ui/frame_win.h"

namespace qb::test {

// The keyboard focus is on the window or one of its controls.
inline bool FocusIn(HWND window) {
  HWND focus = GetFocus();
  return focus && (focus == window || IsChild(window, focus));
}

class Dialogs : public Panels {
 protected:
  void SetUp() override {
    ui::Hooks().open_project_options = dialogs::OpenProjectOptions;
    ui::Hooks().open_pdf_settings_sheet = dialogs::OpenPdfSettingsSheet;
    Panels::SetUp();
  }
  static HWND Sheet() { return ui::Windows().sheet; }
  // A skinned button pressed with the space bar.
  static void Press(HWND window, int id) {
    HWND button = GetDlgItem(window, id);
    SendMessageA(button, WM_KEYDOWN, VK_SPACE, 0);
    SendMessageA(button, WM_KEYUP, VK_SPACE, 0);
    PumpPending();
  }
  // A tab clicked: pressed and released over it.
  static void ClickTab(int tab_id) {
    HWND tab = GetDlgItem(Sheet(), tab_id);
    SendMessageA(tab, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    SendMessageA(tab, WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
    PumpPending();
  }
  static void Click(HWND page, int id) {
    SendDlgItemMessageA(page, id, BM_CLICK, 0, 0);
    PumpPending();
  }
  static bool Checked(HWND page, int id) {
    return SendDlgItemMessageA(page, id, BM_GETCHECK, 0, 0) == BST_CHECKED;
  }
  static void Type(HWND page, int id, const char* text) {
    SetDlgItemTextA(page, id, text);
  }
  static void Select(HWND page, int id, int item) {
    SendDlgItemMessageA(page, id, CB_SETCURSEL, item, 0);
    SendMessageA(page, WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE),
                 reinterpret_cast<LPARAM>(GetDlgItem(page, id)));
  }
  static int Selected(HWND page, int id) {
    return static_cast<int>(SendDlgItemMessageA(page, id, CB_GETCURSEL, 0, 0));
  }
};

}  // namespace qb::test
