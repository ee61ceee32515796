// The PDF Settings sheet: the tab strip on the left, the six pages placed
// over its right-hand part, and Ok, Cancel and Apply.
#include "dialogs/settings_sheet_win.h"

#include <memory>
#include <string>
#include <type_traits>

#include "dialogs/page_look_win.h"
#include "dialogs/settings_pages_win.h"
#include "resources/resource.h"
#include "ui/frame_win.h"
#include "ui/gdi_win.h"
#include "ui/look_win.h"

namespace qb::dialogs {

namespace {

using ui::WindowHandles;
using ui::Windows;

// Background of the icon strip, filled over its whole client area on each paint.
constexpr COLORREF kStripColor = 0x00E3DFE0;
// Each row's tab_top in kPages steps by 23, leaving 3 pixels between tabs of height kTabHeight.
constexpr int kTabLeft = 34, kTabHeight = 20;
constexpr int kStripLeft = 10, kStripTop = 6;

struct PageRow {
  const char* template_name;
  HWND WindowHandles::*handle;
  int tab_id;
  int tab_top;
  const char* tab_text;
  const char* label;
  const char* icon;  // in the strip beside the tab; null for none
  const char* icon_failure;
  void (*load)(HWND page);
  bool (*commit)(HWND page);
};

// In tab order.
const PageRow kPages[] = {
    {"PAPERSETUP", &WindowHandles::page_paper, IDC_TAB_PAPER, 6, "Paper",
     "Paper                        ", "IconSetupPaper",
     "hIconSetupPaper Failed", LoadPaperPage, CommitPaperPage},
    {"DOCUMENTINFO", &WindowHandles::page_document_info, IDC_TAB_DOCUMENT_INFO,
     29, "Document Info", "Document Info          ", "IconSetupDocInfo",
     "hIconSetupDocInfo Failed", LoadDocumentInfoPage, CommitDocumentInfoPage},
    {"COMPRESSION", &WindowHandles::page_multipage, IDC_TAB_MULTIPAGE, 52,
     "Compression", "Multi-page Image      ", nullptr, nullptr,
     LoadMultipagePage, CommitMultipagePage},
    {"SECURITY", &WindowHandles::page_security, IDC_TAB_SECURITY, 75,
     "Security", "Security                    ", "IconSetupSecurity",
     "hIconSetupSecurity Failed", LoadSecurityPage, CommitSecurityPage},
    {"VIEWEROPTIONS", &WindowHandles::page_viewer_options,
     IDC_TAB_VIEWER_OPTIONS, 98, "ViewerOptions", "Viewer Options         ",
     "IconSetupViewerOptions", "hIconSetupViewerOptions Failed",
     LoadViewerOptionsPage, CommitViewerOptionsPage},
    {"TEXTRECOGNITION", &WindowHandles::page_text_recognition,
     IDC_TAB_TEXT_RECOGNITION, 121, "Text Recognition",
     "Text Recognition      ", "IconSetupText", "hIconSetupText Failed",
     LoadTextRecognitionPage, CommitTextRecognitionPage},
};
// Must equal the number of kPages rows; the loops and the icons array use it as their bound.
constexpr int kPageCount = 6;
// Security first: a refused password stops Ok before anything else is
// stored. Text Recognition, the other page that can refuse, next.
const int kCommitOrder[] = {3, 5, 1, 4, 2, 0};
const int kDestroyOrder[] = {5, 2, 4, 3, 1, 0};

// Lets Icon own an HICON from LoadImageA and release it with DestroyIcon when SheetObjects is
// dropped.
struct IconDeleter {
  void operator()(std::remove_pointer_t<HICON>* icon) const {
    DestroyIcon(icon);
  }
};
using Icon = std::unique_ptr<std::remove_pointer_t<HICON>, IconDeleter>;

// What the sheet draws with, plus which page is shown and which tab took a press (-1 for none).
// Made in CreateControls on WM_CREATE and dropped on WM_DESTROY, so the drawing paths check
// g_sheet before use.
struct SheetObjects {
  ui::Font font;
  ui::Pen frame_pen, hot_border_pen, face_pen;
  ui::Brush face, hot;
  Icon icons[kPageCount];
  HWND strip = nullptr;
  int current = 0;
  int pressed = -1;
};
std::unique_ptr<SheetObjects> g_sheet;

HWND PageWindow(int i) { return Windows().*kPages[i].handle; }

// Maps a tab window to its kPages row through its control id; -1 for any other window, which the
// callers treat as not a tab.
int TabIndex(HWND tab) {
  int id = GetDlgCtrlID(tab);
  for (int i = 0; i < kPageCount; ++i)
    if (kPages[i].tab_id == id) return i;
  return -1;
}

// The band of the strip beside a tab, in strip coordinates.
RECT StripBand(int i) {
  // Strip coordinates start at kStripTop in the sheet, so each tab's top is shifted up by it:
  // Paper at 6 gives the band 0 to 20, Document Info at 29 gives 23 to 43.
  int top = kPages[i].tab_top - kStripTop;
  return RECT{0, top, 23, top + kTabHeight};
}

// A row without an icon name draws nothing; one whose icon failed to load or to draw puts up its
// failure text in a message box instead.
void DrawStripIcon(HDC dc, int i) {
  if (!kPages[i].icon) return;
  HICON icon = g_sheet ? g_sheet->icons[i].get() : nullptr;
  if (!icon || !DrawIconEx(dc, 4, StripBand(i).top + 3, icon, 16, 16, 0,
                           nullptr, DI_NORMAL))
    MessageBoxA(Windows().sheet, kPages[i].icon_failure, "Error", MB_ICONERROR);
}

void DrawTabLabel(HDC dc, HWND tab, COLORREF back) {
  int i = TabIndex(tab);
  if (i < 0 || !g_sheet) return;
  RECT r;
  GetClientRect(tab, &r);
  ui::Selected font(dc, g_sheet->font.get());
  SetBkColor(dc, back);
  SetTextColor(dc, RGB(0, 0, 0));
  // The trailing blanks move the words left of centre; with a wider font
  // they give way before the words would be cut.
  std::string label = kPages[i].label;
  // Trimming stops at the first non-blank or at a single character, and also when measuring fails.
  SIZE extent{};
  while (label.size() > 1 && label.back() == ' ' &&
         GetTextExtentPoint32A(dc, label.c_str(),
                               static_cast<int>(label.size()), &extent) &&
         extent.cx > r.right - r.left)
    label.pop_back();
  DrawTextA(dc, label.c_str(), -1, &r, DT_SINGLELINE | DT_VCENTER | DT_CENTER);
}

// Fills and frames the whole tab hot or plain, then draws the label on the same background colour
// so the text leaves no box of another colour.
void DrawTabFace(HDC dc, HWND tab, bool hot) {
  if (!g_sheet) return;
  RECT r;
  GetClientRect(tab, &r);
  ui::FillFramed(dc, r, hot ? g_sheet->hot.get() : g_sheet->face.get(),
                 hot ? g_sheet->hot_border_pen.get() : g_sheet->face_pen.get());
  DrawTabLabel(dc, tab, hot ? ui::ColorHot : ui::ColorFace);
}

// Redraws only the label on the hot background through a window DC, outside any WM_PAINT.
void RedrawLabelHot(HWND tab) {
  ui::WindowDc dc(tab);
  DrawTabLabel(dc.get(), tab, ui::ColorHot);
}

// Hides every other page before showing the chosen one, skipping pages that were never created;
// activating the sheet afterwards keeps the sheet, not the page, the active window.
void ShowPage(int index) {
  for (int i = 0; i < kPageCount; ++i)
    if (i != index && PageWindow(i)) ShowWindow(PageWindow(i), SW_HIDE);
  if (HWND page = PageWindow(index)) ShowWindow(page, SW_SHOWNORMAL);
  g_sheet->current = index;
  SetActiveWindow(Windows().sheet);
}

// Tabs draw themselves: hover paints the tab hot and lights its strip band, leaving restores both,
// and a click switches pages only on release. Messages not handled here go to the procedure the
// subclass replaced.
LRESULT CALLBACK TabProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  int i = TabIndex(hwnd);
  switch (msg) {
    case ui::WM_INITLOOK:
      return 0;
    case WM_MOUSEMOVE:
      // Asks for hover and leave notices, which the next two cases depend on.
      ui::TrackHover(hwnd);
      return 0;
    case WM_MOUSEHOVER: {
      ui::WindowDc dc(hwnd);
      DrawTabFace(dc.get(), hwnd, true);
      if (g_sheet && i >= 0 && kPages[i].icon) {
        ui::WindowDc strip(g_sheet->strip);
        RECT band = StripBand(i);
        FillRect(strip.get(), &band, g_sheet->hot.get());
        DrawStripIcon(strip.get(), i);
      }
      return 0;
    }
    case WM_MOUSELEAVE: {
      ui::WindowDc dc(hwnd);
      DrawTabFace(dc.get(), hwnd, false);
      if (g_sheet && i >= 0) {
        RECT band = StripBand(i);
        // The band is invalidated rather than drawn here, so StripProc's WM_PAINT restores the
        // strip colour and the icon.
        InvalidateRect(g_sheet->strip, &band, TRUE);
      }
      return 0;
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK:
      // Any press hides popups and moves focus to the sheet, even one that will not change pages.
      ui::HideMenuPopups();
      SetFocus(Windows().sheet);
      RedrawLabelHot(hwnd);
      if (g_sheet) g_sheet->pressed = i;
      return 0;
    case WM_LBUTTONUP:
      // Switches only when the recorded press was on this same tab; a release after a press on
      // another tab only clears pressed.
      if (g_sheet && i >= 0 && g_sheet->pressed == i) {
        RedrawLabelHot(hwnd);
        ShowPage(i);
      }
      if (g_sheet) g_sheet->pressed = -1;
      return 0;
    case WM_RBUTTONUP:
      return 0;
  }
  return CallWindowProcA(ui::PreviousProc(hwnd), hwnd, msg, wp, lp);
}

// The strip paints its whole client area on WM_PAINT, so WM_ERASEBKGND reports the erase as done
// and no separate erase happens.
LRESULT CALLBACK StripProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case ui::WM_INITLOOK:
      return 0;
    case WM_PAINT: {
      ui::PaintDc dc(hwnd);
      RECT r;
      GetClientRect(hwnd, &r);
      ui::Brush back = ui::SolidBrush(kStripColor);
      FillRect(dc.get(), &r, back.get());
      for (int i = 0; i < kPageCount; ++i) DrawStripIcon(dc.get(), i);
      return 0;
    }
    case WM_ERASEBKGND:
      return 1;
  }
  return CallWindowProcA(ui::PreviousProc(hwnd), hwnd, msg, wp, lp);
}

