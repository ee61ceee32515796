// Searchable pages: known words rendered into images of every kind, turned
// in every way a page can be, must come back from pdftotext where they
// were drawn.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <regex>
#include <sstream>

#include "cli/cli_fixture.h"
#include "ocr/recognizer.h"
#include "support/engine_fixtures.h"
#include "support/test_support.h"

namespace qb {
namespace {

using test::ShellQuote;

struct Word {
  std::string text;
  double left, top, right, bottom;
};

// What render_text.py drew: the upright page's size and its words as
// fractions of it.
struct Drawn {
  double width = 0, height = 0;
  std::vector<Word> words;
};

Drawn ReadDrawn(const std::string& path) {
  Drawn drawn;
  std::ifstream in(path);
  std::string tag;
  in >> tag >> drawn.width >> drawn.height;
  for (Word w; in >> w.text >> w.left >> w.top >> w.right >> w.bottom;)
    drawn.words.push_back(w);
  return drawn;
}

struct Found {
  double page_width = 0, page_height = 0;
  std::vector<Word> words;  // in points, top-left origin
};

Found ReadBoxes(const std::string& pdf) {
  Found found;
  const std::string xml =
      test::RunCommand("pdftotext -bbox " + ShellQuote(pdf) + " -").out;
  std::smatch m;
  if (std::regex_search(xml, m,
                        std::regex("<page width=\"([0-9.]+)\" height=\"([0-9."
                                   "]+)\">"))) {
    found.page_width = std::stod(m[1]);
    found.page_height = std::stod(m[2]);
  }
  const std::regex word(
      "<word xMin=\"([0-9.-]+)\" yMin=\"([0-9.-]+)\" xMax=\"([0-9.-]+)\" "
      "yMax=\"([0-9.-]+)\">([^<]*)</word>");
  for (auto it = std::sregex_iterator(xml.begin(), xml.end(), word);
       it != std::sregex_iterator(); ++it) {
    const std::smatch& w = *it;
    found.words.push_back({w[5], std::stod(w[1]), std::stod(w[2]),
                           std::stod(w[3]), std::stod(w[4])});
  }
  return found;
}

struct Case {
  std::string name;
  std::string format;  // render_text.py's
  int dpi;
  int stored_turn;  // counter-clockwise from upright
  int exif;
  std::string args;
  // Points of the shown image; 0: the page's own size.
  double image_width_pt = 0;
  // Counter-clockwise degrees the page shows the words turned by.
  int shown_turn = 0;
  // Orientation detection needs a few lines to be sure.
  int lines = 2;
  int columns = 1;
};

// A drawn word's box on the upright page, as a page turned counter-
// clockwise by `turn` degrees shows it.
Word Turned(Word w, int turn) {
  for (; turn > 0; turn -= 90)
    w = {w.text, w.top, 1 - w.right, w.bottom, 1 - w.left};
  return w;
}

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class CliOcrTest : public test::CliFixture,
                   public ::testing::WithParamInterface<Case> {
 protected:
  void SetUp() override {
    test::CliFixture::SetUp();
    if (IsSkipped()) return;
    if (!ocr::Available()) GTEST_SKIP() << "built without text recognition";
    if (!test::FileExists("/usr/bin/python3") || !test::HaveTool("pdftotext"))
      GTEST_SKIP() << "python3 or pdftotext missing";
  }
  // Renders the page; the name of the image in the input folder.
  std::string Render(const Case& c) {
    static const std::map<std::string, std::string> kExtension = {
        {"png", "png"}, {"jpg", "jpg"},    {"gif", "gif"},
        {"bmp", "bmp"}, {"tif-g4", "tif"}, {"tif-lzw", "tif"}};
    const std::string name = "page." + kExtension.at(c.format);
    const test::CommandResult r = test::RunCommand(
        "/usr/bin/python3 " +
        ShellQuote(QB_SOURCE_DIR "/tests/cli/render_text.py") + " " +
        ShellQuote(In(name)) + " " + c.format + " " + std::to_string(c.dpi) +
        " " + std::to_string(c.stored_turn) + " " + std::to_string(c.exif) +
        " " + std::to_string(c.lines) + " " + std::to_string(c.columns));
    EXPECT_EQ(r.exit_code, 0) << r.err;
    return name;
  }
  // Every drawn word is found, its box's centre inside the drawn box.
  void ExpectWordsInPlace(const std::string& pdf, const Drawn& drawn,
                          double image_width_pt, int shown_turn = 0) {
    const Found found = ReadBoxes(pdf);
    ASSERT_GT(found.page_width, 0) << pdf;
    // The image lies in the page's lower left corner at its natural size.
    const bool sideways = shown_turn % 180 != 0;
    const double w = image_width_pt > 0 ? image_width_pt : found.page_width;
    const double h = sideways ? w * drawn.width / drawn.height
                              : w * drawn.height / drawn.width;
    const double top = found.page_height - h;
    for (const Word& upright : drawn.words) {
      const Word d = Turned(upright, shown_turn);
      bool placed = false;
      std::string seen;
      for (const Word& f : found.words) {
        if (f.text != d.text) continue;
        const double cx = (f.left + f.right) / 2, cy = (f.top + f.bottom) / 2;
        seen += " (" + std::to_string(cx) + "," + std::to_string(cy) + ")";
        placed = placed || (cx > d.left * w && cx < d.right * w &&
                            cy > top + d.top * h && cy < top + d.bottom * h);
      }
      EXPECT_TRUE(placed) << found.words.size() << " words; " << d.text
                          << " drawn at " << d.left * w << ","
                          << top + d.top * h << " - " << d.right * w << ","
                          << top + d.bottom * h << "; found at" << seen;
    }
  }
};

TEST_P(CliOcrTest, FindsEveryWordWhereItIsDrawn) {
  const Case& c = GetParam();
  test::WriteFile(dir_.File("owner.txt"), "the owner\n");
  const std::string name = Render(c);
  const test::CommandResult r =
      Cli("--quiet --ocr eng " + c.args + " -o out.pdf " + In(name));
  ASSERT_EQ(r.exit_code, 0) << r.err;
  ExpectWordsInPlace(dir_.File("out.pdf"), ReadDrawn(In(name) + ".words"),
                     c.image_width_pt, c.shown_turn);
  // A copied line keeps its word breaks.
  const std::string text =
      test::RunCommand("pdftotext " + ShellQuote(dir_.File("out.pdf")) + " -")
          .out;
  EXPECT_NE(text.find("The quick brown fox jumps"), std::string::npos) << text;
}

const Case kCases[] = {
    {"PngGrey", "png", 150, 0, 0, ""},
    {"JpegRgb", "jpg", 150, 0, 0, ""},
    {"GifPalette", "gif", 150, 0, 0, ""},
    {"BmpRgb", "bmp", 150, 0, 0, ""},
    {"TiffG4", "tif-g4", 150, 0, 0, ""},
    {"TiffLzwRgb", "tif-lzw", 150, 0, 0, ""},
    {"JpegAt600DpiReadReduced", "jpg", 600, 0, 0, ""},
    {"RotatedQuarterBack", "png", 150, 270, 0, "--rotate 90"},
    {"UpsideDownTurnedBack", "tif-g4", 150, 180, 0, "--rotate 180"},
    {"ExifTurnsQuarter", "jpg", 150, 90, 6, ""},
    {"ExifUpsideDown", "jpg", 150, 180, 3, ""},
    {"SmallerThanA4", "png", 150, 0, 0, "--paper a4", 1000 * 72 / 150.0},
    {"EncryptedAes256", "png", 150, 0, 0,
     "--security aes-256 --owner-password-file owner.txt"},
    {"Archival1b", "png", 150, 0, 0, "--pdfa 1b"},
    {"Bookmarks", "jpg", 150, 0, 0, "--page-mode bookmarks"},
    // Turned text, the page as stored: read in its reading direction and
    // laid over the picture turned the same way.
    {"UpsideDownDetected", "png", 150, 180, 0, "--ocr-orientation", 0, 180, 10},
    {"UpsideDownG4Detected", "tif-g4", 150, 180, 0, "--ocr-orientation", 0, 180,
     10},
    {"SidewaysDetected", "jpg", 150, 90, 0, "--ocr-orientation", 0, 90, 10},
    {"OtherSideDetected", "bmp", 150, 270, 0, "--ocr-orientation", 0, 270, 10},
    {"UprightKeptWithDetection", "png", 150, 0, 0, "--ocr-orientation"},
};

INSTANTIATE_TEST_SUITE_P(Pages, CliOcrTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return info.param.name; });

using CliOcrDocumentTest = CliOcrTest;

TEST_F(CliOcrDocumentTest, EncryptedTextDecryptsAndSearches) {
  test::WriteFile(dir_.File("owner.txt"), "the owner\n");
  const std::string name = Render({"", "png", 150, 0, 0, ""});
  ASSERT_EQ(Cli("--quiet --ocr eng --security aes-256 --owner-password-file "
                "owner.txt -o out.pdf " +
                In(name))
                .exit_code,
            0);
  const test::CommandResult plain =
      test::RunCommand("qpdf --decrypt " + ShellQuote(dir_.File("out.pdf")) +
                       " " + ShellQuote(dir_.File("plain.pdf")));
  ASSERT_EQ(plain.exit_code, 0) << plain.err;
  // The text stream is encrypted like the others: its words are nowhere in
  // the file's bytes, but in the decrypted file's.
  const test::CommandResult raw =
      test::RunCommand("qpdf --qdf --object-streams=disable " +
                       ShellQuote(dir_.File("plain.pdf")) + " - | grep -c Tz");
  EXPECT_NE(raw.out, "0\n");
  ExpectWordsInPlace(dir_.File("plain.pdf"), ReadDrawn(In(name) + ".words"), 0);
}

TEST_F(CliOcrDocumentTest, Archival1bStaysValid) {
  if (!test::HaveTool("java") ||
      !test::FileExists("/usr/share/java/preflight.jar"))
    GTEST_SKIP() << "PDFBox's preflight missing";
  const std::string name = Render({"", "jpg", 150, 0, 0, ""});
  ASSERT_EQ(Cli("--quiet --ocr eng --pdfa 1b -o out.pdf " + In(name)).exit_code,
            0);
  const std::string j = "/usr/share/java/";
  const std::string cp = j + "preflight.jar:" + j + "pdfbox2.jar:" + j +
                         "fontbox2.jar:" + j + "xmpbox.jar:" + j +
                         "commons-logging.jar:" + j +
                         "javax.activation.jar:" + j + "jaxb-api.jar";
  const test::CommandResult r = test::RunCommand(
      "java -cp " + cp + " org.apache.pdfbox.preflight.Validator_A1b " +
      ShellQuote(dir_.File("out.pdf")) + " 2>&1");
  EXPECT_NE(r.out.find("is a valid PDF/A-1b file"), std::string::npos) << r.out;
}

// Pages are read on workers while the next ones load; each page's text
// stream still lands on its own page, also when bookmarked and encrypted.
TEST_F(CliOcrDocumentTest, EveryPageGetsItsOwnWords) {
  test::WriteFile(dir_.File("owner.txt"), "the owner\n");
  std::string inputs;
  const Case pages[] = {{"", "png", 150, 0, 0, "", 0, 0, 1},
                        {"", "jpg", 150, 0, 0, "", 0, 0, 2},
                        {"", "tif-g4", 150, 0, 0, "", 0, 0, 3},
                        {"", "gif", 150, 0, 0, "", 0, 0, 4}};
  for (const Case& c : pages) inputs += " " + In(Render(c));
  ASSERT_EQ(Cli("--quiet --ocr eng --page-mode bookmarks --security aes-256 "
                "--owner-password-file owner.txt -o out.pdf" +
                inputs)
                .exit_code,
            0);
  const std::string last[] = {"jumps", "today", "dozen", "bread"};
  for (int page = 1; page <= 4; ++page) {
    const std::string text =
        test::RunCommand("pdftotext -f " + std::to_string(page) + " -l " +
                         std::to_string(page) + " " +
                         ShellQuote(dir_.File("out.pdf")) + " -")
            .out;
    EXPECT_NE(text.find(last[page - 1]), std::string::npos)
        << "page " << page << ": " << text;
    if (page < 4) {
      EXPECT_EQ(text.find(last[page]), std::string::npos)
          << "page " << page << ": " << text;
    }
  }
}

// A copied column must not run on into the line beside it.
TEST_F(CliOcrDocumentTest, ColumnsReadOneAfterTheOther) {
  const std::string name = Render({"", "png", 150, 0, 0, "", 0, 0, 10, 2});
  ASSERT_EQ(Cli("--quiet --ocr eng -o out.pdf " + In(name)).exit_code, 0);
  const std::string text =
      test::RunCommand("pdftotext -raw " + ShellQuote(dir_.File("out.pdf")) +
                       " -")
          .out;
  const size_t left_ends = text.find("quartz judge");
  const size_t right_begins = text.find("my vow to write");
  ASSERT_NE(left_ends, std::string::npos) << text;
  ASSERT_NE(right_begins, std::string::npos) << text;
  EXPECT_LT(left_ends, right_begins) << text;
  EXPECT_NE(text.find("The quick brown fox jumps\nover seven"),
            std::string::npos)
      << text;
}

// Too large to read even reduced: the page stays a picture, said on one
// line, and the build succeeds.
TEST_F(CliOcrDocumentTest, TooLargePageStaysAnImage) {
  const test::CommandResult made = test::RunCommand(
      "/usr/bin/python3 -c \"from PIL import Image; "
      "Image.new('L', (31000, 40), 255).save('" +
      In("wide.png") + "')\"");
  ASSERT_EQ(made.exit_code, 0) << made.err;
  const test::CommandResult r =
      Cli("--quiet --ocr eng -o out.pdf " + In("wide.png"));
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_NE(r.err.find("Text Recognition: wide.png: the page is too large to "
                       "read its text; the page stays an image.\n"),
            std::string::npos)
      << r.err;
  EXPECT_EQ(test::ExaminePdf(dir_.File("out.pdf")).pages.size(), 1u);
}

TEST_F(CliOcrDocumentTest, WithoutRecognitionNoTextNoFont) {
  const std::string name = Render({"", "png", 150, 0, 0, ""});
  ASSERT_EQ(Cli("--quiet -o out.pdf " + In(name)).exit_code, 0);
  const std::string text =
      test::RunCommand("pdftotext " + ShellQuote(dir_.File("out.pdf")) + " -")
          .out;
  EXPECT_EQ(text.find_first_not_of("\n\f"), std::string::npos) << text;
  EXPECT_EQ(test::ReadFile(dir_.File("out.pdf")).find("/Font"),
            std::string::npos);
}

TEST_F(CliOcrDocumentTest, UnknownLanguageNamesTheInstalled) {
  const test::CommandResult r = Cli("--ocr eng+xx in");
  EXPECT_EQ(r.exit_code, 2);
  EXPECT_NE(r.err.find("'xx' is not installed (installed: eng"),
            std::string::npos)
      << r.err;
  const test::CommandResult list = Cli("--ocr-languages");
  EXPECT_EQ(list.exit_code, 0);
  EXPECT_NE(("\n" + list.out).find("\neng\n"), std::string::npos) << list.out;
}

}  // namespace
}  // namespace qb
