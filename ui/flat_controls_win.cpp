// Flat combo box, drop-down item tips and window snapping.
#include "ui/flat_controls_win.h"

#include <commctrl.h>

#include <map>
#include <string>

#include "ui/frame_win.h"
#include "ui/gdi_win.h"
#include "ui/look_win.h"
#include "ui/ui_rules.h"

namespace qb::ui {

namespace {

// Per-combo state, kept in Combos() under the combo's handle. hot is true from the first
// WM_MOUSEHOVER until WM_MOUSELEAVE, and panel_pen is made again on each WM_INITLOOK.
struct ComboState {
  bool hot = false;
  Pen panel_pen;
};
// A function-local static, so the map exists on first use whatever the order of static
// initialisation. InstallFlatCombo adds entries and WM_DESTROY removes them.
std::map<HWND, ComboState>& Combos() {
  static std::map<HWND, ComboState> combos;
  return combos;
}

// State for one drop-down list, kept under the list's handle. combo owns the tooltip tool.
// last_item is the last hovered index, and -1 means none yet. tool_added tells SetControlTip
// whether to add the tool or update it.
struct ListState {
  HWND combo = nullptr;
  int last_item = -1;
  bool tool_added = false;
};
std::map<HWND, ListState>& Lists() {
  static std::map<HWND, ListState> lists;
  return lists;
}

// While this is null, SnapWindowRect asks MonitorWorkArea.
WorkAreaQuery g_work_area = nullptr;

// Returns null when the combo has no edit child or the query fails.
HWND EditOf(HWND combo) {
  COMBOBOXINFO info{};
  info.cbSize = sizeof(info);
  return GetComboBoxInfo(combo, &info) ? info.hwndItem : nullptr;
}

// Every side moves in by the same amount. With by 1, a 100x20 client area gives {1, 1, 99, 19}.
RECT Shrunk(HWND hwnd, int by) {
  RECT r;
  GetClientRect(hwnd, &r);
  InflateRect(&r, -by, -by);
  return r;
}

// Clips the combo to its client area less a one-pixel rim. Once SetWindowRgn succeeds the system
// owns the region, so it is deleted here only on failure.
void SetFlatRegion(HWND combo) {
  RECT r = Shrunk(combo, 1);
  HRGN rgn = CreateRectRgn(r.left, r.top, r.right, r.bottom);
  if (!rgn) {
    MessageBoxA(nullptr, "Error", "CreateRectRgn Failed.", MB_OK);
    return;
  }
  if (!SetWindowRgn(combo, rgn, TRUE)) {
    DeleteObject(rgn);
    MessageBoxA(nullptr, "Error", "SetWindowRgn Failed.", MB_OK);
  }
}

// The two top corners sit in the button at y 9 and the apex at y 13. All three vertices start
// blue; when not hot the first one is made black, so GradientFill shades from it instead of
// filling flat.
void DrawTriangle(HDC dc, const RECT& button, bool hot) {
  int thumb = GetSystemMetrics(SM_CXHTHUMB);
  TRIVERTEX v[3] = {};
  v[0].x = button.left + 5;
  v[0].y = 9;
  v[1].x = button.right - 4;
  v[1].y = 9;
  v[2].x = button.left + thumb / 2;
  v[2].y = 13;
  for (int i = 0; i < 3; ++i) v[i].Blue = 0xFF00;
  if (!hot) v[0].Blue = 0;
  GRADIENT_TRIANGLE t{0, 1, 2};
  GradientFill(dc, v, 3, &t, 1, GRADIENT_FILL_TRIANGLE);
}

// The right-hand strip of r, as wide as the system thumb width.
RECT DropButton(const RECT& r) {
  RECT b = r;
  b.left = r.right - GetSystemMetrics(SM_CXHTHUMB);
  return b;
}

// A handle missing from Combos() is passed straight to the previous procedure. previous is read
// first, so it is still at hand after WM_DESTROY has erased the entry.
LRESULT CALLBACK FlatComboProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  WNDPROC previous = PreviousProc(hwnd);
  auto it = Combos().find(hwnd);
  if (it == Combos().end()) return CallWindowProcA(previous, hwnd, msg, wp, lp);
  ComboState& s = it->second;
  switch (msg) {
    case WM_INITLOOK:
      // Move assignment deletes the pen made by any earlier WM_INITLOOK.
      s.panel_pen = SolidPen(ColorPanel);
      return 0;
    case WM_PAINT: {
      // The combo paints first. The edit text is read before DrawFlatCombo draws over the frame,
      // and when not hot it is written back and the selection reset.
      CallWindowProcA(previous, hwnd, msg, wp, lp);
      HWND edit = EditOf(hwnd);
      std::string text = edit ? ControlText(edit) : std::string();
      DrawFlatCombo(hwnd, s.hot);
      if (!s.hot && edit) {
        SetWindowTextA(edit, text.c_str());
        SendMessageA(edit, EM_SETSEL, 0, static_cast<LPARAM>(0xFFFF0000u));
      }
      return 0;
    }
    case WM_SIZE:
      // The region is built from the client size, so each resize rebuilds it.
      SetFlatRegion(hwnd);
      break;
    case WM_MOUSEMOVE:
      // Tracking has to be asked for again after each hover or leave. The edit is repainted so it
      // keeps up with the frame.
      TrackHover(hwnd);
      if (HWND edit = EditOf(hwnd)) InvalidateRect(edit, nullptr, TRUE);
      break;
    case WM_MOUSEHOVER:
      if (!s.hot) {
        DrawFlatCombo(hwnd, true);
        // Only the area two pixels in is invalidated, which leaves the outline just drawn at inset
        // 1 out of the repaint.
        RECT r = Shrunk(hwnd, 2);
        InvalidateRect(hwnd, &r, FALSE);
        s.hot = true;
      }
      return 0;
    case WM_MOUSELEAVE: {
      DrawFlatCombo(hwnd, false);
      RECT r = Shrunk(hwnd, 2);
      InvalidateRect(hwnd, &r, FALSE);
      s.hot = false;
      if (HWND edit = EditOf(hwnd)) InvalidateRect(edit, nullptr, TRUE);
      return 0;
    }
    case WM_LBUTTONDOWN: {
      // The default handling runs first. Then the menu popups close, the list is forced open and
      // the triangle is drawn in its not-hot colours.
      LRESULT result = CallWindowProcA(previous, hwnd, msg, wp, lp);
      HideMenuPopups();
      SendMessageA(hwnd, CB_SHOWDROPDOWN, TRUE, 0);
      WindowDc dc(hwnd);
      DrawTriangle(dc.get(), DropButton(Shrunk(hwnd, 1)), false);
      return result;
    }
    case WM_LBUTTONDBLCLK:
    // Returning 0 keeps these clicks from the combo's own procedure; they only close the menu
    // popups.
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK:
      HideMenuPopups();
      return 0;
    case WM_DESTROY:
      // The iterator is not used after this. The message still reaches the previous procedure
      // through the call below.
      Combos().erase(it);
      break;
  }
  return CallWindowProcA(previous, hwnd, msg, wp, lp);
}

}  // namespace

