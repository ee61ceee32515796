// The shared look: UI font, hover tracking, the skinned push buttons with
// their shared pens and marks, and the menu button states.
#include "ui/look_win.h"

#include <commctrl.h>

#include <cstring>
#include <map>
#include <vector>

#include "ui/frame_win.h"
#include "ui/ui_rules.h"

namespace qb::ui {

namespace {

std::string g_font_face;
// A negative height asks GDI for the character height rather than the cell height. The face stays
// empty until SetUiFont.
int g_font_height = -10;

// Every skinned window shares these pens. AcquireSkinObjects creates them once, and
// ReleaseSkinObjects drops them when the last user closes.
struct SkinObjects {
  Pen outline;
  Pen hot[4];
  Pen mark[4];
};
SkinObjects g_skin;

// Lists the control ids that get SkinButtonProc in windows of one class name.
struct SkinnedWindow {
  const char* class_name;
  std::vector<int> buttons;
};
// SkinTableOf compares these class names without regard to case.
const SkinnedWindow kSkinnedWindows[] = {
    {"Explorer", {1058}},
    {"PDFBUILDWINDOW",
     {9158, 1059, 1163, 10601, 1253, 12791, 12801, 12811, 12821}},
    {"PROJECTOPTIONS", {1369, 1370}},
    {"SETUPBASEDLG", {1121, 13221, 1223}},
};

// The last-pressed button of each window; kept while a dialog is closed.
std::map<int, bool>& Marks() {
  // Marks are keyed by control id alone, so ids must not repeat across the windows of
  // kSkinnedWindows, and in that table none do. One button per window starts marked.
  static std::map<int, bool> marks{
      {1058, true}, {9158, true}, {1370, true}, {1121, true}};
  return marks;
}
std::map<int, SkinAction>& Actions() {
  // Control id to the function Activate runs.
  static std::map<int, SkinAction> actions;
  return actions;
}

// A release acts only on the button that saw the press, so a release left
// over from a closed message box or dialog cannot fire it.
HWND g_mouse_armed = nullptr;
// Armed by a Space or Enter key-down and cleared when the button loses focus.
HWND g_key_armed = nullptr;

const std::vector<int>* SkinTableOf(HWND window) {
  // A class name longer than the buffer is cut short and matches nothing.
  char name[32] = {};
  GetClassNameA(window, name, sizeof(name));
  for (const SkinnedWindow& w : kSkinnedWindows)
    if (lstrcmpiA(name, w.class_name) == 0) return &w.buttons;
  return nullptr;
}

bool IsActivationKey(WPARAM key) { return key == VK_SPACE || key == VK_RETURN; }

RECT ShrunkClient(HWND hwnd) {
  RECT r;
  GetClientRect(hwnd, &r);
  InflateRect(&r, -GetSystemMetrics(SM_CXEDGE), -GetSystemMetrics(SM_CYEDGE));
  return r;
}

// Draws at once through a window DC, outside WM_PAINT. The next paint redraws the button from
// DrawSkinButton.
void DrawFrameNow(HWND hwnd, const FramePens& pens) {
  WindowDc dc(hwnd);
  DrawSkinFrame(dc.get(), ShrunkClient(hwnd), pens);
}

void Activate(HWND button) {
  // An id with no action, or an empty one, does nothing.
  auto it = Actions().find(GetDlgCtrlID(button));
  if (it != Actions().end() && it->second) it->second(button);
}

// Clears the mark of each other button of the same window and marks this one. Only buttons whose
// mark changed are repainted. Marks()[id] adds a false entry for an id not seen before.
void MoveMarkTo(HWND button) {
  HWND window = GetParent(button);
  int own = GetDlgCtrlID(button);
  if (const std::vector<int>* ids = SkinTableOf(window)) {
    for (int id : *ids) {
      if (id == own || !Marks()[id]) continue;
      Marks()[id] = false;
      if (HWND other = GetDlgItem(window, id))
        InvalidateRect(other, nullptr, FALSE);
    }
  }
  Marks()[own] = true;
  InvalidateRect(button, nullptr, FALSE);
}

LRESULT CALLBACK SkinButtonProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  WNDPROC previous = PreviousProc(hwnd);
  switch (msg) {
    case WM_INITLOOK:
      // Swallowed: the shared pens come from AcquireSkinObjects, so a button needs no setup of its
      // own.
      return 0;
    case WM_MOUSEMOVE:
      TrackHover(hwnd);
      // The default procedure never sees the move; TrackHover has to be called again after each
      // hover or leave.
      return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
      HideMenuPopups();
      MoveMarkTo(hwnd);
      // A right press does not arm the button, so a right click never activates it.
      if (msg != WM_RBUTTONDOWN) g_mouse_armed = hwnd;
      break;
    case WM_MOUSEHOVER:
      DrawFrameNow(hwnd, HotFramePens());
      return 0;
    case WM_MOUSELEAVE:
      // A marked button gets its mark frame back. An unmarked one is repainted so the hot frame
      // goes.
      if (SkinMark(GetDlgCtrlID(hwnd)))
        DrawFrameNow(hwnd, MarkFramePens());
      else
        InvalidateRect(hwnd, nullptr, FALSE);
      return 0;
    case WM_GETDLGCODE: {
      // In a dialog, WM_GETDLGCODE carries the pending message in lp, and lp may be null. A Space
      // or Enter key-down there arms the button just as WM_KEYDOWN does.
      const MSG* m = reinterpret_cast<const MSG*>(lp);
      if (m && m->message == WM_KEYDOWN && IsActivationKey(m->wParam))
        g_key_armed = hwnd;
      break;
    }
    case WM_KEYDOWN:
      if (IsActivationKey(wp)) g_key_armed = hwnd;
      break;
    case WM_KILLFOCUS:
      if (g_key_armed == hwnd) g_key_armed = nullptr;
      break;
    case WM_LBUTTONUP: {
      bool armed = g_mouse_armed == hwnd;
      // Every release disarms, so only a press and a release both on this button count.
      g_mouse_armed = nullptr;
      POINT pt;
      RECT r;
      GetCursorPos(&pt);
      // Compares the cursor's screen position at the time of handling against the window
      // rectangle.
      GetWindowRect(hwnd, &r);
      // Edges count as inside.
      if (armed && pt.x >= r.left && pt.x <= r.right && pt.y >= r.top &&
          pt.y <= r.bottom)
        Activate(hwnd);
      break;
    }
    case WM_KEYUP:
      if (IsActivationKey(wp)) {
        bool armed = g_key_armed == hwnd;
        g_key_armed = nullptr;
        if (armed) Activate(hwnd);
      }
      break;
    case WM_NCDESTROY:
      // A new window that gets the same handle value does not start armed.
      if (g_mouse_armed == hwnd) g_mouse_armed = nullptr;
      if (g_key_armed == hwnd) g_key_armed = nullptr;
      break;
  }
  return CallWindowProcA(previous, hwnd, msg, wp, lp);
}

FramePens PensOf(const Pen (&p)[4]) {
  return {p[0].get(), p[1].get(), p[2].get(), p[3].get()};
}

Pen FramePen(int width, COLORREF c) {
  // PS_INSIDEFRAME keeps a wide line inside the figure's bounds.
  return Pen(CreatePen(PS_INSIDEFRAME, width, c));
}

}  // namespace

