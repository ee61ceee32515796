// The build panel's window procedure, its start state, the enabling rules
// of its two radio pairs, the input rules of its edits and the Build button.
#include "files/build_panel_win.h"

#include <commctrl.h>
#include <shlobj.h>

#include <map>
#include <string>

#include "engine/build.h"
#include "files/build_ui_win.h"
#include "files/image_file_list_win.h"
#include "resources/resource.h"
#include "settings/conversion_settings.h"
#include "ui/flat_controls_win.h"
#include "ui/frame_win.h"
#include "ui/gdi_win.h"
#include "ui/look_win.h"
#include "ui/panel_look_win.h"
#include "ui/progress_bar_win.h"

namespace qb::files {

using ui::DrawPanelFrame;
using ui::HandlePanelMessage;
using ui::PanelBrushes;
using ui::SetPanelRegion;
using ui::Windows;

namespace {

struct PanelObjects {
  ui::Pen white_pen;
  PanelBrushes brushes;
  HWND current_bar = nullptr, total_bar = nullptr;
  RECT edit_frames[3]{};
  std::map<HWND, bool> tip_added;
};
PanelObjects g_panel;
FolderChooser g_chooser = nullptr;
FolderBrowser g_browser = nullptr;

const int kFramedEdits[3] = {IDC_ONE_TO_ONE_FOLDER, IDC_FILE_NAME,
                             IDC_ALL_TO_ONE_FOLDER};

HWND Item(int id) { return GetDlgItem(Windows().build_panel, id); }
void Enable(std::initializer_list<int> ids, bool on) {
  for (int id : ids)
    if (HWND h = Item(id)) EnableWindow(h, on);
}
bool Checked(int id) {
  return SendMessageA(Item(id), BM_GETCHECK, 0, 0) == BST_CHECKED;
}
std::string TextOfItem(int id) { return ui::ControlText(Item(id)); }

void OnCommand(int id) {
  ConversionSettings& s = Settings();
  switch (id) {
    case IDC_ONE_TO_ONE:
      Enable({IDC_BROWSE_ALL_TO_ONE, IDC_FILE_NAME, IDC_ALL_TO_ONE_FOLDER},
             false);
      Enable({IDC_SAME_AS_SOURCE, IDC_CUSTOM_LOCATION}, true);
      if (Checked(IDC_SAME_AS_SOURCE))
        Enable({IDC_ONE_TO_ONE_FOLDER, IDC_BROWSE_ONE_TO_ONE}, false);
      if (Checked(IDC_CUSTOM_LOCATION))
        Enable({IDC_ONE_TO_ONE_FOLDER, IDC_BROWSE_ONE_TO_ONE}, true);
      s.build_type = BuildType::one_to_one;
      break;
    case IDC_ALL_TO_ONE:
      Enable({IDC_BROWSE_ALL_TO_ONE, IDC_FILE_NAME, IDC_ALL_TO_ONE_FOLDER},
             true);
      Enable({IDC_SAME_AS_SOURCE, IDC_CUSTOM_LOCATION, IDC_ONE_TO_ONE_FOLDER,
              IDC_BROWSE_ONE_TO_ONE},
             false);
      s.build_type = BuildType::all_to_one;
      break;
    case IDC_SAME_AS_SOURCE:
      Enable({IDC_BROWSE_ONE_TO_ONE, IDC_ONE_TO_ONE_FOLDER}, false);
      s.one_to_one_location = OutputLocation::same_as_source;
      break;
    case IDC_CUSTOM_LOCATION:
      Enable({IDC_BROWSE_ONE_TO_ONE, IDC_ONE_TO_ONE_FOLDER}, true);
      s.one_to_one_location = OutputLocation::custom_folder;
      break;
    case IDC_SELECT_ALL:
      TheImageFileList().ToggleSelectAll();
      break;
    case IDC_SHOW_JPG:
      TheImageFileList().ToggleTypeFilter(ImageType::jpg);
      break;
    case IDC_SHOW_BMP:
      TheImageFileList().ToggleTypeFilter(ImageType::bmp);
      break;
    case IDC_SHOW_GIF:
      TheImageFileList().ToggleTypeFilter(ImageType::gif);
      break;
    case IDC_SHOW_TIF:
      TheImageFileList().ToggleTypeFilter(ImageType::tif);
      break;
    case IDC_SHOW_PNG:
      TheImageFileList().ToggleTypeFilter(ImageType::png);
      break;
  }
}

PIDLIST_ABSOLUTE BrowseShell(HWND owner, UINT flags) {
  char display[MAX_PATH] = {};
  BROWSEINFOA bi{};
  bi.hwndOwner = owner;
  bi.pszDisplayName = display;
  bi.lpszTitle = "Choose a folder";
  bi.ulFlags = flags;
  return SHBrowseForFolderA(&bi);
}

// A virtual folder (Libraries, This PC, Network) has no path: taken as a
// cancel, so the folder chosen before stays.
bool ShellChooseFolder(HWND owner, std::string* folder) {
  PIDLIST_ABSOLUTE item =
      (g_browser ? g_browser : BrowseShell)(owner, BIF_RETURNONLYFSDIRS);
  if (!item) return false;
  char path[MAX_PATH] = {};
  bool found = SHGetPathFromIDListA(item, path) && path[0] != '\0';
  CoTaskMemFree(item);
  if (!found) return false;
  *folder = path;
  return true;
}

void Browse(int edit) {
  HWND panel = Windows().build_panel;
  std::string folder;
  if (!(g_chooser ? g_chooser : ShellChooseFolder)(panel, &folder)) return;
  if (edit == IDC_ONE_TO_ONE_FOLDER) Settings().one_to_one_folder = folder;
  SetWindowTextA(Item(edit), folder.c_str());
  SetFocus(panel);
}

void PressBuild(HWND) { RunBuildFromPanel(); }
void PressPdfSettings(HWND) { ui::OpenPdfSettingsSheet(); }
void PressExit(HWND) {
  if (Windows().main) SendMessageA(Windows().main, WM_CLOSE, 0, 0);
}
void PressUp(HWND) { TheImageFileList().MoveSelected(MoveDirection::up); }
void PressDown(HWND) { TheImageFileList().MoveSelected(MoveDirection::down); }
void PressAsc(HWND) { TheImageFileList().SortByName(SortMode::ascending); }
void PressDesc(HWND) { TheImageFileList().SortByName(SortMode::descending); }
void PressBrowseOne(HWND) { Browse(IDC_ONE_TO_ONE_FOLDER); }
void PressBrowseAll(HWND) { Browse(IDC_ALL_TO_ONE_FOLDER); }

void ShowEditTip(HWND edit) {
  ui::SetControlTip(Windows().build_panel, edit, ui::ControlText(edit),
                    &g_panel.tip_added[edit]);
}

bool ForbiddenInName(WPARAM ch) {
  switch (ch) {
    case '\\':
    case '/':
    case ':':
    case '*':
    case '?':
    case '"':
    case '<':
    case '>':
    case '|':
      return true;
  }
  return false;
}

bool IsNavigationKey(WPARAM key) {
  return key == VK_TAB || key == VK_RETURN || key == VK_ESCAPE;
}

LRESULT CALLBACK EditRulesProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  WNDPROC previous = ui::PreviousProc(hwnd);
  int id = GetDlgCtrlID(hwnd);
  switch (msg) {
    case WM_MOUSEMOVE:
      ui::TrackHover(hwnd);
      break;
    case WM_MOUSEHOVER:
      ShowEditTip(hwnd);
      break;
    case WM_KEYDOWN:
      if (id == IDC_ONE_TO_ONE_FOLDER) return 0;
      if (IsNavigationKey(wp)) return 0;
      break;
    case WM_CHAR:
      if (id != IDC_FILE_NAME) return 0;
      if (ForbiddenInName(wp)) return 0;
      break;
    case WM_CUT:
    case WM_PASTE:
    case WM_CLEAR:
      if (id != IDC_FILE_NAME) return 0;
      break;
    case WM_KEYUP:
      if (id != IDC_FILE_NAME) return 0;
      if (wp == VK_RETURN) {
        SetFocus(Item(IDC_BROWSE_ALL_TO_ONE));
        return 0;
      }
      break;
  }
  return CallWindowProcA(previous, hwnd, msg, wp, lp);
}

void Click(int id) {
  HWND h = Item(id);
  SendMessageA(h, WM_LBUTTONDOWN, 0, 0);
  SendMessageA(h, WM_LBUTTONUP, 0, 0);
}

RECT ChildRectInPanel(HWND panel, HWND child) {
  RECT r;
  GetWindowRect(child, &r);
  MapWindowPoints(nullptr, panel, reinterpret_cast<POINT*>(&r), 2);
  return r;
}

void Paint(HWND hwnd) {
  {
    ui::PaintDc dc(hwnd);
    ui::Selected pen(dc.get(), g_panel.white_pen.get());
    ui::Selected brush(dc.get(), GetStockObject(WHITE_BRUSH));
    for (HWND bar : {g_panel.current_bar, g_panel.total_bar}) {
      if (!bar) continue;
      RECT r = ChildRectInPanel(hwnd, bar);
      InflateRect(&r, 1, 1);
      Rectangle(dc.get(), r.left, r.top, r.right, r.bottom);
    }
    for (const RECT& r : g_panel.edit_frames)
      Rectangle(dc.get(), r.left, r.top, r.right, r.bottom);
  }
  DrawPanelFrame(hwnd);
}

}  // namespace

