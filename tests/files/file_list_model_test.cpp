/*
 * Tests FileListModel on a temporary folder holding seven four-byte files and a directory named
 * f.jpg, with e.jpg reported hidden through SetHiddenTest. The tests check that listing keeps
 * plain visible files narrowed by type toggles. They also cover one icon lookup per extension, a
 * select-all flag that outlasts relisting, a name sort that later listings keep and a move ends,
 * and the results the engine writes into rows.
 */
#include "files/file_list_model.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>

#include "engine/listing.h"
#include "engine/naming.h"
#include "support/test_support.h"

namespace qb {
namespace {

// e.jpg stands for a hidden file on every platform.
bool HiddenE(const std::string&, const std::string& name) {
  // The folder argument is ignored, so the hidden case does not depend on file-system attributes.
  return name == "e.jpg";
}

class FileListModelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetHiddenTest(HiddenE);
    for (const char* name : {"a.txt", "b.JPG", "c.tiff", "d.tif", "e.jpg",
                             "photo.backup.gif", "README"})
      test::WriteFile(dir_.File(name), "1234");
    // A directory with an image extension, which must stay out even under the jpg filter.
    std::filesystem::create_directory(dir_.File("f.jpg"));
  }
  void TearDown() override { SetHiddenTest(nullptr); }
  // Sorts by default so comparisons do not depend on listing order; pass false to check the
  // model's own order. std::sort compares bytes, so README comes before a.txt.
  static std::vector<std::string> Names(const FileListModel& m,
                                        bool sorted = true) {
    std::vector<std::string> names;
    for (const FileListItem& r : m.rows()) names.push_back(r.file_name);
    if (sorted) std::sort(names.begin(), names.end());
    return names;
  }
  test::TempDir dir_;
};

// An empty shown list means no filter. jpg matches b.JPG but neither e.jpg (hidden) nor f.jpg (a
// directory). tif matches d.tif but not c.tiff, and png matches nothing.
TEST_F(FileListModelTest, ListsPlainVisibleFilesThroughTheTypeFilter) {
  struct Case {
    std::vector<ImageType> shown;
    std::vector<std::string> listed;
  } cases[] = {
      {{}, {"README", "a.txt", "b.JPG", "c.tiff", "d.tif", "photo.backup.gif"}},
      {{ImageType::jpg}, {"b.JPG"}},
      {{ImageType::tif}, {"d.tif"}},
      {{ImageType::gif, ImageType::tif}, {"d.tif", "photo.backup.gif"}},
      {{ImageType::png}, {}},
  };
  for (const Case& c : cases) {
    FileListModel m;
    for (ImageType t : c.shown) m.ToggleTypeFilter(t, std::nullopt);
    m.ListFolder(dir_.path());
    EXPECT_EQ(Names(m), c.listed);
    EXPECT_EQ(m.CurrentFolder(), dir_.path());
    for (const FileListItem& r : m.rows()) {
      EXPECT_EQ(r.size_text, "4 bytes");
      EXPECT_FALSE(r.checked);
      EXPECT_TRUE(r.destination_file.empty());
    }
  }
  // A missing folder leaves an empty list rather than failing.
  FileListModel missing;
  missing.ListFolder(dir_.File("nowhere"));
  EXPECT_EQ(missing.ItemCount(), 0);
}

TEST_F(FileListModelTest, TypeToggleRelistsOnlyARealFolder) {
  FileListModel m;
  m.ListFolder(dir_.path());
  ASSERT_EQ(m.ItemCount(), 6);
  // The explorer's node has no folder: rows stay, the flag waits.
  m.ToggleTypeFilter(ImageType::jpg, std::nullopt);
  EXPECT_TRUE(m.shows(ImageType::jpg));
  EXPECT_EQ(m.ItemCount(), 6);
  m.ListFolder(dir_.path());
  EXPECT_EQ(Names(m), std::vector<std::string>{"b.JPG"});
  // This second toggle turns jpg off again and, given a folder, relists at once, so all six rows
  // return.
  m.ToggleTypeFilter(ImageType::jpg, dir_.path());
  EXPECT_EQ(m.ItemCount(), 6);
}

// Adding x.jpg, y.Jpg and z.TIF makes nine files. b.JPG, x.jpg and y.Jpg share one lookup, as do
// d.tif and z.TIF. The lookup returns its call count, so each extension gets a distinct index.
TEST_F(FileListModelTest, IconsAreAskedOncePerExtension) {
  for (const char* name : {"x.jpg", "y.Jpg", "z.TIF"})
    test::WriteFile(dir_.File(name), "1234");
  FileListModel m;
  std::vector<std::string> asked;
  m.SetIconLookup([&](const std::string& path) {
    asked.push_back(path);
    return static_cast<int>(asked.size());
  });
  m.ListFolder(dir_.path());
  ASSERT_EQ(m.ItemCount(), 9);
  // txt, jpg, tiff, tif, gif and none.
  EXPECT_EQ(asked.size(), 6u);
  std::map<std::string, std::set<int>> icons;
  for (const FileListItem& r : m.rows())
    icons[FileExtension(r.file_name)].insert(r.icon_index);
  EXPECT_EQ(icons["jpg"].size(), 1u);
  EXPECT_EQ(icons["tif"].size(), 1u);
  EXPECT_NE(*icons["jpg"].begin(), *icons["tif"].begin());
}

