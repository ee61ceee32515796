/*
 * Drives the real build panel window through Windows messages: initial control states,
 * radio-driven enabling, edit filtering, the folder choosers and browser, the image file list's
 * selection, painting and focus, complete one-to-one and all-to-one builds with message boxes
 * answered in place, names from several scripts, and closing. Each test starts from the Panels
 * fixture, which must have created the panel before SetUp looks it up. The folder chooser, folder
 * browser and list window procedure hooks are global, so each test that installs one resets it at
 * its end.
 */
#include <windows.h>

#include <commctrl.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <string>

#include "files/build_panel_win.h"
#include "files/image_file_list_win.h"
#include "resources/resource.h"
#include "settings/conversion_settings.h"
#include "shell/app_win.h"
#include "support/engine_fixtures.h"
#include "support/test_support.h"
#include "support/window_test_win.h"
#include "tests/files/panels_fixture_win.h"
#include "ui/frame_win.h"
#include "ui/status_bar_win.h"

namespace {

using namespace qb;
using qb::test::PollFor;

class BuildPanel : public qb::test::Panels {
 protected:
  // The panel handle comes from the shared window table; a null here stops the test before any
  // message goes to a null window.
  void SetUp() override {
    Panels::SetUp();
    panel_ = ui::Windows().build_panel;
    ASSERT_NE(panel_, nullptr);
  }
  HWND Item(int id) { return GetDlgItem(panel_, id); }
  bool On(int id) { return IsWindowEnabled(Item(id)); }
  // BM_CLICK is sent synchronously, and pumping afterwards lets anything the click posted run
  // before the test checks state.
  void Click(int id) {
    SendMessageA(Item(id), BM_CLICK, 0, 0);
    qb::test::PumpPending();
  }
  HWND panel_ = nullptr;
};

TEST_F(BuildPanel, StartsOverTheMainWindowInItsFirstState) {
  EXPECT_EQ(qb::test::TextOf(panel_), "Build Panel");
  qb::test::ExpectPanelLayout();
  EXPECT_TRUE(IsWindowVisible(panel_));
  // The panel opens with one-to-one and same-as-source chosen, which is why only the folder, name
  // and browse controls start disabled.
  EXPECT_EQ(SendMessageA(Item(IDC_ONE_TO_ONE), BM_GETCHECK, 0, 0), BST_CHECKED);
  EXPECT_EQ(SendMessageA(Item(IDC_SAME_AS_SOURCE), BM_GETCHECK, 0, 0),
            BST_CHECKED);
  for (int id :
       {IDC_BUILD, IDC_PDF_SETTINGS, IDC_EXIT, IDC_UP, IDC_DOWN, IDC_SORT_ASC,
        IDC_SORT_DESC, IDC_SELECT_ALL, IDC_SHOW_GIF, IDC_SHOW_TIF, IDC_SHOW_JPG,
        IDC_SHOW_BMP, IDC_SHOW_PNG, IDC_ONE_TO_ONE, IDC_ALL_TO_ONE,
        IDC_SAME_AS_SOURCE, IDC_CUSTOM_LOCATION})
    EXPECT_TRUE(On(id)) << id;
  for (int id : {IDC_ONE_TO_ONE_FOLDER, IDC_BROWSE_ONE_TO_ONE, IDC_FILE_NAME,
                 IDC_ALL_TO_ONE_FOLDER, IDC_BROWSE_ALL_TO_ONE})
    EXPECT_FALSE(On(id)) << id;
  // The list is empty until a folder is listed, yet its four-column header is already shown.
  HWND list = files::TheImageFileList().view();
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(ListView_GetItemCount(list), 0);
  HWND header = ListView_GetHeader(list);
  EXPECT_TRUE(IsWindowVisible(header));
  EXPECT_EQ(Header_GetItemCount(header), 4);
}

TEST_F(BuildPanel, RadioPairsDriveTheEnabling) {
  Click(IDC_CUSTOM_LOCATION);
  EXPECT_EQ(Settings().one_to_one_location, OutputLocation::custom_folder);
  EXPECT_TRUE(On(IDC_ONE_TO_ONE_FOLDER));
  EXPECT_TRUE(On(IDC_BROWSE_ONE_TO_ONE));
  Click(IDC_ALL_TO_ONE);
  EXPECT_EQ(Settings().build_type, BuildType::all_to_one);
  for (int id : {IDC_FILE_NAME, IDC_ALL_TO_ONE_FOLDER, IDC_BROWSE_ALL_TO_ONE})
    EXPECT_TRUE(On(id)) << id;
  for (int id : {IDC_SAME_AS_SOURCE, IDC_CUSTOM_LOCATION, IDC_ONE_TO_ONE_FOLDER,
                 IDC_BROWSE_ONE_TO_ONE})
    EXPECT_FALSE(On(id)) << id;
  // Going back to one-to-one keeps the custom location ticked from earlier, so the one-to-one
  // folder comes back on without another click.
  Click(IDC_ONE_TO_ONE);
  EXPECT_EQ(Settings().build_type, BuildType::one_to_one);
  EXPECT_EQ(SendMessageA(Item(IDC_CUSTOM_LOCATION), BM_GETCHECK, 0, 0),
            BST_CHECKED);
  EXPECT_TRUE(On(IDC_ONE_TO_ONE_FOLDER));
  EXPECT_FALSE(On(IDC_FILE_NAME));
}

TEST_F(BuildPanel, EditsTakeOnlyWhatTheyMayHold) {
  Click(IDC_ALL_TO_ONE);
  HWND name = Item(IDC_FILE_NAME);
  // Characters go straight to the edit as WM_CHAR, the path typing takes, so the panel's filter
  // drops the nine forbidden ones.
  for (char c : std::string("a\\b:c*d?e\"f<g>h|i.j"))
    SendMessageA(name, WM_CHAR, static_cast<unsigned char>(c), 0);
  EXPECT_EQ(qb::test::TextOf(name), "abcdefghi.j");
  // Enter must also be released before focus moves to the all-to-one browse button; the press
  // alone is swallowed.
  SendMessageA(name, WM_KEYDOWN, VK_RETURN, 0);
  SendMessageA(name, WM_KEYUP, VK_RETURN, 0);
  EXPECT_EQ(GetFocus(), Item(IDC_BROWSE_ALL_TO_ONE));
  HWND folder = Item(IDC_ALL_TO_ONE_FOLDER);
  // SetWindowTextA bypasses the input rules, so the folder holds a path while the typed x is
  // swallowed.
  SetWindowTextA(folder, "Z:\\out");
  SendMessageA(folder, WM_CHAR, 'x', 0);
  EXPECT_EQ(qb::test::TextOf(folder), "Z:\\out");
  EXPECT_EQ(SendMessageA(name, EM_GETLIMITTEXT, 0, 0), 255);
}

// Folder choosers that report a fixed folder at once; ChooseNothing returns false as a cancelled
// choice does.
bool ChooseScans(HWND, std::string* folder) {
  *folder = "Z:\\scans";
  return true;
}
bool ChoosePdfs(HWND, std::string* folder) {
  *folder = "Z:\\pdfs";
  return true;
}
bool ChooseNothing(HWND, std::string*) { return false; }

TEST_F(BuildPanel, EachBrowserFillsItsOwnFolderOnly) {
  // Space down then up on a push button makes it send its click, as a keyboard user would.
  auto press = [&](int id) {
    SendMessageA(Item(id), WM_KEYDOWN, VK_SPACE, 0);
    SendMessageA(Item(id), WM_KEYUP, VK_SPACE, 0);
  };
  Click(IDC_CUSTOM_LOCATION);
  files::SetFolderChooser(ChooseScans);
  press(IDC_BROWSE_ONE_TO_ONE);
  EXPECT_EQ(qb::test::TextOf(Item(IDC_ONE_TO_ONE_FOLDER)), "Z:\\scans");
  // The chosen folder goes both into the edit and into the shared settings.
  EXPECT_EQ(Settings().one_to_one_folder, "Z:\\scans");
  Click(IDC_ALL_TO_ONE);
  files::SetFolderChooser(ChoosePdfs);
  press(IDC_BROWSE_ALL_TO_ONE);
  EXPECT_EQ(qb::test::TextOf(Item(IDC_ALL_TO_ONE_FOLDER)), "Z:\\pdfs");
  EXPECT_EQ(qb::test::TextOf(Item(IDC_ONE_TO_ONE_FOLDER)), "Z:\\scans");
  // Cancelled: nothing changes.
  files::SetFolderChooser(ChooseNothing);
  press(IDC_BROWSE_ALL_TO_ONE);
  EXPECT_EQ(qb::test::TextOf(Item(IDC_ALL_TO_ONE_FOLDER)), "Z:\\pdfs");
  files::SetFolderChooser(nullptr);
}

// The shell's folder browser as if the user picked This PC (My Computer),
// a virtual folder without a path.
UINT g_browse_flags = 0;
// Records the flags the panel asks with, then returns the PIDL of the drives folder, which has no
// file-system path, or null if that lookup fails.
PIDLIST_ABSOLUTE PickThisPc(HWND, UINT flags) {
  g_browse_flags = flags;
  PIDLIST_ABSOLUTE pc = nullptr;
  return SUCCEEDED(SHGetSpecialFolderLocation(nullptr, CSIDL_DRIVES, &pc))
             ? pc
             : nullptr;
}

// A real path is set first through the chooser; with the chooser cleared, the next press reaches
// the browser installed by SetFolderBrowser, as the recorded flags show, and its pathless pick
// must leave that path and the setting as they were.
TEST_F(BuildPanel, AVirtualFolderFromTheBrowserIsACancel) {
  Click(IDC_CUSTOM_LOCATION);
  files::SetFolderChooser(ChooseScans);
  SendMessageA(Item(IDC_BROWSE_ONE_TO_ONE), WM_KEYDOWN, VK_SPACE, 0);
  SendMessageA(Item(IDC_BROWSE_ONE_TO_ONE), WM_KEYUP, VK_SPACE, 0);
  files::SetFolderChooser(nullptr);
  files::SetFolderBrowser(PickThisPc);
  SendMessageA(Item(IDC_BROWSE_ONE_TO_ONE), WM_KEYDOWN, VK_SPACE, 0);
  SendMessageA(Item(IDC_BROWSE_ONE_TO_ONE), WM_KEYUP, VK_SPACE, 0);
  files::SetFolderBrowser(nullptr);
  EXPECT_TRUE(g_browse_flags & BIF_RETURNONLYFSDIRS);
  EXPECT_EQ(qb::test::TextOf(Item(IDC_ONE_TO_ONE_FOLDER)), "Z:\\scans");
  EXPECT_EQ(Settings().one_to_one_folder, "Z:\\scans");
}

// The list on a folder of 60 files, scrolled so row 20 is at the top.
class FileList : public BuildPanel {
 protected:
  void SetUp() override {
    BuildPanel::SetUp();
    // Sixty names of equal length, scan100.jpg to scan159.jpg, so name order matches number order.
    for (int i = 0; i < 60; ++i)
      test::WriteFile(dir_.File("scan" + std::to_string(100 + i) + ".jpg"),
                      "x");
    list().ListFolder(dir_.path());
    ASSERT_EQ(ListView_GetItemCount(view()), 60);
    RECT row;
    ListView_GetItemRect(view(), 0, &row, LVIR_BOUNDS);
    // In report view the scroll amount is in pixels, so twenty row heights put row 20 at the top;
    // the assert guards the later top-index checks.
    ListView_Scroll(view(), 0, 20 * (row.bottom - row.top));
    ASSERT_EQ(ListView_GetTopIndex(view()), 20);
  }
  static files::ImageFileList& list() { return files::TheImageFileList(); }
  static HWND view() { return list().view(); }
  test::TempDir dir_;
};

// Rows the list control is given, seen from inside it.
int g_rows_inserted = 0;
WNDPROC g_list_proc = nullptr;
// Subclass procedure that counts row insertions, then forwards every message to the list's own
// procedure saved in g_list_proc.
LRESULT CALLBACK CountInserts(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == LVM_INSERTITEMA) ++g_rows_inserted;
  return CallWindowProcA(g_list_proc, hwnd, msg, wp, lp);
}

