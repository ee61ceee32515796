/*
 * Drives the explorer panel of the running program through its tree view, path box and Go button,
 * and checks what the image file list then shows. The fixture creates a folder holding two images
 * under Z:\tmp before the shell starts, and removes it after the shell ends, together with any
 * subfolders the tests add. Helpers find a folder's node by expanding the drive, then Z:\tmp, then
 * the folder. FakeShell is installed through SetShellQuery to count binds and sub-folder questions
 * and to present an archive and a removable drive; TearDown clears it again.
 */
#include <windows.h>

#include <commctrl.h>
#include <gtest/gtest.h>
#include <shlwapi.h>

#include <string>

#include "files/build_panel_win.h"
#include "files/explorer_win.h"
#include "files/image_file_list_win.h"
#include "resources/resource.h"
#include "settings/conversion_settings.h"
#include "shell/app_win.h"
#include "support/test_support.h"
#include "support/window_test_win.h"
#include "tests/files/panels_fixture_win.h"
#include "ui/frame_win.h"

namespace {

using namespace qb;
using qb::test::PollFor;

class Explorer : public qb::test::Panels {
 protected:
  // The folder and its two files exist before Panels::SetUp starts the shell. The process id in
  // the name keeps test processes running at once apart.
  void SetUp() override {
    // A folder the tree reaches through the file system's root.
    folder_ = "Z:\\tmp\\qb-explorer-" + std::to_string(GetCurrentProcessId());
    // An existing folder is accepted, so a folder left behind by a run with the same process id
    // does not fail the test.
    ASSERT_TRUE(CreateDirectoryA(folder_.c_str(), nullptr) ||
                GetLastError() == ERROR_ALREADY_EXISTS);
    test::WriteFile(folder_ + "\\a.jpg", "x");
    test::WriteFile(folder_ + "\\b.png", "y");
    Panels::SetUp();
    tree_ = files::ExplorerTree();
    ASSERT_NE(tree_, nullptr);
    box_ = GetDlgItem(ui::Windows().explorer, IDC_PATH_BOX);
  }
  // The shell is ended before anything is deleted. RemoveDirectoryA removes only empty folders, so
  // the files and the subfolders tests may create (late, pages, scans.zip) go before folder_
  // itself.
  void TearDown() override {
    Panels::TearDown();
    DeleteFileA((folder_ + "\\a.jpg").c_str());
    DeleteFileA((folder_ + "\\b.png").c_str());
    for (const char* sub : {"late", "pages", "scans.zip"})
      RemoveDirectoryA((folder_ + "\\" + sub).c_str());
    // Clears a query installed by a test so it cannot reach the next test.
    files::SetShellQuery(nullptr);
    RemoveDirectoryA(folder_.c_str());
  }
  // The child of parent whose folder is path, after expanding parent.
  HTREEITEM Child(HTREEITEM parent, const std::string& path) {
    // Expanding first makes the tree fill in the parent's children. Paths are compared without
    // case, and nullptr comes back when no child matches.
    TreeView_Expand(tree_, parent, TVE_EXPAND);
    for (HTREEITEM c = TreeView_GetChild(tree_, parent); c;
         c = TreeView_GetNextSibling(tree_, c)) {
      std::optional<std::string> p = files::NodeFolderPath(c);
      if (p && lstrcmpiA(p->c_str(), path.c_str()) == 0) return c;
    }
    return nullptr;
  }
  // Searches only one level below Z:\tmp, so path must be Z:\tmp itself or a direct subfolder of
  // it. Any missing step on the way gives nullptr.
  HTREEITEM Node(const std::string& path) {
    HTREEITEM drive = Child(TreeView_GetRoot(tree_), "Z:\\");
    if (!drive) return nullptr;
    HTREEITEM tmp = Child(drive, "Z:\\tmp");
    if (!tmp || path == "Z:\\tmp") return tmp;
    return Child(tmp, path);
  }
  int Children(HTREEITEM item) {
    int n = 0;
    for (HTREEITEM c = TreeView_GetChild(tree_, item); c;
         c = TreeView_GetNextSibling(tree_, c))
      ++n;
    return n;
  }
  // A space key down and up is how a focused button is clicked from the keyboard. The tests read
  // the results right after these SendMessageA calls return.
  void PressGo() {
    HWND go = GetDlgItem(ui::Windows().explorer, IDC_GO);
    SendMessageA(go, WM_KEYDOWN, VK_SPACE, 0);
    SendMessageA(go, WM_KEYUP, VK_SPACE, 0);
  }
  std::string folder_;
  HWND tree_ = nullptr, box_ = nullptr;
};

TEST_F(Explorer, StartsWithTheFirstNodeSelectedAndNothingListed) {
  HTREEITEM root = TreeView_GetRoot(tree_);
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(TreeView_GetSelection(tree_), TreeView_GetChild(tree_, root));
  EXPECT_EQ(GetWindowTextLengthA(box_), 0);
  EXPECT_EQ(SendMessageA(box_, CB_GETCOUNT, 0, 0), 0);
  EXPECT_TRUE(files::TheImageFileList().CurrentFolder().empty());
  qb::test::ExpectPanelLayout();
}

TEST_F(Explorer, SelectingAFolderListsItAndGoReturnsToAnOlderOne) {
  HTREEITEM mine = Node(folder_);
  ASSERT_NE(mine, nullptr);
  TreeView_SelectItem(tree_, mine);
  EXPECT_EQ(qb::test::TextOf(box_), folder_);
  files::ImageFileList& list = files::TheImageFileList();
  EXPECT_EQ(list.CurrentFolder(), folder_);
  EXPECT_EQ(list.ItemCount(), 2);

  // Listing Z:\tmp adds a second entry to the history, giving Go an older folder to return to.
  TreeView_SelectItem(tree_, Node("Z:\\tmp"));
  EXPECT_EQ(list.CurrentFolder(), "Z:\\tmp");
  // Starting at -1 searches the whole list. The match is then chosen with CB_SETCURSEL so Go reads
  // that older path.
  LRESULT older = SendMessageA(box_, CB_FINDSTRINGEXACT, -1,
                               reinterpret_cast<LPARAM>(folder_.c_str()));
  ASSERT_NE(older, CB_ERR);
  SendMessageA(box_, CB_SETCURSEL, older, 0);
  PressGo();
  EXPECT_EQ(TreeView_GetSelection(tree_), mine);
  EXPECT_EQ(list.CurrentFolder(), folder_);
  // Every listing went into the history, the same folder twice.
  EXPECT_EQ(SendMessageA(box_, CB_GETCOUNT, 0, 0), 3);
}

// One failure comes from an empty box and one from a drive letter with no node in the tree. Both
// must show the same information box.
TEST_F(Explorer, GoWithoutAMatchingNodeSaysSo) {
  qb::test::MessageBoxAnswerer boxes;
  PressGo();  // empty path box
  SendMessageA(box_, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("Q:\\nowhere"));
  SendMessageA(box_, CB_SETCURSEL, 0, 0);
  PressGo();
  ASSERT_EQ(boxes.boxes().size(), 2u);
  for (const qb::test::SeenBox& b : boxes.boxes()) {
    EXPECT_EQ(b.text, "Please select the path you want to go.");
    EXPECT_EQ(b.caption, "Goto Path");
    EXPECT_EQ(b.icon, IDI_INFORMATION);
  }
}

TEST_F(Explorer, ANodeIsEnumeratedOnlyOnce) {
  HTREEITEM mine = Node(folder_);
  ASSERT_NE(mine, nullptr);
  HTREEITEM tmp = TreeView_GetParent(tree_, mine);
  int before = Children(tmp);
  // The subfolder appears after Z:\tmp was already expanded, so collapsing and expanding Z:\tmp
  // again must keep the old children without enumerating again.
  ASSERT_TRUE(CreateDirectoryA((folder_ + "\\late").c_str(), nullptr));
  TreeView_Expand(tree_, tmp, TVE_COLLAPSE);
  TreeView_Expand(tree_, tmp, TVE_EXPAND);
  EXPECT_EQ(Children(tmp), before);
  // The new folder's parent was never expanded: it is found on first
  // expansion.
  TreeView_Expand(tree_, mine, TVE_EXPAND);
  EXPECT_EQ(Children(mine), 1);
}

// What Windows shows and Wine has not: a folder named *.zip stands for an
// archive (a folder with SFGAO_STREAM), and Z: for a removable drive when
// asked. Counts binds and the costly SFGAO_HASSUBFOLDER questions.
struct FakeShell {
  static inline int binds = 0;
  static inline int subfolder_questions = 0;
  static inline bool removable_z = false;
  // Asks the real folder for the wanted attributes, then adds SFGAO_STREAM, if wanted, for the
  // item named scans.zip. If the real query fails, the item reports no attributes at all.
  static SFGAOF Attributes(IShellFolder* folder, LPCITEMIDLIST item,
                           SFGAOF wanted) {
    if (wanted & SFGAO_HASSUBFOLDER) ++subfolder_questions;
    SFGAOF attrs = wanted;
    if (FAILED(folder->GetAttributesOf(1, &item, &attrs))) return 0;
    STRRET name{};
    char buf[MAX_PATH] = {};
    // SHGDN_INFOLDER with SHGDN_FORPARSING yields the item's own name within its folder, which is
    // then compared without case.
    if (SUCCEEDED(folder->GetDisplayNameOf(
            item, SHGDN_INFOLDER | SHGDN_FORPARSING, &name)) &&
        SUCCEEDED(StrRetToBufA(&name, item, buf, sizeof(buf))) &&
        lstrcmpiA(buf, "scans.zip") == 0)
      attrs |= wanted & SFGAO_STREAM;
    return attrs;
  }
  static HRESULT Bind(IShellFolder* folder, LPCITEMIDLIST item,
                      IShellFolder** bound) {
    ++binds;
    return folder->BindToObject(item, nullptr, IID_IShellFolder,
                                reinterpret_cast<void**>(bound));
  }
  static UINT DriveType(const std::string& root) {
    if (removable_z && lstrcmpiA(root.c_str(), "Z:\\") == 0)
      return DRIVE_REMOVABLE;
    return GetDriveTypeA(root.c_str());
  }
  // The function table is built once. Each call zeroes both counters, so counting starts when a
  // test installs the query.
  static const files::ShellQuery* Query() {
    static const files::ShellQuery query{Attributes, Bind, DriveType};
    binds = subfolder_questions = 0;
    return &query;
  }
};

TEST_F(Explorer, ArchivesAreNoFolderNodes) {
  for (const char* sub : {"pages", "scans.zip"})
    ASSERT_TRUE(CreateDirectoryA((folder_ + "\\" + sub).c_str(), nullptr));
  FakeShell::removable_z = false;
  files::SetShellQuery(FakeShell::Query());
  HTREEITEM mine = Node(folder_);
  ASSERT_NE(mine, nullptr);
  TreeView_Expand(tree_, mine, TVE_EXPAND);
  ASSERT_EQ(Children(mine), 1);
  EXPECT_EQ(files::NodeFolderPath(TreeView_GetChild(tree_, mine)).value_or(""),
            folder_ + "\\pages");
}

// Asking a removable or network drive for more than cheap attributes, or
// binding its folders, can block for tens of seconds.
TEST_F(Explorer, RemovableDrivesGetOnlyCheapQuestions) {
  FakeShell::removable_z = true;
  files::SetShellQuery(FakeShell::Query());
  HTREEITEM mine = Node(folder_);
  ASSERT_NE(mine, nullptr);
  EXPECT_EQ(FakeShell::subfolder_questions, 0);
  // Children assumed: the expand button shows although it has none.
  TVITEMA tv{};
  tv.mask = TVIF_CHILDREN;
  tv.hItem = mine;
  ASSERT_TRUE(TreeView_GetItem(tree_, &tv));
  EXPECT_EQ(tv.cChildren, 1);
  // Paths, for one node and for every node on Go, without binding.
  int binds = FakeShell::binds;
  EXPECT_EQ(files::NodeFolderPath(mine).value_or(""), folder_);
  // The path is typed into the box rather than chosen from history, and Go must still find the
  // node without binding.
  SetWindowTextA(box_, folder_.c_str());
  PressGo();
  EXPECT_EQ(TreeView_GetSelection(tree_), mine);
  EXPECT_EQ(FakeShell::binds, binds);
}

// Ticking the jpg box on the build panel while folder_ is listed must relist it with a.jpg alone.
// The list view's own row count must agree with the model.
TEST_F(Explorer, TypeBoxesRelistTheSelectedFolder) {
  TreeView_SelectItem(tree_, Node(folder_));
  HWND jpg = GetDlgItem(ui::Windows().build_panel, IDC_SHOW_JPG);
  SendMessageA(jpg, BM_CLICK, 0, 0);
  qb::test::PumpPending();
  files::ImageFileList& list = files::TheImageFileList();
  ASSERT_EQ(list.ItemCount(), 1);
  EXPECT_EQ(list.ItemFileName(0), "a.jpg");
  EXPECT_EQ(ListView_GetItemCount(list.view()), 1);
}

}  // namespace
