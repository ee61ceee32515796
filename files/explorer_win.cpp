// The explorer panel's procedure: the shell folder tree filled lazily on
// first expansion, selection listing the folder, the path box and Go, whose
// search is explorer_rules.h walking the tree control.
#include "files/explorer_win.h"

#include <shellapi.h>
#include <shlobj.h>
#include <shlwapi.h>

#include <memory>
#include <vector>

#include "files/explorer_rules.h"
#include "files/image_file_list_win.h"
#include "resources/resource.h"
#include "ui/flat_controls_win.h"
#include "ui/frame_win.h"
#include "ui/gdi_win.h"
#include "ui/look_win.h"
#include "ui/panel_look_win.h"

namespace qb::files {

namespace {

// One tree item's place in the shell namespace; owned by the panel and
// released with it.
struct FolderNode {
  // Holds a reference taken in InsertNode, released by the destructor.
  IShellFolder* parent_folder = nullptr;
  // The item's ID relative to parent_folder, used for binding and attribute queries.
  LPITEMIDLIST relative_id = nullptr;
  // The ID from the desktop, used for paths, icons and the slow-media test.
  LPITEMIDLIST absolute_id = nullptr;
  FolderNode() = default;
  FolderNode(const FolderNode&) = delete;
  FolderNode& operator=(const FolderNode&) = delete;
  ~FolderNode() {
    if (parent_folder) parent_folder->Release();
    CoTaskMemFree(relative_id);
    CoTaskMemFree(absolute_id);
  }
};

// Panel state shared by the procedures and the exported queries; WM_DESTROY resets it to defaults,
// which frees every FolderNode.
struct ExplorerState {
  HWND tree = nullptr;
  // Owns each inserted item's FolderNode; tree items keep raw pointers to them in lParam, so
  // entries must outlive the items.
  std::vector<std::unique_ptr<FolderNode>> nodes;
  ui::PanelBrushes brushes;
  // Set once the path edit's tooltip is registered; SetControlTip reads and sets it.
  bool tip_added = false;
};
ExplorerState g_explorer;

SFGAOF RealAttributes(IShellFolder* folder, LPCITEMIDLIST item, SFGAOF wanted) {
  SFGAOF attrs = wanted;
  // The mask is in and out: seeded with the wanted bits, then narrowed by GetAttributesOf; a
  // failed call reports none of them.
  return SUCCEEDED(folder->GetAttributesOf(1, &item, &attrs)) ? attrs : 0;
}

HRESULT RealBind(IShellFolder* folder, LPCITEMIDLIST item,
                 IShellFolder** bound) {
  return folder->BindToObject(item, nullptr, IID_IShellFolder,
                              reinterpret_cast<void**>(bound));
}

UINT RealDriveType(const std::string& root) {
  return GetDriveTypeA(root.c_str());
}

const ShellQuery kRealShell{RealAttributes, RealBind, RealDriveType};
// Points at the real queries unless SetShellQuery installs others.
const ShellQuery* g_shell = &kRealShell;

// The item's file-system path as its ID list spells it: nothing is bound,
// no disk or server is asked.
std::optional<std::string> IdListPath(LPCITEMIDLIST absolute) {
  char path[MAX_PATH] = {};
  // Virtual items give no path, and an empty result also counts as none.
  if (!SHGetPathFromIDListA(absolute, path) || !path[0]) return std::nullopt;
  return std::string(path);
}

// Items on removable, optical and network drives, where asking for more
// than the cheap attributes can block for tens of seconds.
bool OnSlowMedia(LPCITEMIDLIST absolute) {
  std::optional<std::string> path = IdListPath(absolute);
  if (!path) {
    // Computers and shares under the Network folder have no path yet.
    LPITEMIDLIST network = nullptr;
    if (FAILED(SHGetSpecialFolderLocation(nullptr, CSIDL_NETWORK, &network)))
      return false;
    // FALSE makes this true for any depth below the Network folder, not only its direct children.
    bool under = ILIsParent(network, absolute, FALSE);
    CoTaskMemFree(network);
    return under;
  }
  // Two leading backslashes mark a UNC path, counted as network.
  if (path->rfind("\\\\", 0) == 0) return true;
  // Only drive-letter paths such as "E:\Photos" reach the drive-type query, asked of the root
  // "E:\"; any other path counts as fast.
  if (path->size() < 2 || (*path)[1] != ':') return false;
  switch (g_shell->drive_type(path->substr(0, 2) + "\\")) {
    case DRIVE_REMOVABLE:
    case DRIVE_REMOTE:
    case DRIVE_CDROM:
      return true;
  }
  return false;
}

// A copy of an item ID list, or of the two joined.
LPITEMIDLIST CopyIdList(LPCITEMIDLIST first, LPCITEMIDLIST second = nullptr) {
  // Either way the result is a new allocation, freed by the caller with CoTaskMemFree.
  return second ? ILCombine(first, second) : ILClone(first);
}

std::string DisplayName(IShellFolder* folder, LPCITEMIDLIST item) {
  STRRET name{};
  // Any failure gives an empty name, which InsertChildNodes takes as the end of the listing.
  if (FAILED(folder->GetDisplayNameOf(item, SHGDN_NORMAL, &name))) return {};
  char buf[MAX_PATH] = {};
  if (FAILED(StrRetToBufA(&name, item, buf, sizeof(buf)))) return {};
  return buf;
}

int IconIndex(LPCITEMIDLIST absolute, UINT extra) {
  SHFILEINFOA info{};
  // With SHGFI_PIDL the ID list is passed in place of a path; extra adds SHGFI_OPENICON for the
  // selected image.
  SHGetFileInfoA(reinterpret_cast<LPCSTR>(absolute), 0, &info, sizeof(info),
                 SHGFI_PIDL | SHGFI_SYSICONINDEX | SHGFI_SMALLICON | extra);
  return info.iIcon;
}

FolderNode* NodeOf(HTREEITEM item) {
  TVITEMA tv{};
  tv.mask = TVIF_PARAM;
  tv.hItem = item;
  // The lParam is the FolderNode pointer stored by InsertNode.
  if (!TreeView_GetItem(g_explorer.tree, &tv)) return nullptr;
  return reinterpret_cast<FolderNode*>(tv.lParam);
}

HTREEITEM InsertNode(IShellFolder* folder, LPCITEMIDLIST relative,
                     LPCITEMIDLIST parent_absolute, HTREEITEM parent,
                     const std::string& name, bool has_subfolders) {
  auto node = std::make_unique<FolderNode>();
  node->parent_folder = folder;
  // The node's own reference, given back by ~FolderNode.
  folder->AddRef();
  node->relative_id = CopyIdList(relative);
  // Without a parent ID the relative ID is taken as absolute, as it is for the desktop and its
  // direct children.
  node->absolute_id = parent_absolute ? CopyIdList(parent_absolute, relative)
                                      : CopyIdList(relative);
  TVINSERTSTRUCTA ins{};
  ins.hParent = parent;
  ins.hInsertAfter = TVI_LAST;
  ins.item.mask =
      TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_PARAM | TVIF_CHILDREN;
  ins.item.pszText = const_cast<char*>(name.c_str());
  ins.item.iImage = IconIndex(node->absolute_id, 0);
  ins.item.iSelectedImage = IconIndex(node->absolute_id, SHGFI_OPENICON);
  // cChildren decides whether an expand button shows before any children exist, which is what lets
  // OnExpanding fill folders lazily.
  ins.item.cChildren = has_subfolders ? 1 : 0;
  ins.item.lParam = reinterpret_cast<LPARAM>(node.get());
  HTREEITEM item = TreeView_InsertItem(g_explorer.tree, &ins);
  // If insertion fails, node is destroyed here, giving back its folder reference and ID copies.
  if (item) g_explorer.nodes.push_back(std::move(node));
  return item;
}

void InsertChildNodes(IShellFolder* folder, LPCITEMIDLIST parent_absolute,
                      HTREEITEM parent) {
  IEnumIDList* items = nullptr;
  HWND owner = GetParent(g_explorer.tree);
  // Non-folders are enumerated too; the attribute test below keeps only folders.
  if (folder->EnumObjects(owner, SHCONTF_FOLDERS | SHCONTF_NONFOLDERS,
                          &items) != S_OK ||
      !items)
    return;
  LPITEMIDLIST item = nullptr;
  ULONG fetched = 0;
  // Each fetched ID belongs to this loop and is freed after use, whether or not a node was made
  // from it.
  while (items->Next(1, &item, &fetched) == S_OK && fetched == 1) {
    // Zip and cab files are folders to the shell (with SFGAO_STREAM); as
    // tree nodes they would only list empty.
    SFGAOF attrs =
        g_shell->attributes(folder, item, SFGAO_FOLDER | SFGAO_STREAM);
    if ((attrs & SFGAO_FOLDER) && !(attrs & SFGAO_STREAM)) {
      std::string name = DisplayName(folder, item);
      if (name.empty()) {
        CoTaskMemFree(item);
        // An item with no display name ends the listing, so the items after it are not shown.
        break;
      }
      // Made only for the slow-media test and freed right after; InsertNode makes its own copy.
      LPITEMIDLIST absolute = parent_absolute
                                  ? CopyIdList(parent_absolute, item)
                                  : CopyIdList(item);
      // Assumed on slow media: the expand button may turn out empty.
      bool has_subfolders =
          !absolute || OnSlowMedia(absolute) ||
          (g_shell->attributes(folder, item, SFGAO_HASSUBFOLDER) &
           SFGAO_HASSUBFOLDER);
      CoTaskMemFree(absolute);
      InsertNode(folder, item, parent_absolute, parent, name, has_subfolders);
    }
    CoTaskMemFree(item);
  }
  items->Release();
}

void BuildTree(HWND panel) {
  RECT c;
  GetClientRect(panel, &c);
  // The tree fills the panel's client area less 22 pixels on the right and 168 at the bottom.
  g_explorer.tree = CreateWindowExA(
      0, WC_TREEVIEWA, nullptr,
      WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_HSCROLL | TVS_HASBUTTONS |
          TVS_HASLINES | TVS_LINESATROOT,
      0, 0, c.right - 22, c.bottom - 168, panel, nullptr,
      reinterpret_cast<HINSTANCE>(GetWindowLongPtrA(panel, GWLP_HINSTANCE)),
      nullptr);
  if (!g_explorer.tree) {
    MessageBoxA(nullptr, "Tree View Create Failed!", "Error", MB_OK);
    return;
  }
  TreeView_SetBkColor(g_explorer.tree, ui::ColorFace);
  IShellFolder* desktop = nullptr;
  if (FAILED(SHGetDesktopFolder(&desktop)) || !desktop) return;
  SHFILEINFOA info{};
  auto images = reinterpret_cast<HIMAGELIST>(SHGetFileInfoA(
      "C:\\", 0, &info, sizeof(info), SHGFI_SYSICONINDEX | SHGFI_SMALLICON));
  if (images) TreeView_SetImageList(g_explorer.tree, images, TVSIL_NORMAL);

  LPITEMIDLIST root_id = nullptr;
  if (FAILED(SHGetSpecialFolderLocation(nullptr, CSIDL_DESKTOP, &root_id))) {
    MessageBoxA(nullptr, "Get Folder's IDList Failed!", "Get IDLIST", MB_OK);
  } else {
    // The desktop root always gets an expand button; its children are inserted at once rather than
    // on expansion, and their desktop-relative IDs serve as absolute ones.
    HTREEITEM root = InsertNode(desktop, root_id, nullptr, TVI_ROOT,
                                DisplayName(desktop, root_id), true);
    CoTaskMemFree(root_id);
    if (root) {
      InsertChildNodes(desktop, nullptr, root);
      // This expansion reaches OnExpanding, which skips the root, so nothing is added twice.
      TreeView_Expand(g_explorer.tree, root, TVE_EXPAND);
      // This first selection lists nothing yet: PathBox stays null until InitPathBox runs.
      HTREEITEM first = TreeView_GetChild(g_explorer.tree, root);
      if (!first)
        MessageBoxA(nullptr, "Get Root's First Child Failed!", "Get Child",
                    MB_ICONINFORMATION);
      else if (!TreeView_SelectItem(g_explorer.tree, first))
        MessageBoxA(nullptr, "Set Root's First Child Failed!", "Set Child",
                    MB_ICONINFORMATION);
    }
  }
  desktop->Release();
}

void OnExpanding(const NMTREEVIEWA& nm) {
  ui::HideMenuPopups();
  // Children are added only on the first expansion; later expansions reuse them.
  if (nm.itemNew.state & TVIS_EXPANDEDONCE) return;
  FolderNode* node = NodeOf(nm.itemNew.hItem);
  // The root has no parent and was filled by BuildTree.
  if (!node || !TreeView_GetParent(g_explorer.tree, nm.itemNew.hItem)) return;
  IShellFolder* sub = nullptr;
  // On a failed bind the item simply gets no children.
  if (FAILED(g_shell->bind(node->parent_folder, node->relative_id, &sub)) ||
      !sub)
    return;
  InsertChildNodes(sub, node->absolute_id, nm.itemNew.hItem);
  sub->Release();
}

HWND PathBox() {
  return ui::Windows().explorer
             ? GetDlgItem(ui::Windows().explorer, IDC_PATH_BOX)
             : nullptr;
}

void OnSelected() {
  ui::HideMenuPopups();
  // The first selection happens while the panel is being made.
  HWND box = PathBox();
  if (!box) return;
  std::optional<std::string> path = SelectedFolderPath();
  if (!path) return;
  // Each selection appends its path to the combo and selects that entry, then the image file list
  // lists the folder.
  LRESULT index = SendMessageA(box, CB_ADDSTRING, 0,
                               reinterpret_cast<LPARAM>(path->c_str()));
  SendMessageA(box, CB_SETCURSEL, index, 0);
  TheImageFileList().ListFolder(*path);
}

std::string ItemText(HTREEITEM item) {
  char buf[MAX_PATH] = {};
  TVITEMA tv{};
  tv.mask = TVIF_TEXT;
  tv.hItem = item;
  tv.pszText = buf;
  tv.cchTextMax = sizeof(buf);
  TreeView_GetItem(g_explorer.tree, &tv);
  return buf;
}

bool HasChildrenFlagOf(HTREEITEM item) {
  TVITEMA tv{};
  tv.mask = TVIF_CHILDREN;
  tv.hItem = item;
  return TreeView_GetItem(g_explorer.tree, &tv) && tv.cChildren != 0;
}

// The tree control as Go walks it.
class ShownTree : public GoTree {
 public:
  Node Root() const override { return TreeView_GetRoot(g_explorer.tree); }
  Node FirstChild(Node node) const override {
    return TreeView_GetChild(g_explorer.tree, ItemOf(node));
  }
  Node NextSibling(Node node) const override {
    return TreeView_GetNextSibling(g_explorer.tree, ItemOf(node));
  }
  bool HasChildrenFlag(Node node) const override {
    return HasChildrenFlagOf(ItemOf(node));
  }
  std::optional<std::string> FolderPath(Node node) const override {
    return NodeFolderPath(ItemOf(node));
  }
  std::string Text(Node node) const override { return ItemText(ItemOf(node)); }

