// The folder explorer: the shell's folder tree, the path box that keeps the
// folders listed in this run, and Go.
#pragma once

#include <windows.h>

#include <commctrl.h>

#include <optional>
#include <string>

namespace qb::files {

// Frame hooks.
HWND CreateExplorer(HINSTANCE instance, HWND main);
bool InitPathBox(HWND panel);

LRESULT CALLBACK ExplorerProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);

HWND ExplorerTree();
// The file-system folder of a node, or none for virtual nodes.
std::optional<std::string> NodeFolderPath(HTREEITEM item);
std::optional<std::string> SelectedFolderPath();
// What Go does.
void GoToPath();

}  // namespace qb::files
