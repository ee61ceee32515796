// Owns start-up (system check, help path, class registration, the main
// window and the panels), the message loop and what follows it.
#include "shell/app_win.h"

#include <commctrl.h>
#include <objbase.h>

#include <map>
#include <vector>

#include "dialogs/project_options_win.h"
#include "dialogs/settings_pages_win.h"
#include "dialogs/settings_sheet_win.h"
#include "files/build_panel_win.h"
#include "files/explorer_win.h"
#include "settings/conversion_settings.h"
#include "shell/main_window_win.h"
#include "shell/menu_bar_win.h"
#include "shell/shell_rules.h"
#include "shell/splash_win.h"
#include "ui/frame_win.h"
#include "ui/gdi_win.h"
#include "ui/look_win.h"

namespace qb::shell {

using ui::Brush;
using ui::ColorFace;
using ui::ColorMainBack;
using ui::ColorPanel;
using ui::FrameHooks;
using ui::Hooks;
using ui::InstallSkins;
using ui::kBuildPanelPlace;
using ui::kExplorerPlace;
using ui::PanelOrigin;
using ui::PanelPlace;
using ui::PlaceFromOrigin;
using ui::SetUiFont;
using ui::SolidBrush;
using ui::WindowHandles;
using ui::Windows;

// Must equal the first row's name in kWindowClasses, since RegisterWindowClasses compares against
// it to pick the caption of a failure box.
const char kMainClassName[] = "Tovic";

namespace {

// Every class redraws on resizing in either direction, and only the main class adds double clicks.
constexpr UINT kRedraw = CS_HREDRAW | CS_VREDRAW;

// Null means QuerySystemVersion is used.
VersionQuery g_version_query = nullptr;
// Null means TurnGhostingOff is used.
GhostingSwitch g_ghosting_switch = nullptr;

void TurnGhostingOff() { DisableProcessWindowsGhosting(); }
// Filled by StartShell and returned by ModuleFileName. It is empty before start-up or when the
// name could not be read.
std::string g_module_file_name;
std::string g_help_file_path;
// Records whether CoInitializeEx succeeded, so that EndShell pairs it with exactly one
// CoUninitialize.
bool g_com_initialised = false;

// One brush per class background colour, made before registration and
// deleted after the loop.
std::map<COLORREF, Brush>& ClassBrushes() {
  // A function-local static, so the map exists from its first use and lasts across starts.
  // EndShell empties it.
  static std::map<COLORREF, Brush> brushes;
  return brushes;
}

// The check's message is shown whatever the outcome, so a notice can come with a proceed. Only a
// proceed sets the font and lets start-up go on.
bool CheckSystemAndFont() {
  OsVersion v = (g_version_query ? g_version_query : QuerySystemVersion)();
  OsCheck check = CheckOs(v.ok, v.platform, v.major);
  if (!check.message.empty())
    MessageBoxA(nullptr, check.message.c_str(), "Notice", MB_ICONINFORMATION);
  if (check.outcome != OsOutcome::proceed) return false;
  SetUiFont(check.font_face, check.font_height);
  return true;
}

// Sized by the path's real length, however long it is.
std::string ReadModuleFileName() {
  // A return equal to the buffer size means the name was cut short, so the buffer doubles (260,
  // then 520, and so on) until the name fits. A return of 0 gives an empty name.
  std::vector<char> buf(MAX_PATH);
  for (;;) {
    DWORD n =
        GetModuleFileNameA(nullptr, buf.data(), static_cast<DWORD>(buf.size()));
    if (n == 0) return {};
    if (n < buf.size()) return std::string(buf.data(), n);
    buf.resize(buf.size() * 2);
  }
}

// A panel from its owner's hook: placed, sent to the bottom hidden, skinned
// and set up. False only when setting it up failed.
bool CreatePanel(HWND (*create)(HINSTANCE, HWND), const PanelPlace& place,
                 HWND& slot, bool (*init)(HWND)) {
  // An existing panel or a missing hook counts as success, so calling this again makes no second
  // panel.
  if (slot || !create) return true;
  HWND panel = create(Windows().instance, Windows().main);
  slot = panel;
  // A failed creation still returns true: the slot stays null and start-up goes on without that
  // panel.
  if (!panel) return true;
  PlaceFromOrigin(panel, place, TRUE);
  POINT o = PanelOrigin();
  // Moved to the bottom of the z-order and hidden. EndStartup shows it when the start-up timer
  // fires.
  SetWindowPos(panel, HWND_BOTTOM, o.x + place.dx, o.y + place.dy, place.width,
               place.height, SWP_HIDEWINDOW);
  ShowWindow(panel, SW_HIDE);
  InstallSkins(panel);
  // A missing init hook counts as success.
  return !init || init(panel);
}

}  // namespace

// Each row's background must be one of the three colours that RegisterWindowClasses makes brushes
// for.
const WindowClassRow kWindowClasses[15] = {
    {"Tovic", kRedraw | CS_DBLCLKS, DLGWINDOWEXTRA, ColorMainBack,
     MainWindowProc},
    {"Explorer", kRedraw, DLGWINDOWEXTRA, ColorPanel, files::ExplorerProc},
    {"MenuFile", kRedraw, 0, ColorFace, MenuPopupProc},
    {"MenuHelp", kRedraw, 0, ColorFace, MenuPopupProc},
    {"MenuProject", kRedraw, 0, ColorFace, MenuPopupProc},
    {"PDFBUILDWINDOW", kRedraw, DLGWINDOWEXTRA, ColorPanel,
     files::BuildPanelProc},
    {"SPLASHSCREEN", kRedraw, 0, ColorPanel, SplashProc},
    {"PROJECTOPTIONS", kRedraw, DLGWINDOWEXTRA, ColorPanel,
     dialogs::ProjectOptionsProc},
    {"PAPERSETUP", kRedraw, DLGWINDOWEXTRA, ColorPanel, dialogs::PaperPageProc},
    {"DOCUMENTINFO", kRedraw, DLGWINDOWEXTRA, ColorPanel,
     dialogs::DocumentInfoPageProc},
    {"COMPRESSION", kRedraw, DLGWINDOWEXTRA, ColorPanel,
     dialogs::MultipagePageProc},
    {"SECURITY", kRedraw, DLGWINDOWEXTRA, ColorPanel,
     dialogs::SecurityPageProc},
    {"VIEWEROPTIONS", kRedraw, DLGWINDOWEXTRA, ColorPanel,
     dialogs::ViewerOptionsPageProc},
    {"TEXTRECOGNITION", kRedraw, DLGWINDOWEXTRA, ColorPanel,
     dialogs::TextRecognitionPageProc},
    {"SETUPBASEDLG", kRedraw, DLGWINDOWEXTRA, ColorPanel,
     dialogs::SettingsSheetProc},
};

// A failed query reports ok as false with zeros, which CheckOs then judges.
OsVersion QuerySystemVersion() {
  OSVERSIONINFOA info{};
  info.dwOSVersionInfoSize = sizeof(info);
  if (!GetVersionExA(&info)) return {false, 0, 0};
  return {true, info.dwPlatformId, info.dwMajorVersion};
}

void SetVersionQuery(VersionQuery query) { g_version_query = query; }

void SetGhostingSwitch(GhostingSwitch turn_off) {
  g_ghosting_switch = turn_off;
}

bool RegisterWindowClasses(HINSTANCE instance) {
  // The brushes are made once and survive a failed registration. EndShell clears them after
  // unregistering, so the next start makes new ones.
  if (ClassBrushes().empty()) {
    for (COLORREF c : {ColorMainBack, ColorFace, ColorPanel})
      ClassBrushes()[c] = SolidBrush(c);
  }
  // The same icon serves as both the large and the small one.
  HICON icon = LoadIconA(instance, "CTOVICICON");
  for (const WindowClassRow& row : kWindowClasses) {
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof(wc);
    wc.style = row.style;
    wc.lpfnWndProc = row.proc;
    wc.cbWndExtra = row.wnd_extra;
    wc.hInstance = instance;
    wc.hIcon = icon;
    wc.hIconSm = icon;
    wc.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
    // The class holds only the handle. The map owns the brush until EndShell, which frees it after
    // the classes are gone.
    wc.hbrBackground = ClassBrushes()[row.background].get();
    wc.lpszClassName = row.name;
    if (RegisterClassExA(&wc) != 0) continue;
    // A failure of the main class is captioned with the name of the main window's dialog template,
    // and any other with its own class name.
    bool splash = lstrcmpA(row.name, "SPLASHSCREEN") == 0;
    bool main = lstrcmpA(row.name, kMainClassName) == 0;
    MessageBoxA(nullptr,
                splash ? "This Program Requires Windows NT!"
                       : "This Programm Requires Windows NT!",
                main ? "MyTovic" : row.name, MB_ICONERROR);
    // Stops at the first failure. Classes registered before it stay registered until EndShell
    // unregisters every row.
    return false;
  }
  return true;
}

void UnregisterWindowClasses(HINSTANCE instance) {
  // Rows that were never registered simply fail to unregister, and the results are ignored.
  for (const WindowClassRow& row : kWindowClasses)
    UnregisterClassA(row.name, instance);
}

bool StartShell(HINSTANCE instance) {
  // The record exists before any window.
  Settings();
  // Stored before anything else, because the splash and the panels take the instance from
  // Windows().
  Windows().instance = instance;
  if (!CheckSystemAndFont()) return false;
  // A build runs inside the Build button's handler without taking messages;
  // a ghost "Not Responding" copy would hide its progress. An empty card
  // reader in the tree must not raise the system's "No Disk" box.
  (g_ghosting_switch ? g_ghosting_switch : TurnGhostingOff)();
  SetErrorMode(SEM_FAILCRITICALERRORS);
  g_module_file_name = ReadModuleFileName();
  // The help path is derived from the module's path, so it is empty when that path is.
  g_help_file_path = shell::HelpFilePath(g_module_file_name);
  // Our PDF layer needs no process-wide set-up; the folder browser needs an
  // apartment.
  HRESULT hr = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  // Any success code, S_FALSE included, needs a matching CoUninitialize, while a failure needs
  // none.
  g_com_initialised = SUCCEEDED(hr);
  INITCOMMONCONTROLSEX icc{sizeof(icc), ICC_WIN95_CLASSES};
  InitCommonControlsEx(&icc);
  // Classes must exist before the main window and the panels are created from them.
  if (!RegisterWindowClasses(instance)) return false;
  HWND main = CreateMainWindow(instance);
  if (!main) return false;

  WindowHandles& w = Windows();
  FrameHooks& hooks = Hooks();
  // The explorer is created before the menu bar is installed, and the build panel after it.
  if (!CreatePanel(hooks.create_explorer, kExplorerPlace, w.explorer,
                   hooks.init_explorer))
    return false;
  InstallMenuBar(main);
  if (!CreatePanel(hooks.create_build_panel, kBuildPanelPlace, w.build_panel,
                   hooks.init_build_panel))
    return false;
  SetFocus(main);
  return true;
}

void DispatchShellMessage(MSG& msg) {
  const WindowHandles& w = Windows();
  // The first window in this order whose IsDialogMessage takes the message consumes it, so it is
  // neither translated nor dispatched. Null handles are skipped.
  for (HWND dialog :
       {w.build_panel, w.explorer, w.project_options, w.page_paper,
        w.page_document_info, w.page_security, w.page_viewer_options,
        w.page_multipage, w.page_text_recognition, w.sheet})
    if (dialog && IsDialogMessageA(dialog, &msg)) return;
  TranslateMessage(&msg);
  DispatchMessageA(&msg);
}

int RunMessageLoop() {
  MSG msg{};
  BOOL got;
  while ((got = GetMessageA(&msg, nullptr, 0, 0)) != 0) {
    // A GetMessage error ends the loop with 0 instead of a quit code.
    if (got == -1) return 0;
    DispatchShellMessage(msg);
  }
  return static_cast<int>(msg.wParam);
}

void EndShell(HINSTANCE instance) {
  if (HWND main = Windows().main) DestroyWindow(main);
  if (HWND tip = Windows().tooltip) DestroyWindow(tip);
  // Every handle is reset, so a later start finds empty slots and CreatePanel makes new panels.
  Windows() = WindowHandles{};
  // The splash window posts a quit of its own when it goes.
  MSG stale;
  // Drains every pending WM_QUIT, so a stale one cannot end the next RunMessageLoop in this
  // process at once.
  while (PeekMessageA(&stale, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
  }
  // Classes go too, so a second start in the same process registers anew.
  UnregisterWindowClasses(instance);
  ClassBrushes().clear();
  if (g_com_initialised) CoUninitialize();
  g_com_initialised = false;
  // Secrets in the record are cleared last, after every window that could read them is gone.
  Settings().ClearSecrets();
}

int RunApplication(HINSTANCE instance) {
  int code = 0;
  // EndShell runs even after a start-up that failed partway, releasing what was made, and a failed
  // start returns 0.
  if (StartShell(instance)) code = RunMessageLoop();
  EndShell(instance);
  return code;
}

// Both stay empty until StartShell reads them.
const std::string& ModuleFileName() { return g_module_file_name; }
const std::string& HelpFilePath() { return g_help_file_path; }

HWND MainWindow() { return Windows().main; }

}  // namespace qb::shell
