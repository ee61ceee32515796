/*
 * Runs whole builds through RunBuild against image files made on the spot in a temporary folder,
 * and checks what each run leaves behind. The BuildTest fixture owns that folder, the conversion
 * settings, an in-memory row list and a scripted UI. The scripted UI answers questions from queues
 * set beforehand and records every event the build raises. Each test adds rows, sets settings and
 * answers, runs, and then compares the recorded events, the row states and destinations, and the
 * pages of the written PDFs. ExpectPages reads those pages with external tools when both are
 * installed, and otherwise reads the page boxes directly.
 */
#include "engine/build.h"

#include <gtest/gtest.h>
#include <tiffio.h>

#include <algorithm>
#include <deque>
#include <filesystem>
#include <ostream>

#include "engine/listing.h"
#include "engine/memory_source_list.h"
#include "engine/naming.h"
#include "ocr/recognizer.h"
#include "platform/file_io.h"
#include "platform/native_path.h"
#include "support/engine_fixtures.h"
#include "support/pdf_check.h"
#include "support/scripted_ui.h"
#include "support/test_support.h"

namespace qb {
namespace {

using test::ExaminePdf;
using test::ScriptedUi;
using Kind = ScriptedUi::Kind;
using Sizes = std::vector<std::pair<double, double>>;
using Texts = std::vector<std::string>;

// Holds one folder, settings, list and UI for the whole test. Tests that run several builds either
// reuse these members or make their own local list and UI so that events and rows do not carry
// over.
class BuildTest : public ::testing::Test {
 protected:
  // list_ is built from dir_.path(), so dir_ must stay declared before list_; members are
  // initialised in declaration order.
  BuildTest() : list_(dir_.path()) {}

  // Adds a checked row whose file is made by `make` (nothing when null).
  void Row(const std::string& name, void (*make)(const std::string&),
           bool checked = true) {
    if (make) make(dir_.File(name));
    list_.AddRow(name, checked);
  }
  // Each call uses the current settings_ and list_ and appends to the same ui_, so events pile up
  // across repeated calls in one test.
  RunOutcome Run() { return RunBuild({settings_, list_, ui_}); }
  std::string Pdf(const std::string& name) { return dir_.File(name); }
  // The name is given without ".pdf"; the tests then expect "<name>.pdf" in the temporary folder.
  void AllToOne(const std::string& name) {
    settings_.build_type = BuildType::all_to_one;
    settings_.all_to_one_file_name = name;
    settings_.all_to_one_folder = dir_.path();
  }
  // For each converted event, turns the pair into a whole-number percentage. The expected lists
  // show 1 of 3 as 33 and 2 of 3 as 66, so the result is truncated.
  std::vector<int> ConvertedPercentages() {
    std::vector<int> out;
    for (const auto& e : ui_.Of(Kind::converted))
      out.push_back(Percentage(e.a, e.b));
    return out;
  }
  // The independent readers run natively only; elsewhere the test reads the
  // page boxes itself.
  void ExpectPages(const std::string& pdf, const Sizes& sizes) {
    if (!readers_) {
      EXPECT_EQ(test::PageSizesInFile(pdf), sizes) << pdf;
      return;
    }
    test::PdfFacts facts = ExaminePdf(pdf);
    EXPECT_TRUE(facts.clean) << pdf;
    EXPECT_EQ(facts.pages, sizes) << pdf;
  }

