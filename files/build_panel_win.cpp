// The build panel's window procedure, its start state, and the Build button;
// it applies the enabling and edit input rules of build_panel_rules.h.
#include "files/build_panel_win.h"

#include <commctrl.h>
#include <shlobj.h>

#include <map>
#include <optional>
#include <string>

#include "engine/build.h"
#include "files/build_panel_rules.h"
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

namespace {

// Handles and rectangles the panel keeps while its window lives; WM_DESTROY resets the whole
// struct to its defaults.
struct PanelObjects {
  ui::Pen white_pen;
  ui::PanelBrushes brushes;
  HWND current_bar = nullptr, total_bar = nullptr;
  // Frames of the three edits in panel coordinates, one pixel outside each, in the order of
  // kFramedEdits; Paint draws them.
  RECT edit_frames[3]{};
  // One flag per edit, created by operator[] on its first hover and handed to SetControlTip.
  std::map<HWND, bool> tip_added;
};
PanelObjects g_panel;
// When set, these are called instead of ShellChooseFolder and BrowseShell, so Browse can run with
// no shell dialog.
FolderChooser g_chooser = nullptr;
FolderBrowser g_browser = nullptr;

// Row by row with the table of image types; their texts come from it.
const int kFilterBoxes[] = {IDC_SHOW_JPG, IDC_SHOW_BMP, IDC_SHOW_GIF,
                            IDC_SHOW_TIF, IDC_SHOW_PNG};
// Each image type needs exactly one box; a type added without a box fails to compile.
static_assert(sizeof kFilterBoxes / sizeof kFilterBoxes[0] ==
              pdf::kImageTypeCount);

// Controls are looked up by id in the panel stored in ui::Windows(), so these helpers work only
// after CreateBuildPanel or InitBuildPanel has stored it.
HWND Item(int id) { return GetDlgItem(ui::Windows().build_panel, id); }
bool Checked(int id) {
  return SendMessageA(Item(id), BM_GETCHECK, 0, 0) == BST_CHECKED;
}
std::string TextOfItem(int id) { return ui::ControlText(Item(id)); }

// The state comes from the radios' current checks, not from the settings.
BuildPanelState RadioState(bool running) {
  BuildPanelState state;
  state.build_type =
      Checked(IDC_ALL_TO_ONE) ? BuildType::all_to_one : BuildType::one_to_one;
  state.location = Checked(IDC_CUSTOM_LOCATION)
                       ? OutputLocation::custom_folder
                       : OutputLocation::same_as_source;
  state.running = running;
  return state;
}

void ApplyEnabling(const BuildPanelState& state) {
  // A control the dialog lacks gives no handle and is skipped.
  for (const ControlEnabling& c : PanelEnabling(state))
    if (HWND h = Item(c.id)) EnableWindow(h, c.enabled);
}

void OnCommand(int id) {
  ConversionSettings& s = Settings();
  // A radio has checked itself before its command arrives; the command
  // still names the choice, as a command sent by hand does.
  BuildPanelState state = RadioState(ui::RunInProgress());
  // Radio commands set both the settings and the enabling state; select-all and the filter boxes
  // return before ApplyEnabling, as they change no enabling.
  switch (id) {
    case IDC_ONE_TO_ONE:
      state.build_type = s.build_type = BuildType::one_to_one;
      break;
    case IDC_ALL_TO_ONE:
      state.build_type = s.build_type = BuildType::all_to_one;
      break;
    case IDC_SAME_AS_SOURCE:
      state.location = s.one_to_one_location = OutputLocation::same_as_source;
      break;
    case IDC_CUSTOM_LOCATION:
      state.location = s.one_to_one_location = OutputLocation::custom_folder;
      break;
    case IDC_SELECT_ALL:
      TheImageFileList().ToggleSelectAll();
      return;
    default:
      // Any other id is matched against the filter boxes; an id matching none does nothing.
      for (int t = 0; t < pdf::kImageTypeCount; ++t)
        if (id == kFilterBoxes[t])
          TheImageFileList().ToggleTypeFilter(static_cast<ImageType>(t));
      return;
  }
  ApplyEnabling(state);
}

PIDLIST_ABSOLUTE BrowseShell(HWND owner, UINT flags) {
  // SHBrowseForFolderA writes the chosen item's display name into this MAX_PATH buffer.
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
  // A path that cannot be resolved or comes back empty counts as no choice.
  bool found = SHGetPathFromIDListA(item, path) && path[0] != '\0';
  // The item list from the dialog is freed before either outcome returns.
  CoTaskMemFree(item);
  if (!found) return false;
  *folder = path;
  return true;
}

void Browse(int edit) {
  HWND panel = ui::Windows().build_panel;
  std::string folder;
  if (!(g_chooser ? g_chooser : ShellChooseFolder)(panel, &folder)) return;
  // Only the one-to-one folder goes into the settings at once; RunBuildFromPanel reads all three
  // edits again before a build.
  if (edit == IDC_ONE_TO_ONE_FOLDER) Settings().one_to_one_folder = folder;
  SetWindowTextA(Item(edit), folder.c_str());
  SetFocus(panel);
}

void PressBuild(HWND) { RunBuildFromPanel(); }
void PressPdfSettings(HWND) { ui::OpenPdfSettingsSheet(); }
void PressExit(HWND) {
  // Closing goes through the main window's WM_CLOSE, so its own close handling runs.
  if (ui::Windows().main) SendMessageA(ui::Windows().main, WM_CLOSE, 0, 0);
}
void PressUp(HWND) { TheImageFileList().MoveSelected(MoveDirection::up); }
void PressDown(HWND) { TheImageFileList().MoveSelected(MoveDirection::down); }
void PressAsc(HWND) { TheImageFileList().SortByName(SortMode::ascending); }
void PressDesc(HWND) { TheImageFileList().SortByName(SortMode::descending); }
void PressBrowseOne(HWND) { Browse(IDC_ONE_TO_ONE_FOLDER); }
void PressBrowseAll(HWND) { Browse(IDC_ALL_TO_ONE_FOLDER); }

void ShowEditTip(HWND edit) {
  ui::SetControlTip(ui::Windows().build_panel, edit, ui::ControlText(edit),
                    &g_panel.tip_added[edit]);
}

struct FramedEdit {
  int id;
  PanelEdit edit;
};
// Index i here is index i of g_panel.edit_frames.
const FramedEdit kFramedEdits[3] = {
    {IDC_ONE_TO_ONE_FOLDER, PanelEdit::one_to_one_folder},
    {IDC_FILE_NAME, PanelEdit::file_name},
    {IDC_ALL_TO_ONE_FOLDER, PanelEdit::all_to_one_folder}};

EditKey KeyOf(WPARAM key) {
  switch (key) {
    case VK_TAB:
      return EditKey::tab;
    case VK_RETURN:
      return EditKey::enter;
    case VK_ESCAPE:
      return EditKey::escape;
  }
  return EditKey::other;
}

// The input a message carries, or none for what the rules leave alone.
std::optional<EditInput> InputOf(UINT msg, WPARAM wp) {
  using Kind = EditInput::Kind;
  switch (msg) {
    case WM_KEYDOWN:
      return EditInput{Kind::key_down, KeyOf(wp)};
    case WM_KEYUP:
      return EditInput{Kind::key_up, KeyOf(wp)};
    case WM_CHAR:
      // WM_CHAR carries the typed unit in wp, which ForbiddenInFileName then tests.
      return EditInput{Kind::character, EditKey::other,
                       static_cast<unsigned>(wp)};
    case WM_CUT:
      return EditInput{Kind::cut};
    case WM_PASTE:
      return EditInput{Kind::paste};
    case WM_CLEAR:
      return EditInput{Kind::clear};
  }
  // Other messages get no input and go straight to the edit's previous procedure.
  return std::nullopt;
}

std::optional<PanelEdit> EditOf(HWND hwnd) {
  // The edit is found by control id, so a window whose id is not in kFramedEdits gets no rules.
  int id = GetDlgCtrlID(hwnd);
  for (const FramedEdit& e : kFramedEdits)
    if (e.id == id) return e.edit;
  return std::nullopt;
}

LRESULT CALLBACK EditRulesProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  // The procedure in place before InstallSubclass; every message not swallowed ends there.
  WNDPROC previous = ui::PreviousProc(hwnd);
  switch (msg) {
    // Hover tracking and the tooltip break rather than return, so mouse messages still reach the
    // edit.
    case WM_MOUSEMOVE:
      ui::TrackHover(hwnd);
      break;
    case WM_MOUSEHOVER:
      ShowEditTip(hwnd);
      break;
  }
  std::optional<PanelEdit> edit = EditOf(hwnd);
  std::optional<EditInput> input = InputOf(msg, wp);
  if (edit && input) {
    switch (RespondToEditInput(*edit, *input)) {
      case EditResponse::pass_on:
        break;
      case EditResponse::swallow:
        return 0;
      case EditResponse::focus_folder_browser:
        // Enter released in the file name moves the focus to the all-to-one browse button.
        SetFocus(Item(IDC_BROWSE_ALL_TO_ONE));
        return 0;
    }
  }
  return CallWindowProcA(previous, hwnd, msg, wp, lp);
}