void SetUiFont(const std::string& face, int height) {
  g_font_face = face;
  // Only fonts created after this call use the new face and height.
  g_font_height = height;
}
const std::string& UiFontFace() { return g_font_face; }
int UiFontHeight() { return g_font_height; }

LOGFONTA UiLogFont() {
  LOGFONTA lf{};
  lf.lfHeight = g_font_height;
  lf.lfWeight = FW_NORMAL;
  lf.lfCharSet = DEFAULT_CHARSET;
  // DEFAULT_CHARSET with OUT_TT_ONLY_PRECIS asks for a TrueType font. lstrcpynA cuts the face to
  // LF_FACESIZE, terminator included.
  lf.lfOutPrecision = OUT_TT_ONLY_PRECIS;
  lf.lfClipPrecision = CLIP_CHARACTER_PRECIS | CLIP_LH_ANGLES | CLIP_TT_ALWAYS;
  lf.lfQuality = DRAFT_QUALITY;
  lstrcpynA(lf.lfFaceName, g_font_face.c_str(), LF_FACESIZE);
  return lf;
}

Font CreateUiFont() {
  LOGFONTA lf = UiLogFont();
  return Font(CreateFontIndirectA(&lf));
}

void TrackHover(HWND control) {
  // sizeof, not a fixed 16: the structure is larger on 64-bit Windows and a
  // wrong size makes the call fail.
  static TRACKMOUSEEVENT tme{};
  // Hover tracking ends once a hover or leave message is posted, which is why each WM_MOUSEMOVE
  // calls this. A hover time of 3 ms makes WM_MOUSEHOVER come almost at once.
  tme.cbSize = sizeof(tme);
  tme.dwFlags = TME_HOVER | TME_LEAVE;
  tme.hwndTrack = control;
  tme.dwHoverTime = 3;
  _TrackMouseEvent(&tme);
}