TEST_F(FileList, SelectAllTicksWithoutListingAgain) {
  ListView_SetItemState(view(), 22, LVIS_SELECTED | LVIS_FOCUSED,
                        LVIS_SELECTED | LVIS_FOCUSED);
  g_rows_inserted = 0;
  // The counting procedure is in place only around the Select All click, and the original is
  // restored before any check that could fail.
  g_list_proc = reinterpret_cast<WNDPROC>(SetWindowLongPtrA(
      view(), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(CountInserts)));
  Click(IDC_SELECT_ALL);
  SetWindowLongPtrA(view(), GWLP_WNDPROC,
                    reinterpret_cast<LONG_PTR>(g_list_proc));
  // No insertions means Select All ticks the existing rows in place; the scroll position and the
  // selected row 22 also survive.
  EXPECT_EQ(g_rows_inserted, 0);
  EXPECT_EQ(list().CheckedItemCount(), 60);
  for (int row : {0, 59}) EXPECT_TRUE(ListView_GetCheckState(view(), row));
  EXPECT_EQ(ListView_GetTopIndex(view()), 20);
  EXPECT_EQ(ListView_GetNextItem(view(), -1, LVNI_SELECTED), 22);
  Click(IDC_SELECT_ALL);
  EXPECT_EQ(list().CheckedItemCount(), 0);
  EXPECT_FALSE(ListView_GetCheckState(view(), 59));
}

