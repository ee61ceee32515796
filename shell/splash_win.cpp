// The splash window's procedure: its bitmap with the version text, and the
// clicks that close it as the About box.
#include "shell/splash_win.h"

#include "shell/main_window_win.h"
#include "ui/frame_win.h"
#include "ui/gdi_win.h"
#include "ui/look_win.h"

namespace qb::shell {

using ui::Bitmap;
using ui::CreateUiFont;
using ui::Font;
using ui::ForgetWindow;
using ui::PaintDc;
using ui::Selected;

const char kVersionText[] = "Rezorira 1.5 Build 60529";

namespace {

struct SplashObjects {
  Font font;
  Bitmap bitmap;
  RECT screen{};
  RECT version{};
};
SplashObjects g_splash;

bool Inside(const RECT& r, POINT p) {
  return p.x >= r.left && p.x <= r.right && p.y >= r.top && p.y <= r.bottom;
}

void OnCreate(HWND hwnd) {
  g_splash.font = CreateUiFont();
  g_splash.bitmap = Bitmap(LoadBitmapA(
      reinterpret_cast<HINSTANCE>(GetWindowLongPtrA(hwnd, GWLP_HINSTANCE)),
      "BITMAPSPLASH"));
  RECT c;
  GetClientRect(hwnd, &c);
  POINT tl{c.left, c.top}, br{c.right, c.bottom};
  ClientToScreen(hwnd, &tl);
  ClientToScreen(hwnd, &br);
  g_splash.screen = {tl.x, tl.y, br.x, br.y};
  g_splash.version = {310, 135, c.right, c.bottom};
}

void OnPaint(HWND hwnd) {
  PaintDc dc(hwnd);
  HDC mem = CreateCompatibleDC(dc.get());
  {
    Selected bitmap(mem, g_splash.bitmap.get());
    BitBlt(dc.get(), 0, 0, 452, 239, mem, 0, 0, SRCCOPY);
  }
  DeleteDC(mem);
  Selected font(dc.get(), g_splash.font.get());
  SetBkMode(dc.get(), OPAQUE);
  SetBkColor(dc.get(), 0x00EEEEEE);
  SetTextColor(dc.get(), RGB(0, 0, 0));
  RECT r = g_splash.version;
  DrawTextA(dc.get(), kVersionText, -1, &r, DT_SINGLELINE);
}

void Hide(HWND hwnd) {
  ShowWindow(hwnd, SW_HIDE);
  ReleaseCapture();
}

}  // namespace

LRESULT CALLBACK SplashProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_CREATE:
      OnCreate(hwnd);
      return 0;
    case WM_PAINT:
      OnPaint(hwnd);
      return 0;
    case WM_LBUTTONUP: {
      if (!StartupFinished()) return 0;
      POINT p;
      GetCursorPos(&p);
      if (Inside(g_splash.screen, p))
        Hide(hwnd);
      else
        MessageBeep(1);
      return 0;
    }
    case WM_LBUTTONDOWN:
      return 0;
    case WM_CLOSE:
      // Alt+F4 on the About box closes the About box, nothing more.
      if (StartupFinished()) Hide(hwnd);
      return 0;
    case WM_DESTROY:
      g_splash = SplashObjects{};
      ForgetWindow(hwnd);
      PostQuitMessage(0);
      return 0;
  }
  return DefWindowProcA(hwnd, msg, wp, lp);
}

}  // namespace qb::shell
