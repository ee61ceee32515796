// The folder explorer: the shell's folder tree, the path box that keeps the
// folders listed in this run, and Go.
#pragma once

#include <windows.h>

#include <commctrl.h>
#include <shlobj.h>

#include <optional>
#include <string>

namespace qb::files {

// Frame hooks.
HWND CreateExplorer(HINSTANCE instance, HWND main);
bool InitPathBox(HWND panel);

LRESULT CALLBACK ExplorerProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);

HWND ExplorerTree();

// What the tree asks the shell about its items; replaceable so tests can
// show it what Wine has not: archives, removable and network drives.
struct ShellQuery {
  // The attributes of one item of folder, of those wanted.
  SFGAOF (*attributes)(IShellFolder* folder, LPCITEMIDLIST item, SFGAOF wanted);
  HRESULT(*bind)
  (IShellFolder* folder, LPCITEMIDLIST item, IShellFolder** bound);
  // GetDriveTypeA of a root such as "E:\".
  UINT (*drive_type)(const std::string& root);
};
// Null restores the real shell; the query must outlive its use.
void SetShellQuery(const ShellQuery* query);
// The file-system folder of a node, or none for virtual nodes.
std::optional<std::string> NodeFolderPath(HTREEITEM item);
std::optional<std::string> SelectedFolderPath();
// What Go does.
void GoToPath();

}  // namespace qb::files