// Runs on the sheet's WM_CREATE: makes the drawing objects, loads the 16 by 16 strip icons (a
// failed load leaves the slot empty until DrawStripIcon reports it), then creates the strip and
// one owner-drawn button per kPages row. Each subclassed window is sent WM_INITLOOK right after
// its subclass is installed.
void CreateControls(HWND sheet) {
  g_sheet = std::make_unique<SheetObjects>();
  g_sheet->font = ui::CreateUiFont();
  g_sheet->frame_pen = ui::SolidPen(ui::ColorFrame);
  g_sheet->hot_border_pen = ui::SolidPen(ui::ColorHotBorder);
  g_sheet->face_pen = ui::SolidPen(ui::ColorFace);
  g_sheet->face = ui::SolidBrush(ui::ColorFace);
  g_sheet->hot = ui::SolidBrush(ui::ColorHot);
  HINSTANCE instance = Windows().instance;
  for (int i = 0; i < kPageCount; ++i)
    if (kPages[i].icon)
      g_sheet->icons[i].reset(static_cast<HICON>(
          LoadImageA(instance, kPages[i].icon, IMAGE_ICON, 16, 16, 0)));

  RECT client;
  GetClientRect(sheet, &client);
  g_sheet->strip = CreateWindowExA(
      0, "static", "", WS_CHILD | WS_VISIBLE, kStripLeft, kStripTop, 23, 361,
      sheet, reinterpret_cast<HMENU>(IDC_ICON_STRIP), instance, nullptr);
  ui::InstallSubclass(g_sheet->strip, StripProc);
  SendMessageA(g_sheet->strip, ui::WM_INITLOOK, 0, 0);
  for (const PageRow& row : kPages) {
    HWND tab = CreateWindowExA(
        0, "button", row.tab_text,
        WS_CHILD | WS_VISIBLE | BS_FLAT | BS_OWNERDRAW, kTabLeft, row.tab_top,
        client.right - 493, kTabHeight, sheet,
        reinterpret_cast<HMENU>(static_cast<INT_PTR>(row.tab_id)), instance,
        nullptr);
    ui::InstallSubclass(tab, TabProc);
    SendMessageA(tab, ui::WM_INITLOOK, 0, 0);
  }
}