 private:
  static HTREEITEM ItemOf(Node node) { return static_cast<HTREEITEM>(node); }
};

bool SameIgnoringCase(const std::string& node, const std::string& typed) {
  return lstrcmpiA(node.c_str(), typed.c_str()) == 0;
}

LRESULT CALLBACK PathEditProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  WNDPROC previous = ui::PreviousProc(hwnd);
  HWND combo = GetParent(hwnd);
  switch (msg) {
    case WM_KEYDOWN:
    case WM_KEYUP:
      // Tab, Return and Escape are swallowed both ways; with characters, cut, paste and clear also
      // dropped, the edit cannot be typed into and changes only by selection.
      if (wp == VK_TAB || wp == VK_RETURN || wp == VK_ESCAPE) return 0;
      break;
    case WM_CHAR:
    case WM_CUT:
    case WM_PASTE:
    case WM_CLEAR:
      return 0;
    case WM_MOUSEMOVE:
      ui::TrackHover(hwnd);
      break;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
      ui::HideMenuPopups();
      break;
    // Hover is tracked on the edit but forwarded to the combo, after the tooltip is set to the
    // edit's text.
    case WM_MOUSEHOVER: {
      ui::SetControlTip(combo, hwnd, ui::ControlText(hwnd),
                        &g_explorer.tip_added);
      SendMessageA(combo, WM_MOUSEHOVER, wp, lp);
      return 0;
    }
    case WM_MOUSELEAVE:
      SendMessageA(combo, WM_MOUSELEAVE, wp, lp);
      return 0;
  }
  // Everything else goes to the procedure saved when the subclass was installed.
  return CallWindowProcA(previous, hwnd, msg, wp, lp);
}

void PressGo(HWND) { GoToPath(); }

bool QuerySelectedFolder(std::string* folder) {
  std::optional<std::string> path = SelectedFolderPath();
  // With no folder, *folder is left unchanged.
  if (!path) return false;
  *folder = *path;
  return true;
}

}  // namespace