// A run takes no messages: what it writes must be on the screen already.
TEST_F(FileList, ResultCellsArePaintedAsTheyAreWritten) {
  qb::test::PumpPending();
  // Pumping first leaves no invalid region, so a region left after SetItemResult would mean the
  // result cell was only queued for painting, not drawn.
  ASSERT_FALSE(GetUpdateRect(view(), nullptr, FALSE));
  list().SetItemResult(21, "Z:\\out\\scan121.pdf", "Build Ok.");
  EXPECT_FALSE(GetUpdateRect(view(), nullptr, FALSE));
  char cell[64] = {};
  ListView_GetItemText(view(), 21, 3, cell, sizeof(cell));
  EXPECT_STREQ(cell, "Build Ok.");
}

TEST_F(FileList, APressOnTheHeaderFocusesTheList) {
  SetFocus(Item(IDC_ONE_TO_ONE));
  ASSERT_NE(GetFocus(), view());
  HWND header = ListView_GetHeader(view());
  // A click inside the header sent directly as button messages; it must move focus from the radio
  // button to the list view.
  SendMessageA(header, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(30, 5));
  SendMessageA(header, WM_LBUTTONUP, 0, MAKELPARAM(30, 5));
  EXPECT_EQ(GetFocus(), view());
}

// Pages of a PDF as qpdf counts them once its check found nothing wrong, -1
// otherwise. Without the host's readers (not under Wine) they are counted
// from the page objects.
int PageCount(const std::string& pdf) {
  // The shell command prints the page count only if qpdf --check succeeds; the output must carry
  // an "exit 0" line, and atoi reads the count from its start.
  const std::string host = qb::test::HostPath(pdf);
  if (!host.empty()) {
    auto out = qb::test::RunHostCommand("qpdf --check '" + host +
                                        "' >/dev/null && qpdf --show-npages '" +
                                        host + "'");
    if (!out || out->find("\nexit 0") == std::string::npos) return -1;
    return std::atoi(out->c_str());
  }
  std::string bytes = test::ReadFile(pdf);
  int pages = 0;
  // Each "/Type /Page" is counted except those that continue as "/Type /Pages", the page tree
  // nodes; a file not starting with "%PDF-" gives -1.
  for (size_t at = bytes.find("/Type /Page"); at != std::string::npos;
       at = bytes.find("/Type /Page", at + 1))
    if (bytes.compare(at, 12, "/Type /Pages") != 0) ++pages;
  return bytes.rfind("%PDF-", 0) == 0 ? pages : -1;
}

