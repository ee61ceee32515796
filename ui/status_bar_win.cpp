// The status bar: its subclass paints every part itself; a run's fields are
// drawn straight onto it so they show while the build holds the thread.
#include "ui/status_bar_win.h"

#include <commctrl.h>

#include <array>

#include "ui/frame_win.h"
#include "ui/gdi_win.h"
#include "ui/look_win.h"
#include "ui/ui_rules.h"

namespace qb::ui {

namespace {

// Right edges of the parts in client pixels; -1 makes the last part reach the bar's right end. The
// enum's order gives each part its index here.
const int kPartEdges[kStatusParts] = {210, 280, 530, 595, 690, -1};
enum Part { kWebSite, kFileLabel, kFileField, kState, kCountLabel, kCount };

// One global state, so only one status bar is supported at a time. An all-zero slot in rects means
// that part's rectangle has not been fetched yet.
struct StatusState {
  Font font;
  Brush panel_brush;
  Pen white_pen;
  std::array<RECT, kStatusParts> rects{};
  bool running = false;
  std::string current_file;
  std::string count_text;  // the run's count field; blank at its start
};
StatusState g_status;
// Survives across runs; the count field shows it whenever no run is under way.
int g_converted_count = 0;

bool IsEmpty(const RECT& r) {
  return r.left == 0 && r.top == 0 && r.right == 0 && r.bottom == 0;
}

// Fetches the rectangle with SB_GETRECT on first use and caches it. WM_SIZE and WM_DESTROY clear
// the cache, so the next call fetches again.
const RECT& PartRect(HWND bar, int part) {
  RECT& r = g_status.rects[part];
  if (IsEmpty(r))
    SendMessageA(bar, SB_GETRECT, part, reinterpret_cast<LPARAM>(&r));
  return r;
}

// Keeps the control's own texts equal to what is painted, so other programs
// and tests can read them.
void MirrorTexts(HWND bar) {
  for (int part = 0; part < kStatusParts; ++part)
    SendMessageA(bar, SB_SETTEXTA, part,
                 reinterpret_cast<LPARAM>(StatusFieldText(part).c_str()));
}

// Draws at once on a window DC instead of invalidating, because no WM_PAINT is dispatched while a
// build holds the thread. It does nothing before the bar exists, and it also updates the control's
// own text for that part.
void DrawField(int part, const std::string& text, UINT align) {
  HWND bar = Windows().status_bar;
  if (!bar) return;
  WindowDc dc(bar);
  Selected font(dc.get(), g_status.font.get());
  SetBkColor(dc.get(), ColorPanel);
  SetTextColor(dc.get(), ColorStatusText);
  // Clear what an earlier, longer text left behind.
  RECT r = PartRect(bar, part);
  // The 1-pixel inset keeps the white frame that Paint draws around the part.
  RECT inner = r;
  InflateRect(&inner, -1, -1);
  FillRect(dc.get(), &inner, g_status.panel_brush.get());
  DrawProgramText(dc.get(), text, &r, DT_SINGLELINE | DT_VCENTER | align);
  SendMessageA(bar, SB_SETTEXTA, part, reinterpret_cast<LPARAM>(text.c_str()));
}

void Paint(HWND bar) {
  PaintDc dc(bar);
  // Fills any empty cache slots first, because the loops below read g_status.rects directly.
  for (int part = 0; part < kStatusParts; ++part) PartRect(bar, part);
  Selected brush(dc.get(), g_status.panel_brush.get());
  Selected pen(dc.get(), g_status.white_pen.get());
  Selected font(dc.get(), g_status.font.get());
  for (const RECT& r : g_status.rects)
    Rectangle(dc.get(), r.left, r.top, r.right, r.bottom);
  SetBkColor(dc.get(), ColorPanel);
  SetTextColor(dc.get(), ColorStatusText);
  for (int part = 0; part < kStatusParts; ++part) {
    std::string text = StatusFieldText(part);
    if (text.empty()) continue;
    // The file field is left-aligned so a path's start stays visible; every other part is centred.
    // Empty texts are skipped.
    UINT align = part == kFileField ? 0 : DT_CENTER;
    RECT r = g_status.rects[part];
    DrawProgramText(dc.get(), text, &r, DT_SINGLELINE | DT_VCENTER | align);
  }
}

LRESULT CALLBACK StatusBarProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  WNDPROC previous = PreviousProc(hwnd);
  switch (msg) {
    case WM_INITLOOK:
      g_status.font = CreateUiFont();
      g_status.panel_brush = SolidBrush(ColorPanel);
      g_status.white_pen = SolidPen(RGB(255, 255, 255));
      return 0;
    case WM_PAINT:
      Paint(hwnd);
      break;
    case WM_SIZE:
      // The parts move with the bar.
      g_status.rects = {};
      break;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK:
      // A click on the bar activates the main window and closes menus. It is not passed on, so the
      // native control never sees it.
      if (Windows().main) SetActiveWindow(Windows().main);
      HideMenuPopups();
      return 0;
    case WM_DESTROY:
      // Releases the drawing objects and clears the cache, so a later bar starts from WM_INITLOOK
      // with fresh rectangles.
      g_status.font.Reset();
      g_status.panel_brush.Reset();
      g_status.white_pen.Reset();
      g_status.rects = {};
      ForgetWindow(hwnd);
      break;
  }
  return CallWindowProcA(previous, hwnd, msg, wp, lp);
}

}  // namespace