HWND ExplorerTree() { return g_explorer.tree; }

void SetShellQuery(const ShellQuery* query) {
  g_shell = query ? query : &kRealShell;
}

std::optional<std::string> NodeFolderPath(HTREEITEM item) {
  if (!g_explorer.tree || !item) return std::nullopt;
  // The root item, the desktop, maps to the user's desktop directory.
  if (!TreeView_GetParent(g_explorer.tree, item)) {
    char desktop[MAX_PATH] = {};
    if (!SHGetSpecialFolderPathA(nullptr, desktop, CSIDL_DESKTOPDIRECTORY,
                                 FALSE))
      return std::nullopt;
    return std::string(desktop);
  }
  FolderNode* node = NodeOf(item);
  if (!node) return std::nullopt;
  // Not bound: binding a folder on a network or removable drive can block,
  // and Go asks this of every node. Only stream-less folders are nodes.
  if (!(g_shell->attributes(node->parent_folder, node->relative_id,
                            SFGAO_FILESYSTEM) &
        SFGAO_FILESYSTEM))
    return std::nullopt;
  return IdListPath(node->absolute_id);
}

std::optional<std::string> SelectedFolderPath() {
  if (!g_explorer.tree) return std::nullopt;
  HTREEITEM selected = TreeView_GetSelection(g_explorer.tree);
  return selected ? NodeFolderPath(selected) : std::nullopt;
}

