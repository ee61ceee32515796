// Process start-up, the main window and the message loop of the window
// program.
#pragma once

#include <windows.h>

namespace qb::shell {

extern const char kMainClassName[];  // "Tovic"
extern const char kMainCaption[];    // "Quillbay"

// Registers the window classes; false (after telling the user) on failure.
bool RegisterWindowClasses(HINSTANCE instance);
// Creates the main window from its dialog template, captioned and shown.
HWND CreateMainWindow(HINSTANCE instance);
// Runs until WM_QUIT and returns its wParam.
int RunMessageLoop();
// The whole program: returns the process exit code.
int RunApplication(HINSTANCE instance);

HWND MainWindow();

}  // namespace qb::shell