  test::TempDir dir_;
  ConversionSettings settings_;
  MemorySourceList list_;
  ScriptedUi ui_;
  // Both tools must be present; with only one of them, the fallback reading in ExpectPages is
  // used.
  const bool readers_ = test::HaveTool("qpdf") && test::HaveTool("pdfinfo");
};

// At default settings a 60x40-pixel JPEG becomes a 60x40-point page, and a 30x20 PNG a 30x20 page;
// many expected sizes below come from these two.
void Jpeg(const std::string& p) { test::WriteTestJpeg(p, 60, 40); }
void Png(const std::string& p) { test::WriteTestPng(p, 30, 20); }
void Damaged(const std::string& p) { test::WriteDamagedImage(p); }
// Each pair is one page, given as width and height; the PDF pages later expected match these
// pairs.
void Tiff2(const std::string& p) {
  test::WriteTestTiff(p, {{50, 10}, {70, 10}});
}
void Tiff3(const std::string& p) {
  test::WriteTestTiff(p, {{30, 10}, {40, 10}, {50, 10}});
}
// Five LZW pages 30 to 70 points wide; the third page's data is garbled,
// so that page cannot be read although its directory can.
void Tiff5ThirdGarbled(const std::string& p) {
  test::WriteTestTiff(p, {{30, 10}, {40, 10}, {50, 10}, {60, 10}, {70, 10}},
                      COMPRESSION_LZW);
  // The file is reopened to find where the third page's compressed bytes lie, so that only those
  // bytes are overwritten.
  TIFF* tif = TIFFOpen(p.c_str(), "r");
  // A failed ASSERT inside this void helper returns from the helper only; the test itself goes on.
  ASSERT_NE(tif, nullptr);
  uint64_t* offsets = nullptr;
  uint64_t* counts = nullptr;
  // Directories count from zero, so 2 is the third page.
  ASSERT_TRUE(TIFFSetDirectory(tif, 2));
  ASSERT_TRUE(TIFFGetField(tif, TIFFTAG_STRIPOFFSETS, &offsets));
  ASSERT_TRUE(TIFFGetField(tif, TIFFTAG_STRIPBYTECOUNTS, &counts));
  // The offset and count arrays belong to the open handle, so the values are copied out before
  // TIFFClose.
  const uint64_t at = offsets[0], end = at + counts[0];
  TIFFClose(tif);
  std::string bytes = test::ReadFile(p);
  // Stops before writing past the end of the file if the strip lies outside it.
  ASSERT_LE(end, bytes.size());
  // Codes past the table's end: LZW refuses them.
  for (uint64_t i = at; i < end; ++i) bytes[i] = '\xff';
  // The directories are left intact, so the page still counts while its pixels cannot be decoded.
  test::WriteFile(p, bytes);
}

// Each case fills in just what the case before it lacked, so every run hits exactly one check
// further along; the last case passes all field checks and stops at the lack of a checked row.
TEST_F(BuildTest, FieldChecksStopAtTheFirst) {
  struct Case {
    void (*setup)(ConversionSettings&);
    const char* dialogue;
  } cases[] = {
      {[](ConversionSettings& s) {
         s.one_to_one_location = OutputLocation::custom_folder;
       },
       "One to One Build: Please set the destionation folder."},
      {[](ConversionSettings& s) { s.build_type = BuildType::all_to_one; },
       "All to One Build: Please input file name."},
      {[](ConversionSettings& s) {
         s.build_type = BuildType::all_to_one;
         s.all_to_one_file_name = "x";
       },
       "All to One Build: Please set destionation folder."},
      {[](ConversionSettings&) {}, "Build: No File Selected!"},
  };
  // Unchecked on purpose, so the final case with default settings still has no selected file.
  list_.AddRow("a.jpg", false);
  for (const Case& c : cases) {
    // A fresh settings object and UI per case, so no answer or event from an earlier case carries
    // over.
    ConversionSettings s;
    c.setup(s);
    ScriptedUi ui;
    RunOutcome outcome = RunBuild({s, list_, ui});
    EXPECT_FALSE(outcome.finished);
    EXPECT_EQ(ui.Dialogue(), Texts{c.dialogue});
    EXPECT_EQ(ui.events.size(), 1u) << "nothing but the message";
    EXPECT_EQ(ui.events[0].icon, Icon::information);
  }
}

TEST_F(BuildTest, OneToOneVisitsCheckedRowsInOrder) {
  Row("a.jpg", Jpeg);
  Row("b.jpg", Jpeg, false);
  Row("c.png", Png);
  RunOutcome outcome = Run();
  EXPECT_TRUE(outcome.finished);
  // Only the two checked rows count; b.jpg is passed over, and its state and PDF stay absent.
  EXPECT_EQ(outcome.converted, 2);
  Texts visited;
  for (const auto& e : ui_.Of(Kind::current_file)) visited.push_back(e.text);
  EXPECT_EQ(visited, (Texts{dir_.File("a.jpg"), dir_.File("c.png")}));
  EXPECT_EQ(list_.row(0).destination, Pdf("a.pdf"));
  EXPECT_EQ(list_.row(0).state, "Build Ok.");
  EXPECT_EQ(list_.row(1).state, "");
  EXPECT_FALSE(test::FileExists(Pdf("b.pdf")));
  EXPECT_EQ(list_.row(2).destination, Pdf("c.pdf"));
  ExpectPages(Pdf("a.pdf"), {{60, 40}});
  ExpectPages(Pdf("c.pdf"), {{30, 20}});
  EXPECT_EQ(ui_.Dialogue(), Texts{"Building Information: Building Finished!"});
  EXPECT_EQ(ui_.events.front().kind, Kind::build_start);
  // The start event carries the number of rows to build, here 2 of the 3.
  EXPECT_EQ(ui_.events.front().a, 2);
  EXPECT_EQ(ui_.events.back().kind, Kind::build_end);
  std::vector<int> progress;
  for (const auto& e : ui_.Of(Kind::file_progress)) progress.push_back(e.a);
  // Each file reports 0 and then 100, giving two pairs for two files.
  EXPECT_EQ(progress, (std::vector<int>{0, 100, 0, 100}));
}

TEST_F(BuildTest, FailedMiddleRowStillFinishes) {
  Row("a.jpg", Jpeg);
  Row("b.jpg", Damaged);
  Row("c.jpg", Jpeg);
  RunOutcome outcome = Run();
  EXPECT_EQ(outcome.converted, 2);
  // a.jpg gives 1 of 3 (33), the failed b.jpg repeats 33 because nothing more was converted, and
  // c.jpg gives 2 of 3 (66).
  EXPECT_EQ(ConvertedPercentages(), (std::vector<int>{33, 33, 66}));
  EXPECT_TRUE(outcome.finished);
  EXPECT_EQ(ui_.Dialogue(),
            (Texts{"Load Image File: Load file: b.jpg failed!",
                   "Building Information: Building Finished!"}));
  EXPECT_EQ(ui_.events[0].kind, Kind::build_start);
  EXPECT_EQ(ui_.Of(Kind::message)[0].icon, Icon::error);
  // A failed row is not marked "Build Ok." even though its PDF is written.
  EXPECT_EQ(list_.row(1).state, "");
  // The failed image leaves a completed document with its empty page.
  ExpectPages(Pdf("b.pdf"), {{595, 842}});
  EXPECT_EQ(ui_.Of(Kind::converted_count).at(0).a, 2);
}

TEST_F(BuildTest, FailedLastRowEndsWithoutFinished) {
  Row("a.jpg", Jpeg);
  Row("b.jpg", Jpeg);
  Row("c.gif", Damaged);
  RunOutcome outcome = Run();
  // Rows converted before the failure still count, but a failure on the last row leaves the run
  // unfinished with no "Building Finished!" message.
  EXPECT_FALSE(outcome.finished);
  EXPECT_EQ(outcome.converted, 2);
  EXPECT_EQ(ui_.Dialogue(), Texts{"Load Image File: Load file: c.gif failed!"});
}

TEST_F(BuildTest, UnsupportedRowQuestion) {
  for (bool go_on : {false, true}) {
    ConversionSettings s;
    MemorySourceList list(dir_.path());
    Jpeg(dir_.File("a.jpg"));
    Jpeg(dir_.File("c.jpg"));
    list.AddRow("a.jpg");
    list.AddRow("notes.txt");
    list.AddRow("c.jpg");
    ScriptedUi ui;
    // The one yes/no answer decides whether to go on past notes.txt.
    ui.yes_no = {go_on};
    // Answers any overwrite question with yes, since the second pass finds the a.pdf (and perhaps
    // c.pdf) the first pass wrote into the same folder.
    ui.yes_no_cancel = {Answer::yes, Answer::yes};
    RunOutcome outcome = RunBuild({s, list, ui});
    EXPECT_EQ(outcome.finished, go_on);
    // Stopping at notes.txt keeps a.jpg's conversion and drops c.jpg.
    EXPECT_EQ(outcome.converted, go_on ? 2 : 1);
    EXPECT_EQ(list.row(0).state, "Build Ok.");
    EXPECT_EQ(list.row(2).state, go_on ? "Build Ok." : "");
    auto asked = ui.Of(Kind::yes_no);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].text,
              "Current File: \"notes.txt\" is unsurpported.\nDo you want to "
              "continue?");
    EXPECT_EQ(asked[0].caption, "One to one build");
    EXPECT_EQ(asked[0].icon, Icon::information);
    // The passed-over row is not reported.
    EXPECT_EQ(ui.Of(Kind::converted).size(), go_on ? 2u : 1u);
  }
}

