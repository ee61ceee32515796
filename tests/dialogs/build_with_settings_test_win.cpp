// Settings chosen in the dialogs reach the PDF a build writes, as other
// readers see it.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "files/image_file_list_win.h"
#include "resources/resource.h"
#include "settings/conversion_settings.h"
#include "support/engine_fixtures.h"
#include "support/test_support.h"
#include "tests/dialogs/dialogs_fixture_win.h"

namespace {

using namespace qb;
using ui::Windows;

// Uses the Dialogs fixture, whose SetUp installs the real options and sheet openers into the UI
// hooks before the panels start, so OpenPdfSettingsSheet below opens the real sheet.
class BuildWithSettings : public qb::test::Dialogs {};

TEST_F(BuildWithSettings, SheetChoicesShapeTheNextBuild) {
  test::TempDir dir;
  test::WriteTestJpeg(dir.File("photo.jpg"), 60, 40);

  ui::OpenPdfSettingsSheet();
  // The handles are read right after opening: every page exists at this point although only Paper
  // is shown, and all of them stop being valid once the sheet closes.
  HWND paper = Windows().page_paper, info = Windows().page_document_info;
  HWND security = Windows().page_security,
       viewer = Windows().page_viewer_options;
  ASSERT_NE(security, nullptr);
  Select(paper, IDC_PAPER_LIST, 5);  // A4
  Click(paper, IDC_ROTATE_90);
  Type(info, IDC_INFO_TITLE, "Scanned receipts");
  // Level 2 with an owner password is what the sheet stores as rc4_128, which qpdf reports below
  // as revision 3.
  Select(security, IDC_SECURITY_LEVEL, 2);
  Click(security, IDC_USE_OWNER_PASSWORD);
  Type(security, IDC_OWNER_PASSWORD, "owner-secret");
  Type(security, IDC_OWNER_CONFIRM, "owner-secret");
  Click(security, IDC_NO_PRINT);
  Click(viewer, IDC_FIT_WIDTH);
  {
    test::MessageBoxAnswerer boxes;
    // An empty box list means every page passed its check, so OK committed them all and closed the
    // sheet.
    Press(Sheet(), IDC_SHEET_OK);
    EXPECT_TRUE(boxes.boxes().empty());
  }
  ASSERT_EQ(Sheet(), nullptr);

  files::ImageFileList& list = files::TheImageFileList();
  list.ListFolder(dir.path());
  HWND panel = Windows().build_panel;
  SendDlgItemMessageA(panel, IDC_SELECT_ALL, BM_CLICK, 0, 0);
  {
    test::MessageBoxAnswerer boxes;
    Press(panel, IDC_BUILD);
    // A single box, the closing message, means the build raised no warning.
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.boxes()[0].text, "Building Finished!");
  }
  const std::string pdf = dir.File("photo.pdf");
  ASSERT_TRUE(test::FileExists(pdf));

  const std::string host = test::HostPath(pdf);
  // qpdf and pdfinfo run on the host, so the PDF must be reachable there through a host path;
  // without one, the remaining checks are skipped.
  if (host.empty()) GTEST_SKIP() << "the host's PDF readers need Wine";
  auto encryption =
      test::RunHostCommand("qpdf --show-encryption '" + host + "'");
  ASSERT_TRUE(encryption);
  EXPECT_NE(encryption->find("R = 3"), std::string::npos) << *encryption;
  EXPECT_NE(encryption->find("P = "), std::string::npos) << *encryption;
  // IDC_NO_PRINT takes printing away, while document assembly, which no box touched, stays
  // allowed.
  EXPECT_NE(encryption->find("print low resolution: not allowed"),
            std::string::npos)
      << *encryption;
  EXPECT_NE(encryption->find("modify document assembly: allowed"),
            std::string::npos)
      << *encryption;
  auto info_text = test::RunHostCommand("pdfinfo '" + host + "'");
  ASSERT_TRUE(info_text);
  EXPECT_NE(info_text->find("Title:           Scanned receipts"),
            std::string::npos)
      << *info_text;
  EXPECT_NE(info_text->find("Encrypted:       yes"), std::string::npos)
      << *info_text;
  EXPECT_NE(info_text->find("595 x 842 pts (A4)"), std::string::npos)
      << *info_text;
  // The && runs the JSON dump only if the trailer prints. grep -c exits with 0 only when some line
  // contains FitH, so the exit status checked below fails if the Fit Width open action was not
  // written.
  auto open = test::RunHostCommand("qpdf --show-object=trailer '" + host +
                                   "' && qpdf --json "
                                   "--json-key=qpdf '" +
                                   host + "' | grep -c FitH");
  ASSERT_TRUE(open);
  EXPECT_NE(open->find("\nexit 0"), std::string::npos) << *open;
}

}  // namespace