// Draws the frame around the tab column and separator lines in gaps between tab rows, such as y 27
// between Paper (6 to 26) and Document Info (29 to 49).
void PaintSheet(HWND sheet) {
  ui::PaintDc dc(sheet);
  if (!g_sheet) return;
  RECT client;
  GetClientRect(sheet, &client);
  ui::Selected pen(dc.get(), g_sheet->frame_pen.get());
  ui::Selected brush(dc.get(), g_sheet->face.get());
  Rectangle(dc.get(), 8, 4, client.right - 445, 369);
  for (int y : {27, 73, 96, 119}) {
    MoveToEx(dc.get(), 37, y, nullptr);
    LineTo(dc.get(), client.right - 450, y);
  }
}

POINT SheetClientOrigin() {
  POINT p{0, 0};
  ClientToScreen(Windows().sheet, &p);
  return p;
}

// Pages are moved in screen coordinates, 156 right and 3 down from the sheet's client origin,
// which is why WM_MOVE places them again to keep them over the sheet.
void PlacePage(HWND page) {
  POINT o = SheetClientOrigin();
  MoveWindow(page, o.x + 156, o.y + 3, 430, 365, TRUE);
}

// Pages go first, in kDestroyOrder, then the sheet, whose WM_DESTROY drops g_sheet; focus then
// returns to the main window.
void DestroySheet() {
  for (int i : kDestroyOrder)
    if (HWND page = PageWindow(i)) DestroyWindow(page);
  if (HWND sheet = Windows().sheet) DestroyWindow(sheet);
  if (HWND main = Windows().main) SetFocus(main);
}