TEST_F(BuildTest, TiffPageRanges) {
  struct Case {
    MultipagePages pages;
    Sizes sizes;
  } cases[] = {{MultipagePages::all, {{30, 10}, {40, 10}, {50, 10}}},
               {MultipagePages::first, {{30, 10}}},
               {MultipagePages::last, {{50, 10}}}};
  Tiff3(dir_.File("t.tif"));
  list_.AddRow("t.tif");
  // Asking is turned off because each case rewrites the t.pdf left by the case before.
  settings_.ask_when_target_exists = false;
  for (const Case& c : cases) {
    settings_.multipage_pages = c.pages;
    EXPECT_TRUE(Run().finished);
    ExpectPages(Pdf("t.pdf"), c.sizes);
  }
}

// The pages a count of the loadable pages selects: a page that cannot be
// read ends the file, in both builds.
TEST_F(BuildTest, TiffEndsAtItsFirstUnreadablePage) {
  struct Case {
    MultipagePages pages;
    bool all_to_one;
    Sizes sizes;
  } cases[] = {{MultipagePages::all, false, {{30, 10}, {40, 10}}},
               {MultipagePages::first, false, {{30, 10}}},
               {MultipagePages::last, false, {{40, 10}}},
               {MultipagePages::all, true, {{30, 10}, {40, 10}, {60, 40}}},
               {MultipagePages::last, true, {{40, 10}, {60, 40}}}};
  Row("t.tif", Tiff5ThirdGarbled);
  Row("u.jpg", Jpeg);
  settings_.ask_when_target_exists = false;
  for (const Case& c : cases) {
    // Labels failures with the enum value times ten, plus one for all-to-one.
    SCOPED_TRACE(int(c.pages) * 10 + c.all_to_one);
    settings_.multipage_pages = c.pages;
    // Reset each time, because AllToOne in an earlier case changed settings_ and that change would
    // otherwise persist.
    settings_.build_type = BuildType::one_to_one;
    if (c.all_to_one) AllToOne("all");
    ScriptedUi ui;
    const RunOutcome outcome = RunBuild({settings_, list_, ui});
    EXPECT_TRUE(outcome.finished);
    // Both rows count as converted even though the TIFF lost its pages from the third on; "last"
    // then means the second page, 40x10.
    EXPECT_EQ(outcome.converted, 2);
    EXPECT_TRUE(ui.Of(Kind::yes_no).empty());
    ExpectPages(Pdf(c.all_to_one ? "all.pdf" : "t.pdf"), c.sizes);
  }
}

// A 4x4 grey page of samples libtiff reads but cannot turn into pixels.
void TiffOfSamples(const std::string& p, int bits, int format) {
  TIFF* tif = TIFFOpen(p.c_str(), "w");
  ASSERT_NE(tif, nullptr);
  TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, 4);
  TIFFSetField(tif, TIFFTAG_IMAGELENGTH, 4);
  TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, bits);
  TIFFSetField(tif, TIFFTAG_SAMPLEFORMAT, format);
  TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
  TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
  TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, 4);
  // For 32-bit samples the strip is 4*4*32/8 = 64 bytes, all 0x40.
  std::vector<uint8_t> strip(size_t(4 * 4 * bits / 8), 0x40);
  TIFFWriteEncodedStrip(tif, 0, strip.data(), tmsize_t(strip.size()));
  TIFFWriteDirectory(tif);
  TIFFClose(tif);
}
void TiffFloat(const std::string& p) {
  TiffOfSamples(p, 32, SAMPLEFORMAT_IEEEFP);
}

