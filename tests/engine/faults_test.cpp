// Sources that change between listing and building, and failures raised
// from inside a document: the build reports each one and goes on (or ends)
// as the user would expect.
#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <functional>
#include <new>
#include <ostream>
#include <system_error>

#include "engine/build.h"
#include "engine/listing.h"
#include "engine/memory_source_list.h"
#include "pdf/pdflib.h"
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

// Both builds report each vanished source and go on: one-to-one with the
// next row, all-to-one when the user says so, an empty page standing in.
struct VanishCase {
  const char* name;
  BuildType type;
  std::deque<bool> answers;
  Texts dialogue;
  std::vector<std::pair<const char*, Sizes>> pdfs;
};
// Names the case in test names instead of its bytes.
void PrintTo(const VanishCase& c, std::ostream* os) { *os << c.name; }

class VanishingSource : public VanishingSourceTest,
                        public ::testing::WithParamInterface<VanishCase> {};

TEST_P(VanishingSource, BuildGoesOn) {
  const VanishCase& c = GetParam();
  ListThenDamage();
  settings_.build_type = c.type;
  settings_.all_to_one_file_name = "all";
  settings_.all_to_one_folder = dir_.path();
  ui_.yes_no = c.answers;
  RunOutcome outcome = Run();
  EXPECT_EQ(ui_.Dialogue(), c.dialogue);
  EXPECT_TRUE(outcome.finished);
  EXPECT_EQ(outcome.converted, 2);
  EXPECT_EQ(list_.row(0).state, "Build Ok.");
  EXPECT_EQ(list_.row(1).state, "");
  EXPECT_EQ(list_.row(2).state, "");
  EXPECT_EQ(list_.row(3).state, "Build Ok.");
  if (!readers_) return;
  for (const auto& [name, pages] : c.pdfs) {
    test::PdfFacts facts = test::ExaminePdf(dir_.File(name));
    EXPECT_TRUE(facts.clean) << name;
    EXPECT_EQ(facts.pages, pages) << name;
  }
}

INSTANTIATE_TEST_SUITE_P(
    BuildTypes, VanishingSource,
    ::testing::Values(
        VanishCase{"OneToOne",
                   BuildType::one_to_one,
                   {},
                   {"Load Image File: Load file: b.png failed!",
                    "Load Image File: Load file: c.jpg failed!",
                    "Building Information: Building Finished!"},
                   {{"a.pdf", {{60, 40}}}, {"d.pdf", {{30, 20}}}}},
        VanishCase{
            "AllToOne",
            BuildType::all_to_one,
            {true, true},
            {"Load Image File: Load file: b.png failed!\nDo you want "
             "to continue?",
             "Load Image File: Load file: c.jpg failed!\nDo you want "
             "to continue?",
             "Building Information: Building Finished!"},
            {{"all.pdf", {{60, 40}, {595, 842}, {595, 842}, {30, 20}}}}}),
    [](const ::testing::TestParamInfo<VanishCase>& info) {
      return std::string(info.param.name);
    });

// Raises `raise` at the n-th report of one kind, as a thread that cannot
// start or memory running out would at that point of a build.
class FailingUi : public ScriptedUi {
 public:
  FailingUi(Kind at, int nth, std::function<void()> raise)
      : at_(at), nth_(nth), raise_(std::move(raise)) {}
  void ReportCurrentFile(const std::string& path) override {
    ScriptedUi::ReportCurrentFile(path);
    Maybe(Kind::current_file);
  }
  void ReportFileProgress(int percent) override {
    ScriptedUi::ReportFileProgress(percent);
    Maybe(Kind::file_progress);
  }

 private:
  void Maybe(Kind kind) {
    if (kind == at_ && --nth_ == 0) raise_();
  }
  Kind at_;
  int nth_;
  std::function<void()> raise_;
};

// The text the exception itself gives.
std::string WhatOf(const std::function<void()>& raise) {
  try {
    raise();
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
  }
  return "Unexpected error.";
}

