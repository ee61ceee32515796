// The menu bar: three owner-drawn buttons of the main window, each with a
// popup of its own making.
#pragma once

#include <windows.h>

namespace qb::shell {

// Subclasses the File, Project and Help buttons of the main window.
void InstallMenuBar(HWND main);

LRESULT CALLBACK MenuPopupProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);

}  // namespace qb::shell
