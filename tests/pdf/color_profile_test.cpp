// Colour profiles images carry: each format's profile reaches the image's
// ICCBased space with its own bytes, one stream per distinct profile, and
// every profile that does not fit falls back to the device space. Checked
// through qpdf and drawn by poppler, which applies profiles.
#include <gtest/gtest.h>
#include <png.h>
#include <tiffio.h>

#include <cstdio>
#include <functional>
#include <set>

#include "pdf/document.h"
#include "pdf/image/color_profile.h"
#include "pdf/image/image.h"
#include "pdf/pdflib.h"
#include "support/fixtures_bmp_tiff.h"
#include "support/fixtures_jpeg_png_gif.h"
#include "support/pdf_check.h"
#include "support/pdf_json.h"
#include "support/profile_fixtures.h"
#include "support/test_support.h"

namespace qb::pdf {
namespace {

using test::MakeProfile;
using test::ProfileKind;
using Bytes = std::vector<uint8_t>;

// Turns the profile bytes into a string, to compare with qpdf's command output.
std::string AsString(const Bytes& b) { return std::string(b.begin(), b.end()); }

// Fills every pixel with the same colour; the channel count is the colour's length.
test::Image8 Solid(int w, int h, std::vector<uint8_t> color) {
  test::Image8 img;
  img.width = w;
  img.height = h;
  img.channels = int(color.size());
  for (int i = 0; i < w * h; ++i)
    img.samples.insert(img.samples.end(), color.begin(), color.end());
  return img;
}

std::string Jpeg(int channels, bool adobe = false) {
  test::JpegFixture f;
  f.image = test::Pattern(16, 8, channels);
  f.adobe = adobe;
  f.jfif = channels != 4;
  return test::EncodeJpeg(f);
}

std::string Png(int color_type, int depth = 8) {
  return test::EncodePng(test::PatternPng(12, 6, color_type, depth));
}

// Writes one page through libtiff and returns the file's bytes, or an empty string if writing
// fails.
std::string Tiff(const test::TiffFixturePage& page) {
  test::TempDir tmp;
  if (!test::WriteTiff(tmp.File("t.tif"), {page})) return "";
  return test::ReadFile(tmp.File("t.tif"));
}

test::TiffFixturePage TiffPage(uint16_t spp, uint16_t photometric,
                               const Bytes& profile) {
  test::TiffFixturePage p = test::PatternPage(16, 8, 8, spp, photometric);
  p.icc_profile = profile;
  return p;
}

// A 5 × 3 BMP whose pixels step by 0x102030 (pixel 2 is 0x204060), with the profile attached. The
// default 124-byte header is the BMP form that carries a profile.
std::string Bmp(const Bytes& profile, int header_size = 124) {
  test::BmpFixture f;
  f.width = 5;
  f.height = 3;
  f.header_size = header_size;
  for (int i = 0; i < 15; ++i) f.pixels.push_back(0x102030u * uint32_t(i));
  f.icc_profile = profile;
  return test::EncodeBmp(f);
}

// What a page's first image shows its colours through.
struct ColorFacts {
  std::string space;      // "/ICCBased", "/DeviceRGB", ...
  bool indexed = false;   // the ICC space is an Indexed space's base
  int n = 0;              // the profile stream's /N
  std::string alternate;  // and /Alternate
  std::string profile;    // its decoded bytes
};

ColorFacts ImageColor(const std::string& pdf,
                      const std::string& password = "") {
  // Finds the first image of page 1 in qpdf's JSON and follows its /ColorSpace. A plain name is a
  // device space and ends the search, and an Indexed array is unwrapped to its base. An ICCBased
  // array leads to the profile stream, whose /N, /Alternate and decoded bytes are read. If the
  // JSON cannot be read, facts stay empty and the caller's checks fail.
  ColorFacts facts;
  test::Json doc;
  if (!test::QpdfJson(pdf, password, doc)) return facts;
  const std::string image = doc["pages"][0]["images"][0]["object"].text;
  test::Json space = test::QpdfObject(doc, image)["/ColorSpace"];
  if (space.type == test::Json::Type::kArray && space[0].text == "/Indexed") {
    facts.indexed = true;
    space = space[1];
  }
  if (space.type != test::Json::Type::kArray) {
    facts.space = space.text;
    return facts;
  }
  facts.space = space[0].text;
  const std::string ref = space[1].text;
  const test::Json& dict = test::QpdfObject(doc, ref);
  facts.n = int(dict["/N"].number);
  facts.alternate = dict["/Alternate"].text;
  // ref has the form "12 0 R"; the part before the first space is the object number that
  // --show-object takes.
  std::string cmd = "qpdf --show-object=" + ref.substr(0, ref.find(' ')) +
                    " --filtered-stream-data";
  // The password is shell-quoted because it is pasted into a command line.
  if (!password.empty())
    cmd += " " + test::ShellQuote("--password=" + password);
  facts.profile = test::RunCommand(cmd + " " + test::ShellQuote(pdf)).out;
  return facts;
}

// The number of ICC profile streams in the file.
int ProfileStreams(const std::string& pdf) {
  // Counts every stream object whose dictionary has an /N key. -1 marks that qpdf could not read
  // the file, apart from a true count of zero.
  test::Json doc;
  if (!test::QpdfJson(pdf, "", doc)) return -1;
  int count = 0;
  for (const auto& [key, obj] : doc["qpdf"][1].members) {
    if (!obj["stream"]["dict"]["/N"].is_null()) ++count;
  }
  return count;
}

bool HaveReaders() { return test::HaveTool("qpdf"); }

// n = 0 means the profile must be dropped and device named directly. Otherwise device is the
// expected /Alternate of the profile stream.
struct ProfileCase {
  std::string name;
  std::string type;                   // the loader
  std::function<std::string()> file;  // the image file
  Bytes profile;                      // what it carries
  int n;                              // 0: the device space stays
  const char* device;                 // the device space to expect
  bool indexed = false;
};

const Bytes& Wide() {
  // Each profile is built once, on first use, and shared by reference, so every case compares
  // against the same bytes.
  static const Bytes p = MakeProfile(ProfileKind::kWideRgb);
  return p;
}
const Bytes& Gray() {
  static const Bytes p = MakeProfile(ProfileKind::kGray);
  return p;
}
const Bytes& Cmyk() {
  static const Bytes p = MakeProfile(ProfileKind::kCmyk);
  return p;
}
const Bytes& Srgb() {
  static const Bytes p = MakeProfile(ProfileKind::kSrgb);
  return p;
}

// Every case here must end in an ICCBased space with the case's /N, its device space as /Alternate
// and exactly its profile bytes.
std::vector<ProfileCase> FittingCases() {
  return {
      {"JpegRgb", "jpeg", [] { return test::WithJpegProfile(Jpeg(3), Wide()); },
       Wide(), 3, "/DeviceRGB"},
      {"JpegGray", "jpeg",
       [] { return test::WithJpegProfile(Jpeg(1), Gray()); }, Gray(), 1,
       "/DeviceGray"},
      {"JpegCmyk", "jpeg",
       [] { return test::WithJpegProfile(Jpeg(4, true), Cmyk()); }, Cmyk(), 4,
       "/DeviceCMYK"},
      {"JpegPartsOutOfOrder", "jpeg",
       [] {
         // The profile is split into three chunks of ceil(size / 3) bytes and stored as parts 3,
         // 1, 2. For 500 bytes that is 167, 167 and 166 bytes, and the reader must reassemble them
         // by part number.
         const size_t chunk = (Wide().size() + 2) / 3;
         return test::WithJpegProfile(Jpeg(3), Wide(), chunk, {3, 1, 2});
       },
       Wide(), 3, "/DeviceRGB"},
      {"PngPassedThrough", "png",
       [] { return test::WithPngProfile(Png(PNG_COLOR_TYPE_RGB), Wide()); },
       Wide(), 3, "/DeviceRGB"},
      {"PngDecodedWithAlpha", "png",
       [] { return test::WithPngProfile(Png(PNG_COLOR_TYPE_RGBA), Srgb()); },
       Srgb(), 3, "/DeviceRGB"},
      {"PngGray16", "png",
       [] {
         return test::WithPngProfile(Png(PNG_COLOR_TYPE_GRAY, 16), Gray());
       },
       Gray(), 1, "/DeviceGray"},
      {"PngPalette", "png",
       [] { return test::WithPngProfile(Png(PNG_COLOR_TYPE_PALETTE), Wide()); },
       Wide(), 3, "/DeviceRGB", true},
      {"TiffStrips", "tiff",
       [] { return Tiff(TiffPage(3, PHOTOMETRIC_RGB, Wide())); }, Wide(), 3,
       "/DeviceRGB"},
      {"TiffTiles", "tiff",
       [] {
         test::TiffFixturePage p = TiffPage(3, PHOTOMETRIC_RGB, Wide());
         p.tile = 16;
         return Tiff(p);
       },
       Wide(), 3, "/DeviceRGB"},
      {"TiffJpeg", "tiff",
       [] {
         test::TiffFixturePage p = TiffPage(3, PHOTOMETRIC_RGB, Wide());
         p.compression = COMPRESSION_JPEG;
         p.jpeg_ycbcr = true;
         p.rows_per_strip = 8;
         return Tiff(p);
       },
       Wide(), 3, "/DeviceRGB"},
      {"TiffCmyk", "tiff",
       [] {
         test::TiffFixturePage p = TiffPage(4, PHOTOMETRIC_SEPARATED, Cmyk());
         p.ink_set = INKSET_CMYK;
         return Tiff(p);
       },
       Cmyk(), 4, "/DeviceCMYK"},
      {"TiffGray", "tiff",
       [] { return Tiff(TiffPage(1, PHOTOMETRIC_MINISBLACK, Gray())); }, Gray(),
       1, "/DeviceGray"},
      {"BmpV5", "bmp", [] { return Bmp(Srgb()); }, Srgb(), 3, "/DeviceRGB"},
  };
}

// Each profile here is the wrong kind for its image or damaged, and must leave the device space
// with no profile stream.
std::vector<ProfileCase> MisfitCases() {
  Bytes truncated = Wide();
  // Only the first half of the profile remains.
  truncated.resize(truncated.size() / 2);
  Bytes bad_size = Wide();
  bad_size[3] ^= 0x10;  // the header's own size no longer matches
  Bytes bad_tags = Wide();
  // Every tag points past the end, so none can be read.
  const size_t tags = size_t(bad_tags[131]) | size_t(bad_tags[130]) << 8;
  // Byte 4 of an entry is the high byte of its offset, so 0x7F makes every offset at least
  // 0x7F000000.
  for (size_t t = 0; t < tags; ++t) bad_tags[132 + 12 * t + 4] = 0x7F;
  Bytes bad_magic = Wide();
  // Byte 36 starts the ICC file signature.
  bad_magic[36] = 'x';
  return {
      {"RgbProfileOnGrayJpeg",
       "jpeg",
       [] { return test::WithJpegProfile(Jpeg(1), Wide()); },
       {},
       0,
       "/DeviceGray"},
      {"GrayProfileOnRgbTiff",
       "tiff",
       [] { return Tiff(TiffPage(3, PHOTOMETRIC_RGB, Gray())); },
       {},
       0,
       "/DeviceRGB"},
      {"CmykProfileOnRgbBmp",
       "bmp",
       [] { return Bmp(Cmyk()); },
       {},
       0,
       "/DeviceRGB"},
      {"DeviceLinkClass",
       "jpeg",
       [] {
         return test::WithJpegProfile(Jpeg(3),
                                      MakeProfile(ProfileKind::kDeviceLink));
       },
       {},
       0,
       "/DeviceRGB"},
      {"LabSpace",
       "tiff",
       [] {
         return Tiff(
             TiffPage(3, PHOTOMETRIC_RGB, MakeProfile(ProfileKind::kLab)));
       },
       {},
       0,
       "/DeviceRGB"},
      {"Truncated",
       "tiff",
       [truncated] { return Tiff(TiffPage(3, PHOTOMETRIC_RGB, truncated)); },
       {},
       0,
       "/DeviceRGB"},
      {"SizeFieldWrong",
       "jpeg",
       [bad_size] { return test::WithJpegProfile(Jpeg(3), bad_size); },
       {},
       0,
       "/DeviceRGB"},
      {"TagTableDamaged",
       "tiff",
       [bad_tags] { return Tiff(TiffPage(3, PHOTOMETRIC_RGB, bad_tags)); },
       {},
       0,
       "/DeviceRGB"},
      {"NoSignature",
       "bmp",
       [bad_magic] { return Bmp(bad_magic); },
       {},
       0,
       "/DeviceRGB"},
      {"JpegPartMissing",
       "jpeg",
       [] {
         // Only chunks 1 and 3 of three are written, so the middle part is missing.
         const size_t chunk = (Wide().size() + 2) / 3;
         return test::WithJpegProfile(Jpeg(3), Wide(), chunk, {1, 3});
       },
       {},
       0,
       "/DeviceRGB"},
      {"JpegPartTwice",
       "jpeg",
       [] {
         // Two halves are written with part 2 stored twice.
         const size_t chunk = (Wide().size() + 1) / 2;
         return test::WithJpegProfile(Jpeg(3), Wide(), chunk, {1, 2, 2});
       },
       {},
       0,
       "/DeviceRGB"},
      {"BilevelG4",
       "tiff",
       [] {
         // A bilevel CCITT G4 page keeps DeviceGray even when it carries a gray profile.
         test::TiffFixturePage p = test::BilevelPage(
             64, 16, PHOTOMETRIC_MINISWHITE, COMPRESSION_CCITTFAX4);
         p.icc_profile = Gray();
         return Tiff(p);
       },
       {},
       0,
       "/DeviceGray"},
  };
}

class Profiles : public testing::TestWithParam<ProfileCase> {};

TEST_P(Profiles, ReachTheImageOrFallBack) {
  if (!HaveReaders()) GTEST_SKIP() << "qpdf missing";
  const ProfileCase& c = GetParam();
  test::TempDir tmp;
  const std::string image = tmp.File("image"), pdf = tmp.File("out.pdf");
  test::WriteFile(image, c.file());
  ASSERT_TRUE(test::ImagePdf(c.type, image, "", pdf));
  std::string check;
  EXPECT_TRUE(test::QpdfCheck(pdf, &check)) << check;
  const ColorFacts facts = ImageColor(pdf);
  EXPECT_EQ(facts.indexed, c.indexed);
  // In a fallback, the device space is named directly and no profile stream exists anywhere in the
  // file.
  if (c.n == 0) {
    EXPECT_EQ(facts.space, c.device);
    EXPECT_EQ(ProfileStreams(pdf), 0);
    return;
  }
  EXPECT_EQ(facts.space, "/ICCBased");
  EXPECT_EQ(facts.n, c.n);
  EXPECT_EQ(facts.alternate, c.device);
  // Comparing with == and printing only sizes keeps binary profile bytes out of failure messages.
  EXPECT_TRUE(facts.profile == AsString(c.profile))
      << facts.profile.size() << " bytes against " << c.profile.size();
}

std::string CaseName(const testing::TestParamInfo<ProfileCase>& info) {
  return info.param.name;
}
INSTANTIATE_TEST_SUITE_P(Fitting, Profiles, testing::ValuesIn(FittingCases()),
                         CaseName);
INSTANTIATE_TEST_SUITE_P(Misfit, Profiles, testing::ValuesIn(MisfitCases()),
                         CaseName);

TEST(ProfileChecks, SizeBeyondTheLimitIsRefusedUnread) {
  // A buffer one byte over the limit starts with a real sRGB profile. Its header size field,
  // big-endian in bytes 0 to 3, is set to the full length, so only the limit can reject it.
  Bytes huge(kMaxProfileBytes + 1, 0);
  const Bytes real = Srgb();
  std::copy(real.begin(), real.end(), huge.begin());
  const uint32_t size = uint32_t(huge.size());
  // i = 0 writes the top byte (shift 24) and i = 3 the low byte.
  for (int i = 0; i < 4; ++i) huge[size_t(i)] = uint8_t(size >> (24 - 8 * i));
  EXPECT_EQ(ProfileComponents(huge), 0);
  EXPECT_EQ(ProfileComponents(real), 3);
}

// Loads an image file into the document's next page.
void AddPage(PDF* p, const std::string& type, const std::string& path) {
  // Opens a 100 × 100 page, places the image with adjustpage, and closes the image handle before
  // ending the page.
  PDF_begin_page(p, 100, 100);
  const int image = PDF_load_image(p, type, path, 0, "");
  ASSERT_GE(image, 0) << path;
  PDF_fit_image(p, image, 0, 0, "adjustpage");
  PDF_close_image(p, image);
  PDF_end_page(p);
}

TEST(ProfileStreams, OneStreamPerDistinctProfile) {
  if (!HaveReaders()) GTEST_SKIP() << "qpdf missing";
  test::TempDir tmp;
  const std::string a = tmp.File("a.jpg"), b = tmp.File("b.tif"),
                    c = tmp.File("c.png"), pdf = tmp.File("out.pdf");
  // Wide appears three times (the JPEG twice and the TIFF) and Gray once. Identical profiles share
  // one stream even across formats, giving two.
  test::WriteFile(a, test::WithJpegProfile(Jpeg(3), Wide()));
  test::WriteFile(b, Tiff(TiffPage(3, PHOTOMETRIC_RGB, Wide())));
  test::WriteFile(c, test::WithPngProfile(Png(PNG_COLOR_TYPE_GRAY), Gray()));
  PdfPtr p = PDF_new();
  ASSERT_EQ(PDF_open_file(p.get(), pdf), 1);
  AddPage(p.get(), "jpeg", a);
  AddPage(p.get(), "tiff", b);
  AddPage(p.get(), "jpeg", a);
  AddPage(p.get(), "png", c);
  PDF_close(p.get());
  EXPECT_TRUE(test::QpdfCheck(pdf));
  EXPECT_EQ(ProfileStreams(pdf), 2);
}

// A page too large to hold is read as it is written; its profile is known
// before.
TEST(ProfileStreams, StreamedTiffPage) {
  if (!HaveReaders()) GTEST_SKIP() << "qpdf missing";
  test::TempDir tmp;
  const std::string image = tmp.File("a.tif"), pdf = tmp.File("out.pdf");
  test::TiffFixturePage page = TiffPage(3, PHOTOMETRIC_RGB, Wide());
  page.compression = COMPRESSION_LZW;
  page.rows_per_strip = 2;
  ASSERT_TRUE(test::WriteTiff(image, {page}));
  // With a one-byte limit the TIFF is not held, as the null Bytes() confirms. The image is moved
  // into the document, and its ICCBased space must still carry Wide's bytes.
  LoadOptions opt;
  opt.max_decoded_in_memory = 1;
  LoadedImage loaded;
  ASSERT_TRUE(LoadTiff(image, opt, loaded));
  ASSERT_FALSE(loaded.data->Bytes());
  PdfPtr p = PDF_new();
  ASSERT_EQ(PDF_open_file(p.get(), pdf), 1);
  PDF_begin_page(p.get(), 100, 100);
  const int handle = PDF_load_loaded_image(p.get(), std::move(loaded));
  ASSERT_GE(handle, 0);
  PDF_fit_image(p.get(), handle, 0, 0, "adjustpage");
  PDF_end_page(p.get());
  PDF_close(p.get());
  EXPECT_TRUE(test::QpdfCheck(pdf));
  const ColorFacts facts = ImageColor(pdf);
  EXPECT_EQ(facts.space, "/ICCBased");
  EXPECT_TRUE(facts.profile == AsString(Wide()));
}

TEST(ProfileStreams, EncryptedLikeAnyOther) {
  if (!HaveReaders()) GTEST_SKIP() << "qpdf missing";
  test::TempDir tmp;
  const std::string image = tmp.File("a.jpg"), pdf = tmp.File("out.pdf");
  test::WriteFile(image, test::WithJpegProfile(Jpeg(3), Wide()));
  // Each compatibility level is encrypted with a user password, and qpdf reads the profile using
  // it.
  for (const char* version : {"1.4", "2.0"}) {
    PdfPtr p = PDF_new();
    PDF_set_parameter(p.get(), "compatibility", version);
    PDF_set_parameter(p.get(), "userpassword", "open");
    PDF_set_parameter(p.get(), "masterpassword", "owner");
    ASSERT_EQ(PDF_open_file(p.get(), pdf), 1);
    AddPage(p.get(), "jpeg", image);
    PDF_close(p.get());
    EXPECT_TRUE(test::QpdfCheck(pdf, nullptr, "open")) << version;
    const ColorFacts facts = ImageColor(pdf, "open");
    EXPECT_EQ(facts.space, "/ICCBased") << version;
    EXPECT_TRUE(facts.profile == AsString(Wide())) << version;
    // Without the key the bytes are not there to read.
    const std::string raw = test::ReadFile(pdf);
    // Bytes 128 to 160 of the profile, which cover its tag table, must not appear in plain form
    // anywhere in the file.
    EXPECT_EQ(
        raw.find(AsString(Bytes(Wide().begin() + 128, Wide().begin() + 160))),
        std::string::npos);
  }
}

// Page 1 through poppler, which applies profiles, as 8-bit RGB.
test::Raster Poppler(const std::string& pdf) {
  // pdftoppm renders page 1 at 36 dpi into base.ppm. The P6 header is parsed with %n counting its
  // characters, and the one whitespace byte after the maximum value is skipped. If the pixel bytes
  // are not width × height × 3, an empty raster is returned, which the caller's width check
  // rejects.
  test::Raster raster;
  test::TempDir tmp;
  const std::string base = tmp.File("page");
  test::RunCommand("pdftoppm -r 36 -f 1 -l 1 -singlefile " +
                   test::ShellQuote(pdf) + " " + test::ShellQuote(base));
  const std::string ppm = test::ReadFile(base + ".ppm");
  int w = 0, h = 0, max = 0, used = 0;
  if (std::sscanf(ppm.c_str(), "P6 %d %d %d%n", &w, &h, &max, &used) != 3)
    return raster;
  raster.width = w;
  raster.height = h;
  raster.rgb.assign(ppm.begin() + used + 1, ppm.end());
  if (raster.rgb.size() != size_t(w) * h * 3) raster = test::Raster();
  return raster;
}

struct Drawn {
  std::string name;
  std::function<std::string()> file;
  int r, g, b;  // the colour expected in the middle, within 60
};

std::vector<Drawn> DrawnCases() {
  return {
      {"SwappedProfileDrawsRedAsGreen",
       [] {
         // The profile is read from colord's system data; the test skips itself when that file is
         // absent.
         const std::string icc = test::ReadFile(
             "/usr/share/color/icc/colord/SwappedRedAndGreen.icc");
         test::JpegFixture f;
         f.image = Solid(16, 16, {255, 0, 0});
         return test::WithJpegProfile(test::EncodeJpeg(f),
                                      Bytes(icc.begin(), icc.end()));
       },
       0, 255, 0},
      {"RedWithoutProfile",
       [] {
         test::JpegFixture f;
         f.image = Solid(16, 16, {255, 0, 0});
         return test::EncodeJpeg(f);
       },
       255, 0, 0},
      // Adobe's CMYK JPEGs store inverted samples: 0 255 255 0 is red.
      {"AdobeCmykInverted",
       [] {
         test::JpegFixture f;
         // These samples are the stored, inverted values.
         f.image = Solid(16, 16, {255, 0, 0, 255});
         f.adobe = true;
         f.jfif = false;
         return test::EncodeJpeg(f);
       },
       255, 0, 0},
      {"AdobeCmykInvertedWithProfile",
       [] {
         test::JpegFixture f;
         f.image = Solid(16, 16, {255, 0, 0, 255});
         f.adobe = true;
         f.jfif = false;
         // A CMYK profile applied to the inverted samples must still draw red.
         return test::WithJpegProfile(test::EncodeJpeg(f), Cmyk());
       },
       255, 0, 0},
  };
}

class DrawnProfiles : public testing::TestWithParam<Drawn> {};

TEST_P(DrawnProfiles, AsOtherViewersShowThem) {
  if (!test::HaveTool("pdftoppm")) GTEST_SKIP() << "pdftoppm missing";
  if (GetParam().name == "SwappedProfileDrawsRedAsGreen" &&
      !test::FileExists("/usr/share/color/icc/colord/SwappedRedAndGreen.icc"))
    GTEST_SKIP() << "colord-data missing";
  test::TempDir tmp;
  const std::string image = tmp.File("a.jpg"), pdf = tmp.File("out.pdf");
  test::WriteFile(image, GetParam().file());
  ASSERT_TRUE(test::ImagePdf("jpeg", image, "", pdf));
  const test::Raster page = Poppler(pdf);
  ASSERT_GT(page.width, 2);
  // The middle pixel is checked, and each channel may differ from the expected colour by up to 60.
  const int x = page.width / 2, y = page.height / 2;
  EXPECT_NEAR(page.R(x, y), GetParam().r, 60);
  EXPECT_NEAR(page.G(x, y), GetParam().g, 60);
  EXPECT_NEAR(page.B(x, y), GetParam().b, 60);
}

INSTANTIATE_TEST_SUITE_P(Poppler, DrawnProfiles,
                         testing::ValuesIn(DrawnCases()),
                         [](const testing::TestParamInfo<Drawn>& info) {
                           return info.param.name;
                         });

}  // namespace
}  // namespace qb::pdf