// A TIFF of which no page loads fails like any image that does not load:
// its row gets an empty page and the load failure message, whatever the
// range, and an all-to-one document keeps every other row's page.
TEST_F(BuildTest, TiffWithoutReadablePage) {
  // Two ways for no page to load: bytes that are not an image, and pages of 32-bit floating-point
  // samples.
  const std::pair<const char*, void (*)(const std::string&)> kinds[] = {
      {"damaged", Damaged}, {"float", TiffFloat}};
  const MultipagePages ranges[] = {MultipagePages::all, MultipagePages::first,
                                   MultipagePages::last};
  settings_.ask_when_target_exists = false;
  for (const auto& [kind, make] : kinds) {
    for (MultipagePages range : ranges) {
      SCOPED_TRACE(std::string(kind) + " " + std::to_string(int(range)));
      // A float page says why it is refused.
      const std::string why =
          std::string(kind) == "float"
              ? "\nIts samples are floating-point numbers, scientific data "
                "with no one right mapping to a picture."
              : "";
      settings_.multipage_pages = range;
      // A new list per range, so the one-to-one run sees only t.tif.
      list_ = MemorySourceList(dir_.path());
      Row("t.tif", make);

      // Reset because AllToOne at the end of the previous iteration switched the build type.
      settings_.build_type = BuildType::one_to_one;
      ScriptedUi alone;
      RunOutcome outcome = RunBuild({settings_, list_, alone});
      EXPECT_FALSE(outcome.finished);
      EXPECT_EQ(alone.Dialogue(),
                (Texts{"Load Image File: Load file: t.tif failed!" + why}));
      EXPECT_EQ(alone.Of(Kind::message).at(0).icon, Icon::error);
      ExpectPages(Pdf("t.pdf"), {{595, 842}});

      list_ = MemorySourceList(dir_.path());
      Row("a.jpg", Jpeg);
      Row("t.tif", make);
      Row("c.png", Png);
      AllToOne("all");
      ScriptedUi all;
      // Yes to "continue?" after t.tif fails, so c.png is still added after the empty page.
      all.yes_no = {true};
      outcome = RunBuild({settings_, list_, all});
      EXPECT_TRUE(outcome.finished);
      EXPECT_EQ(outcome.converted, 2);
      EXPECT_EQ(all.Dialogue(),
                (Texts{"Load Image File: Load file: t.tif failed!" + why +
                           "\nDo you want to continue?",
                       "Building Information: Building Finished!"}));
      ExpectPages(Pdf("all.pdf"), {{60, 40}, {595, 842}, {30, 20}});

      // No: the document ends with the pages so far, the empty one last.
      ScriptedUi stop;
      stop.yes_no = {false};
      // The same list and settings, now answered no; all.pdf is rewritten and ends at the empty
      // page.
      EXPECT_FALSE(RunBuild({settings_, list_, stop}).finished);
      ExpectPages(Pdf("all.pdf"), {{60, 40}, {595, 842}});
    }
  }
}

TEST_F(BuildTest, PageGeometryEndToEnd) {
  struct Case {
    int dpi;
    int paper;
    PageRotation rotation;
    Sizes sizes;
  } cases[] = {{72, 0, PageRotation::deg0, {{600, 400}}},
               {72, 0, PageRotation::deg90, {{400, 600}}},
               {144, 0, PageRotation::deg0, {{300, 200}}},
               {72, 5, PageRotation::deg0, {{595, 842}}}};
  list_.AddRow("p.png");
  settings_.ask_when_target_exists = false;
  for (const Case& c : cases) {
    // The PNG is rewritten per case so that its resolution matches the case.
    test::WriteTestPng(dir_.File("p.png"), 600, 400, c.dpi);
    settings_.paper_index = c.paper;
    settings_.rotation = c.rotation;
    EXPECT_TRUE(Run().finished);
    ExpectPages(Pdf("p.pdf"), c.sizes);
  }
}

// A cancelled "overwrite?" keeps the existing PDF and leaves no temporary
// file behind, in both builds: one-to-one goes on with the next row,
// all-to-one ends.
struct CancelCase {
  const char* name;
  BuildType type;
  const char* target;
  bool finished;
  int converted;
  Texts made;
};
// Names the case in test names instead of its bytes.
void PrintTo(const CancelCase& c, std::ostream* os) { *os << c.name; }

class CancelledOverwrite : public BuildTest,
                           public ::testing::WithParamInterface<CancelCase> {};

