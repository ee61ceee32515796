#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/listing.h"
#include "support/test_support.h"

namespace qb {
namespace {

// The attributes come with the one enumeration: no sub-folder, no hidden
// file (Wine reports a name starting with "." as hidden), sizes as stored.
TEST(FolderScan, ListsPlainVisibleFilesWithTheirSizes) {
  test::TempDir dir;
  test::WriteFile(dir.File("a.jpg"), "1");
  test::WriteFile(dir.File("five.png"), "12345");
  test::WriteFile(dir.File(".dot.jpg"), "1");
  test::WriteFile(dir.File("marked.jpg"), "1");
  SetFileAttributesA(dir.File("marked.jpg").c_str(), FILE_ATTRIBUTE_HIDDEN);
  const bool marked_hidden =
      GetFileAttributesA(dir.File("marked.jpg").c_str()) &
      FILE_ATTRIBUTE_HIDDEN;
  ASSERT_TRUE(CreateDirectoryA(dir.File("sub.jpg").c_str(), nullptr));
  std::vector<FolderEntry> listed = ListFolderEntries(dir.path());
  SortByName(listed, NameOrder::ascending);
  std::vector<std::string> names;
  for (const FolderEntry& e : listed) names.push_back(e.name);
  std::vector<std::string> expected = {"a.jpg", "five.png"};
  if (!marked_hidden) expected.insert(expected.begin() + 1, "marked.jpg");
  EXPECT_EQ(names, expected);
  ASSERT_FALSE(listed.empty());
  EXPECT_EQ(listed.back().size, 5u);
  RemoveDirectoryA(dir.File("sub.jpg").c_str());
}

}  // namespace
}  // namespace qb