bool CommitPage(int i) {
  // A page that is gone has nothing to commit.
  HWND page = PageWindow(i);
  return !page || kPages[i].commit(page);
}

// Stops at the first refusal and leaves the sheet open, with the refused page's box shown; pages
// committed before it stay stored. The sheet is destroyed only when every page accepts.
void PressOk(HWND) {
  for (int i : kCommitOrder)
    if (!CommitPage(i)) return;
  DestroySheet();
}

void PressCancel(HWND) { DestroySheet(); }

// Commits only the page now shown; accepted or refused, the sheet stays open.
void PressApply(HWND) {
  if (g_sheet) CommitPage(g_sheet->current);
}

}  // namespace

void CloseSettingsSheet() {
  if (Windows().sheet) DestroySheet();
}

// An open sheet is only shown and focused, so edits left in it stay and nothing is reloaded from
// the record.
void OpenPdfSettingsSheet() {
  WindowHandles& w = Windows();
  if (w.sheet) {
    ShowWindow(w.sheet, SW_SHOWNORMAL);
    SetFocus(w.sheet);
    return;
  }
  if (!w.main) return;
  POINT p{0, 0};
  ClientToScreen(w.main, &p);
  HWND sheet =
      CreateDialogParamA(w.instance, "SETUPBASEDLG", w.main, nullptr, 0);
  if (!sheet) return;
  // Recorded before the pages are made, because PlacePage finds the sheet's position through
  // Windows().sheet.
  w.sheet = sheet;
  MoveWindow(sheet, p.x + 90, p.y + 50, 600, 430, TRUE);
  SetWindowPos(sheet, HWND_TOPMOST, p.x + 90, p.y + 50, 600, 430,
               SWP_SHOWWINDOW);
  ui::SetSkinAction(IDC_SHEET_OK, PressOk);
  ui::SetSkinAction(IDC_SHEET_CANCEL, PressCancel);
  ui::SetSkinAction(IDC_SHEET_APPLY, PressApply);
  ui::InstallSkins(sheet);
  for (int i = 0; i < kPageCount; ++i) {
    HWND page = CreateDialogParamA(w.instance, kPages[i].template_name, sheet,
                                   nullptr, 0);
    // A page whose template fails is left out: its tab still exists, ShowPage then shows nothing
    // for it and CommitPage counts it as accepted.
    if (!page) continue;
    w.*kPages[i].handle = page;
    PlacePage(page);
    ShowWindow(page, i == 0 ? SW_SHOWNORMAL : SW_HIDE);
    // Each page is placed and loaded right after creation; only page 0 starts visible, which
    // matches current being set to 0 below.
    kPages[i].load(page);
    SetActiveWindow(sheet);
  }
  if (g_sheet) g_sheet->current = 0;
}

LRESULT CALLBACK SettingsSheetProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  LRESULT result = 0;
  // The shared floating-dialog messages come first; any it handles never reach the cases below.
  if (HandleFloatingDialogMessage(hwnd, msg, wp, lp, CloseSettingsSheet,
                                  &result))
    return result;
  switch (msg) {
    // After CreateControls the message still goes on to DefDlgProcA.
    case WM_CREATE:
      CreateControls(hwnd);
      break;
    case WM_DESTROY:
      g_sheet.reset();
      break;
    case WM_PAINT:
      PaintSheet(hwnd);
      return 0;
    case WM_DRAWITEM: {
      auto* dis = reinterpret_cast<DRAWITEMSTRUCT*>(lp);
      // Only the tab buttons are drawn here; other owner-drawn items go on to DefDlgProcA.
      if (dis && TabIndex(dis->hwndItem) >= 0) {
        DrawTabFace(dis->hDC, dis->hwndItem, false);
        return TRUE;
      }
      break;
    }
    case WM_CTLCOLORDLG:
      // The dialog is painted with its window class's background brush.
      return GetClassLongPtrA(hwnd, GCLP_HBRBACKGROUND);
    case WM_MOVE:
      for (int i = 0; i < kPageCount; ++i)
        if (HWND page = PageWindow(i)) PlacePage(page);
      break;
  }
  return DefDlgProcA(hwnd, msg, wp, lp);
}

}  // namespace qb::dialogs
