// The main window's procedure: start-up phase, the frame it paints behind
// the panels, keeping the panels in place, and the exit sequence.
#include "shell/main_window_win.h"

#include <commctrl.h>

#include "resources/resource.h"
#include "ui/frame_win.h"
#include "ui/gdi_win.h"
#include "ui/look_win.h"
#include "ui/status_bar_win.h"

namespace qb::shell {

using ui::Brush;
using ui::ColorFace;
using ui::ColorFrame;
using ui::ColorPanelFrame;
using ui::ControlText;
using ui::CreateStatusBar;
using ui::DeferCloseDuringRun;
using ui::DrawFramedText;
using ui::FaceButtonColors;
using ui::ForgetWindow;
using ui::HideMenuPopups;
using ui::kBuildPanelPlace;
using ui::kExplorerPlace;
using ui::kProjectOptionsPlace;
using ui::PaintDc;
using ui::Pen;
using ui::PlaceFromOrigin;
using ui::Selected;
using ui::SolidBrush;
using ui::SolidPen;
using ui::WindowHandles;
using ui::Windows;

namespace {

// Set as the title after creation, in place of the template's own.
const char kMainCaption[] = "Quillbay";
// The menu-bar buttons that OnMove tells to follow the window.
const int kMenuBarButtons[] = {IDC_MENU_FILE, IDC_MENU_HELP, IDC_MENU_PROJECT};

// Made in OnCreate and used to draw the owner-drawn buttons and control backgrounds. ExitSequence
// releases them by resetting the struct.
struct MainObjects {
  Pen frame_pen;
  Brush face_brush;
};
MainObjects g_objects;
// Reset by CreateMainWindow and set only when the start-up timer fires.
bool g_startup_finished = false;

void CreateSplashWindow(HWND main) {
  RECT r;
  GetWindowRect(main, &r);
  // Centred as for a 400 x 260 window although the splash is 452 x 239.
  int x = r.left + (r.right - r.left - 400) / 2;
  int y = r.top + (r.bottom - r.top - 260) / 2;
  HINSTANCE instance = Windows().instance;
  // Owned by the main window, so it is destroyed along with it. It stays topmost and visible while
  // the main window is hidden.
  HWND splash = CreateWindowExA(WS_EX_TOPMOST, "SPLASHSCREEN", nullptr,
                                WS_POPUP | WS_VISIBLE, x, y, 452, 239, main,
                                nullptr, instance, nullptr);
  // Stored even when null, so that EndStartup and ShowAbout can test it.
  Windows().splash = splash;
  if (!splash) return;
  ShowWindow(splash, SW_SHOW);
  UpdateWindow(splash);
}

void CreateTooltip() {
  // Has no owner, so ExitSequence destroys it explicitly.
  HWND tip = CreateWindowExA(WS_EX_TOPMOST, TOOLTIPS_CLASSA, nullptr,
                             TTS_ALWAYSTIP, CW_USEDEFAULT, CW_USEDEFAULT,
                             CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr,
                             Windows().instance, nullptr);
  Windows().tooltip = tip;
  if (tip) SendMessageA(tip, TTM_SETDELAYTIME, TTDT_AUTOMATIC, 500);
}

void OnCreate(HWND hwnd) {
  // Recorded during creation, so Windows().main is already set when StartShell creates its panels
  // with it as their parent.
  Windows().main = hwnd;
  CreateSplashWindow(hwnd);
  // The main window stays hidden until this timer's first tick calls EndStartup.
  SetTimer(hwnd, IDT_STARTUP, kStartupDelayMs, nullptr);
  CreateTooltip();
  g_objects.frame_pen = SolidPen(ColorFrame);
  g_objects.face_brush = SolidBrush(ColorFace);
  CreateStatusBar(hwnd);
}

// Runs once: the panels are shown without activating them, and killing the timer keeps it from
// firing again.
void EndStartup(HWND hwnd) {
  const WindowHandles& w = Windows();
  ShowWindow(hwnd, SW_SHOW);
  if (w.explorer) ShowWindow(w.explorer, SW_SHOWNA);
  if (w.build_panel) ShowWindow(w.build_panel, SW_SHOWNA);
  SetFocus(hwnd);
  KillTimer(hwnd, IDT_STARTUP);
  if (w.splash) ShowWindow(w.splash, SW_HIDE);
  g_startup_finished = true;
}

void OnMove() {
  const WindowHandles& w = Windows();
  for (int id : kMenuBarButtons)
    if (HWND b = GetDlgItem(w.main, id)) SendMessageA(b, WM_MOVE, 0, 0);
  // The panels are separate windows placed relative to the main window, so every move places them
  // again.
  if (w.explorer) PlaceFromOrigin(w.explorer, kExplorerPlace, TRUE);
  if (w.build_panel) PlaceFromOrigin(w.build_panel, kBuildPanelPlace, TRUE);
  if (w.project_options) {
    PlaceFromOrigin(w.project_options, kProjectOptionsPlace, TRUE);
    RECT r;
    GetWindowRect(w.project_options, &r);
    // The project options window is also raised to the topmost band and shown again.
    SetWindowPos(w.project_options, HWND_TOPMOST, r.left, r.top,
                 r.right - r.left, r.bottom - r.top, SWP_SHOWWINDOW);
  }
}

void OnPaint(HWND hwnd) {
  // Declaration order matters: the Selected objects are destroyed first, so the pen is deselected
  // before it is deleted and before the paint DC ends.
  PaintDc dc(hwnd);
  Pen pen = SolidPen(ColorPanelFrame);
  Selected selected_pen(dc.get(), pen.get());
  Selected brush(dc.get(), GetStockObject(WHITE_BRUSH));
  Rectangle(dc.get(), 10, 33, 739, 489);
}

// The menu-bar buttons in their normal look until the menu bar takes over.
void DrawMenuBarButton(const DRAWITEMSTRUCT& dis) {
  DrawFramedText(dis.hDC, dis.rcItem, g_objects.face_brush.get(),
                 g_objects.frame_pen.get(), ColorFace,
                 ControlText(dis.hwndItem).c_str());
}

void ExitSequence(HWND hwnd) {
  // Releases the pen and the brush.
  g_objects = MainObjects{};
  WindowHandles& w = Windows();
  // The panels go before the main window.
  if (w.build_panel) DestroyWindow(w.build_panel);
  if (w.explorer) DestroyWindow(w.explorer);
  DestroyWindow(hwnd);
  // The tooltip has no owner, so it does not go with the main window.
  if (w.tooltip) DestroyWindow(w.tooltip);
  // Cleared so that EndShell does not destroy the tooltip a second time.
  w.tooltip = nullptr;
  PostQuitMessage(0);
}

}  // namespace

bool StartupFinished() { return g_startup_finished; }

LRESULT CALLBACK MainWindowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_CREATE:
      OnCreate(hwnd);
      return 0;
    case WM_MOVE:
      OnMove();
      return 0;
    case WM_PAINT:
      OnPaint(hwnd);
      return 0;
    case WM_DRAWITEM:
      DrawMenuBarButton(*reinterpret_cast<DRAWITEMSTRUCT*>(lp));
      return TRUE;
    case WM_CTLCOLORBTN:
      return FaceButtonColors(wp, lp, g_objects.face_brush.get());
    case WM_CTLCOLORSTATIC: {
      HDC dc = reinterpret_cast<HDC>(wp);
      SetBkColor(dc, 0x00EFF7F7);
      SetTextColor(dc, 0x0000F4A2);
      return reinterpret_cast<LRESULT>(g_objects.face_brush.get());
    }
    case WM_CTLCOLORDLG:
      // The dialog default would paint the system face, not our background.
      return GetClassLongPtrA(hwnd, GCLP_HBRBACKGROUND);
    case WM_TIMER:
      if (wp == IDT_STARTUP) EndStartup(hwnd);
      return 0;
    // These hide the menu popups and then fall through to the default handling.
    case WM_ACTIVATEAPP:
    case WM_NCLBUTTONDOWN:
    case WM_NCRBUTTONDOWN:
    case WM_SYSCOMMAND:
      HideMenuPopups();
      break;
    // Clicks on the window itself hide the popups and are consumed.
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
      HideMenuPopups();
      return 0;
    case WM_NCPAINT:
    case WM_NCACTIVATE:
    case WM_NCLBUTTONDBLCLK:
      // The default dialog handling runs, but its result is replaced by TRUE.
      DefDlgProcA(hwnd, msg, wp, lp);
      return TRUE;
    case WM_CLOSE:
      // While DeferCloseDuringRun reports true the window stays open. Otherwise the exit sequence
      // destroys the windows and posts the quit.
      if (!DeferCloseDuringRun()) ExitSequence(hwnd);
      return 0;
    case WM_DESTROY:
      // Killed here in case the window goes before start-up has ended.
      KillTimer(hwnd, IDT_STARTUP);
      ForgetWindow(hwnd);
      break;
  }
  return DefDlgProcA(hwnd, msg, wp, lp);
}

HWND CreateMainWindow(HINSTANCE instance) {
  // Reset so that a second start in the same process waits for its own timer.
  g_startup_finished = false;
  HWND hwnd = CreateDialogParamA(instance, "MyTovic", nullptr, nullptr, 0);
  if (!hwnd) return nullptr;
  // Kept hidden until the start-up timer makes EndStartup show it.
  ShowWindow(hwnd, SW_HIDE);
  SetWindowTextA(hwnd, kMainCaption);
  UpdateWindow(hwnd);
  return hwnd;
}

}  // namespace qb::shell
