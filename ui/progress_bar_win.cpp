// Progress bars painted over the native control: the fraction and text live
// here, the control's own position is kept but never shown.
#include "ui/progress_bar_win.h"

#include <commctrl.h>

#include <map>

#include "ui/frame_win.h"
#include "ui/gdi_win.h"
#include "ui/look_win.h"
#include "ui/ui_rules.h"

namespace qb::ui {

namespace {

// One entry per subclassed bar. WM_INITLOOK creates its drawing objects, and WM_DESTROY erases it,
// so lookups on an unknown handle find nothing.
struct BarState {
  double fraction = 0.0;
  std::string text;
  Font font;
  Brush done_brush, face_brush;
};
// A function-local static, so the map exists before the first bar is created, whatever the order
// of static initialisation.
std::map<HWND, BarState>& Bars() {
  static std::map<HWND, BarState> bars;
  return bars;
}

// Draws the whole centred text but clips it to one side of the split, so a glyph crossing the
// split shows in both colours. The clip is then cleared so later drawing on the DC is unclipped.
void DrawTextClipped(HDC dc, const RECT& clip, const RECT& client,
                     const std::string& text, COLORREF color) {
  Region rgn(CreateRectRgn(clip.left, clip.top, clip.right, clip.bottom));
  SelectClipRgn(dc, rgn.get());
  SetTextColor(dc, color);
  RECT r = client;
  DrawTextA(dc, text.c_str(), -1, &r, DT_SINGLELINE | DT_VCENTER | DT_CENTER);
  SelectClipRgn(dc, nullptr);
}

// Paints over the whole client area after the native control has drawn. Example: client 0..200 at
// fraction 0.25 gives split 50; 0..50 gets the done brush and red text, 50..200 the face brush and
// blue text.
void PaintOver(HWND bar, const BarState& s) {
  WindowDc dc(bar);
  RECT c;
  GetClientRect(bar, &c);
  Selected font(dc.get(), s.font.get());
  int split = ProgressSplit(c.left, c.right, s.fraction);
  RECT done{c.left, c.top, split, c.bottom};
  RECT rest{split, c.top, c.right, c.bottom};
  FillRect(dc.get(), &done, s.done_brush.get());
  FillRect(dc.get(), &rest, s.face_brush.get());
  // Without TRANSPARENT, the text would paint a background box over the two fills.
  SetBkMode(dc.get(), TRANSPARENT);
  DrawTextClipped(dc.get(), done, c, s.text, RGB(255, 0, 0));
  DrawTextClipped(dc.get(), rest, c, s.text, RGB(0, 0, 255));
}

LRESULT CALLBACK ProgressBarProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  WNDPROC previous = PreviousProc(hwnd);
  switch (msg) {
    case WM_INITLOOK: {
      BarState& s = Bars()[hwnd];
      s.font = CreateUiFont();
      s.done_brush = SolidBrush(ColorProgressDone);
      s.face_brush = SolidBrush(ColorFace);
      return 0;
    }
    case WM_PAINT: {
      // The native control paints first and validates the update region, so the overpaint uses a
      // window DC instead of a paint DC.
      CallWindowProcA(previous, hwnd, msg, wp, lp);
      auto it = Bars().find(hwnd);
      if (it != Bars().end()) PaintOver(hwnd, it->second);
      return 0;
    }
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
      // A click on a bar closes open menu popups, then goes on to the control.
      HideMenuPopups();
      break;
    case WM_DESTROY:
      Bars().erase(hwnd);
      break;
  }
  return CallWindowProcA(previous, hwnd, msg, wp, lp);
}

}  // namespace

// The subclass must be in place before WM_INITLOOK creates the entry and its objects; the text is
// stored afterwards into that entry.
HWND CreateProgressBar(HWND parent, int x, int y, int width, int height,
                       const std::string& text) {
  HWND bar = CreateWindowExA(
      0, PROGRESS_CLASSA, nullptr, WS_CHILD | WS_VISIBLE | PBS_SMOOTH, x, y,
      width, height, parent, nullptr,
      reinterpret_cast<HINSTANCE>(GetWindowLongPtrA(parent, GWLP_HINSTANCE)),
      nullptr);
  if (!bar) return nullptr;
  SendMessageA(bar, CCM_SETBKCOLOR, 0, ColorPanel);
  SendMessageA(bar, PBM_SETBARCOLOR, 0, ColorProgressDone);
  SendMessageA(bar, PBM_SETPOS, 0, 0);
  InstallSubclass(bar, ProgressBarProc);
  SendMessageA(bar, WM_INITLOOK, 0, 0);
  Bars()[bar].text = text;
  // Cuts away the top row and the left column; set once, now that the bar
  // has its size.
  RECT r;
  GetClientRect(bar, &r);
  InflateRect(&r, -1, -1);
  // Example: client 0,0,200,20 is inset to 1,1,199,19, and the region becomes 1,1,201,21, which
  // reaches past the client on the right and bottom.
  HRGN rgn = CreateRectRgn(r.left, r.top, r.right + 2, r.bottom + 2);
  // A successful SetWindowRgn hands the region to the system, so it is deleted here only on
  // failure. DestroyWindow erases the bar's entry through WM_DESTROY.
  if (!rgn || !SetWindowRgn(bar, rgn, TRUE)) {
    if (rgn) DeleteObject(rgn);
    MessageBoxA(nullptr, "SetWindowRgn() Failed!", "Error", MB_OK);
    DestroyWindow(bar);
    return nullptr;
  }
  return bar;
}

// Unknown handles are ignored. The fraction is stored unclamped, because ProgressSplit clamps it
// when painting. UpdateWindow paints at once, even while no message loop runs.
void SetProgress(HWND bar, double fraction, const std::string& text) {
  auto it = Bars().find(bar);
  if (it == Bars().end()) return;
  it->second.fraction = fraction;
  it->second.text = text;
  InvalidateRect(bar, nullptr, FALSE);
  UpdateWindow(bar);
}

// Unknown handles give 0.0 here and an empty text below.
double ProgressFraction(HWND bar) {
  auto it = Bars().find(bar);
  return it == Bars().end() ? 0.0 : it->second.fraction;
}

std::string ProgressBarText(HWND bar) {
  auto it = Bars().find(bar);
  return it == Bars().end() ? std::string() : it->second.text;
}

}  // namespace qb::ui
