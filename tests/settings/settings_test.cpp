#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "engine/build.h"
#include "engine/document_options.h"
#include "engine/memory_source_list.h"
#include "settings/conversion_settings.h"
#include "support/engine_fixtures.h"
#include "support/pdf_check.h"
#include "support/pdf_json.h"
#include "support/scripted_ui.h"
#include "support/test_support.h"

namespace qb {
namespace {

using Sizes = std::vector<std::pair<double, double>>;

// What a build right after start-up, on a fresh record, makes: one PDF per
// image beside it, each page the image's own size and unturned, every TIFF
// page, unencrypted PDF 1.4 with only the creator named, no page mode or
// viewer preferences, opening fitted to the window; an existing PDF is
// only replaced after asking.
TEST(ConversionSettings, FreshRecordBuildsPlainPdfsBesideTheirImages) {
  test::TempDir dir;
  test::WriteTestJpeg(dir.File("a.jpg"), 60, 40);
  test::WriteTestTiff(dir.File("b.tif"), {{50, 10}, {70, 10}});
  MemorySourceList list(dir.path());
  list.AddRow("a.jpg");
  list.AddRow("b.tif");
  const ConversionSettings fresh;
  test::ScriptedUi ui;
  ASSERT_TRUE(RunBuild({fresh, list, ui}).finished);
  EXPECT_EQ(test::PageSizesInFile(dir.File("a.pdf")), (Sizes{{60, 40}}));
  EXPECT_EQ(test::PageSizesInFile(dir.File("b.pdf")),
            (Sizes{{50, 10}, {70, 10}}));
  EXPECT_EQ(ui.Dialogue(), std::vector<std::string>{
                               "Building Information: Building Finished!"});

  if (test::HaveTool("qpdf") && test::HaveTool("pdfinfo")) {
    const test::PdfFacts facts = test::ExaminePdf(dir.File("a.pdf"));
    EXPECT_TRUE(facts.clean);
    EXPECT_EQ(facts.Info("PDF version"), "1.4");
    EXPECT_EQ(facts.Info("Encrypted"), "no");
    EXPECT_EQ(facts.Info("Creator"), kCreator);
    EXPECT_EQ(facts.Info("Title"), "");
    test::Json doc;
    ASSERT_TRUE(test::QpdfJson(dir.File("a.pdf"), "", doc));
    const test::Json& catalog =
        test::QpdfObject(doc, test::QpdfObject(doc, "trailer")["/Root"].text);
    EXPECT_EQ(catalog["/PageMode"].text, "/UseNone");
    EXPECT_TRUE(catalog["/ViewerPreferences"].is_null());
    EXPECT_EQ(catalog["/OpenAction"][1].text, "/Fit");
  }

  ui.yes_no_cancel = {Answer::cancel, Answer::yes};
  const std::string before = test::ReadFile(dir.File("a.pdf"));
  ASSERT_TRUE(RunBuild({fresh, list, ui}).finished);
  EXPECT_EQ(ui.Of(test::ScriptedUi::Kind::yes_no_cancel).size(), 2u);
  EXPECT_EQ(test::ReadFile(dir.File("a.pdf")), before);
}

TEST(ConversionSettings, AccessorHandsOutOneRecord) {
  EXPECT_EQ(&Settings(), &Settings());
}

TEST(ConversionSettings, ClearSecretsEmptiesEveryPassword) {
  ConversionSettings s;
  s.user_password = s.user_password_confirm = "open sesame";
  s.master_password = s.master_password_confirm = "owner";
  s.title = "kept";
  s.ClearSecrets();
  EXPECT_TRUE(s.user_password.empty());
  EXPECT_TRUE(s.user_password_confirm.empty());
  EXPECT_TRUE(s.master_password.empty());
  EXPECT_TRUE(s.master_password_confirm.empty());
  EXPECT_EQ(s.title, "kept");
}

}  // namespace
}  // namespace qb
