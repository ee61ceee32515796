/*
 * Opens one floating Project Options window over the main window, where two radio buttons set the
 * record's choice for a PDF that already exists. OpenProjectOptions creates the window once and
 * keeps its handle in Windows(); later calls only show it again, with whatever the buttons then
 * hold. ProjectOptionsProc tries panel colouring first, then the messages shared with the settings
 * sheet, then the dialog default. Both skinned buttons end in Close, which destroys the window and
 * returns focus to the main window; Ok first commits the two buttons.
 */
#include "dialogs/project_options_win.h"

#include "dialogs/page_look_win.h"
#include "resources/resource.h"
#include "settings/setting_rules.h"
#include "ui/frame_win.h"
#include "ui/look_win.h"

namespace qb::dialogs {

namespace {

using ui::Windows;

// Created on WM_CREATE and replaced by an empty set on WM_DESTROY, so the colouring check in
// ProjectOptionsProc only runs while the window lives.
ui::PanelBrushes g_brushes;

void Close() {
  if (HWND options = Windows().project_options) DestroyWindow(options);
  if (HWND main = Windows().main) SetFocus(main);
}

// The skin passes a handle that goes unused; the buttons are read from the window recorded in
// Windows(), then the window is closed whatever the commit does.
void PressOk(HWND) {
  HWND options = Windows().project_options;
  CommitProjectOptions(IsChecked(options, IDC_OVERWRITE),
                       IsChecked(options, IDC_ASK_NEW_NAME), Settings());
  Close();
}

void PressCancel(HWND) { Close(); }

}  // namespace

void OpenProjectOptions() {
  // A reference, so storing the new handle below records it for later calls and for Close.
  HWND& options = Windows().project_options;
  if (!options) {
    if (!Windows().main) return;
    options = CreateDialogParamA(Windows().instance, "PROJECTOPTIONS",
                                 Windows().main, nullptr, 0);
    if (!options) return;
    ui::PlaceFromOrigin(options, ui::kProjectOptionsPlace, TRUE);
    RECT r;
    GetWindowRect(options, &r);
    SetWindowPos(options, HWND_TOPMOST, r.left, r.top, r.right - r.left,
                 r.bottom - r.top, SWP_SHOWWINDOW);
    ShowWindow(options, SW_SHOWNORMAL);
    ui::SetSkinAction(IDC_OPTIONS_OK, PressOk);
    ui::SetSkinAction(IDC_OPTIONS_CANCEL, PressCancel);
    ui::InstallSkins(options);
    // A click, as the user's, so the radio group's own logic sets it.
    HWND radio =
        GetDlgItem(options, Settings().ask_when_target_exists ? IDC_ASK_NEW_NAME
                                                              : IDC_OVERWRITE);
    SendMessageA(radio, WM_LBUTTONDOWN, MK_LBUTTON, 0);
    SendMessageA(radio, WM_LBUTTONUP, 0, 0);
  } else {
    ShowWindow(options, SW_SHOWNORMAL);
  }
  SetFocus(options);
}

LRESULT CALLBACK ProjectOptionsProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  LRESULT result = 0;
  // Panel colouring is tried before the shared floating-dialog handling, so it wins for any
  // message both would take.
  if (g_brushes.panel && ui::PanelColors(msg, wp, g_brushes, &result))
    return result;
  if (HandleFloatingDialogMessage(hwnd, msg, wp, lp, Close, &result))
    return result;
  if (msg == WM_CREATE) g_brushes.Create();
  if (msg == WM_DESTROY) g_brushes = ui::PanelBrushes{};
  return DefDlgProcA(hwnd, msg, wp, lp);
}

}  // namespace qb::dialogs