TEST_F(FileListModelTest, SelectAllTicksEveryRowNowAndAtTheNextListing) {
  FileListModel m;
  m.ListFolder(dir_.path());
  // One row is ticked first to show that select-all ticks every row, not just the unticked ones.
  m.SetChecked(2, true);
  m.ToggleSelectAll();
  EXPECT_EQ(m.CheckedItemCount(), m.ItemCount());
  // The flag stays set, so a fresh listing comes back fully ticked. The second toggle clears both
  // the ticks and the flag.
  m.ListFolder(dir_.path());
  EXPECT_EQ(m.CheckedItemCount(), m.ItemCount());
  m.ToggleSelectAll();
  EXPECT_EQ(m.CheckedItemCount(), 0);
  m.ListFolder(dir_.path());
  EXPECT_EQ(m.CheckedItemCount(), 0);
}

TEST_F(FileListModelTest, SortRelistsOnceAndKeepsTicksTheSecondTime) {
  FileListModel m;
  EXPECT_EQ(m.SortByName(SortMode::ascending),
            FileListModel::SortResult::no_folder);
  m.ListFolder(dir_.path());
  m.SetChecked(0, true);
  // The first sort relists the folder, which drops the tick on row 0.
  EXPECT_EQ(m.SortByName(SortMode::ascending),
            FileListModel::SortResult::sorted);
  // README comes last here, so the model's name order ignores case, unlike Names' std::sort.
  EXPECT_EQ(Names(m, false),
            (std::vector<std::string>{"a.txt", "b.JPG", "c.tiff", "d.tif",
                                      "photo.backup.gif", "README"}));
  EXPECT_EQ(m.CheckedItemCount(), 0);
  m.SetChecked(1, true);
  // Repeating the same sort reports unchanged without relisting, so row 1 keeps its tick.
  EXPECT_EQ(m.SortByName(SortMode::ascending),
            FileListModel::SortResult::unchanged);
  EXPECT_TRUE(m.IsItemChecked(1));
  m.SortByName(SortMode::descending);
  EXPECT_EQ(Names(m, false).front(), "README");
  // Later listings keep the order.
  m.ListFolder(dir_.path());
  EXPECT_EQ(Names(m, false).front(), "README");
}

TEST_F(FileListModelTest, MovesKeepTicksDropResultsAndEndTheSortMode) {
  FileListModel m;
  m.SortByName(SortMode::ascending);  // no folder yet: nothing happens
  m.ListFolder(dir_.path());
  m.SortByName(SortMode::ascending);
  ASSERT_EQ(m.ItemFileName(0), "a.txt");

  // At the ends, and with no selection, nothing moves, but the sort ends.
  m.Select(0);
  EXPECT_FALSE(m.MoveSelected(MoveDirection::up));
  EXPECT_EQ(m.sort_mode(), SortMode::unsorted);
  m.Select(m.ItemCount() - 1);
  EXPECT_FALSE(m.MoveSelected(MoveDirection::down));
  m.Select(-1);
  EXPECT_FALSE(m.MoveSelected(MoveDirection::down));

  // Row 1 gets a tick and a build result before it moves. After moving up, its tick and size stay
  // with it and both result fields are cleared.
  m.SetChecked(1, true);
  m.SetItemResult(1, "/out/b.pdf", "Build Ok.");
  m.Select(1);
  EXPECT_TRUE(m.MoveSelected(MoveDirection::up));
  EXPECT_EQ(m.selected(), 0);
  EXPECT_EQ(m.ItemFileName(0), "b.JPG");
  EXPECT_TRUE(m.IsItemChecked(0));
  EXPECT_TRUE(m.rows()[0].destination_file.empty());
  EXPECT_TRUE(m.rows()[0].build_state.empty());
  EXPECT_EQ(m.rows()[0].size_text, "4 bytes");
  EXPECT_TRUE(m.MoveSelected(MoveDirection::down));
  EXPECT_EQ(m.ItemFileName(1), "b.JPG");
}

TEST_F(FileListModelTest, EngineSeesTickedRowsAndWritesResults) {
  FileListModel m;
  m.ListFolder(dir_.path());
  m.SetChecked(1, true);
  m.SetChecked(3, true);
  EXPECT_EQ(m.CheckedItemCount(), 2);
  EXPECT_FALSE(m.IsItemChecked(0));
  // An index past the end reads as unticked.
  EXPECT_FALSE(m.IsItemChecked(99));
  m.SetItemResult(3, "x.pdf", "Build Ok.");
  EXPECT_EQ(m.rows()[3].destination_file, "x.pdf");
  EXPECT_EQ(m.rows()[3].build_state, "Build Ok.");
  m.SetItemResult(42, "y.pdf", "Build Ok.");  // out of range: ignored
}

}  // namespace
}  // namespace qb