void AcquireSkinObjects() {
  // outline doubles as the flag for "already made", so each window can call this and the first set
  // of pens stays.
  if (g_skin.outline) return;
  g_skin.outline = Pen(CreatePen(PS_INSIDEFRAME, 1, 0x00808080));
  g_skin.hot[0] = FramePen(3, 0x0058C4FA);
  g_skin.hot[1] = FramePen(3, 0x006ACAFB);
  g_skin.hot[2] = FramePen(2, 0x0079D2FC);
  g_skin.hot[3] = FramePen(2, 0x000097E5);
  g_skin.mark[0] = FramePen(3, 0x00FCC699);
  g_skin.mark[1] = FramePen(3, 0x00FCBDA2);
  g_skin.mark[2] = FramePen(2, 0x00FFC9A2);
  g_skin.mark[3] = FramePen(2, 0x00FFC9A2);
}

void ReleaseSkinObjects(HWND closing_window) {
  const WindowHandles& w = Windows();
  for (HWND user :
       {w.explorer, w.build_panel, w.project_options, w.sheet, w.page_paper,
        w.page_document_info, w.page_security, w.page_viewer_options,
        w.page_multipage, w.page_text_recognition})
    if (user && user != closing_window) return;
  g_skin = SkinObjects{};
}

bool SkinObjectsExist() { return static_cast<bool>(g_skin.outline); }
FramePens HotFramePens() { return PensOf(g_skin.hot); }
FramePens MarkFramePens() { return PensOf(g_skin.mark); }

void FillSkinGradient(HDC dc, const RECT& rect, bool strong) {
  // 64 brushes are made on each call. Each one-pixel row gets the one GradientBrushIndex picks for
  // its y, and an index of 64 or more leaves the row unfilled.
  Brush brushes[64];
  for (int k = 0; k < 64; ++k) {
    Rgb c = GradientBrushColor(k, strong);
    brushes[k] = SolidBrush(RGB(c.r, c.g, c.b));
  }
  int width = rect.right - rect.left;
  int height = rect.bottom - rect.top;
  for (int y = rect.top; y <= height + 2; ++y) {
    int k = GradientBrushIndex(y, height);
    if (k >= 64) continue;
    RECT row{rect.left, y, width + 2, y + 1};
    FillRect(dc, &row, brushes[k].get());
  }
}

void DrawSkinFrame(HDC dc, const RECT& r, const FramePens& pens) {
  POINT old;
  // Each edge has its own pen. The old pen and the old current position are put back at the end,
  // so the caller's DC state is unchanged.
  MoveToEx(dc, r.left, r.bottom - 1, &old);
  HGDIOBJ old_pen = SelectObject(dc, pens.left);
  LineTo(dc, r.left, r.top + 1);
  SelectObject(dc, pens.right);
  MoveToEx(dc, r.right - 1, r.bottom - 1, nullptr);
  LineTo(dc, r.right - 1, r.top);
  SelectObject(dc, pens.top);
  MoveToEx(dc, r.left - 1, r.top, nullptr);
  LineTo(dc, r.right - 1, r.top);
  SelectObject(dc, pens.bottom);
  MoveToEx(dc, r.left, r.bottom, nullptr);
  LineTo(dc, r.right - 1, r.bottom);
  SelectObject(dc, old_pen);
  MoveToEx(dc, old.x, old.y, nullptr);
}