TEST_P(CancelledOverwrite, KeepsTheTarget) {
  const CancelCase& c = GetParam();
  Row("a.jpg", Jpeg);
  Row("b.jpg", Jpeg);
  if (c.type == BuildType::all_to_one) AllToOne("album");
  // An existing target with known content, so the test can prove it was left untouched.
  test::WriteFile(Pdf(c.target), "precious");
  // Taken after the target exists; c.made lists the PDFs the run is expected to add.
  Texts expected = test::ListDir(dir_.path());
  ui_.yes_no_cancel = {Answer::cancel};
  const RunOutcome outcome = Run();
  EXPECT_EQ(outcome.finished, c.finished);
  EXPECT_EQ(outcome.converted, c.converted);
  EXPECT_EQ(ui_.Of(Kind::converted_count).at(0).a, c.converted);
  EXPECT_EQ(test::ReadFile(Pdf(c.target)), "precious");
  EXPECT_EQ(list_.row(0).state, "");
  // The one overwrite question, answered cancel.
  EXPECT_EQ(ui_.Of(Kind::yes_no_cancel).at(0).caption, "Build Info");
  expected.insert(expected.end(), c.made.begin(), c.made.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(test::ListDir(dir_.path()), expected) << "no temporary file left";
}

INSTANTIATE_TEST_SUITE_P(
    BuildTypes, CancelledOverwrite,
    ::testing::Values(
        CancelCase{
            "OneToOne", BuildType::one_to_one, "a.pdf", true, 1, {"b.pdf"}},
        CancelCase{
            "AllToOne", BuildType::all_to_one, "album.pdf", false, 0, {}}),
    [](const ::testing::TestParamInfo<CancelCase>& info) {
      // Makes the case name the suffix of each parameterised test name.
      return std::string(info.param.name);
    });

// Two rows of one run that give one PDF name: the second never replaces
// the PDF the first has just made unasked, even with asking off; a PDF
// from before the run is still replaced as the setting says.
TEST_F(BuildTest, RowsSharingTheirTargetAreAskedAbout) {
  using Names = std::deque<std::optional<std::string>>;
  struct Case {
    const char* name;
    Texts rows;
    bool ask;
    std::deque<Answer> answers;
    Names new_names;
    Texts asked;  // the base names asked about
    std::vector<std::pair<std::string, Sizes>> pdfs;
  } cases[] = {
      {"Cancel",
       {"a.jpg", "a.png"},
       false,
       {Answer::cancel},
       {},
       {"a.pdf"},
       {{"a.pdf", {{60, 40}}}}},
      {"Yes",
       {"a.jpg", "a.png"},
       false,
       {Answer::yes},
       {},
       {"a.pdf"},
       {{"a.pdf", {{30, 20}}}}},
      {"NewName",
       {"a.jpg", "a.png"},
       false,
       {Answer::no},
       Names{"b.x"},
       {"a.pdf"},
       {{"a.pdf", {{60, 40}}}, {"b.pdf", {{30, 20}}}}},
      // The name the user chose is one a later row gives too.
      {"NewNameMet",
       {"a.jpg", "a.png", "b.png"},
       false,
       {Answer::no, Answer::cancel},
       Names{"b"},
       {"a.pdf", "b.pdf"},
       {{"a.pdf", {{60, 40}}}, {"b.pdf", {{30, 20}}}}},
      {"DottedNames",
       {"scan.v1.jpg", "scan.v2.png"},
       false,
       {Answer::cancel},
       {},
       {"scan.pdf"},
       {{"scan.pdf", {{60, 40}}}}},
      {"AskingOn",
       {"a.jpg", "a.png"},
       true,
       {Answer::cancel},
       {},
       {"a.pdf"},
       {{"a.pdf", {{60, 40}}}}},
      {"NoClash",
       {"a.jpg", "b.png"},
       false,
       {},
       {},
       {},
       {{"a.pdf", {{60, 40}}}, {"b.pdf", {{30, 20}}}}},
  };
  // In NewNameMet, a.jpg writes a.pdf, a.png is asked about and renamed to b.pdf, then b.png also
  // gives b.pdf and is asked about; cancelling keeps a.png's 30x20 page there.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempDir dir;
    MemorySourceList list(dir.path());
    for (const std::string& row : c.rows) {
      (FileExtension(row) == "jpg" ? Jpeg : Png)(dir.File(row));
      list.AddRow(row);
    }
    ConversionSettings settings;
    settings.ask_when_target_exists = c.ask;
    ScriptedUi ui;
    ui.yes_no_cancel = c.answers;
    // Answers given as bare names are placed in this case's folder; "b.x" still yields b.pdf, as
    // the NewName case expects.
    for (const auto& name : c.new_names)
      ui.new_names.push_back(dir.File(*name));
    RunBuild({settings, list, ui});
    Texts asked;
    for (const auto& e : ui.Of(Kind::yes_no_cancel))
      asked.push_back(e.text.substr(0, e.text.find(' ')));
    EXPECT_EQ(asked, c.asked);
    for (const auto& [pdf, sizes] : c.pdfs) ExpectPages(dir.File(pdf), sizes);
  }
  // A PDF from an earlier run is replaced unasked with asking off.
  Row("a.jpg", Jpeg);
  test::WriteFile(Pdf("a.pdf"), "old");
  settings_.ask_when_target_exists = false;
  EXPECT_TRUE(Run().finished);
  EXPECT_TRUE(ui_.Of(Kind::yes_no_cancel).empty());
  ExpectPages(Pdf("a.pdf"), {{60, 40}});
}

TEST_F(BuildTest, FailedLoadReplacesTargetOnlyWhenComplete) {
  // The existing target is replaced by the finished document (its empty
  // page) and never left half written.
  Row("t.tif", Damaged);
  test::WriteFile(Pdf("t.pdf"), "precious");
  settings_.ask_when_target_exists = false;
  // The listing is taken while the old t.pdf exists, so an equal listing afterwards means no extra
  // file remains.
  Texts before = test::ListDir(dir_.path());
  RunOutcome outcome = Run();
  EXPECT_FALSE(outcome.finished);
  auto messages = ui_.Of(Kind::message);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].caption, "Load Image File");
  // The old content is gone, replaced by a complete one-page document.
  EXPECT_NE(test::ReadFile(Pdf("t.pdf")), "precious");
  ExpectPages(Pdf("t.pdf"), {{595, 842}});
  EXPECT_EQ(test::ListDir(dir_.path()), before) << "no temporary file left";
}

// A folder made of real sub-folders whose path has exactly `length` chars.
std::string DeepFolder(const std::string& base, size_t length) {
  std::string folder = base;
  while (folder.size() < length) {
    // Parts are at most 100 characters; each step adds a separator and part characters. For 102
    // missing characters, part would be 100 and leave 1, so it drops to 99, and the next step adds
    // a separator and one 'd'.
    size_t part = std::min<size_t>(100, length - folder.size() - 1);
    if (length - folder.size() - 1 - part == 1) --part;  // no 0-char tail
    folder += kPathSeparator + std::string(part, 'd');
    std::filesystem::create_directory(folder);
  }
  return folder;
}

TEST_F(BuildTest, UnwritableTargets) {
  Row("a.jpg", Jpeg);
  settings_.one_to_one_location = OutputLocation::custom_folder;
  // "a.pdf" and a separator follow the folder.
  struct Case {
    std::string folder;
    bool written;
  };
  // With the separator and "a.pdf" (6 characters), a folder of kMaxTargetPath - 5 gives a path one
  // character over kMaxTargetPath and is refused; the folder of kMaxTargetPath - 6 gives exactly
  // kMaxTargetPath and is written.
  std::vector<Case> cases = {
      {dir_.File("missing"), false},
      {DeepFolder(dir_.path(), kMaxTargetPath - 5), false}};
#ifndef _WIN32
  // Windows paths stop at 260 characters long before the limit.
  cases.push_back({DeepFolder(dir_.path(), kMaxTargetPath - 6), true});
#endif
  for (const Case& c : cases) {
    settings_.one_to_one_folder = c.folder;
    ScriptedUi ui;
    EXPECT_EQ(RunBuild({settings_, list_, ui}).finished, c.written);
    EXPECT_EQ(test::FileExists(WithSeparator(c.folder) + "a.pdf"), c.written);
    if (c.written) continue;
    auto messages = ui.Of(Kind::message);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].caption + ": " + messages[0].text,
              "Error: Create PDF file failed.");
    EXPECT_EQ(messages[0].icon, Icon::error);
