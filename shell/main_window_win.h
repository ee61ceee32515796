// The main window: a small captioned template window that carries the menu
// bar and the status bar and keeps the panels glued to itself.
#pragma once

#include <windows.h>

namespace qb::shell {

constexpr UINT_PTR IDT_STARTUP = 2101;
constexpr UINT kStartupDelayMs = 1500;

LRESULT CALLBACK MainWindowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);

// Creates the main window (with the splash window, start-up timer, tooltip
// control and status bar), hidden and captioned; null on failure.
HWND CreateMainWindow(HINSTANCE instance);

// True once the start-up timer has fired.
bool StartupFinished();

}  // namespace qb::shell
