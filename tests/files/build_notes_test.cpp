/*
 * Checks that BuildNotes folds repeated messages into one entry with a count, keeps first-seen
 * order, cuts the joined text after twelve entries and empties on Clear.
 */
#include "files/build_notes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qb::files {
namespace {

// In the last case fifteen additions hold fourteen distinct texts, since "13" comes twice; twelve
// are listed and the other two distinct ones are reported as "... and 2 more."
TEST(BuildNotes, RepeatsAreCountedAndALongListIsCut) {
  const struct {
    const char* name;
    std::vector<std::string> added;
    std::string text;
  } cases[] = {
      {"none", {}, ""},
      {"one",
       {"a.png: too large; the page stays an image."},
       "a.png: too large; the page stays an image."},
      {"repeats counted in first-seen order",
       {"t.tif: x", "b.png: y", "t.tif: x", "t.tif: x"},
       "t.tif: x (3 times)\nb.png: y"},
      {"cut after twelve",
       {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12", "13",
        "14", "13"},
       "1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n11\n12\n... and 2 more."},
  };
  for (const auto& c : cases) {
    BuildNotes notes;
    for (const std::string& text : c.added) notes.Add(text, "Text Recognition");
    EXPECT_EQ(notes.Text(), c.text) << c.name;
    EXPECT_EQ(notes.empty(), c.added.empty()) << c.name;
    notes.Clear();
    EXPECT_TRUE(notes.empty());
    EXPECT_EQ(notes.Text(), "");
  }
}

// A caption passed to a later Add does not replace the first one.
TEST(BuildNotes, TheFirstCaptionIsKept) {
  BuildNotes notes;
  notes.Add("a", "Text Recognition");
  notes.Add("b", "Other");
  EXPECT_EQ(notes.caption(), "Text Recognition");
}

}  // namespace
}  // namespace qb::files