HWND CreateStatusBar(HWND main) {
  HWND bar = CreateStatusWindowA(WS_CHILD | WS_VISIBLE | SBARS_TOOLTIPS,
                                 "StatusBar", main, kStatusBarId);
  if (!bar) return nullptr;
  Windows().status_bar = bar;
  InstallSubclass(bar, StatusBarProc);
  SendMessageA(bar, WM_INITLOOK, 0, 0);
  // The parts are set before the first PartRect, so the cached rectangle comes from the final
  // layout. Only part 0 is fetched now; the rest are fetched on first use.
  SendMessageA(bar, SB_SETPARTS, kStatusParts,
               reinterpret_cast<LPARAM>(kPartEdges));
  SendMessageA(bar, SB_SETBKCOLOR, 0, ColorPanel);
  PartRect(bar, kWebSite);
  MirrorTexts(bar);
  return bar;
}

std::string StatusFieldText(int part) {
  // The running flag selects the run fields or the idle texts; any other part number gives an
  // empty text. Example: idle with count 12 gives "Ready", "12" and an empty file field.
  switch (part) {
    case kWebSite:
      return WebSiteNote();
    case kFileLabel:
      return "Current File:";
    case kFileField:
      return g_status.running ? g_status.current_file : std::string();
    case kState:
      return g_status.running ? "Building..." : "Ready";
    case kCountLabel:
      return "File(s) Converted:";
    case kCount:
      return g_status.running ? g_status.count_text
                              : std::to_string(g_converted_count);
  }
  return {};
}

int ConvertedCount() { return g_converted_count; }

void SetConvertedCount(int count) {
  g_converted_count = count;
  if (HWND bar = Windows().status_bar) {
    // Mirrors only when idle, because during a run the control's texts hold the run fields written
    // by DrawField. The invalidate repaints from StatusFieldText in both cases.
    if (!g_status.running) MirrorTexts(bar);
    InvalidateRect(bar, nullptr, FALSE);
  }
}

void StatusShowBuildStart() {
  // Set before drawing, so StatusFieldText yields "Building..." and a blank count. The file field
  // is not redrawn here.
  g_status.running = true;
  g_status.current_file.clear();
  g_status.count_text.clear();
  DrawField(kState, StatusFieldText(kState), DT_CENTER);
  DrawField(kCount, StatusFieldText(kCount), DT_CENTER);
}

void StatusShowCurrentFile(const std::string& path) {
  // Stored so that a repaint during the run draws the path again.
  g_status.current_file = path;
  DrawField(kFileField, path, 0);
}

void StatusShowReadingText(const std::string& path, int page) {
  StatusShowCurrentFile(ReadingTextStatus(path, page));
}

void StatusShowConverted(int converted) {
  // Leaves g_converted_count alone, so after the run the idle count shows only what
  // SetConvertedCount last set.
  g_status.count_text = std::to_string(converted);
  DrawField(kCount, g_status.count_text, DT_CENTER);
}

void StatusShowIdle() {
  g_status.running = false;
  g_status.current_file.clear();
  g_status.count_text.clear();
  // After a run the bar is invalidated rather than drawn at once, and the mirrored texts return to
  // the idle ones.
  if (HWND bar = Windows().status_bar) {
    MirrorTexts(bar);
    InvalidateRect(bar, nullptr, FALSE);
  }
}

}  // namespace qb::ui