// The entry is created before subclassing, so FlatComboProc knows the box when WM_INITLOOK
// arrives. operator[] keeps any state already there.
void InstallFlatCombo(HWND combo) {
  Combos()[combo];
  InstallSubclass(combo, FlatComboProc);
  SendMessageA(combo, WM_INITLOOK, 0, 0);
  SetFlatRegion(combo);
}

// Returns false for a handle never installed or already destroyed.
bool FlatComboHot(HWND combo) {
  auto it = Combos().find(combo);
  return it != Combos().end() && it->second.hot;
}

// Pens and brushes are made on every call and deleted on return. The hot state picks the outline
// pen and the button's face brush.
void DrawFlatCombo(HWND combo, bool hot) {
  Brush panel = SolidBrush(ColorPanel);
  Brush hot_brush = SolidBrush(ColorHot);
  Pen white = SolidPen(RGB(255, 255, 255));
  Pen border = SolidPen(ColorHotBorder);
  WindowDc dc(combo);
  RECT r = Shrunk(combo, 1);
  {
    Selected pen(dc.get(), hot ? border.get() : white.get());
    Selected brush(dc.get(), GetStockObject(WHITE_BRUSH));
    Rectangle(dc.get(), r.left, r.top, r.right, r.bottom);
    Selected face(dc.get(), hot ? hot_brush.get() : panel.get());
    RECT b = DropButton(r);
    Rectangle(dc.get(), b.left, b.top, b.right, b.bottom);
  }
  DrawTriangle(dc.get(), DropButton(r), hot);
}

// Does nothing when the query fails or the combo has no list. The list is registered before its
// subclass is installed, so ListItemTooltip finds it from the first message.
void InstallListItemTooltip(HWND combo) {
  COMBOBOXINFO info{};
  info.cbSize = sizeof(info);
  if (!GetComboBoxInfo(combo, &info) || !info.hwndList) return;
  Lists()[info.hwndList].combo = combo;
  InstallSubclass(info.hwndList, ListItemTooltip);
}

