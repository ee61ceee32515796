#include "ui/panel_look_win.h"

#include "ui/frame_win.h"
#include "ui/look_win.h"

namespace qb::ui {

bool HandlePanelMessage(HWND panel, UINT msg, WPARAM wp, LPARAM lp,
                        PanelBrushes& brushes, LRESULT* result) {
  if (ui::PanelColors(msg, wp, brushes, result)) return true;
  switch (msg) {
    case WM_CREATE:
      brushes.Create();
      ui::AcquireSkinObjects();
      return false;
    case WM_DESTROY:
      ui::ReleaseSkinObjects(panel);
      ui::ForgetWindow(panel);
      return false;
    case WM_SIZE:
      SetPanelRegion(panel);
      return false;  // the dialog default sees it too
    case WM_DRAWITEM:
      ui::DrawSkinnedItem(lp);
      *result = TRUE;
      return true;
    case WM_NCLBUTTONDOWN:
    case WM_NCLBUTTONDBLCLK:
    case WM_NCRBUTTONDOWN:
    case WM_NCRBUTTONUP:
      // The panels stay where the main window puts them.
      ui::HideMenuPopups();
      *result = 0;
      return true;
    case WM_CLOSE:
      // Alt+F4 on a panel ends the program as the close box would.
      if (HWND main = ui::Windows().main) SendMessageA(main, WM_CLOSE, 0, 0);
      *result = 0;
      return true;
  }
  return false;
}

}  // namespace qb::ui