void Click(int id) {
  HWND h = Item(id);
  // A press and release let the button act as on a mouse click, so OnCommand runs just as for the
  // user's click.
  SendMessageA(h, WM_LBUTTONDOWN, 0, 0);
  SendMessageA(h, WM_LBUTTONUP, 0, 0);
}

RECT ChildRectInPanel(HWND panel, HWND child) {
  RECT r;
  GetWindowRect(child, &r);
  // The RECT is read as two POINTs and mapped from screen to panel coordinates.
  MapWindowPoints(nullptr, panel, reinterpret_cast<POINT*>(&r), 2);
  return r;
}

void Paint(HWND hwnd) {
  {
    // The inner block releases the paint DC and its selections before DrawPanelFrame draws.
    ui::PaintDc dc(hwnd);
    ui::Selected pen(dc.get(), g_panel.white_pen.get());
    ui::Selected brush(dc.get(), GetStockObject(WHITE_BRUSH));
    for (HWND bar : {g_panel.current_bar, g_panel.total_bar}) {
      if (!bar) continue;
      RECT r = ChildRectInPanel(hwnd, bar);
      // Each progress bar gets a white one-pixel border drawn just outside it.
      InflateRect(&r, 1, 1);
      Rectangle(dc.get(), r.left, r.top, r.right, r.bottom);
    }
    for (const RECT& r : g_panel.edit_frames)
      Rectangle(dc.get(), r.left, r.top, r.right, r.bottom);
  }
  ui::DrawPanelFrame(hwnd);
}

}  // namespace