// A JPEG, a PNG, a three-page TIFF and a damaged file, every row ticked.
TEST_F(BuildPanel, BuildsOneToOneThenAllToOneAnsweringThroughBoxes) {
  test::TempDir dir;
  test::WriteTestJpeg(dir.File("a.jpg"), 40, 30);
  test::WriteTestPng(dir.File("b.png"), 20, 10);
  test::WriteTestTiff(dir.File("c.tif"), {{8, 8}, {9, 9}, {10, 10}});
  test::WriteDamagedImage(dir.File("d.jpg"));
  files::ImageFileList& list = files::TheImageFileList();
  {
    qb::test::MessageBoxAnswerer boxes;
    // Sorting before any folder is listed only shows a warning box, answered by the
    // MessageBoxAnswerer in this scope.
    list.SortByName(SortMode::ascending);
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.boxes()[0].text,
              "Please select folder you want to sort first!");
    EXPECT_EQ(boxes.boxes()[0].caption, "Sort Files");
  }
  list.ListFolder(dir.path());
  // Sorted ascending, rows 0 to 3 are a.jpg, b.png, c.tif and d.jpg, so row 1 is the PNG and row 3
  // the damaged file.
  list.SortByName(SortMode::ascending);
  ASSERT_EQ(ListView_GetItemCount(list.view()), 4);
  SendMessageA(Item(IDC_SELECT_ALL), BM_CLICK, 0, 0);
  EXPECT_EQ(list.CheckedItemCount(), 4);
  auto press_build = [&] {
    SendMessageA(Item(IDC_BUILD), WM_KEYDOWN, VK_SPACE, 0);
    SendMessageA(Item(IDC_BUILD), WM_KEYUP, VK_SPACE, 0);
  };

  {
    qb::test::MessageBoxAnswerer boxes;
    press_build();
    // The damaged file's message; the last row failed, so no final message.
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.boxes()[0].text, "Load file: d.jpg failed!");
    EXPECT_EQ(boxes.boxes()[0].caption, "Load Image File");
    EXPECT_EQ(boxes.boxes()[0].icon, IDI_ERROR);
  }
  // One-to-one writes each PDF beside its source under the image's stem; the TIFF gives one page
  // per frame.
  EXPECT_EQ(PageCount(dir.File("a.pdf")), 1);
  EXPECT_EQ(PageCount(dir.File("b.pdf")), 1);
  EXPECT_EQ(PageCount(dir.File("c.pdf")), 3);
  char cell[MAX_PATH] = {};
  ListView_GetItemText(list.view(), 1, 3, cell, sizeof(cell));
  EXPECT_STREQ(cell, "Build Ok.");
  // Column 2 holds the output path, column 3 the build state.
  ListView_GetItemText(list.view(), 1, 2, cell, sizeof(cell));
  EXPECT_EQ(std::string(cell), dir.File("b.pdf"));
  EXPECT_NE(list.model().rows()[3].build_state, "Build Ok.");
  // Three of the four rows converted, and status field 3 is back to Ready after the run.
  EXPECT_EQ(ui::ConvertedCount(), 3);
  EXPECT_EQ(ui::StatusFieldText(3), "Ready");

  // All into one; File > Exit while the run asks must wait for its end.
  SendMessageA(Item(IDC_ALL_TO_ONE), BM_CLICK, 0, 0);
  SetWindowTextA(Item(IDC_FILE_NAME), "all");
  SetWindowTextA(Item(IDC_ALL_TO_ONE_FOLDER), dir.path().c_str());
  HWND main = shell::MainWindow();
  {
    // IDYES continues past the damaged file; while a box is up the main window is disabled, and a
    // WM_CLOSE sent then must leave it alive.
    qb::test::MessageBoxAnswerer boxes(IDYES);
    boxes.on_box = [&] {
      EXPECT_FALSE(IsWindowEnabled(main));
      SendMessageA(main, WM_CLOSE, 0, 0);
      EXPECT_TRUE(IsWindow(main));
    };
    press_build();
    ASSERT_EQ(boxes.boxes().size(), 2u);
    EXPECT_EQ(boxes.boxes()[0].text,
              "Load file: d.jpg failed!\nDo you want to continue?");
    EXPECT_EQ(boxes.boxes()[1].text, "Building Finished!");
  }
  EXPECT_TRUE(IsWindowEnabled(Item(IDC_BUILD)));
  EXPECT_TRUE(IsWindowEnabled(main));
  // No file with "qbtmp" in its name may remain in the folder after the all-to-one run.
  for (const std::string& name : test::ListDir(dir.path()))
    EXPECT_EQ(name.find("qbtmp"), std::string::npos) << name;
  // The close request waited for the run; now it ends the program.
  EXPECT_TRUE(IsWindow(main));
  // The message loop then handles the waiting close request and returns 0 once the main window is
  // gone.
  EXPECT_EQ(shell::RunMessageLoop(), 0);
  EXPECT_FALSE(IsWindow(main));
  // Read once the program is gone: reading pumps messages.
  EXPECT_EQ(PageCount(dir.File("all.pdf")), 6);
}