#ifndef _WIN32
    // On Windows the deep folder cannot exist in the first place.
    if (c.folder != dir_.File("missing")) {
      // The refused deep folder exists but must stay empty.
      EXPECT_TRUE(test::ListDir(c.folder).empty()) << "no temporary file";
    }
#endif
  }
}

// A target as long as the system takes, in its name (Linux) or its whole
// path (Windows): the temporary file beside it fits too.
TEST_F(BuildTest, TargetAtTheLengthLimit) {
  // The room left for a name after the folder and one separator.
  const size_t room = qb::kMaxPathBytes - dir_.path().size() - 1;
  // The name has exactly the smaller of the name limit and that room, ".jpg" included; the PDF
  // name has the same length.
  const std::string name =
      std::string(std::min(qb::kMaxNameBytes, room) - 4, 'n') + ".jpg";
  Row(name, Jpeg);
  EXPECT_TRUE(Run().finished) << ::testing::PrintToString(ui_.Dialogue());
  const std::string pdf = name.substr(0, name.size() - 4) + ".pdf";
  ExpectPages(Pdf(pdf), {{60, 40}});
  // Only the source and the PDF remain, so the temporary file made beside the PDF at this length
  // was removed.
  EXPECT_EQ(test::ListDir(dir_.path()), (Texts{name, pdf}));
}