void SetFolderChooser(FolderChooser chooser) { g_chooser = chooser; }
void SetFolderBrowser(FolderBrowser browser) { g_browser = browser; }

HWND CreateBuildPanel(HINSTANCE instance, HWND main) {
  HWND panel = CreateDialogParamA(instance, "PDFBUILDWINDOW", main, nullptr, 0);
  // Stored so Item and the panel helpers can find the new panel.
  ui::Windows().build_panel = panel;
  return panel;
}

bool InitBuildPanel(HWND panel) {
  // Stored before any Item call below, as Item looks the panel up there.
  ui::Windows().build_panel = panel;
  for (int t = 0; t < pdf::kImageTypeCount; ++t)
    SetDlgItemTextA(panel, kFilterBoxes[t], pdf::kImageTypes[t].filter_text);
  // Location first, then type: each click runs OnCommand, so the settings and radios start at
  // same-as-source and one-to-one.
  Click(IDC_SAME_AS_SOURCE);
  Click(IDC_ONE_TO_ONE);
  // Failing to create the list or either progress bar makes the whole init fail.
  if (!TheImageFileList().Create(panel)) return false;
  g_panel.current_bar =
      ui::CreateProgressBar(panel, 11, 376, 249, 15, "Current File: 0%");
  if (!g_panel.current_bar) return false;
  g_panel.total_bar =
      ui::CreateProgressBar(panel, 269, 376, 249, 15, "Total Files: 0%");
  if (!g_panel.total_bar) return false;
  for (int i = 0; i < 3; ++i) {
    HWND edit = Item(kFramedEdits[i].id);
    if (!edit) continue;
    // Subclassing routes each edit's input through EditRulesProc.
    ui::InstallSubclass(edit, EditRulesProc);
    g_panel.edit_frames[i] = ChildRectInPanel(panel, edit);
    // One pixel outside the edit, so Paint's rectangle frames it without covering it.
    InflateRect(&g_panel.edit_frames[i], 1, 1);
    // What the record keeps is what the edits may hold.
    SendMessageA(edit, EM_LIMITTEXT, EditTextLimit(kFramedEdits[i].edit), 0);
  }
  // Enabling starts from the radios just clicked, with no build running.
  ApplyEnabling(RadioState(false));
  ui::SetSkinAction(IDC_BUILD, PressBuild);
  ui::SetSkinAction(IDC_PDF_SETTINGS, PressPdfSettings);
  ui::SetSkinAction(IDC_EXIT, PressExit);
  ui::SetSkinAction(IDC_UP, PressUp);
  ui::SetSkinAction(IDC_DOWN, PressDown);
  ui::SetSkinAction(IDC_SORT_ASC, PressAsc);
  ui::SetSkinAction(IDC_SORT_DESC, PressDesc);
  ui::SetSkinAction(IDC_BROWSE_ONE_TO_ONE, PressBrowseOne);
  ui::SetSkinAction(IDC_BROWSE_ALL_TO_ONE, PressBrowseAll);
  ui::SetPanelRegion(panel);
  return true;
}

