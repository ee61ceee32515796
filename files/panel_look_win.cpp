#include "files/panel_look_win.h"

#include "shell/frame_win.h"
#include "shell/look_win.h"

namespace qb::files {

void PanelBrushes::Create() {
  panel = shell::SolidBrush(shell::ColorPanel);
  face = shell::SolidBrush(shell::ColorFace);
}

void SetPanelRegion(HWND panel) {
  RECT w;
  GetWindowRect(panel, &w);
  HRGN rgn = CreateRectRgn(2, 2, w.right - w.left - 2, w.bottom - w.top - 2);
  if (rgn && !SetWindowRgn(panel, rgn, TRUE)) DeleteObject(rgn);
}

void DrawPanelFrame(HWND panel) {
  HDC dc = GetWindowDC(panel);
  RECT w;
  GetWindowRect(panel, &w);
  shell::Pen frame(CreatePen(PS_INSIDEFRAME, 3 * GetSystemMetrics(SM_CXBORDER),
                             shell::ColorPanel));
  {
    shell::Selected pen(dc, frame.get());
    shell::Selected brush(dc, GetStockObject(NULL_BRUSH));
    Rectangle(dc, 0, 0, w.right - w.left, w.bottom - w.top);
  }
  ReleaseDC(panel, dc);
}

bool HandlePanelMessage(HWND panel, UINT msg, WPARAM wp, LPARAM lp,
                        PanelBrushes& brushes, LRESULT* result) {
  HDC dc = reinterpret_cast<HDC>(wp);
  switch (msg) {
    case WM_CREATE:
      brushes.Create();
      shell::AcquireSkinObjects();
      return false;
    case WM_DESTROY:
      shell::ReleaseSkinObjects(panel);
      shell::ForgetWindow(panel);
      return false;
    case WM_SIZE:
      SetPanelRegion(panel);
      return false;  // the dialog default sees it too
    case WM_DRAWITEM:
      shell::DrawSkinnedItem(lp);
      *result = TRUE;
      return true;
    case WM_CTLCOLORDLG:
      *result = reinterpret_cast<LRESULT>(brushes.panel.get());
      return true;
    case WM_CTLCOLOREDIT:
      SetBkColor(dc, shell::ColorFace);
      SetTextColor(dc, RGB(0, 0, 0));
      *result = reinterpret_cast<LRESULT>(brushes.face.get());
      return true;
    case WM_CTLCOLORSTATIC:
      SetBkColor(dc, shell::ColorPanel);
      SetTextColor(dc, RGB(0, 0, 0));
      *result = reinterpret_cast<LRESULT>(brushes.panel.get());
      return true;
    case WM_NCLBUTTONDOWN:
    case WM_NCLBUTTONDBLCLK:
    case WM_NCRBUTTONDOWN:
    case WM_NCRBUTTONUP:
      // The panels stay where the main window puts them.
      shell::HideMenuPopups();
      *result = 0;
      return true;
    case WM_CLOSE:
      // Alt+F4 on a panel ends the program as the close box would.
      if (HWND main = shell::Windows().main) SendMessageA(main, WM_CLOSE, 0, 0);
      *result = 0;
      return true;
  }
  return false;
}

}  // namespace qb::files
