// Pages past the sizes readers and PDF/A take: an image stating an absurd
// density keeps its size through /UserUnit where the version has it, and is
// scaled down with a note where it has not; a tiny one is scaled up.
#include <gtest/gtest.h>

#include <algorithm>

#include "cli/cli_fixture.h"
#include "support/engine_fixtures.h"
#include "support/fixtures_bmp_tiff.h"
#include "support/pdf_check.h"
#include "support/pdf_json.h"
#include "support/test_support.h"

namespace qb {
namespace {

using test::ShellQuote;

// A 24-bit BMP of `width` x `height` pixels at `ppm` pixels per metre.
std::string Bmp(int width, int height, int32_t ppm) {
  test::BmpFixture f;
  f.width = width;
  f.height = height;
  f.ppm_x = f.ppm_y = ppm;
  for (int i = 0; i < width * height; ++i)
    f.pixels.push_back(0x204080u + uint32_t(i));
  return test::EncodeBmp(f);
}

struct Box {
  double width = 0, height = 0, user_unit = 1;
};

// The first page's box and unit, as qpdf reads them.
Box FirstPage(const std::string& pdf, const std::string& password) {
  test::Json doc;
  Box box;
  if (!test::QpdfJson(pdf, password, doc)) return box;
  const test::Json& page =
      test::QpdfObject(doc, doc["pages"][0]["object"].text);
  const test::Json& media = page["/MediaBox"];
  box.width = media[2].number - media[0].number;
  box.height = media[3].number - media[1].number;
  if (!page["/UserUnit"].is_null()) box.user_unit = page["/UserUnit"].number;
  return box;
}

class PageLimits : public test::CliFixture {};

TEST_F(PageLimits, HugeAndTinyPages) {
  if (!test::HaveTool("qpdf")) GTEST_SKIP() << "qpdf missing";
  // 100 x 50 pixels at 1 pixel per metre: 283,465 x 141,732 points.
  test::WriteFile(In("huge.bmp"), Bmp(100, 50, 1));
  const double huge_w = 100 * 72 / 0.0254, huge_h = 50 * 72 / 0.0254;
  // 2 x 1 pixels at 10 million per metre: 0.0006 points wide.
  test::WriteFile(In("tiny.bmp"), Bmp(2, 1, 10000000));
  test::WriteFile(dir_.File("owner"), "owner-secret\n");
  struct Case {
    const char* name;
    std::string args, image;
    bool user_unit;  // the natural size kept, else scaled to fit
    Box expected;    // without a unit: the box as written
  } cases[] = {
      {"Plain14", "", "huge.bmp", false, {14400, 7200}},
      {"Rc4",
       "--security rc4-128 --owner-password-file owner",
       "huge.bmp",
       false,
       {14400, 7200}},
      {"PdfA1b", "--pdfa 1b", "huge.bmp", false, {14400, 7200}},
      {"PdfA2b", "--pdfa 2b", "huge.bmp", true, {huge_w, huge_h}},
      {"Aes",
       "--security aes-256 --owner-password-file owner",
       "huge.bmp",
       true,
       {huge_w, huge_h}},
      {"TinyPlain", "", "tiny.bmp", false, {6, 3}},
      {"TinyPdfA2b", "--pdfa 2b", "tiny.bmp", false, {6, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string pdf = dir_.File(std::string(c.name) + ".pdf");
    test::CommandResult r =
        Cli(c.args + " -o " + ShellQuote(pdf) + " " + ShellQuote(In(c.image)));
    ASSERT_EQ(r.exit_code, 0) << r.err;
    const Box box = FirstPage(pdf, "owner-secret");
    EXPECT_LE(std::max(box.width, box.height), 14400);
    EXPECT_GE(std::min(box.width, box.height), 3);
    if (c.user_unit) {
      EXPECT_GT(box.user_unit, 1);
      EXPECT_NEAR(box.width * box.user_unit, c.expected.width, 1);
      EXPECT_NEAR(box.height * box.user_unit, c.expected.height, 1);
    } else {
      EXPECT_EQ(box.user_unit, 1);
      EXPECT_NEAR(box.width, c.expected.width, 0.01);
      EXPECT_NEAR(box.height, c.expected.height, 0.01);
    }
    const bool shrunk = !c.user_unit && c.image == "huge.bmp";
    EXPECT_EQ(r.err.find("is scaled down to fit") != std::string::npos, shrunk)
        << r.err;
    EXPECT_TRUE(test::ExaminePdf(pdf, "owner-secret").clean);
    // The image still fills the page: its rendering has no white margin.
    const std::string ppm =
        test::RunCommand("pdftoppm -r 1 -scale-to 40 -opw owner-secret " +
                         ShellQuote(pdf) + " | tail -c 3 | od -An -tu1")
            .out;
    EXPECT_EQ(ppm.find("255 255 255"), std::string::npos) << ppm;
  }
  if (test::HaveA1bValidator()) {
    EXPECT_EQ(test::ValidateA1b({dir_.File("PdfA1b.pdf")}),
              std::vector<std::string>());
  }
}

}  // namespace
}  // namespace qb
