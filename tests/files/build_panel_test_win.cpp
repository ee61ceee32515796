#include <windows.h>

#include <commctrl.h>
#include <gtest/gtest.h>

#include <string>

#include "files/build_panel_win.h"
#include "files/image_file_list_win.h"
#include "resources/resource.h"
#include "settings/conversion_settings.h"
#include "shell/app_win.h"
#include "shell/frame_win.h"
#include "shell/status_bar_win.h"
#include "support/fixtures_jpeg_png_gif.h"
#include "support/test_support.h"
#include "support/window_test_win.h"

namespace {

using namespace qb;
using qb::test::PollFor;

HINSTANCE Instance() { return GetModuleHandleA(nullptr); }

class BuildPanel : public ::testing::Test {
 protected:
  void SetUp() override {
    Settings() = ConversionSettings{};
    shell::Hooks().create_build_panel = files::CreateBuildPanel;
    shell::Hooks().init_build_panel = files::InitBuildPanel;
    ASSERT_TRUE(shell::StartShell(Instance()));
    ASSERT_TRUE(
        PollFor([] { return IsWindowVisible(shell::MainWindow()); }, 10000));
    panel_ = shell::Windows().build_panel;
    ASSERT_NE(panel_, nullptr);
  }
  void TearDown() override {
    shell::EndShell(Instance());
    shell::Hooks() = shell::FrameHooks{};
    Settings() = ConversionSettings{};
  }
  HWND Item(int id) { return GetDlgItem(panel_, id); }
  bool On(int id) { return IsWindowEnabled(Item(id)); }
  void Click(int id) {
    SendMessageA(Item(id), BM_CLICK, 0, 0);
    qb::test::PumpPending();
  }
  HWND panel_ = nullptr;
};

TEST_F(BuildPanel, StartsOverTheMainWindowInItsFirstState) {
  EXPECT_EQ(qb::test::TextOf(panel_), "Build Panel");
  RECT r;
  GetWindowRect(panel_, &r);
  POINT o = shell::PanelOrigin();
  EXPECT_EQ(r.left, o.x + 192);
  EXPECT_EQ(r.right - r.left, 539);
  EXPECT_EQ(r.bottom - r.top, 458);
  EXPECT_TRUE(IsWindowVisible(panel_));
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
  for (char c : std::string("a\\b:c*d?e\"f<g>h|i.j"))
    SendMessageA(name, WM_CHAR, static_cast<unsigned char>(c), 0);
  EXPECT_EQ(qb::test::TextOf(name), "abcdefghi.j");
  SendMessageA(name, WM_KEYDOWN, VK_RETURN, 0);
  SendMessageA(name, WM_KEYUP, VK_RETURN, 0);
  EXPECT_EQ(GetFocus(), Item(IDC_BROWSE_ALL_TO_ONE));
  HWND folder = Item(IDC_ALL_TO_ONE_FOLDER);
  SetWindowTextA(folder, "Z:\\out");
  SendMessageA(folder, WM_CHAR, 'x', 0);
  EXPECT_EQ(qb::test::TextOf(folder), "Z:\\out");
  EXPECT_EQ(SendMessageA(name, EM_GETLIMITTEXT, 0, 0), 255);
}

// A folder with two images and a damaged file, every row ticked.
TEST_F(BuildPanel, BuildConvertsTheTickedRowsAndAnswersThroughBoxes) {
  test::TempDir dir;
  test::JpegFixture jpeg;
  jpeg.image = test::Pattern(40, 30, 3);
  test::WriteFile(dir.File("a.jpg"), test::EncodeJpeg(jpeg));
  test::PngFixture png;
  png.width = 20;
  png.height = 10;
  png.color_type = 2;
  test::FillPngPattern(png);
  test::WriteFile(dir.File("b.png"), test::EncodePng(png));
  test::WriteFile(dir.File("c.gif"), "not a gif");
  files::ImageFileList& list = files::TheImageFileList();
  list.ListFolder(dir.path());
  ASSERT_EQ(ListView_GetItemCount(list.view()), 3);
  list.ToggleSelectAll();
  EXPECT_EQ(list.CheckedItemCount(), 3);

  qb::test::MessageBoxAnswerer boxes;
  SendMessageA(Item(IDC_BUILD), WM_KEYDOWN, VK_SPACE, 0);
  SendMessageA(Item(IDC_BUILD), WM_KEYUP, VK_SPACE, 0);
  // The damaged file's message; the last row failed, so no final message.
  ASSERT_EQ(boxes.boxes().size(), 1u);
  EXPECT_EQ(boxes.boxes()[0].caption, "Load Image File");
  EXPECT_EQ(boxes.boxes()[0].icon, IDI_ERROR);
  for (const char* pdf : {"a.pdf", "b.pdf"}) {
    std::string bytes = test::ReadFile(dir.File(pdf));
    EXPECT_EQ(bytes.substr(0, 5), "%PDF-") << pdf;
  }
  EXPECT_NE(list.model().rows()[2].build_state, "Build Ok.");
  EXPECT_EQ(list.model().rows()[0].build_state, "Build Ok.");
  char cell[32] = {};
  ListView_GetItemText(list.view(), 1, 3, cell, sizeof(cell));
  EXPECT_STREQ(cell, "Build Ok.");
  EXPECT_EQ(shell::ConvertedCount(), 2);
  EXPECT_EQ(shell::StatusFieldText(3), "Ready");
  EXPECT_TRUE(IsWindowEnabled(Item(IDC_BUILD)));
  EXPECT_TRUE(IsWindowEnabled(shell::MainWindow()));
}

}  // namespace
