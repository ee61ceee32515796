#include "files/panel_look_win.h"

#include "shell/frame_win.h"
#include "shell/look_win.h"

namespace qb::files {

bool HandlePanelMessage(HWND panel, UINT msg, WPARAM wp, LPARAM lp,
                        PanelBrushes& brushes, LRESULT* result) {
  if (shell::PanelColors(msg, wp, brushes, result)) return true;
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
