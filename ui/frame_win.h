// What every window of the program shares: the table of window handles, the
// hooks through which panels and dialogs join the frame, the popup hiding
// and the point panels are placed from.
#pragma once

#include <windows.h>

#include <string>

namespace qb::ui {

// Null while a window does not exist; each window clears its own entry when
// it is destroyed, and every step that finds a null handle skips the window.
struct WindowHandles {
  HINSTANCE instance = nullptr;
  HWND main = nullptr;
  HWND explorer = nullptr;
  HWND build_panel = nullptr;
  HWND splash = nullptr;
  HWND tooltip = nullptr;
  HWND status_bar = nullptr;
  HWND popup_file = nullptr;
  HWND popup_project = nullptr;
  HWND popup_help = nullptr;
  HWND project_options = nullptr;
  HWND sheet = nullptr;
  HWND page_paper = nullptr;
  HWND page_document_info = nullptr;
  HWND page_security = nullptr;
  HWND page_viewer_options = nullptr;
  HWND page_multipage = nullptr;
  HWND page_text_recognition = nullptr;
};
WindowHandles& Windows();
// Clears every entry that names hwnd; called from a window's WM_DESTROY.
void ForgetWindow(HWND hwnd);

// Filled by the parts of the program that own these windows. A hook left
// empty leaves its window absent.
struct FrameHooks {
  // Creates a panel from its template, owned by the main window.
  HWND (*create_explorer)(HINSTANCE instance, HWND main) = nullptr;
  HWND (*create_build_panel)(HINSTANCE instance, HWND main) = nullptr;
  // Runs once the panel is placed, hidden and skinned; false ends start-up.
  bool (*init_explorer)(HWND panel) = nullptr;
  bool (*init_build_panel)(HWND panel) = nullptr;
  void (*open_project_options)() = nullptr;
  void (*open_pdf_settings_sheet)() = nullptr;
};
FrameHooks& Hooks();

void OpenProjectOptions();
void OpenPdfSettingsSheet();

// A build holds the thread inside the Build button: the windows that could
// change what it reads are disabled meanwhile, and a close request waits
// for the run to end.
void BeginRun();
void EndRun();
bool RunInProgress();
// Remembers a close request made during a run; false when none runs.
bool DeferCloseDuringRun();

// Hides whichever menu popups exist.
void HideMenuPopups();

// The main window's client point (9, 32) on the screen.
POINT PanelOrigin();

// Fixed places, relative to PanelOrigin.
struct PanelPlace {
  int dx, dy, width, height;
};
constexpr PanelPlace kExplorerPlace{0, 0, 196, 458};
constexpr PanelPlace kBuildPanelPlace{192, 0, 539, 458};
constexpr PanelPlace kProjectOptionsPlace{196, 2, 372, 160};

// Moves a window to its place from PanelOrigin.
void PlaceFromOrigin(HWND hwnd, const PanelPlace& place, BOOL repaint);

// The window text of a control, whatever its length.
std::string ControlText(HWND control);

// Subclassing keeps a control's previous procedure in one place.
void InstallSubclass(HWND control, WNDPROC proc);
WNDPROC PreviousProc(HWND control);

}  // namespace qb::ui
