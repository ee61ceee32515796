// The build panel: the file list with its options, the build type, the
// output locations, Build, PDF Settings and Exit, and the progress bars.
#pragma once

#include <windows.h>

#include <shlobj.h>

#include <string>

namespace qb::files {

// Frame hooks: created from the template, then set up once placed.
HWND CreateBuildPanel(HINSTANCE instance, HWND main);
bool InitBuildPanel(HWND panel);

LRESULT CALLBACK BuildPanelProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);

// What ">>" does; replaceable so tests need not drive the shell's dialog.
using FolderChooser = bool (*)(HWND owner, std::string* folder);
void SetFolderChooser(FolderChooser chooser);
// The shell's dialog inside the real chooser, given the browse flags; the
// caller frees the returned list.
using FolderBrowser = PIDLIST_ABSOLUTE (*)(HWND owner, UINT flags);
void SetFolderBrowser(FolderBrowser browser);

// Runs a build as the Build button does.
void RunBuildFromPanel();

}  // namespace qb::files
