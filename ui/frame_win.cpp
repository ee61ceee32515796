// The frame's shared state: window handles, hooks, popup hiding, placing
// from the panel origin, and the subclass bookkeeping.
#include "ui/frame_win.h"

#include "ui/look_win.h"

namespace qb::ui {

namespace {
const char kPreviousProcProp[] = "QbPreviousProc";
}

// One table per process, created on the first call.
WindowHandles& Windows() {
  static WindowHandles handles;
  return handles;
}

// Every slot is checked, so a handle stored under two names is cleared from both. instance is no
// window and is not in the list.
void ForgetWindow(HWND hwnd) {
  WindowHandles& w = Windows();
  for (HWND* slot :
       {&w.main, &w.explorer, &w.build_panel, &w.splash, &w.tooltip,
        &w.status_bar, &w.popup_file, &w.popup_project, &w.popup_help,
        &w.project_options, &w.sheet, &w.page_paper, &w.page_document_info,
        &w.page_security, &w.page_viewer_options, &w.page_multipage,
        &w.page_text_recognition})
    if (*slot == hwnd) *slot = nullptr;
}

FrameHooks& Hooks() {
  static FrameHooks hooks;
  return hooks;
}

void OpenProjectOptions() {
  // Does nothing while the hook is empty.
  if (Hooks().open_project_options) Hooks().open_project_options();
}

void OpenPdfSettingsSheet() {
  if (Hooks().open_pdf_settings_sheet) Hooks().open_pdf_settings_sheet();
}

namespace {
// Set from BeginRun to EndRun. g_close_pending records a close asked for in that span.
bool g_run_in_progress = false;
bool g_close_pending = false;

// The build panel, popups, splash, tooltip and status bar are not in the list, so they stay
// enabled during a run.
void EnableOthers(BOOL enable) {
  const WindowHandles& w = Windows();
  for (HWND h : {w.main, w.explorer, w.project_options, w.sheet, w.page_paper,
                 w.page_document_info, w.page_security, w.page_viewer_options,
                 w.page_multipage, w.page_text_recognition})
    if (h) EnableWindow(h, enable);
}
}  // namespace

void BeginRun() {
  g_run_in_progress = true;
  // A close request left from an earlier run is dropped before the windows are disabled.
  g_close_pending = false;
  EnableOthers(FALSE);
}

void EndRun() {
  g_run_in_progress = false;
  EnableOthers(TRUE);
  // The windows are enabled again first, so the main window is enabled when it handles the close.
  // Posting it makes the close run after EndRun returns.
  if (g_close_pending && Windows().main)
    PostMessageA(Windows().main, WM_CLOSE, 0, 0);
  g_close_pending = false;
}

bool RunInProgress() { return g_run_in_progress; }

bool DeferCloseDuringRun() {
  if (!g_run_in_progress) return false;
  g_close_pending = true;
  return true;
}

void HideMenuPopups() {
  const WindowHandles& w = Windows();
  for (HWND popup : {w.popup_file, w.popup_project, w.popup_help})
    if (popup) ShowWindow(popup, SW_HIDE);
}

POINT PanelOrigin() {
  POINT p{9, 32};
  ClientToScreen(Windows().main, &p);
  return p;
}

void PlaceFromOrigin(HWND hwnd, const PanelPlace& place, BOOL repaint) {
  POINT o = PanelOrigin();
  MoveWindow(hwnd, o.x + place.dx, o.y + place.dy, place.width, place.height,
             repaint);
}

std::string ControlText(HWND control) {
  int n = GetWindowTextLengthA(control);
  // One byte more for the terminator. The string is then cut to the count actually copied, which
  // may be less than the length reported; zero or failure gives an empty string.
  std::string s(n + 1, '\0');
  n = GetWindowTextA(control, s.data(), n + 1);
  s.resize(n > 0 ? n : 0);
  return s;
}

void InstallSubclass(HWND control, WNDPROC proc) {
  auto previous = reinterpret_cast<WNDPROC>(SetWindowLongPtrA(
      control, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(proc)));
  // The old procedure is kept as a window property, so each subclass procedure reaches it through
  // PreviousProc.
  SetPropA(control, kPreviousProcProp, reinterpret_cast<HANDLE>(previous));
}

WNDPROC PreviousProc(HWND control) {
  auto p = reinterpret_cast<WNDPROC>(GetPropA(control, kPreviousProcProp));
  // Falls back to DefWindowProcA when no property is set, so forwarding always has a target.
  return p ? p : DefWindowProcA;
}

}  // namespace qb::ui