LRESULT CALLBACK ListItemTooltip(HWND list, UINT msg, WPARAM wp, LPARAM lp) {
  WNDPROC previous = PreviousProc(list);
  auto it = Lists().find(list);
  if (it != Lists().end()) {
    ListState& s = it->second;
    switch (msg) {
      case WM_MOUSEMOVE:
        TrackHover(list);
        break;
      case WM_LBUTTONDOWN:
      case WM_RBUTTONDOWN:
        HideMenuPopups();
        break;
      case WM_MOUSEHOVER: {
        POINT p;
        GetCursorPos(&p);
        ScreenToClient(list, &p);
        LRESULT hit =
            SendMessageA(list, LB_ITEMFROMPOINT, 0, MAKELPARAM(p.x, p.y));
        // The high word is set when the point lies outside the list's client area; no tip is shown
        // then.
        if (HIWORD(hit) != 0) break;
        int item = LOWORD(hit);
        // Moving to another item pops the tip on show, so the new text starts a fresh tip.
        if (item != s.last_item) {
          s.last_item = item;
          if (HWND tip = Windows().tooltip) SendMessageA(tip, TTM_POP, 0, 0);
        }
        // Fetched on every hover: an entry added to the sorted box moves
        // the others, so the same index can name another path.
        // Sized by the item's real length: paths can be long.
        int n = static_cast<int>(SendMessageA(list, LB_GETTEXTLEN, item, 0));
        // LB_ERR is negative. One extra byte holds the terminator: a text of 40 characters gets 41
        // bytes, and c_str stops at the trailing NUL.
        if (n < 0) break;
        std::string text(n + 1, '\0');
        SendMessageA(list, LB_GETTEXT, item,
                     reinterpret_cast<LPARAM>(text.data()));
        SetControlTip(s.combo, list, text.c_str(), &s.tool_added);
        break;
      }
      case WM_DESTROY:
        // The tool is removed under the owner and id it was added with: the combo, and the list
        // handle as uId.
        if (s.tool_added && Windows().tooltip) {
          TOOLINFOA ti{};
          ti.cbSize = kToolInfoSize;
          ti.hwnd = s.combo;
          ti.uId = reinterpret_cast<UINT_PTR>(list);
          SendMessageA(Windows().tooltip, TTM_DELTOOLA, 0,
                       reinterpret_cast<LPARAM>(&ti));
        }
        Lists().erase(it);
        break;
    }
  }
  return CallWindowProcA(previous, list, msg, wp, lp);
}

// Returns without effect while no shared tooltip window exists.
void SetControlTip(HWND owner, HWND control, const std::string& text,
                   bool* added) {
  HWND tip = Windows().tooltip;
  if (!tip) return;
  // lpszText takes a non-const pointer, so the text goes through a local copy.
  std::string copy = text;
  TOOLINFOA ti{};
  ti.cbSize = kToolInfoSize;
  // TTF_IDISHWND makes uId the control's handle. TTF_SUBCLASS lets the tooltip watch that
  // control's mouse messages itself.
  ti.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
  ti.hwnd = owner;
  ti.uId = reinterpret_cast<UINT_PTR>(control);
  ti.hinst = Windows().instance;
  ti.lpszText = copy.data();
  // The first call adds the tool and later calls only change its text, because *added is set
  // afterwards.
  SendMessageA(tip, *added ? TTM_UPDATETIPTEXTA : TTM_ADDTOOLA, 0,
               reinterpret_cast<LPARAM>(&ti));
  *added = true;
}

bool MonitorWorkArea(const RECT& window, RECT* work) {
  MONITORINFO info{};
  info.cbSize = sizeof(info);
  // MONITOR_DEFAULTTONEAREST finds a monitor even for a rectangle on no screen, so false comes
  // only from a failed lookup.
  HMONITOR monitor = MonitorFromRect(&window, MONITOR_DEFAULTTONEAREST);
  if (!monitor || !GetMonitorInfoA(monitor, &info)) return false;
  *work = info.rcWork;
  return true;
}

void SetWorkAreaQuery(WorkAreaQuery query) { g_work_area = query; }

void SnapWindowRect(RECT* rect) {
  // The monitor the window is dragged on: on the primary one's area a window
  // on a second monitor would be pulled back to the first.
  RECT w;
  // The work area is tried in order from the query, then the primary monitor's work area, then the
  // full-screen size measured from the origin.
  if (!(g_work_area ? g_work_area : MonitorWorkArea)(*rect, &w) &&
      !SystemParametersInfoA(SPI_GETWORKAREA, 0, &w, 0))
    w = {0, 0, GetSystemMetrics(SM_CXFULLSCREEN),
         GetSystemMetrics(SM_CYFULLSCREEN)};
  // m stays all zero when there is no main window.
  RECT m{};
  if (Windows().main) GetWindowRect(Windows().main, &m);
  Box r = SnapBox({rect->left, rect->top, rect->right, rect->bottom},
                  {w.left, w.top, w.right, w.bottom},
                  {m.left, m.top, m.right, m.bottom});
  *rect = {r.left, r.top, r.right, r.bottom};
}

}  // namespace qb::ui