void SetFolderChooser(FolderChooser chooser) { g_chooser = chooser; }
void SetFolderBrowser(FolderBrowser browser) { g_browser = browser; }

HWND CreateBuildPanel(HINSTANCE instance, HWND main) {
  HWND panel = CreateDialogParamA(instance, "PDFBUILDWINDOW", main, nullptr, 0);
  Windows().build_panel = panel;
  return panel;
}

bool InitBuildPanel(HWND panel) {
  Windows().build_panel = panel;
  Click(IDC_SAME_AS_SOURCE);
  Click(IDC_ONE_TO_ONE);
  if (!TheImageFileList().Create(panel)) return false;
  g_panel.current_bar =
      ui::CreateProgressBar(panel, 11, 376, 249, 15, "Current File: 0%");
  if (!g_panel.current_bar) return false;
  g_panel.total_bar =
      ui::CreateProgressBar(panel, 269, 376, 249, 15, "Total Files: 0%");
  if (!g_panel.total_bar) return false;
  for (int i = 0; i < 3; ++i) {
    HWND edit = Item(kFramedEdits[i]);
    if (!edit) continue;
    ui::InstallSubclass(edit, EditRulesProc);
    g_panel.edit_frames[i] = ChildRectInPanel(panel, edit);
    InflateRect(&g_panel.edit_frames[i], 1, 1);
  }
  // What the record keeps is what the edits may hold.
  SendMessageA(Item(IDC_FILE_NAME), EM_LIMITTEXT, limits::kAllToOneFileName, 0);
  SendMessageA(Item(IDC_ALL_TO_ONE_FOLDER), EM_LIMITTEXT,
               limits::kAllToOneFolder, 0);
  SendMessageA(Item(IDC_ONE_TO_ONE_FOLDER), EM_LIMITTEXT,
               limits::kOneToOneFolder, 0);
  Enable({IDC_SELECT_ALL, IDC_SHOW_JPG, IDC_SHOW_BMP, IDC_SHOW_GIF,
          IDC_SHOW_PNG, IDC_SHOW_TIF, IDC_ONE_TO_ONE, IDC_ALL_TO_ONE},
         true);
  Enable({IDC_BROWSE_ALL_TO_ONE, IDC_FILE_NAME, IDC_ALL_TO_ONE_FOLDER}, false);
  ui::SetSkinAction(IDC_BUILD, PressBuild);
  ui::SetSkinAction(IDC_PDF_SETTINGS, PressPdfSettings);
  ui::SetSkinAction(IDC_EXIT, PressExit);
  ui::SetSkinAction(IDC_UP, PressUp);
  ui::SetSkinAction(IDC_DOWN, PressDown);
  ui::SetSkinAction(IDC_SORT_ASC, PressAsc);
  ui::SetSkinAction(IDC_SORT_DESC, PressDesc);
  ui::SetSkinAction(IDC_BROWSE_ONE_TO_ONE, PressBrowseOne);
  ui::SetSkinAction(IDC_BROWSE_ALL_TO_ONE, PressBrowseAll);
  SetPanelRegion(panel);
  return true;
}