void GoToPath() {
  HWND box = PathBox();
  // A missing box gives empty text, which FindGoNode never matches, so Go then shows the prompt.
  std::string text = box ? ui::ControlText(box) : std::string();
  auto found =
      static_cast<HTREEITEM>(FindGoNode(ShownTree(), text, SameIgnoringCase));
  if (!found) {
    MessageBoxA(ui::Windows().build_panel,
                "Please select the path you want to go.", "Goto Path",
                MB_ICONINFORMATION);
    return;
  }
  // Selecting fires TVN_SELCHANGED, so OnSelected lists the found folder and adds it to the path
  // box.
  TreeView_SelectItem(g_explorer.tree, found);
}

HWND CreateExplorer(HINSTANCE instance, HWND main) {
  return CreateDialogParamA(instance, "Explorer", main, nullptr, 0);
}

bool InitPathBox(HWND panel) {
  // Recorded before anything else here; until it is set, PathBox is null and OnSelected ignores
  // selections.
  ui::Windows().explorer = panel;
  // QuerySelectedFolder becomes the selected-folder query here; WM_DESTROY sets it back to null.
  SetSelectedFolderQuery(QuerySelectedFolder);
  HWND combo = GetDlgItem(panel, IDC_PATH_BOX);
  if (combo) {
    ui::InstallFlatCombo(combo);
    SendMessageA(combo, CB_SETDROPPEDWIDTH, 180, 0);
    POINT p{3, 3};
    // The edit is taken as the combo's child at (3,3); if the point hits only the combo, no edit
    // is subclassed.
    if (HWND edit = ChildWindowFromPoint(combo, p); edit && edit != combo)
      ui::InstallSubclass(edit, PathEditProc);
    ui::InstallListItemTooltip(combo);
  }
  ui::SetSkinAction(IDC_GO, PressGo);
  ui::SetPanelRegion(panel);
  return true;
}