#ifdef _WIN32
// Targets Windows would refuse or misread: each said with its reason and
// nothing written, before any question about an existing file.
TEST_F(BuildTest, TargetsWindowsRefuses) {
  Row("a.jpg", Jpeg);
  struct Case {
    std::string name, says;
  } cases[] = {
      {"CON", "CON.pdf is a device name on Windows"},
      {"lpt3.final", "lpt3.final.pdf is a device name"},
      {"Nul ", "Nul .pdf is a device name"},
      {"com9", "com9.pdf is a device name"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AllToOne(c.name);
    ScriptedUi ui;
    EXPECT_FALSE(RunBuild({settings_, list_, ui}).finished);
    ASSERT_EQ(ui.Of(Kind::message).size(), 1u);
    EXPECT_EQ(ui.Of(Kind::message)[0].caption, "Error");
    // rfind at position 0 checks that the message starts with the expected text.
    EXPECT_EQ(ui.Of(Kind::message)[0].text.rfind(c.says, 0), 0u)
        << ui.Of(Kind::message)[0].text;
    EXPECT_EQ(test::ListDir(dir_.path()), (Texts{"a.jpg"}));
  }
  // A name given instead of an existing target's, relative to a drive.
  AllToOne("album");
  test::WriteFile(Pdf("album.pdf"), "precious");
  ui_.yes_no_cancel = {Answer::no};
  // A drive letter without a backslash, answered after the no to overwriting album.pdf.
  ui_.new_names = {"C:other"};
  EXPECT_FALSE(Run().finished);
  EXPECT_EQ(ui_.Messages(),
            (Texts{"C:other.pdf is relative to the current folder of drive "
                   "C:; give the folder after the drive letter (C:\\...)."}));
  EXPECT_EQ(test::ReadFile(Pdf("album.pdf")), "precious");
  EXPECT_EQ(test::ListDir(dir_.path()), (Texts{"a.jpg", "album.pdf"}));
}
#endif

TEST_F(BuildTest, EmptyOwnerPasswordReportedPerDocument) {
  Row("a.jpg", Jpeg);
  Row("b.jpg", Jpeg);
  Row("c.jpg", Jpeg);
  settings_.security_level = SecurityLevel::rc4_128;
  // The owner password is turned on but left empty.
  settings_.use_master_password = true;
  settings_.no_print = true;
  // The run still finishes, with the missing-password message once for each of the three
  // documents.
  EXPECT_TRUE(Run().finished);
  EXPECT_EQ(ui_.Dialogue(),
            (Texts{"Build: Please input Master Password!",
                   "Build: Please input Master Password!",
                   "Build: Please input Master Password!",
                   "Building Information: Building Finished!"}));
  // Either the readers report no encryption, or the raw file has no /Encrypt entry.
  if (readers_)
    EXPECT_EQ(ExaminePdf(Pdf("b.pdf")).Info("Encrypted"), "no");
  else
    EXPECT_EQ(test::ReadFile(Pdf("b.pdf")).find("/Encrypt"), std::string::npos);
}

TEST_F(BuildTest, EncryptionFollowsLevel) {
  if (!readers_) GTEST_SKIP() << "needs qpdf and pdfinfo";
  Row("a.jpg", Jpeg);
  settings_.ask_when_target_exists = false;
  settings_.use_user_password = settings_.use_master_password = true;
  settings_.user_password = "open sesame";
  settings_.master_password = "owner";
  settings_.title = "Holiday";
  struct Case {
    SecurityLevel level;
    const char* version;
  } cases[] = {{SecurityLevel::rc4_40, "1.3"},
               {SecurityLevel::rc4_128, "1.4"},
               {SecurityLevel::aes_256, "2.0"}};
  for (const Case& c : cases) {
    settings_.security_level = c.level;
    EXPECT_TRUE(Run().finished);
    // Without the user password the file cannot be read cleanly.
    EXPECT_FALSE(ExaminePdf(Pdf("a.pdf")).clean) << "needs the password";
    test::PdfFacts facts = ExaminePdf(Pdf("a.pdf"), "open sesame");
    EXPECT_TRUE(facts.clean);
    EXPECT_EQ(facts.Info("PDF version"), c.version);
    EXPECT_EQ(facts.Info("Title"), "Holiday");
    EXPECT_EQ(facts.Info("Creator"), "Quillbay Rezorira 1.5");
    EXPECT_EQ(facts.Info("Encrypted").substr(0, 3), "yes");
  }
}

// Each document the build completes is reported with the pages it holds,
// as a reader counts them: the build's own count, empty pages included.
TEST_F(BuildTest, ReportsThePagesOfEachDocumentWritten) {
  struct Case {
    const char* name;
    std::vector<std::pair<const char*, void (*)(const std::string&)>> rows;
    MultipagePages pages;
    bool all_to_one;
    std::vector<bool> answers;  // to "Do you want to continue?"
    std::vector<std::pair<std::string, int>> written;
  } cases[] = {
      {"Jpeg",
       {{"a.jpg", Jpeg}},
       MultipagePages::all,
       false,
       {},
       {{"a.pdf", 1}}},
      {"TiffAll",
       {{"t.tif", Tiff3}},
       MultipagePages::all,
       false,
       {},
       {{"t.pdf", 3}}},
      {"TiffLast",
       {{"t.tif", Tiff3}},
       MultipagePages::last,
       false,
       {},
       {{"t.pdf", 1}}},
      {"TiffUnreadablePage",
       {{"t.tif", Tiff5ThirdGarbled}},
       MultipagePages::all,
       false,
       {},
       {{"t.pdf", 2}}},
      {"Damaged",
       {{"b.png", Damaged}, {"c.png", Png}},
       MultipagePages::all,
       false,
       {},
       {{"b.pdf", 1}, {"c.pdf", 1}}},
      {"AllToOne",
       {{"a.jpg", Jpeg}, {"t.tif", Tiff3}, {"c.png", Png}},
       MultipagePages::all,
       true,
       {},
       {{"album.pdf", 5}}},
      {"AllToOneStopped",
       {{"a.jpg", Jpeg}, {"b.png", Damaged}, {"c.png", Png}},
       MultipagePages::all,
       true,
       {false},
       {{"album.pdf", 2}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempDir dir;
    MemorySourceList list(dir.path());
    for (const auto& [name, make] : c.rows) {
      make(dir.File(name));
      list.AddRow(name);
    }
    ConversionSettings settings;
    settings.multipage_pages = c.pages;
    if (c.all_to_one) {
      settings.build_type = BuildType::all_to_one;
      settings.all_to_one_file_name = "album";
      settings.all_to_one_folder = dir.path();
    }
    ScriptedUi ui;
    ui.yes_no.assign(c.answers.begin(), c.answers.end());
    RunBuild({settings, list, ui});
    std::vector<std::pair<std::string, int>> written;
    // Each written-document event holds the PDF's path and the page count the build reported,
    // which is compared with what a reader finds.
    for (const auto& e : ui.Of(Kind::document_written)) {
      written.emplace_back(BaseName(e.text), e.a);
      const size_t read = readers_ ? ExaminePdf(e.text).pages.size()
                                   : test::PageSizesInFile(e.text).size();
      EXPECT_EQ(size_t(e.a), read) << e.text;
    }
    EXPECT_EQ(written, c.written);
  }
  // A document abandoned at the overwrite question is not written.
  Row("a.jpg", Jpeg);
  // An existing a.pdf plus a cancel answer makes the build give up this document.
  test::WriteFile(Pdf("a.pdf"), "kept");
  ui_.yes_no_cancel = {Answer::cancel};
  Run();
  EXPECT_TRUE(ui_.Of(Kind::document_written).empty());
}

TEST_F(BuildTest, AllToOnePagesInRowOrder) {
  Row("a.jpg", Jpeg);
  Row("b.tif", Tiff2);
  Row("skip.png", Png, false);
  Row("c.png", Png);
  AllToOne("album");
  RunOutcome outcome = Run();
  EXPECT_TRUE(outcome.finished);
  EXPECT_EQ(outcome.converted, 3);
  // The unchecked skip.png contributes nothing; b.tif gives both of its pages between the JPEG and
  // the PNG.
  ExpectPages(Pdf("album.pdf"), {{60, 40}, {50, 10}, {70, 10}, {30, 20}});
  for (int row : {0, 1, 3}) {
    EXPECT_EQ(list_.row(row).destination, Pdf("album.pdf"));
    EXPECT_EQ(list_.row(row).state, "Build Ok.");
  }
  EXPECT_EQ(list_.row(2).state, "");
  // Three rows to build, so the steps are 1/3, 2/3 and 3/3.
  EXPECT_EQ(ConvertedPercentages(), (std::vector<int>{33, 66, 100}));
}

TEST_F(BuildTest, AllToOneLoadFailure) {
  for (bool go_on : {true, false}) {
    MemorySourceList list(dir_.path());
    Jpeg(dir_.File("a.jpg"));
    Damaged(dir_.File("b.png"));
    Jpeg(dir_.File("c.jpg"));
    for (const char* name : {"a.jpg", "b.png", "c.jpg"}) list.AddRow(name);
    AllToOne("album");
    // Asking is off because the second pass overwrites the album the first pass wrote.
    settings_.ask_when_target_exists = false;
    ScriptedUi ui;
    ui.yes_no = {go_on};
    RunOutcome outcome = RunBuild({settings_, list, ui});
    EXPECT_EQ(outcome.finished, go_on);
    auto asked = ui.Of(Kind::yes_no);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].caption + ": " + asked[0].text,
              "Load Image File: Load file: b.png failed!\nDo you want to "
              "continue?");
    EXPECT_EQ(asked[0].icon, Icon::error);
    // The damaged b.png leaves an empty page in its place; stopping there ends the album after it.
    ExpectPages(Pdf("album.pdf"), go_on
                                      ? (Sizes{{60, 40}, {595, 842}, {60, 40}})
                                      : (Sizes{{60, 40}, {595, 842}}));
    // With yes, a.jpg and c.jpg count; with no, only a.jpg.
    EXPECT_EQ(outcome.converted, go_on ? 2 : 1);
    if (go_on) {
      EXPECT_EQ(Percentage(ui.Of(Kind::converted).back().a,
                           ui.Of(Kind::converted).back().b),
                66);
    }
    EXPECT_EQ(list.row(1).state, "");
  }
}

TEST_F(BuildTest, AllToOneSkipsOtherExtensions) {
  Row("a.jpg", Jpeg);
  Row("b.jpeg", Jpeg);
  Row("c.png", Damaged);
  AllToOne("album");
  ui_.yes_no = {true};
  RunOutcome outcome = Run();
  EXPECT_TRUE(outcome.finished);
  EXPECT_EQ(outcome.converted, 1);
  // The .jpeg row adds no page; the damaged c.png adds the empty page after the yes to continuing.
  ExpectPages(Pdf("album.pdf"), {{60, 40}, {595, 842}});
  EXPECT_EQ(list_.row(1).state, "");
  // Skipped rows are reported as well.
  EXPECT_EQ(ui_.Of(Kind::converted).size(), 3u);
}

// Only a .jpeg and a .txt row, so nothing can go into the album.
TEST_F(BuildTest, AllToOneOnlyUnsupported) {
  Row("a.jpeg", Jpeg);
  Row("notes.txt", Damaged);
  AllToOne("album");
  EXPECT_FALSE(Run().finished);
  EXPECT_EQ(ui_.Dialogue(),
            Texts{"All to one build: The file you selected is unsurpported , "
                  "no file will be build."});
  // The run stops before any album file is made.
  EXPECT_FALSE(test::FileExists(Pdf("album.pdf")));
}

TEST_F(BuildTest, AllToOneNoThenNewName) {
  Row("a.jpg", Jpeg);
  AllToOne("album");
  test::WriteFile(Pdf("album.pdf"), "precious");
  ui_.yes_no_cancel = {Answer::no};
  // The given name ends in .txt, yet the output becomes other.pdf.
  ui_.new_names = {dir_.File("other.txt")};
  EXPECT_TRUE(Run().finished);
  EXPECT_EQ(test::ReadFile(Pdf("album.pdf")), "precious");
  ExpectPages(Pdf("other.pdf"), {{60, 40}});
  EXPECT_EQ(list_.row(0).destination, Pdf("other.pdf"));
}

// A name outside ASCII ("café.jpg" in the platform's 8-bit text) is the
// same file for the listing, the loaders and the writer, in both builds.
TEST_F(BuildTest, NameOutsideAscii) {
  // The same name is turned into its platform text form both for the image and for the PDF
  // expected from it.
  const std::string jpg = PathText(std::filesystem::u8path(u8"caf\u00e9.jpg"));
  const std::string pdf = PathText(std::filesystem::u8path(u8"caf\u00e9.pdf"));
  // Ends the test when the text form holds a question mark where é was.
  ASSERT_NE(jpg, "caf?.jpg");
  test::WriteTestJpeg(dir_.File(jpg), 60, 40);
  const std::vector<FolderEntry> entries = ListFolderEntries(dir_.path());
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].name, jpg);
  // The listing reports that its text names the file exactly.
  EXPECT_TRUE(entries[0].exact_name);
  list_.AddRow(entries[0].name);
  settings_.ask_when_target_exists = false;
  EXPECT_TRUE(Run().finished);
  EXPECT_EQ(list_.row(0).destination, Pdf(pdf));
  ExpectPages(Pdf(pdf), {{60, 40}});
  // The all-to-one target's name is built from the same text, with "-all" added.
  AllToOne(jpg.substr(0, jpg.size() - 4) + "-all");
  EXPECT_TRUE(Run().finished);
  EXPECT_TRUE(
      test::FileExists(Pdf(pdf.substr(0, pdf.size() - 4) + "-all.pdf")));
  ExpectPages(Pdf(pdf.substr(0, pdf.size() - 4) + "-all.pdf"), {{60, 40}});
}