// The program's manifest makes its code page UTF-8: names from any script
// are listed as they are, read back through the list view, and built.
TEST_F(BuildPanel, ListsAndBuildsNamesFromAnyScript) {
  // The A-suffixed calls used here pass names in the active code page, so everything after this
  // depends on it being UTF-8.
  ASSERT_EQ(GetACP(), UINT(CP_UTF8));
  test::TempDir dir;
  const std::string stems[] = {
      u8"\u6587\u4ef6", u8"\u0391\u03b8\u03ae\u03bd\u03b1", u8"caf\u00e9"};
  test::WriteTestJpeg(dir.File(stems[0] + ".jpg"), 16, 16);
  test::WriteTestPng(dir.File(stems[1] + ".png"), 12, 8);
  test::WriteTestTiff(dir.File(stems[2] + ".tif"), {{10, 10}});
  files::ImageFileList& list = files::TheImageFileList();
  list.ListFolder(dir.path());
  // Names are compared as a set, since this test does not sort the list.
  std::set<std::string> shown;
  for (int row = 0; row < ListView_GetItemCount(list.view()); ++row) {
    char cell[MAX_PATH] = {};
    ListView_GetItemText(list.view(), row, 0, cell, sizeof(cell));
    shown.insert(cell);
  }
  EXPECT_EQ(shown, (std::set<std::string>{stems[0] + ".jpg", stems[1] + ".png",
                                          stems[2] + ".tif"}));

  SendMessageA(Item(IDC_SELECT_ALL), BM_CLICK, 0, 0);
  {
    qb::test::MessageBoxAnswerer boxes;
    // The panel is in its first, one-to-one state, so each source gives its own one-page PDF and
    // the only box is the final message.
    SendMessageA(Item(IDC_BUILD), WM_KEYDOWN, VK_SPACE, 0);
    SendMessageA(Item(IDC_BUILD), WM_KEYUP, VK_SPACE, 0);
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.boxes()[0].text, "Building Finished!");
  }
  for (const std::string& stem : stems)
    EXPECT_EQ(PageCount(dir.File(stem + ".pdf")), 1) << stem;
}

TEST_F(BuildPanel, AltF4OnThePanelEndsTheProgram) {
  HWND main = shell::MainWindow();
  // Closing the panel alone destroys the main window too, and the message loop afterwards returns
  // 0.
  SendMessageA(panel_, WM_CLOSE, 0, 0);
  EXPECT_FALSE(IsWindow(main));
  EXPECT_FALSE(IsWindow(panel_));
  EXPECT_EQ(shell::RunMessageLoop(), 0);
}

}  // namespace
