/*
 * Tests for folder listing and the helpers around it: the type filter, the replaceable
 * hidden-entry test, extension extraction, name sorting and size text. The listing tests work on a
 * temporary folder, and the others work on literal values.
 */
#include "engine/listing.h"
#include "engine/naming.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/test_support.h"

namespace qb {
namespace {

std::vector<std::string> Names(const std::vector<FolderEntry>& entries) {
  std::vector<std::string> names;
  for (const FolderEntry& e : entries) names.push_back(e.name);
  return names;
}

#ifndef _WIN32
// Off Windows, the listing leaves out the dot-named file and the folder. The filter compares
// extensions without regard to case, so "jpg" keeps "b.JPG". It matches whole extensions, so "tif"
// does not keep "c.tiff". An empty set keeps everything.
TEST(ListingTest, PlainFilesThroughTypeFilter) {
  test::TempDir dir;
  for (const char* name : {"a.txt", "b.JPG", "c.tiff", "d.tif", ".e.jpg"})
    test::WriteFile(dir.File(name), "x");
  std::filesystem::create_directory(dir.File("f.jpg"));

  std::vector<FolderEntry> listed = ListFolderEntries(dir.path());
  SortByName(listed, NameOrder::ascending);
  ASSERT_EQ(Names(listed),
            (std::vector<std::string>{"a.txt", "b.JPG", "c.tiff", "d.tif"}));

  struct Case {
    std::set<std::string> accepted;
    std::vector<std::string> kept;
  } cases[] = {
      {{}, {"a.txt", "b.JPG", "c.tiff", "d.tif"}},
      {{"jpg"}, {"b.JPG"}},
      {{"tif"}, {"d.tif"}},
      {{"jpg", "bmp", "gif", "tif", "png"}, {"b.JPG", "d.tif"}},
  };
  for (const Case& c : cases) {
    // Each case filters its own copy, so the results do not build on each other.
    std::vector<FolderEntry> entries = listed;
    ApplyTypeFilter(entries, c.accepted);
    EXPECT_EQ(Names(entries), c.kept);
  }
}
#endif

// size is the byte count of the file, and a folder that does not exist lists as empty.
TEST(ListingTest, SizesAndMissingFolder) {
  test::TempDir dir;
  test::WriteFile(dir.File("five.png"), "12345");
  std::vector<FolderEntry> listed = ListFolderEntries(dir.path());
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[0].size, 5u);
  EXPECT_TRUE(ListFolderEntries(dir.File("absent")).empty());
}

// The hidden test is global state. Passing nullptr restores the default, which on non-Windows
// treats a leading dot as hidden, and it also keeps this test from affecting later ones.
TEST(ListingTest, HiddenTestCanBeReplaced) {
  SetHiddenTest([](const std::string&, const std::string& name) {
    return name == "secret.png";
  });
  EXPECT_TRUE(IsHiddenEntry("/x", "secret.png"));
  EXPECT_FALSE(IsHiddenEntry("/x", ".dot.png"));
  SetHiddenTest(nullptr);
#ifndef _WIN32
  EXPECT_TRUE(IsHiddenEntry("/x", ".dot.png"));
#endif
  EXPECT_FALSE(IsHiddenEntry("/x", "secret.png"));
}

// The extension is the lowercased text after the last dot. A name with no dot, or with nothing
// after its last dot, gives "". A name without an extension fails a non-empty filter but passes an
// empty one.
TEST(ListingTest, Extensions) {
  const std::pair<const char*, const char*> cases[] = {
      {"photo.backup.gif", "gif"},
      {"README", ""},
      {"x.", ""},
      {"b.JPG", "jpg"},
      {"c.TiFf", "tiff"},
      {".hidden", "hidden"}};
  for (const auto& [name, ext] : cases) EXPECT_EQ(FileExtension(name), ext);
  EXPECT_FALSE(PassesTypeFilter("README", {"jpg"}));
  EXPECT_FALSE(PassesTypeFilter("x.", {"jpg"}));
  EXPECT_TRUE(PassesTypeFilter("README", {}));
}

// NameOrder::none keeps the input order. Ascending ignores case, so "B.jpg" sorts between "a.png"
// and "b.png".
TEST(ListingTest, NameOrder) {
  std::vector<FolderEntry> entries = {
      {"b.png", 0}, {"C.png", 0}, {"a.png", 0}, {"B.jpg", 0}};
  std::vector<FolderEntry> none = entries;
  SortByName(none, NameOrder::none);
  EXPECT_EQ(Names(none), Names(entries));
  SortByName(entries, NameOrder::ascending);
  EXPECT_EQ(Names(entries),
            (std::vector<std::string>{"a.png", "B.jpg", "b.png", "C.png"}));
  SortByName(entries, NameOrder::descending);
  EXPECT_EQ(Names(entries),
            (std::vector<std::string>{"C.png", "b.png", "B.jpg", "a.png"}));
}

// Below 1024 the size is shown in bytes; from 1024 up it is divided by 1024 and rounded down, with
// no larger unit. For example, 5<<32 = 21474836480 gives 20971520KB.
TEST(ListingTest, SizeText) {
  const std::pair<std::uint64_t, const char*> cases[] = {
      {0, "0 bytes"},      {1023, "1023 bytes"},
      {1024, "1KB"},       {1048575, "1023KB"},
      {1048576, "1024KB"}, {std::uint64_t(5) << 32, "20971520KB"}};
  for (const auto& [size, text] : cases) EXPECT_EQ(SizeText(size), text);
}

}  // namespace
}  // namespace qb