void RunBuildFromPanel() {
  HWND panel = ui::Windows().build_panel;
  // With no panel or a run already going the press is ignored, so builds never nest.
  if (!panel || ui::RunInProgress()) return;
  ConversionSettings& s = Settings();
  // The edits' current text goes into the settings, so the build sees what the panel shows.
  s.all_to_one_file_name = TextOfItem(IDC_FILE_NAME);
  s.all_to_one_folder = TextOfItem(IDC_ALL_TO_ONE_FOLDER);
  s.one_to_one_folder = TextOfItem(IDC_ONE_TO_ONE_FOLDER);
  // running set to true turns Build off for the length of the run.
  ApplyEnabling(RadioState(true));
  ui::BeginRun();
  HCURSOR old = SetCursor(LoadCursorA(nullptr, IDC_WAIT));
  // The engine works on a copy, so nothing it reads changes under it.
  ConversionSettings copy = s;
  WindowBuildUi ui(panel, g_panel.current_bar, g_panel.total_bar);
  RunBuild({copy, TheImageFileList(), ui});
  // The copy's secrets are cleared as soon as the build is done with it.
  copy.ClearSecrets();
  SetCursor(old);
  // Enabling is worked out again from the radios, with Build usable once more.
  ApplyEnabling(RadioState(false));
  ui::EndRun();
}

LRESULT CALLBACK BuildPanelProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  LRESULT result = 0;
  // A message the shared panel handling answers goes no further.
  if (ui::HandlePanelMessage(hwnd, msg, wp, lp, g_panel.brushes, &result))
    return result;
  switch (msg) {
    case WM_CREATE:
      g_panel.white_pen = ui::SolidPen(RGB(255, 255, 255));
      break;
    case WM_DESTROY:
      TheImageFileList().Destroy();
      // Every handle, frame and tip flag is dropped, so a panel created later starts empty.
      g_panel = PanelObjects{};
      break;
    case WM_PAINT:
      Paint(hwnd);
      return 0;
    case WM_NOTIFY:
      // Notifications from child controls go to the image list.
      TheImageFileList().OnNotify(*reinterpret_cast<NMHDR*>(lp));
      break;
    case WM_COMMAND:
      ui::HideMenuPopups();
      // The command id is the low word of wParam; DefDlgProcA does not see the command.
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
      // The default processing runs, but TRUE is returned in place of its result and the final
      // call is skipped.
      DefDlgProcA(hwnd, msg, wp, lp);
      return TRUE;
  }
  return DefDlgProcA(hwnd, msg, wp, lp);
}

}  // namespace qb::files
