// Process start-up, the window classes and the message loop of the window
// program.
#pragma once

#include <windows.h>

#include <string>

namespace qb::shell {

extern const char kMainClassName[];  // "Tovic"

// What the system reports about itself; replaceable so every row of the
// start-up check can be tried on any system.
struct OsVersion {
  bool ok;
  unsigned platform;
  unsigned major;
};
using VersionQuery = OsVersion (*)();
OsVersion QuerySystemVersion();
void SetVersionQuery(VersionQuery query);  // null restores the real one

struct WindowClassRow {
  const char* name;
  UINT style;
  int wnd_extra;
  COLORREF background;
  WNDPROC proc;
};
// Registration order.
extern const WindowClassRow kWindowClasses[15];

// Registers every class in table order; on a failure tells the user and
// returns false, leaving the classes before it registered.
bool RegisterWindowClasses(HINSTANCE instance);
void UnregisterWindowClasses(HINSTANCE instance);

// Start-up up to the message loop; false ends the program (exit code 0).
bool StartShell(HINSTANCE instance);
// What start-up calls to stop Windows from ghosting the windows; tests
// watch when it is called. Null restores DisableProcessWindowsGhosting.
using GhostingSwitch = void (*)();
void SetGhostingSwitch(GhostingSwitch turn_off);
// One message through the panels' and dialogs' keyboard handling, in order,
// else translated and dispatched.
void DispatchShellMessage(MSG& msg);
// Runs until WM_QUIT and returns its wParam.
int RunMessageLoop();
// After the loop: releases what start-up made.
void EndShell(HINSTANCE instance);
// The whole program: returns the process exit code.
int RunApplication(HINSTANCE instance);

const std::string& ModuleFileName();
const std::string& HelpFilePath();

HWND MainWindow();

}  // namespace qb::shell
