// Opening the help file, the home page and the About box from the Help menu.
#pragma once

#include <windows.h>

namespace qb::shell {

// The shell's open call; tests put a recorder in its place so that no viewer
// or browser starts.
using ShellOpen = HINSTANCE(WINAPI*)(HWND, LPCSTR, LPCSTR, LPCSTR, LPCSTR, INT);
void SetShellOpen(ShellOpen open);  // null restores ShellExecuteA

void OpenHelpFile(HWND owner);
void OpenHomePage(HWND owner);
// Shows the splash window again as the About box, holding the mouse.
void ShowAbout();

}  // namespace qb::shell
