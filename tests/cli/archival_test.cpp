// Archival documents (PDF/A-1b checked by PDFBox's validator, PDF/A-2b by
// qpdf and an XML reader) for every kind of image, and the outline items
// the bookmarks page mode gets, read back through qpdf.
#include <gtest/gtest.h>
#include <png.h>
#include <tiffio.h>

#include <filesystem>

#include "cli/cli_fixture.h"
#include "support/engine_fixtures.h"
#include "support/fixtures_bmp_tiff.h"
#include "support/fixtures_jpeg_png_gif.h"
#include "support/pdf_check.h"
#include "support/pdf_json.h"
#include "support/profile_fixtures.h"
#include "support/test_support.h"

namespace qb {
namespace {

using test::ShellQuote;
using Texts = std::vector<std::string>;

class Archival : public test::CliFixture {
 protected:
  // Every kind of image the console takes, by file name.
  Texts WriteEveryKind() {
    test::JpegFixture jpeg;
    jpeg.image = test::Pattern(16, 8, 3);
    test::WriteFile(In("photo.jpg"), test::EncodeJpeg(jpeg));
    test::WriteFile(
        In("profiled.jpg"),
        test::WithJpegProfile(test::EncodeJpeg(jpeg),
                              test::MakeProfile(test::ProfileKind::kWideRgb)));
    test::JpegFixture cmyk;
    cmyk.image = test::Pattern(16, 8, 4);
    cmyk.adobe = true;
    cmyk.jfif = false;
    test::WriteFile(
        In("press.jpg"),
        test::WithJpegProfile(test::EncodeJpeg(cmyk),
                              test::MakeProfile(test::ProfileKind::kCmyk)));
    test::WriteFile(In("alpha.png"), test::EncodePng(test::PatternPng(
                                         12, 6, PNG_COLOR_TYPE_RGBA)));
    test::WriteFile(In("deep.png"), test::EncodePng(test::PatternPng(
                                        12, 6, PNG_COLOR_TYPE_RGB, 16)));
    test::WriteFile(In("deep-alpha.png"),
                    test::EncodePng(test::PatternPng(
                        12, 6, PNG_COLOR_TYPE_GRAY_ALPHA, 16, true)));
    test::TiffFixturePage deep =
        test::PatternPage(10, 6, 16, 4, PHOTOMETRIC_RGB);
    deep.extra_samples = {EXTRASAMPLE_UNASSALPHA};
    deep.tile = 16;
    EXPECT_TRUE(test::WriteTiff(In("deep16.tif"), {deep}));
    test::GifFixture gif;
    gif.screen_width = gif.width = 8;
    gif.screen_height = gif.height = 4;
    for (int i = 0; i < 16; ++i)
      gif.palette.insert(gif.palette.end(), {uint8_t(i * 16), 40, 200});
    for (int i = 0; i < 32; ++i) gif.indices.push_back(uint8_t(i % 16));
    gif.transparent = 3;
    test::WriteFile(In("palette.gif"), test::EncodeGif(gif));
    test::BmpFixture bmp;
    bmp.width = 5;
    bmp.height = 3;
    for (int i = 0; i < 15; ++i) bmp.pixels.push_back(0x102030u * uint32_t(i));
    test::WriteFile(In("plain.bmp"), test::EncodeBmp(bmp));
    EXPECT_TRUE(test::WriteTiff(
        In("fax.tif"), {test::BilevelPage(64, 16, PHOTOMETRIC_MINISWHITE,
                                          COMPRESSION_CCITTFAX4)}));
    test::WriteTestTiff(In("pages.tif"), {{20, 10}, {10, 20}}, COMPRESSION_LZW);
    return {"photo.jpg", "profiled.jpg",   "press.jpg",  "alpha.png",
            "deep.png",  "deep-alpha.png", "deep16.tif", "palette.gif",
            "plain.bmp", "fax.tif",        "pages.tif"};
  }
  std::string Inputs(const Texts& names) {
    std::string args;
    for (const std::string& n : names) args += " " + ShellQuote(In(n));
    return args;
  }
  // The information every archival test document states.
  static std::string InfoArgs() {
    return "--title 'Caf\xC3\xA9 <r\xC3\xA9sum\xC3\xA9> & notes' "
           "--author 'Zo\xC3\xAB \"Q\" Ng' --subject 'Sub & ject' "
           "--keywords '\xE2\x82\xAC, colour'";
  }
  // The decoded bytes of the catalog's /Metadata stream.
  std::string Metadata(const std::string& pdf) {
    test::Json doc;
    if (!test::QpdfJson(pdf, "", doc)) return "";
    const test::Json& trailer = test::QpdfObject(doc, "trailer");
    const std::string ref =
        test::QpdfObject(doc, trailer["/Root"].text)["/Metadata"].text;
    if (ref.empty()) return "";
    return test::RunCommand(
               "qpdf --show-object=" + ref.substr(0, ref.find(' ')) +
               " --filtered-stream-data " + ShellQuote(pdf))
        .out;
  }
  // One XMP property's text through xmllint.
  std::string Xmp(const std::string& xmp, const std::string& name) {
    const std::string file = dir_.File("meta.xml");
    test::WriteFile(file, xmp);
    std::string text =
        test::RunCommand("xmllint --xpath 'string(//*[local-name()=\"" + name +
                         "\"])' " + ShellQuote(file))
            .out;
    if (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
  }
};

TEST_F(Archival, A1bForEveryKindOfImage) {
  if (!test::HaveA1bValidator()) GTEST_SKIP() << "PDFBox's preflight missing";
  const Texts names = WriteEveryKind();
  const std::string inputs = Inputs(names);
  test::CommandResult one =
      Cli("--pdfa 1b --quiet " + InfoArgs() + " --out-dir out" + inputs);
  ASSERT_EQ(one.exit_code, 0) << one.err;
  test::CommandResult all = Cli("--pdfa 1b --quiet --page-mode bookmarks " +
                                InfoArgs() + " -o all.pdf" + inputs);
  ASSERT_EQ(all.exit_code, 0) << all.err;
  Texts pdfs = {dir_.File("all.pdf")};
  for (const std::string& n : names)
    pdfs.push_back(dir_.File("out/" + n.substr(0, n.find('.')) + ".pdf"));
  for (const std::string& pdf : pdfs) {
    const test::PdfFacts facts = test::ExaminePdf(pdf);
    EXPECT_TRUE(facts.clean) << pdf;
    EXPECT_EQ(facts.Info("PDF version"), "1.4") << pdf;
  }
  EXPECT_EQ(test::ValidateA1b(pdfs), Texts());
  // Transparency is laid over white: no soft mask is left; 16-bit samples
  // are reduced to 8, which PDF 1.4 has.
  EXPECT_EQ(test::ReadFile(dir_.File("out/alpha.pdf")).find("/SMask"),
            std::string::npos);
  for (const char* deep :
       {"out/deep.pdf", "out/deep-alpha.pdf", "out/deep16.pdf", "all.pdf"})
    EXPECT_EQ(test::ReadFile(dir_.File(deep)).find("/BitsPerComponent 16"),
              std::string::npos)
        << deep;
}

TEST_F(Archival, A2bKeepsSoftMasksAndStatesItsPart) {
  if (!test::HaveTool("qpdf") || !test::HaveTool("xmllint"))
    GTEST_SKIP() << "qpdf or xmllint missing";
  const Texts names = WriteEveryKind();
  test::CommandResult all =
      Cli("--pdfa 2b --quiet " + InfoArgs() + " -o all.pdf" + Inputs(names));
  ASSERT_EQ(all.exit_code, 0) << all.err;
  const std::string pdf = dir_.File("all.pdf");
  const test::PdfFacts facts = test::ExaminePdf(pdf);
  EXPECT_TRUE(facts.clean);
  EXPECT_EQ(facts.Info("PDF version"), "1.7");
  EXPECT_NE(test::ReadFile(pdf).find("/SMask"), std::string::npos);
  EXPECT_NE(test::ReadFile(pdf).find("/BitsPerComponent 16"),
            std::string::npos);
  EXPECT_NE(test::ReadFile(pdf).find("/GTS_PDFA1"), std::string::npos);
  const std::string xmp = Metadata(pdf);
  ASSERT_FALSE(xmp.empty());
  EXPECT_EQ(Xmp(xmp, "part"), "2");
  EXPECT_EQ(Xmp(xmp, "conformance"), "B");
  // The same texts and dates as the information dictionary, as pdfinfo
  // reads that.
  EXPECT_EQ(Xmp(xmp, "title"), "Caf\xC3\xA9 <r\xC3\xA9sum\xC3\xA9> & notes");
  EXPECT_EQ(facts.Info("Title"), Xmp(xmp, "title"));
  EXPECT_EQ(Xmp(xmp, "creator"), "Zo\xC3\xAB \"Q\" Ng");
  EXPECT_EQ(facts.Info("Author"), Xmp(xmp, "creator"));
  EXPECT_EQ(facts.Info("Subject"), Xmp(xmp, "description"));
  EXPECT_EQ(facts.Info("Keywords"), Xmp(xmp, "Keywords"));
  EXPECT_EQ(facts.Info("Creator"), Xmp(xmp, "CreatorTool"));
  EXPECT_EQ(facts.Info("Producer"), Xmp(xmp, "Producer"));
  const std::string created = Xmp(xmp, "CreateDate");
  EXPECT_EQ(created, Xmp(xmp, "ModifyDate"));
  // pdfinfo -isodates writes the information dictionary's date as XMP does.
  const std::string iso =
      test::RunCommand("pdfinfo -isodates " + ShellQuote(pdf)).out;
  const size_t at = iso.find("CreationDate:");
  ASSERT_NE(at, std::string::npos);
  const size_t from = iso.find_first_not_of(' ', at + 13);
  EXPECT_EQ(iso.substr(from, iso.find('\n', from) - from), created);
}

// The same texts, as every reader shows them, with and without PDF/A;
// characters XML cannot hold leave the metadata well-formed and equal to
// the information dictionary.
TEST_F(Archival, DocumentTextsReadAlike) {
  if (!test::HaveTool("xmllint")) GTEST_SKIP() << "xmllint missing";
  test::WriteTestJpeg(In("a.jpg"), 8, 8);
  struct Case {
    const char* name;
    std::string title, shown;
  } cases[] = {
      {"accent", "Caf\xC3\xA9", "Caf\xC3\xA9"},
      {"euro", "\xE2\x82\xAC 5", "\xE2\x82\xAC 5"},
      {"noncharacters",
       "a\xEF\xBF\xBE"
       "b\xEF\xBF\xBF"
       "c",
       "abc"},
      {"control", "x\x01y", "xy"},
  };
  for (const Case& c : cases) {
    for (const char* pdfa : {"", "--pdfa 1b ", "--pdfa 2b "}) {
      SCOPED_TRACE(std::string(c.name) + " " + pdfa);
      const std::string pdf = dir_.File("t.pdf");
      test::CommandResult r =
          Cli(std::string("--quiet --overwrite ") + pdfa + "--title " +
              ShellQuote(c.title) + " -o t.pdf " + ShellQuote(In("a.jpg")));
      ASSERT_EQ(r.exit_code, 0) << r.err;
      EXPECT_EQ(test::ExaminePdf(pdf).Info("Title"), c.shown);
      if (!*pdfa) continue;
      const std::string xmp = Metadata(pdf);
      EXPECT_EQ(Xmp(xmp, "title"), c.shown);
      if (std::string(pdfa) == "--pdfa 1b " && test::HaveA1bValidator()) {
        EXPECT_EQ(test::ValidateA1b({pdf}), Texts());
      }
    }
  }
}

TEST_F(Archival, CmykWithoutProfileRefused) {
  test::JpegFixture cmyk;
  cmyk.image = test::Pattern(16, 8, 4);
  cmyk.adobe = true;
  cmyk.jfif = false;
  test::WriteFile(In("press.jpg"), test::EncodeJpeg(cmyk));
  test::WriteTestJpeg(In("photo.jpg"), 8, 8);
  test::CommandResult one =
      Cli("--pdfa 1b --quiet --out-dir out " + ShellQuote(In("press.jpg")));
  EXPECT_EQ(one.exit_code, 1);
  EXPECT_NE(one.err.find("Load file: press.jpg failed!\nPDF/A-1b needs a "
                         "colour profile of ICC version 2 for a CMYK image."),
            std::string::npos)
      << one.err;
  test::CommandResult all = Cli("--pdfa 1b --quiet --keep-going -o all.pdf" +
                                Inputs({"press.jpg", "photo.jpg"}));
  EXPECT_NE(all.err.find("Do you want to continue?"), std::string::npos);
  EXPECT_EQ(test::ExaminePdf(dir_.File("all.pdf")).pages.size(), 2u);
  EXPECT_EQ(test::ReadFile(dir_.File("all.pdf")).find("/DeviceCMYK"),
            std::string::npos);
  // PDF/A-2b allows device CMYK only under a CMYK intent too.
  test::CommandResult two =
      Cli("--pdfa 2b --quiet --out-dir two" + Inputs({"press.jpg"}));
  EXPECT_EQ(two.exit_code, 1);
  EXPECT_NE(two.err.find("PDF/A-2b needs a colour profile for a CMYK image."),
            std::string::npos)
      << two.err;
  // Without PDF/A the device space is the file's own.
  EXPECT_EQ(Cli("--quiet --out-dir three" + Inputs({"press.jpg"})).exit_code,
            0);
}

// The outline of a document: each item's title and the page (from 1) it
// leads to.
std::vector<std::pair<std::string, int>> Outline(const std::string& pdf,
                                                 const std::string& password) {
  std::vector<std::pair<std::string, int>> items;
  std::string cmd = "qpdf --json=2 --json-key=outlines";
  if (!password.empty()) cmd += " " + ShellQuote("--password=" + password);
  test::Json doc;
  const test::CommandResult r = test::RunCommand(cmd + " " + ShellQuote(pdf));
  if (!test::ParseJson(r.out, doc)) return items;
  for (const test::Json& item : doc["outlines"].items) {
    std::string title = item["title"].text;
    if (title.rfind("u:", 0) == 0) title.erase(0, 2);
    items.emplace_back(title, int(item["destpageposfrom1"].number));
  }
  return items;
}

TEST_F(Archival, BookmarksLeadToEachFilesFirstPage) {
  if (!test::HaveTool("qpdf")) GTEST_SKIP() << "qpdf missing";
  test::WriteTestJpeg(In("a.jpg"), 8, 8);
  test::WriteTestTiff(In("b.tif"), {{8, 8}, {9, 9}, {10, 10}});
  test::WriteTestPng(In("caf\xC3\xA9 (1).png"), 8, 8);
  test::WriteFile(dir_.File("owner"), "owner-secret\n");
  const std::string inputs = Inputs({"a.jpg", "b.tif", "caf\xC3\xA9 (1).png"});
  using Items = std::vector<std::pair<std::string, int>>;
  const Items expected = {
      {"a.jpg", 1}, {"b.tif", 2}, {"caf\xC3\xA9 (1).png", 5}};
  struct Case {
    std::string args;
    Items items;
  } cases[] = {
      {"--page-mode bookmarks", expected},
      {"--page-mode bookmarks --security aes-256 --owner-password-file owner",
       expected},
      {"--page-mode bookmarks --security rc4-40 --owner-password-file owner",
       expected},
      {"--page-mode thumbnails", {}},
      {"", {}},
  };
  for (const Case& c : cases) {
    test::CommandResult r =
        Cli("--quiet --overwrite " + c.args + " -o all.pdf" + inputs);
    ASSERT_EQ(r.exit_code, 0) << c.args << r.err;
    const std::string pdf = dir_.File("all.pdf");
    EXPECT_TRUE(test::ExaminePdf(pdf, "owner-secret").clean) << c.args;
    EXPECT_EQ(Outline(pdf, "owner-secret"), c.items) << c.args;
  }
  // One-to-one: each document's one item leads to its first page.
  test::CommandResult r =
      Cli("--quiet --page-mode bookmarks --out-dir out" + inputs);
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(Outline(dir_.File("out/b.pdf"), ""), Items({{"b.tif", 1}}));
  EXPECT_EQ(Outline(dir_.File("out/caf\xC3\xA9 (1).pdf"), ""),
            Items({{"caf\xC3\xA9 (1).png", 1}}));
}

}  // namespace
}  // namespace qb