// Each placed page of a multi-page file is read, and the progress names
// the page; pages only counted are not.
TEST_F(BuildTest, ReadsTheTextOfEveryPlacedPage) {
  if (!ocr::Available()) GTEST_SKIP() << "built without text recognition";
  settings_.ocr_languages = "eng";
  settings_.ask_when_target_exists = false;
  test::WriteTestTiff(dir_.File("t.tif"), {{40, 30}, {40, 30}, {40, 30}});
  list_.AddRow("t.tif");
  const std::pair<MultipagePages, std::vector<int>> cases[] = {
      {MultipagePages::all, {1, 2, 3}},
      {MultipagePages::first, {1}},
      {MultipagePages::last, {3}}};
  for (const auto& [pages, read] : cases) {
    // Cleared each pass, so only this run's reading events are counted.
    ui_.events.clear();
    settings_.multipage_pages = pages;
    EXPECT_TRUE(Run().finished);
    std::vector<int> seen;
    for (const auto& e : ui_.Of(Kind::reading_text)) {
      EXPECT_EQ(e.text, dir_.File("t.tif"));
      seen.push_back(e.a);
    }
    // Page numbers count from one: "last" of three pages reads page 3, and pages only counted to
    // find it are not read.
    EXPECT_EQ(seen, read);
    EXPECT_TRUE(ui_.Of(Kind::warning).empty());
  }
}

}  // namespace
}  // namespace qb
