// Arithmetic-coded JPEG, which readers cannot be trusted to decode, is
// decoded and deflated: it renders as its Huffman-coded twin does and keeps
// its orientation and colour profile. A 12-bit JPEG is refused with why.
#include <gtest/gtest.h>

#include <cstdlib>

#include "pdf/base/error.h"
#include "pdf/image/image.h"
#include "pdf/pdflib.h"
#include "support/fixtures_bmp_tiff.h"
#include "support/fixtures_jpeg_png_gif.h"
#include "support/pdf_check.h"
#include "support/profile_fixtures.h"
#include "support/test_support.h"

namespace qb::pdf {
namespace {

struct ArithCase {
  std::string name;
  int channels;
  bool progressive;
  bool adobe;  // CMYK stored inverted, as Adobe applications write it
};

void PrintTo(const ArithCase& c, std::ostream* os) { *os << c.name; }

test::JpegFixture Twin(const ArithCase& c, bool arithmetic) {
  test::JpegFixture f;
  f.image = test::Pattern(40, 24, c.channels);
  f.progressive = c.progressive;
  f.adobe = c.adobe;
  f.jfif = !c.adobe;
  f.arithmetic = arithmetic;
  return f;
}

class ArithmeticJpeg : public ::testing::TestWithParam<ArithCase> {};

TEST_P(ArithmeticJpeg, RendersAsItsHuffmanTwin) {
  if (!test::HaveTool("qpdf") || !test::HaveTool("mutool"))
    GTEST_SKIP() << "qpdf and mutool are needed";
  const ArithCase& c = GetParam();
  test::TempDir dir;
  test::Raster r[2];
  for (int arithmetic = 0; arithmetic < 2; ++arithmetic) {
    const std::string name = "a" + std::to_string(arithmetic);
    test::WriteFile(dir.File(name + ".jpg"),
                    test::EncodeJpeg(Twin(c, arithmetic == 1)));
    const std::string pdf = dir.File(name + ".pdf");
    ASSERT_TRUE(test::ImagePdf("jpeg", dir.File(name + ".jpg"), "", pdf));
    std::string text;
    EXPECT_TRUE(test::QpdfCheck(pdf, &text)) << text;
    EXPECT_EQ(
        test::ImageFilters(pdf),
        std::vector<std::string>{arithmetic ? "FlateDecode" : "DCTDecode"});
    r[arithmetic] = test::RenderPage(pdf, 1, 72);
  }
  ASSERT_EQ(r[1].width, 40);
  ASSERT_EQ(r[1].rgb.size(), r[0].rgb.size());
  // Both decoders dequantise the same coefficients; their inverse DCTs and
  // colour conversions may round apart.
  int worst = 0;
  for (size_t i = 0; i < r[0].rgb.size(); ++i)
    worst = std::max(worst, std::abs(int(r[0].rgb[i]) - int(r[1].rgb[i])));
  EXPECT_LE(worst, 3);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ArithmeticJpeg,
    ::testing::Values(ArithCase{"Baseline", 3, false, false},
                      ArithCase{"Progressive", 3, true, false},
                      ArithCase{"Grey", 1, false, false},
                      ArithCase{"GreyProgressive", 1, true, false},
                      ArithCase{"AdobeCmyk", 4, false, true}),
    [](const auto& info) { return info.param.name; });

TEST(ArithmeticJpeg, KeepsOrientationAndProfile) {
  test::JpegFixture f = Twin({"", 3, true, false}, true);
  f.app1 = test::ExifOrientation(false, 6);
  const std::vector<uint8_t> profile =
      test::MakeProfile(test::ProfileKind::kWideRgb);
  test::TempDir dir;
  const std::string file = dir.File("a.jpg");
  test::WriteFile(file, test::WithJpegProfile(test::EncodeJpeg(f), profile));
  LoadedImage img;
  ASSERT_TRUE(LoadJpeg(file, LoadOptions(), img));
  EXPECT_EQ(img.filter, "");
  EXPECT_EQ(img.orientation, 6);
  EXPECT_EQ(img.icc_profile, profile);
  ASSERT_NE(img.data->Bytes(), nullptr);
  EXPECT_EQ(img.data->Bytes()->size(), size_t(40 * 24 * 3));
  // Turned as stated: the page is as tall as the stored rows are wide.
  ASSERT_TRUE(test::ImagePdf("jpeg", file, "", dir.File("a.pdf")));
  const auto boxes = test::PageSizesInFile(dir.File("a.pdf"));
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].first, 24);
  EXPECT_EQ(boxes[0].second, 40);
}

TEST(ArithmeticJpeg, TwelveBitRefusedWithWhy) {
  test::JpegFixture f = Twin({"", 1, false, false}, false);
  std::string jpeg = test::EncodeJpeg(f);
  // The frame's precision byte says 12 bits.
  const size_t sof = jpeg.find("\xFF\xC0");
  ASSERT_NE(sof, std::string::npos);
  jpeg[sof + 4] = 12;
  test::TempDir dir;
  const std::string file = dir.File("deep.jpg");
  test::WriteFile(file, jpeg);
  PdfPtr doc = PDF_new();
  ASSERT_EQ(PDF_open_file(doc.get(), dir.File("deep.pdf")), 1);
  PDF_begin_page(doc.get(), 100, 100);
  EXPECT_EQ(PDF_load_image(doc.get(), "jpeg", file, 0, ""), -1);
  EXPECT_EQ(PDF_get_errnum(doc.get()), errnum::kImageRefused);
  EXPECT_NE(PDF_get_errmsg(doc.get()).find("12-bit JPEG"), std::string::npos);
}

}  // namespace
}  // namespace qb::pdf