void DrawSkinButton(const DRAWITEMSTRUCT& dis) {
  HDC dc = dis.hDC;
  // The caption is read into 15 bytes, so it keeps at most 14 characters.
  char text[15] = {};
  GetWindowTextA(dis.hwndItem, text, sizeof(text));
  {
    Selected pen(dc, g_skin.outline.get());
    Selected brush(dc, GetStockObject(WHITE_BRUSH));
    const RECT& r = dis.rcItem;
    // Layers, bottom up: a white rounded rectangle with the gray outline, the gradient inset by
    // the edge size, the hot frame when focused, the mark frame, then the text.
    RoundRect(dc, r.left, r.top, r.right, r.bottom, 5, 5);
  }
  bool focus = dis.itemState & ODS_FOCUS;
  // Focused, pressed and default buttons get the deeper gradient.
  bool strong = dis.itemState & (ODS_FOCUS | ODS_SELECTED | ODS_DEFAULT);
  bool pressed = dis.itemState & ODS_SELECTED;
  bool disabled = dis.itemState & ODS_DISABLED;
  RECT r = dis.rcItem;
  InflateRect(&r, -GetSystemMetrics(SM_CXEDGE), -GetSystemMetrics(SM_CYEDGE));
  FillSkinGradient(dc, r, strong);
  if (focus) DrawSkinFrame(dc, r, HotFramePens());
  if (SkinMark(static_cast<int>(dis.CtlID)))
    DrawSkinFrame(dc, r, focus ? HotFramePens() : MarkFramePens());

  HFONT font =
      reinterpret_cast<HFONT>(SendMessageA(dis.hwndItem, WM_GETFONT, 0, 0));
  Selected selected_font(dc, font);
  int len = lstrlenA(text);
  SIZE extent{};
  GetTextExtentPointA(dc, text, len, &extent);
  int old_mode = SetBkMode(dc, TRANSPARENT);
  // Centres the text: r from 4 to 84 and a text 30 wide give x = 44 - 15 = 29. A pressed button
  // moves it one pixel right and down.
  int x = (r.left + r.right) / 2 - extent.cx / 2;
  int y = (r.top + r.bottom) / 2 - extent.cy / 2;
  if (pressed) {
    ++x;
    ++y;
  }
  DrawStateA(dc, nullptr, nullptr, reinterpret_cast<LPARAM>(text), len, x, y, 0,
             0, DST_TEXT | (disabled ? DSS_DISABLED : 0));
  SetBkMode(dc, old_mode);
}

bool DrawSkinnedItem(LPARAM draw_item) {
  auto* dis = reinterpret_cast<DRAWITEMSTRUCT*>(draw_item);
  // False for anything that is not a skinned button, so the caller draws it.
  if (!dis || !IsSkinnedButton(dis->hwndItem)) return false;
  DrawSkinButton(*dis);
  SetBkMode(dis->hDC, TRANSPARENT);
  return true;
}

LRESULT FaceButtonColors(WPARAM dc, LPARAM button, HBRUSH face) {
  HDC hdc = reinterpret_cast<HDC>(dc);
  RECT r;
  GetClientRect(reinterpret_cast<HWND>(button), &r);
  FillRect(hdc, &r, face);
  SetBkColor(hdc, ColorFace);
  SetTextColor(hdc, RGB(0, 0, 0));
  // The face brush goes back as the message result; the caller keeps ownership of it.
  return reinterpret_cast<LRESULT>(face);
}

void InstallSkins(HWND window) {
  const std::vector<int>* ids = SkinTableOf(window);
  if (!ids) return;
  for (int id : *ids) {
    HWND button = GetDlgItem(window, id);
    // Missing ids and buttons already skinned are skipped, so a second call does not chain
    // SkinButtonProc onto itself.
    if (!button || IsSkinnedButton(button)) continue;
    InstallSubclass(button, SkinButtonProc);
    SendMessageA(button, WM_INITLOOK, 0, 0);
  }
}

bool IsSkinnedButton(HWND button) {
  // Judged by the current window procedure: a button subclassed again by other code no longer
  // counts.
  return button && reinterpret_cast<WNDPROC>(GetWindowLongPtrA(
                       button, GWLP_WNDPROC)) == SkinButtonProc;
}

bool SkinMark(int control_id) {
  auto it = Marks().find(control_id);
  return it != Marks().end() && it->second;
}

void SetSkinAction(int control_id, SkinAction action) {
  Actions()[control_id] = action;
}

void MenuItemLook::Create(COLORREF normal_border) {
  font_ = CreateUiFont();
  normal_brush_ = SolidBrush(ColorFace);
  hot_brush_ = SolidBrush(ColorHot);
  normal_pen_ = SolidPen(normal_border);
  hot_pen_ = SolidPen(ColorHotBorder);
}

