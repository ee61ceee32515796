// Owns the process-wide window handles, the class registration and the
// message loop.
#include "shell/app_win.h"

#include <commctrl.h>

#include "resources/resource.h"
#include "settings/conversion_settings.h"

namespace qb::shell {

const char kMainClassName[] = "Tovic";
const char kMainCaption[] = "Quillbay";

namespace {

HWND g_main_window = nullptr;

// The template names this class and has no dialog procedure, so everything
// the window does happens here; the rest goes to the dialog default.
LRESULT CALLBACK MainWindowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_CLOSE:
      DestroyWindow(hwnd);
      PostQuitMessage(0);
      return 0;
    case WM_DESTROY:
      if (g_main_window == hwnd) g_main_window = nullptr;
      return 0;
    default:
      return DefDlgProcA(hwnd, msg, wp, lp);
  }
}

}  // namespace

HWND MainWindow() { return g_main_window; }

bool RegisterWindowClasses(HINSTANCE instance) {
  WNDCLASSEXA wc{};
  wc.cbSize = sizeof(wc);
  wc.style = CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS;
  wc.lpfnWndProc = MainWindowProc;
  wc.cbWndExtra = DLGWINDOWEXTRA;
  wc.hInstance = instance;
  wc.hIcon = LoadIconA(instance, "CTOVICICON");
  wc.hIconSm = wc.hIcon;
  wc.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
  wc.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
  wc.lpszClassName = kMainClassName;
  if (RegisterClassExA(&wc) == 0 &&
      GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
    MessageBoxA(nullptr, "This Programm Requires Windows NT!", "MyTovic",
                MB_ICONERROR);
    return false;
  }
  return true;
}

HWND CreateMainWindow(HINSTANCE instance) {
  HWND hwnd = CreateDialogParamA(instance, "MyTovic", nullptr, nullptr, 0);
  if (!hwnd) return nullptr;
  g_main_window = hwnd;
  SetWindowTextA(hwnd, kMainCaption);
  ShowWindow(hwnd, SW_SHOW);
  UpdateWindow(hwnd);
  SetFocus(hwnd);
  return hwnd;
}

int RunMessageLoop() {
  MSG msg;
  BOOL got;
  while ((got = GetMessageA(&msg, nullptr, 0, 0)) != 0) {
    if (got == -1) return 0;
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  return static_cast<int>(msg.wParam);
}

int RunApplication(HINSTANCE instance) {
  // The record exists before any window.
  Settings();
  INITCOMMONCONTROLSEX icc{sizeof(icc), ICC_WIN95_CLASSES};
  InitCommonControlsEx(&icc);
  if (!RegisterWindowClasses(instance)) return 0;
  if (!CreateMainWindow(instance)) return 0;
  int code = RunMessageLoop();
  Settings().ClearSecrets();
  return code;
}

}  // namespace qb::shell
