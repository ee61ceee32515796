/*
 * Tests for how target PDF paths are built and how an existing target is settled through the UI. P
 * builds paths with the platform separator, so the same cases run everywhere. The overwrite tests
 * use a fixture that starts with a.pdf and b.pdf in place, and they script the answers to
 * yes/no/cancel and to new-name dialogs.
 */
#include "engine/naming.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <initializer_list>

#include "support/scripted_ui.h"
#include "support/test_support.h"

namespace qb {
namespace {

using test::ScriptedUi;

// Joins with the platform separator; a trailing "" gives a trailing one.
std::string P(std::initializer_list<std::string> parts) {
  // Tracing P({"", "b.pdf"}): the first part is empty and is the first element, so no separator is
  // added. The second part is not first, so a separator goes in even though out is still empty,
  // giving a path that starts with the separator.
  std::string out;
  for (const std::string& part : parts) {
    if (!out.empty() || &part != parts.begin()) out += kPathSeparator;
    out += part;
  }
  return out;
}

// A one-to-one target cuts the file name at its first dot, so "page.01.tif" gives "page.pdf",
// while dots in folder names are left alone. A custom folder's trailing separator is not doubled.
TEST(NamingTest, OneToOneTargets) {
  struct Case {
    OutputLocation location;
    std::string folder;
    std::string source;
    std::string target;
  } cases[] = {
      {OutputLocation::same_as_source, "", P({"C:", "Scans", "page.01.tif"}),
       P({"C:", "Scans", "page.pdf"})},
      {OutputLocation::same_as_source, "", P({"C:", "My.Pictures", "a.jpg"}),
       P({"C:", "My.Pictures", "a.pdf"})},
      {OutputLocation::same_as_source, "", P({"C:", "s", "scan.2006.jpg"}),
       P({"C:", "s", "scan.pdf"})},
      {OutputLocation::custom_folder, P({"D:", "Out"}), P({"C:", "x", "a.jpg"}),
       P({"D:", "Out", "a.pdf"})},
      {OutputLocation::custom_folder, P({"D:", "Out", ""}),
       P({"C:", "x", "a.jpg"}), P({"D:", "Out", "a.pdf"})},
      // The custom folder wins even when it is empty of text; the driver
      // refuses that beforehand.
      {OutputLocation::custom_folder, "", P({"C:", "x", "b.png"}),
       P({"", "b.pdf"})},
  };
  for (const Case& c : cases) {
    ConversionSettings s;
    s.one_to_one_location = c.location;
    s.one_to_one_folder = c.folder;
    EXPECT_EQ(OneToOneTarget(s, c.source), c.target) << c.source;
  }
}

// The all-to-one name gets ".pdf" appended as it is, dots included, and an empty name becomes
// "untitle.pdf".
TEST(NamingTest, AllToOneTargets) {
  struct Case {
    std::string name, folder, target;
  } cases[] = {
      {"album", P({"E:", ""}), P({"E:", "album.pdf"})},
      {"album", P({"E:", "out"}), P({"E:", "out", "album.pdf"})},
      {"report.final", P({"E:"}), P({"E:", "report.final.pdf"})},
      {"", P({"E:"}), P({"E:", "untitle.pdf"})},
  };
  for (const Case& c : cases) {
    ConversionSettings s;
    s.all_to_one_file_name = c.name;
    s.all_to_one_folder = c.folder;
    EXPECT_EQ(AllToOneTarget(s), c.target) << c.name;
  }
}

// Unlike OneToOneTarget, this replaces only the last extension: "a.b.c" gives "a.b.pdf". ".PDF" is
// lowercased, and a dot in the folder is not taken as an extension.
TEST(NamingTest, NewFileNameGetsPdfExtension) {
  struct Case {
    std::string chosen, result;
  } cases[] = {
      {P({"C:", "out", "report.txt"}), P({"C:", "out", "report.pdf"})},
      {P({"C:", "out", "report"}), P({"C:", "out", "report.pdf"})},
      {P({"C:", "out", "report.PDF"}), P({"C:", "out", "report.pdf"})},
      {P({"C:", "out", "a.b.c"}), P({"C:", "out", "a.b.pdf"})},
      {P({"C:", "out.d", "report"}), P({"C:", "out.d", "report.pdf"})},
  };
  for (const Case& c : cases) EXPECT_EQ(WithPdfExtension(c.chosen), c.result);
}

// SourcePath adds a separator between folder and item name only when the folder does not already
// end with one.
TEST(NamingTest, SourcePathAddsSeparatorOnce) {
  class TwoFolders : public SourceList {
   public:
    std::string folder;
    int ItemCount() const override { return 1; }
    bool IsItemChecked(int) const override { return true; }
    int CheckedItemCount() const override { return 1; }
    std::string ItemFileName(int) const override { return "a.jpg"; }
    std::string CurrentFolder() const override { return folder; }
    void SetItemResult(int, const std::string&, const std::string&) override {}
  } list;
  list.folder = P({"C:", "pics"});
  EXPECT_EQ(SourcePath(list, 0), P({"C:", "pics", "a.jpg"}));
  list.folder = P({"C:", "pics", ""});
  EXPECT_EQ(SourcePath(list, 0), P({"C:", "pics", "a.jpg"}));
}

class OverwriteTest : public ::testing::Test {
 protected:
  OverwriteTest() {
    test::WriteFile(dir_.File("a.pdf"), "old a");
    test::WriteFile(dir_.File("b.pdf"), "old b");
  }
  std::string Question(const std::string& name) {
    return "Build Info: " + name + " already exist, Overwrite it?";
  }
  test::TempDir dir_;
  ConversionSettings settings_;
  ScriptedUi ui_;
};

// A path that does not exist comes back unchanged, and no dialog is shown.
TEST_F(OverwriteTest, MissingTargetStandsWithoutQuestion) {
  EXPECT_EQ(SettleExistingTarget(settings_, ui_, dir_.File("new.pdf")),
            dir_.File("new.pdf"));
  EXPECT_TRUE(ui_.events.empty());
}

// Whatever holds the name is asked about, even what cannot be read.
TEST_F(OverwriteTest, AnythingHoldingTheNameIsAskedAbout) {
  namespace fs = std::filesystem;
  struct Case {
    const char* name;
    std::function<void(const std::string& path)> make;
  };
  // A folder, an unreadable file and a dangling link each count as holding the name, so the
  // question is asked for each.
  std::vector<Case> cases = {
      {"folder", [](const std::string& path) { fs::create_directory(path); }},
#ifndef _WIN32
      {"unreadable file",
       [](const std::string& path) {
         test::WriteFile(path, "private");
         fs::permissions(path, fs::perms::none);
       }},
      {"dangling link",
       [](const std::string& path) {
         fs::create_symlink(path + ".gone", path);
       }},
#endif
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir_.File(std::string(c.name) + ".pdf");
    c.make(path);
    // The fixture's ui is shared across cases, so its events are cleared and a fresh answer is
    // queued each time.
    ui_.events.clear();
    ui_.yes_no_cancel = {Answer::cancel};
    EXPECT_EQ(SettleExistingTarget(settings_, ui_, path), std::nullopt);
    EXPECT_EQ(ui_.Dialogue(),
              std::vector<std::string>{Question(std::string(c.name) + ".pdf")});
  }
}

// With asking turned off, the existing path is returned at once, without any dialog.
TEST_F(OverwriteTest, AskingOffReplacesWithoutQuestion) {
  settings_.ask_when_target_exists = false;
  EXPECT_EQ(SettleExistingTarget(settings_, ui_, dir_.File("a.pdf")),
            dir_.File("a.pdf"));
  EXPECT_TRUE(ui_.events.empty());
}

TEST_F(OverwriteTest, YesKeepsTarget) {
  ui_.yes_no_cancel = {Answer::yes};
  EXPECT_EQ(SettleExistingTarget(settings_, ui_, dir_.File("a.pdf")),
            dir_.File("a.pdf"));
  ASSERT_EQ(ui_.events.size(), 1u);
  EXPECT_EQ(ui_.Dialogue()[0], Question("a.pdf"));
}

TEST_F(OverwriteTest, CancelAbandons) {
  ui_.yes_no_cancel = {Answer::cancel};
  EXPECT_EQ(SettleExistingTarget(settings_, ui_, dir_.File("a.pdf")),
            std::nullopt);
}

// After "no", the chosen name gets a .pdf extension. b.pdf exists, so the question is asked again
// about that file, and "yes" keeps it.
TEST_F(OverwriteTest, NoThenExistingNameAsksAboutThatFile) {
  ui_.yes_no_cancel = {Answer::no, Answer::yes};
  // The chosen name's extension becomes ".pdf", which exists.
  ui_.new_names = {dir_.File("b.txt")};
  EXPECT_EQ(SettleExistingTarget(settings_, ui_, dir_.File("a.pdf")),
            dir_.File("b.pdf"));
  EXPECT_EQ(ui_.Dialogue(), (std::vector<std::string>{Question("a.pdf"),
                                                      "Get New PDF File Name",
                                                      Question("b.pdf")}));
}

TEST_F(OverwriteTest, NoThenFreshNameTakesIt) {
  ui_.yes_no_cancel = {Answer::no};
  ui_.new_names = {dir_.File("fresh")};
  EXPECT_EQ(SettleExistingTarget(settings_, ui_, dir_.File("a.pdf")),
            dir_.File("fresh.pdf"));
}

// A cancelled name dialog goes back to the same question about a.pdf. Only "cancel" on the
// question ends the loop, and both queued names must be used up.
TEST_F(OverwriteTest, DialogCancelledAsksSameQuestionAgain) {
  ui_.yes_no_cancel = {Answer::no, Answer::no, Answer::cancel};
  ui_.new_names = {std::nullopt, std::nullopt};
  EXPECT_EQ(SettleExistingTarget(settings_, ui_, dir_.File("a.pdf")),
            std::nullopt);
  EXPECT_EQ(ui_.Dialogue(),
            (std::vector<std::string>{
                Question("a.pdf"), "Get New PDF File Name", Question("a.pdf"),
                "Get New PDF File Name", Question("a.pdf")}));
  EXPECT_TRUE(ui_.new_names.empty());
}

}  // namespace
}  // namespace qb