// Assigning a default object deletes every owned font, brush and pen through GdiObject's move
// assignment.
void MenuItemLook::Destroy() { *this = MenuItemLook{}; }

void FillFramed(HDC dc, const RECT& rect, HBRUSH face, HPEN border) {
  FillRect(dc, &rect, face);
  Selected pen(dc, border);
  // NULL_BRUSH makes Rectangle draw only the border over the face just filled.
  Selected brush(dc, GetStockObject(NULL_BRUSH));
  Rectangle(dc, rect.left, rect.top, rect.right, rect.bottom);
}

void DrawFramedText(HDC dc, const RECT& rect, HBRUSH face, HPEN border,
                    COLORREF back, const char* text) {
  FillFramed(dc, rect, face, border);
  SetBkColor(dc, back);
  SetTextColor(dc, RGB(0, 0, 0));
  RECT r = rect;
  DrawTextA(dc, text, -1, &r, DT_SINGLELINE | DT_VCENTER | DT_CENTER);
}

void MenuItemLook::DrawFilled(HWND control, const char* text, HBRUSH face,
                              HPEN border, COLORREF back) const {
  WindowDc dc(control);
  RECT r;
  GetClientRect(control, &r);
  Selected font(dc.get(), font_.get());
  DrawFramedText(dc.get(), r, face, border, back, text);
}

void MenuItemLook::DrawNormal(HWND control, const char* text) const {
  DrawFilled(control, text, normal_brush_.get(), normal_pen_.get(), ColorFace);
}

void MenuItemLook::DrawHot(HWND control, const char* text) const {
  DrawFilled(control, text, hot_brush_.get(), hot_pen_.get(), ColorHot);
}

void MenuItemLook::DrawPressed(HWND control, const char* text) const {
  WindowDc dc(control);
  RECT r;
  GetClientRect(control, &r);
  Selected font(dc.get(), font_.get());
  // No fill or frame is drawn, only the text on an opaque hot-coloured background.
  SetBkMode(dc.get(), OPAQUE);
  SetBkColor(dc.get(), ColorHot);
  SetTextColor(dc.get(), RGB(0, 0, 0));
  DrawTextA(dc.get(), text, -1, &r, DT_SINGLELINE | DT_VCENTER | DT_CENTER);
}

void PanelBrushes::Create() {
  panel = SolidBrush(ColorPanel);
  face = SolidBrush(ColorFace);
}

void SetPanelRegion(HWND panel) {
  RECT w;
  GetWindowRect(panel, &w);
  // The region is in window coordinates and trims 2 pixels from each side. The system owns it once
  // SetWindowRgn succeeds.
  HRGN rgn = CreateRectRgn(2, 2, w.right - w.left - 2, w.bottom - w.top - 2);
  if (rgn && !SetWindowRgn(panel, rgn, TRUE)) DeleteObject(rgn);
}

void DrawPanelFrame(HWND panel) {
  // A window DC reaches the non-client area. PS_INSIDEFRAME keeps the three-border-wide pen inside
  // the window's outer edge.
  HDC dc = GetWindowDC(panel);
  RECT w;
  GetWindowRect(panel, &w);
  Pen frame(
      CreatePen(PS_INSIDEFRAME, 3 * GetSystemMetrics(SM_CXBORDER), ColorPanel));
  {
    Selected pen(dc, frame.get());
    Selected brush(dc, GetStockObject(NULL_BRUSH));
    Rectangle(dc, 0, 0, w.right - w.left, w.bottom - w.top);
  }
  ReleaseDC(panel, dc);
}

bool PanelColors(UINT msg, WPARAM wp, const PanelBrushes& brushes,
                 LRESULT* result) {
  HDC dc = reinterpret_cast<HDC>(wp);
  switch (msg) {
    case WM_CTLCOLORDLG:
      *result = reinterpret_cast<LRESULT>(brushes.panel.get());
      return true;
    case WM_CTLCOLOREDIT:
      SetBkColor(dc, ColorFace);
      SetTextColor(dc, RGB(0, 0, 0));
      *result = reinterpret_cast<LRESULT>(brushes.face.get());
      return true;
    case WM_CTLCOLORSTATIC:
      SetBkColor(dc, ColorPanel);
      SetTextColor(dc, RGB(0, 0, 0));
      *result = reinterpret_cast<LRESULT>(brushes.panel.get());
      return true;
  }
  return false;
}

}  // namespace qb::ui