void RunBuildFromPanel() {
  HWND panel = Windows().build_panel;
  if (!panel || ui::RunInProgress()) return;
  ConversionSettings& s = Settings();
  s.all_to_one_file_name = TextOfItem(IDC_FILE_NAME);
  s.all_to_one_folder = TextOfItem(IDC_ALL_TO_ONE_FOLDER);
  s.one_to_one_folder = TextOfItem(IDC_ONE_TO_ONE_FOLDER);
  HWND build = Item(IDC_BUILD);
  EnableWindow(build, FALSE);
  ui::BeginRun();
  HCURSOR old = SetCursor(LoadCursorA(nullptr, IDC_WAIT));
  // The engine works on a copy, so nothing it reads changes under it.
  ConversionSettings copy = s;
  WindowBuildUi ui(panel, g_panel.current_bar, g_panel.total_bar);
  RunBuild({copy, TheImageFileList(), ui});
  copy.ClearSecrets();
  SetCursor(old);
  EnableWindow(build, TRUE);
  ui::EndRun();
}

LRESULT CALLBACK BuildPanelProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  LRESULT result = 0;
  if (HandlePanelMessage(hwnd, msg, wp, lp, g_panel.brushes, &result))
    return result;
  switch (msg) {
    case WM_CREATE:
      g_panel.white_pen = ui::SolidPen(RGB(255, 255, 255));
      break;
    case WM_DESTROY:
      TheImageFileList().Destroy();
      g_panel = PanelObjects{};
      break;
    case WM_PAINT:
      Paint(hwnd);
      return 0;
    case WM_NOTIFY:
      TheImageFileList().OnNotify(*reinterpret_cast<NMHDR*>(lp));
      break;
    case WM_COMMAND:
      ui::HideMenuPopups();
      OnCommand(LOWORD(wp));
      return 0;
    case WM_ACTIVATEAPP:
    case WM_SYSCOMMAND:
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
      ui::HideMenuPopups();
      break;
    case WM_NCPAINT:
    case WM_NCACTIVATE:
      DefDlgProcA(hwnd, msg, wp, lp);
      return TRUE;
  }
  return DefDlgProcA(hwnd, msg, wp, lp);
}

}  // namespace qb::files
