// Sources that change between listing and building: the build reports each
// one with its load failure and goes on as the user would expect.
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/build.h"
#include "engine/memory_source_list.h"
#include "files/listing.h"
#include "support/engine_fixtures.h"
#include "support/scripted_ui.h"
#include "support/test_support.h"

namespace qb {
namespace {

namespace fs = std::filesystem;
using test::ScriptedUi;
using Sizes = std::vector<std::pair<double, double>>;
using Texts = std::vector<std::string>;

class VanishingSourceTest : public ::testing::Test {
 protected:
  VanishingSourceTest() : list_(dir_.path()) {}
  // a.jpg, b.png, c.jpg and d.png are listed; then b.png is deleted and
  // c.jpg becomes a folder, which opens but cannot be read.
  void ListThenDamage() {
    test::WriteTestJpeg(dir_.File("a.jpg"), 60, 40);
    test::WriteTestPng(dir_.File("b.png"), 30, 20);
    test::WriteTestJpeg(dir_.File("c.jpg"), 20, 20);
    test::WriteTestPng(dir_.File("d.png"), 30, 20);
    std::vector<FolderEntry> entries = ListFolderEntries(dir_.path());
    SortByName(entries, NameOrder::ascending);
    for (const FolderEntry& e : entries) list_.AddRow(e.name);
    ASSERT_EQ(list_.ItemCount(), 4);
    fs::remove(dir_.File("b.png"));
    fs::remove(dir_.File("c.jpg"));
    fs::create_directory(dir_.File("c.jpg"));
  }
  RunOutcome Run() { return RunBuild({settings_, list_, ui_}); }

  test::TempDir dir_;
  ConversionSettings settings_;
  MemorySourceList list_;
  ScriptedUi ui_;
  const bool readers_ = test::HaveTool("qpdf") && test::HaveTool("pdfinfo");
};

TEST_F(VanishingSourceTest, OneToOneGoesOnWithTheNextRow) {
  ListThenDamage();
  RunOutcome outcome = Run();
  EXPECT_EQ(ui_.Messages(),
            (Texts{"Load file: b.png failed!", "Load file: c.jpg failed!",
                   "Building Finished!"}));
  EXPECT_TRUE(outcome.finished);
  EXPECT_EQ(outcome.converted, 2);
  EXPECT_EQ(list_.row(0).state, "Build Ok.");
  EXPECT_EQ(list_.row(1).state, "");
  EXPECT_EQ(list_.row(2).state, "");
  EXPECT_EQ(list_.row(3).state, "Build Ok.");
  if (readers_) {
    EXPECT_EQ(test::ExaminePdf(dir_.File("a.pdf")).pages, (Sizes{{60, 40}}));
    EXPECT_EQ(test::ExaminePdf(dir_.File("d.pdf")).pages, (Sizes{{30, 20}}));
  }
}

TEST_F(VanishingSourceTest, AllToOneContinuesWhenAsked) {
  ListThenDamage();
  settings_.build_type = BuildType::all_to_one;
  settings_.all_to_one_file_name = "all";
  settings_.all_to_one_folder = dir_.path();
  ui_.yes_no = {true, true};
  RunOutcome outcome = Run();
  EXPECT_EQ(ui_.Dialogue(),
            (Texts{"Load Image File: Load file: b.png failed!\nDo you want "
                   "to continue?",
                   "Load Image File: Load file: c.jpg failed!\nDo you want "
                   "to continue?",
                   "Building Information: Building Finished!"}));
  EXPECT_TRUE(outcome.finished);
  EXPECT_EQ(outcome.converted, 2);
  if (readers_) {
    test::PdfFacts facts = test::ExaminePdf(dir_.File("all.pdf"));
    EXPECT_TRUE(facts.clean);
    EXPECT_EQ(facts.pages, (Sizes{{60, 40}, {595, 842}, {595, 842}, {30, 20}}));
  }
}

}  // namespace
}  // namespace qb