LRESULT CALLBACK ExplorerProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  LRESULT result = 0;
  // Shared panel handling comes first; a message it reports handled returns its result.
  if (ui::HandlePanelMessage(hwnd, msg, wp, lp, g_explorer.brushes, &result))
    return result;
  switch (msg) {
    case WM_CREATE:
      BuildTree(hwnd);
      return 0;
    case WM_DESTROY:
      // Items are deleted while their FolderNodes still exist; the reset then frees the nodes,
      // releasing folder references and ID lists.
      if (g_explorer.tree) TreeView_DeleteAllItems(g_explorer.tree);
      g_explorer = ExplorerState{};
      SetSelectedFolderQuery(nullptr);
      break;
    case WM_ACTIVATE:
    case WM_ACTIVATEAPP:
    case WM_SYSCOMMAND:
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
      ui::HideMenuPopups();
      break;
    case WM_PAINT: {
      LRESULT r = DefDlgProcA(hwnd, msg, wp, lp);
      ui::DrawPanelFrame(hwnd);
      return r;
    }
    case WM_NOTIFY: {
      const NMHDR& hdr = *reinterpret_cast<NMHDR*>(lp);
      // Notifications from other controls are answered with 0 and not passed on.
      if (hdr.hwndFrom != g_explorer.tree) return 0;
      // Both ANSI and wide codes are accepted; only the item handle and state are read, which lie
      // at the same offsets in both forms.
      if (hdr.code == TVN_ITEMEXPANDINGA || hdr.code == TVN_ITEMEXPANDINGW)
        OnExpanding(*reinterpret_cast<NMTREEVIEWA*>(lp));
      else if (hdr.code == TVN_SELCHANGEDA || hdr.code == TVN_SELCHANGEDW)
        OnSelected();
      return 0;
    }
    case WM_CTLCOLORLISTBOX:
      // A white stock brush for the combo's drop-down list; stock objects are never deleted.
      return reinterpret_cast<LRESULT>(GetStockObject(WHITE_BRUSH));
  }
  return DefDlgProcA(hwnd, msg, wp, lp);
}

}  // namespace qb::files