TEST(InjectedFailureTest, ReportedAsBuildErrorAndTargetKept) {
  using Kind = ScriptedUi::Kind;
  const std::function<void()> raises[] = {
      [] {
        throw std::system_error(
            std::make_error_code(std::errc::resource_unavailable_try_again),
            "worker thread");
      },
      [] { throw std::bad_alloc(); },
      [] { throw pdf::PdfError(pdf::errnum::kWrongScope, "out of order"); },
      [] { throw 42; },
  };
  struct Case {
    const char* name;
    BuildType type;
    Kind at;  // raised at the nth of these: always inside b's document
    int nth;
    Texts messages;  // after the Build Error
    bool finished;
    Texts results;  // the rows' states afterwards
  } cases[] = {
      // The run goes on with the next row, which finishes it.
      {"one-to-one",
       BuildType::one_to_one,
       Kind::file_progress,
       3,
       {"Building Finished!"},
       true,
       {"Build Ok.", "", "Build Ok."}},
      // One document: the run ends; the row done before keeps its result.
      {"all-to-one",
       BuildType::all_to_one,
       Kind::current_file,
       2,
       {},
       false,
       {"Build Ok.", "", ""}},
  };
  for (const Case& c : cases) {
    for (const auto& raise : raises) {
      const std::string what = WhatOf(raise);
      SCOPED_TRACE(std::string(c.name) + ": " + what);
      test::TempDir dir;
      for (const char* name : {"a.jpg", "b.jpg", "c.jpg"})
        test::WriteTestJpeg(dir.File(name), 8, 8);
      for (const char* name : {"b.pdf", "all.pdf"})
        test::WriteFile(dir.File(name), "precious");
      MemorySourceList list(dir.path());
      for (const char* name : {"a.jpg", "b.jpg", "c.jpg"}) list.AddRow(name);
      ConversionSettings settings;
      settings.ask_when_target_exists = false;
      settings.build_type = c.type;
      settings.all_to_one_file_name = "all";
      settings.all_to_one_folder = dir.path();
      FailingUi ui(c.at, c.nth, raise);

      const RunOutcome outcome = RunBuild({settings, list, ui});
      Texts expected = {what + "\n"};
      expected.insert(expected.end(), c.messages.begin(), c.messages.end());
      EXPECT_EQ(ui.Messages(), expected);
      EXPECT_EQ(ui.Of(Kind::message).at(0).caption, "Build Error");
      EXPECT_EQ(ui.Of(Kind::message).at(0).icon, Icon::error);
      EXPECT_EQ(ui.Of(Kind::build_end).size(), 1u);
      EXPECT_EQ(outcome.finished, c.finished);
      for (int row = 0; row < 3; ++row)
        EXPECT_EQ(list.row(row).state, c.results[size_t(row)]) << row;
      EXPECT_EQ(test::ReadFile(dir.File("b.pdf")), "precious");
      EXPECT_EQ(test::ReadFile(dir.File("all.pdf")), "precious");
      const Texts left = test::ListDir(dir.path());
      for (const std::string& name : left)
        EXPECT_EQ(name.find("qbtmp"), std::string::npos) << name;
    }
  }
}

// A failure between documents, in the run itself, still ends the run with
// its message and the end of the progress display, never in the caller.
TEST(InjectedFailureTest, BetweenDocumentsEndsTheRun) {
  using Kind = ScriptedUi::Kind;
  test::TempDir dir;
  for (const char* name : {"a.jpg", "b.jpg"})
    test::WriteTestJpeg(dir.File(name), 8, 8);
  MemorySourceList list(dir.path());
  list.AddRow("a.jpg");
  list.AddRow("b.jpg");
  ConversionSettings settings;
  FailingUi ui(Kind::current_file, 1, [] { throw std::bad_alloc(); });
  RunOutcome outcome;
  EXPECT_NO_THROW(outcome = RunBuild({settings, list, ui}));
  EXPECT_FALSE(outcome.finished);
  EXPECT_EQ(
      ui.Dialogue(),
      (Texts{"Build Error: " + WhatOf([] { throw std::bad_alloc(); }) + "\n"}));
  EXPECT_EQ(ui.Of(Kind::build_end).size(), 1u);
  EXPECT_TRUE(test::FileExists(dir.File("a.pdf")));
  EXPECT_FALSE(test::FileExists(dir.File("b.pdf")));
}

}  // namespace
}  // namespace qb
