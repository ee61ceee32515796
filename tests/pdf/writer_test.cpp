// The document structure the writer produces, its parameters, the order of
// calls and what happens to the target when output fails.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <functional>
#include <string>

#include "pdf/document.h"
#include "support/pdf_check.h"
#include "support/pdf_fixtures.h"
#include "support/pdf_json.h"
#include "support/test_support.h"

#ifndef _WIN32
#include <sys/mount.h>
#include <sys/stat.h>
#endif

namespace qb::pdf {
namespace {

using DocStep = std::function<void(PDF*)>;

// Fixture shared by the writer tests, holding a fixed clock, a scratch folder and the output path
// inside it.
class WriterTest : public ::testing::Test {
 protected:
  // Wraps the shared helper so tests call it unqualified; the first step carries settings such as
  // compatibility, and the second carries document settings such as info and viewer entries.
  static void WriteTestPdf(const std::string& path, const DocStep& before,
                           const DocStep& after) {
    test::WriteTestPdf(path, before, after);
  }

  test::FixedClock clock_;
  test::TempDir dir_;
  // Initialised from dir_, so dir_ must stay declared above this member; reordering the fields
  // would build the path from an unconstructed folder.
  std::string path_ = dir_.File("out.pdf");
};

// The writer's output read back through qpdf; skipped where qpdf is missing.
class QpdfWriterTest : public WriterTest {
 protected:
  void SetUp() override {
    // Skipping in SetUp also skips the test body, so no test of this fixture runs without qpdf.
    if (!test::HaveTool("qpdf")) GTEST_SKIP() << "qpdf missing";
  }
  // Writes the test document and returns qpdf's view of it.
  test::Json Write(const DocStep& before, const DocStep& after) {
    // Every call overwrites the same path_, so a loop of Write calls reads back only its own
    // output.
    WriteTestPdf(path_, before, after);
    test::Json doc;
    std::string report;
    // EXPECT rather than ASSERT, so the document is still returned and the caller's own checks
    // report too.
    EXPECT_TRUE(test::QpdfCheck(path_, &report)) << report;
    EXPECT_TRUE(test::QpdfJson(path_, "", doc));
    return doc;
  }
  const test::Json& Catalog(const test::Json& doc) {
    // The trailer's /Root entry holds an object reference as text, which is then looked up to
    // reach the catalog dictionary itself.
    return test::QpdfObject(doc,
                            test::QpdfObject(doc, "trailer")["/Root"].text);
  }
  const test::Json& Info(const test::Json& doc) {
    // Same lookup through /Info, yielding the document information dictionary.
    return test::QpdfObject(doc,
                            test::QpdfObject(doc, "trailer")["/Info"].text);
  }
};

TEST_F(WriterTest, HeaderFollowsCompatibility) {
  for (const char* version : {"1.3", "1.4"}) {
    // Both versions write to the same path, so each pass checks a freshly written header.
    WriteTestPdf(
        path_, [&](PDF* p) { PDF_set_parameter(p, "compatibility", version); },
        {});
    std::string bytes = test::ReadFile(path_);
    // The first nine bytes are "%PDF-", three version characters and a newline, e.g. "%PDF-1.4\n".
    EXPECT_EQ(bytes.substr(0, 9), std::string("%PDF-") + version + "\n");
    // The second line is a comment of bytes above 127.
    ASSERT_GT(bytes.size(), 15u);
    EXPECT_EQ(bytes[9], '%');
    // Four bytes at 128 or above mark the file as binary for tools that sniff the start of a file.
    for (int i = 10; i < 14; ++i) EXPECT_GE(uint8_t(bytes[i]), 128);
  }
}

TEST_F(QpdfWriterTest, DefaultsOmitOptionalCatalogEntries) {
  test::Json doc = Write({}, {});
  const test::Json& catalog = Catalog(doc);
  EXPECT_EQ(catalog["/Type"].text, "/Catalog");
  for (const char* key :
       {"/PageMode", "/ViewerPreferences", "/OpenAction", "/URI"})
    EXPECT_TRUE(catalog[key].is_null()) << key;
  const test::Json& info = Info(doc);
  EXPECT_FALSE(info["/Creator"].is_null());
  // Creator is written by default while Producer is left out.
  EXPECT_TRUE(info["/Producer"].is_null());
  // The "u:" prefix is how qpdf's JSON shows a text string; the date is fixed by the FixedClock
  // member, so the expected value does not change between runs.
  EXPECT_EQ(info["/CreationDate"].text, "u:D:20240102030405Z");
  const std::string id = "<42424242424242424242424242424242>";
  // The trailer /ID array repeats the same 16-byte value twice, checked in the raw file bytes
  // rather than through qpdf.
  EXPECT_NE(test::ReadFile(path_).find("/ID [" + id + id + "]"),
            std::string::npos);
}

TEST_F(QpdfWriterTest, InfoEntriesAreSetEvenWhenEmpty) {
  test::Json doc = Write({}, [](PDF* p) {
    PDF_set_info(p, "Creator", "Quillbay Rezorira 1.5");
    // An empty value still yields the key with an empty string, as the checks on Author and
    // Keywords show.
    PDF_set_info(p, "Author", "");
    // Parentheses and a backslash must be escaped in the PDF string and come back unchanged.
    PDF_set_info(p, "Title", "A (tricky) \\ title");
    PDF_set_info(p, "Keywords", "");
  });
  const test::Json& info = Info(doc);
  EXPECT_EQ(info["/Creator"].text, "u:Quillbay Rezorira 1.5");
  EXPECT_EQ(info["/Author"].text, "u:");
  EXPECT_EQ(info["/Keywords"].text, "u:");
  EXPECT_EQ(info["/Title"].text, "u:A (tricky) \\ title");
  // A key never set stays absent.
  EXPECT_TRUE(info["/Subject"].is_null());
}

TEST_F(QpdfWriterTest, PageModes) {
  const std::pair<const char*, const char*> kModes[] = {
      {"none", "/UseNone"},
      {"bookmarks", "/UseOutlines"},
      {"thumbnails", "/UseThumbs"},
      {"fullscreen", "/FullScreen"}};
  for (const auto& entry : kModes) {
    // Named copies: lambdas cannot capture structured bindings before C++20.
    const char* value = entry.first;
    const char* mode = entry.second;
    test::Json doc =
        Write({}, [&](PDF* p) { PDF_set_parameter(p, "openmode", value); });
    // Each openmode value maps to one /PageMode name, for example "bookmarks" to /UseOutlines.
    EXPECT_EQ(Catalog(doc)["/PageMode"].text, mode) << value;
  }
}

TEST_F(QpdfWriterTest, ViewerPreferencesHoldOnlyThoseSetTrue) {
  test::Json doc = Write({}, [](PDF* p) {
    PDF_set_parameter(p, "hidetoolbar", "true");
    PDF_set_parameter(p, "displaydoctitle", "true");
    PDF_set_parameter(p, "hidemenubar", "true");
    // Setting a flag back to false removes it, so only HideToolbar and DisplayDocTitle remain,
    // which is why the dictionary has exactly two members.
    PDF_set_parameter(p, "hidemenubar", "false");
  });
  const test::Json& prefs = Catalog(doc)["/ViewerPreferences"];
  EXPECT_EQ(prefs.members.size(), 2u);
  EXPECT_TRUE(prefs["/HideToolbar"].boolean);
  EXPECT_TRUE(prefs["/DisplayDocTitle"].boolean);
}

TEST_F(QpdfWriterTest, OpenActionsPointAtFirstPage) {
  struct Case {
    const char* fit;
    // Destination items after the page reference: the fit name, then any coordinate.
    std::vector<std::string> tail;  // after the page reference
  };
  const Case kCases[] = {
      {"fitwindow", {"/Fit"}},
      {"fitwidth", {"/FitH", "842"}},
      {"fitheight", {"/FitV", "0"}},
      {"fitvisible", {"/FitB"}},
      {"fitvisiblewidth", {"/FitBH", "842"}},
      {"fitvisibleheight", {"/FitBV", "0"}},
  };
  for (const Case& c : kCases) {
    test::Json doc = Write({}, [&](PDF* p) {
      PDF_set_parameter(p, "openaction", std::string("type ") + c.fit);
    });
    const test::Json& dest = Catalog(doc)["/OpenAction"];
    // One item more than the tail because the destination begins with the first page's reference.
    ASSERT_EQ(dest.items.size(), c.tail.size() + 1) << c.fit;
    // The page reference must be the same object qpdf lists as page one.
    EXPECT_EQ(dest[0].text, doc["pages"][0]["object"].text);
    for (size_t i = 0; i < c.tail.size(); ++i) {
      const test::Json& item = dest[i + 1];
      // Numbers go through FormatNumber so that a JSON number such as 842 compares as the text
      // "842".
      std::string got = item.type == test::Json::Type::kNumber
                            ? FormatNumber(item.number)
                            : item.text;
      EXPECT_EQ(got, c.tail[i]) << c.fit;
    }
  }
}

TEST_F(QpdfWriterTest, BaseUri) {
  test::Json doc = Write(
      {}, [](PDF* p) { PDF_set_parameter(p, "base", "http://example.org/"); });
  // The base URI is stored under /URI /Base as a text string.
  EXPECT_EQ(Catalog(doc)["/URI"]["/Base"].text, "u:http://example.org/");
}

TEST_F(WriterTest, SameInputSameBytes) {
  WriteTestPdf(path_, {}, {});
  std::string first = test::ReadFile(path_);
  WriteTestPdf(path_, {}, {});
  // Two runs with the fixed clock must produce identical bytes, so nothing such as a timestamp or
  // random ID may vary.
  EXPECT_EQ(test::ReadFile(path_), first);
}

TEST(FormatNumberTest, Table) {
  const std::pair<double, const char*> kCases[] = {
      {0, "0"},
      {-0.0, "0"},
      {595, "595"},
      {-600, "-600"},
      {594.342, "594.342"},
      {0.5, "0.5"},
      {1e-7, "0"},
      {14151, "14151"},
      {2.83020001, "2.8302"},
      {1e12, "1000000000000"},
  };
  // Negative zero prints as "0", trailing zeros are dropped (2.83020001 becomes "2.8302"), tiny
  // values round to "0" and 1e12 is written in full without an exponent.
  for (const auto& [value, text] : kCases) EXPECT_EQ(FormatNumber(value), text);
}

TEST_F(WriterTest, NumbersIgnoreTheLocale) {
#ifdef _WIN32
  GTEST_SKIP() << "needs localedef";
#else
  // A locale with a decimal comma, built on the fly where the tools exist.
  test::TempDir locales;
  // Exit codes 0 and 1 both continue; only a higher code skips the test.
  if (test::RunCommand("localedef -i de_DE -f UTF-8 " +
                       test::ShellQuote(locales.File("de_DE.UTF-8")))
          .exit_code > 1)
    GTEST_SKIP() << "localedef failed";
  // LOCPATH lets setlocale find the locale just built in the temporary folder.
  setenv("LOCPATH", locales.path().c_str(), 1);
  const char* set = std::setlocale(LC_ALL, "de_DE.UTF-8");
  // Undo LOCPATH before skipping so later tests see the environment unchanged.
  if (!set) {
    unsetenv("LOCPATH");
    GTEST_SKIP() << "no German locale";
  }
  PdfPtr p = PDF_new();
  ASSERT_EQ(PDF_open_file(p.get(), path_), 1);
  // 100.25 would come out as "100,25" if the writer formatted numbers through the C locale.
  PDF_begin_page(p.get(), 100.25f, 842);
  PDF_end_page(p.get());
  PDF_close(p.get());
  // The locale is restored before the check, so a failing expectation cannot leave later tests
  // under a decimal-comma locale.
  std::setlocale(LC_ALL, "C");
  unsetenv("LOCPATH");
  EXPECT_NE(test::ReadFile(path_).find("/MediaBox [0 0 100.25 842]"),
            std::string::npos);
#endif
}

TEST_F(WriterTest, BadParametersNameTheirKeyOrValue) {
  struct Case {
    const char* key;
    const char* value;
    const char* named;
  };
  const Case kCases[] = {
      {"colour", "red", "colour"},
      {"compatibility", "1.5", "1.5"},
      {"openmode", "outlines", "outlines"},
      {"hidetoolbar", "yes", "yes"},
      {"openaction", "fitwindow", "fitwindow"},
      {"openaction", "type fitpage", "type fitpage"},
      {"permissions", "noprint nosave", "nosave"},
  };
  for (const Case& c : kCases) {
    PdfPtr p = PDF_new();
    try {
      // Each case must raise; reaching the next line means the bad setting was accepted.
      PDF_set_parameter(p.get(), c.key, c.value);
      ADD_FAILURE() << c.key << " " << c.value << " accepted";
    } catch (const PdfError& e) {
      EXPECT_EQ(e.number(), errnum::kBadParameter);
      // The message names the offending part: the key when the key is unknown, otherwise the
      // value, and for a list only the bad token, e.g. "nosave" but not "noprint".
      EXPECT_NE(std::string(e.what()).find(c.named), std::string::npos)
          << e.what();
      EXPECT_EQ(PDF_get_errnum(p.get()), errnum::kBadParameter);
      // The error is both thrown and kept on the handle, with the same number and message text.
      EXPECT_EQ(PDF_get_errmsg(p.get()), e.what());
    }
  }
  PdfPtr p = PDF_new();
  for (double level : {-1.0, 10.0, 2.5}) {
    // Compression levels must be whole numbers from 0 to 9; -1, 10 and 2.5 each raise.
    EXPECT_THROW(PDF_set_value(p.get(), "compress", level), PdfError);
  }
  // An unknown key for PDF_set_value raises as well.
  EXPECT_THROW(PDF_set_value(p.get(), "quality", 5), PdfError);
}

TEST_F(WriterTest, CompressionLevelAppliesToLaterStreams) {
  // Rewrites the same path at the given level and returns the file size in bytes.
  auto size_at = [&](int level) {
    WriteTestPdf(path_, {},
                 [&](PDF* p) { PDF_set_value(p, "compress", level); });
    return test::ReadFile(path_).size();
  };
  size_t stored = size_at(0), best = size_at(9);
  // The bound is 7200 bytes; stored blocks keep the raw bytes, so the file cannot be smaller than
  // this.
  EXPECT_GT(stored, 60u * 40 * 3);  // stored blocks hold every byte
  EXPECT_LT(best, stored);
  if (test::HaveTool("qpdf")) {
    // The last file written used level 9, so the level 0 file is written again before qpdf checks
    // it.
    size_at(0);
    std::string report;
    EXPECT_TRUE(test::QpdfCheck(path_, &report)) << report;
  }
}

TEST_F(WriterTest, LoadFailuresReturnMinusOne) {
  PdfPtr p = PDF_new();
  // Loading before a file is open returns -1 rather than raising.
  EXPECT_EQ(PDF_load_loaded_image(
                p.get(), test::MakeRgbImage(2, 2, 72,
                                            [](int, int) {
                                              return test::Rgb{0, 0, 0};
                                            })),
            -1)
      << "no file open";
  ASSERT_EQ(PDF_open_file(p.get(), path_), 1);
  PDF_begin_page(p.get(), 100, 100);
  // Load failures return -1 without raising, in contrast to failures met later when data is
  // placed.
  EXPECT_EQ(PDF_load_image(p.get(), "jpeg", dir_.File("none.jpg"), 0, ""), -1);
  EXPECT_EQ(PDF_load_image(p.get(), "webp", dir_.File("a.webp"), 0, ""), -1);
  EXPECT_EQ(PDF_load_image(p.get(), "tiff", dir_.File("a.tif"), 0, "page 0"),
            -1);
  EXPECT_EQ(PDF_load_image(p.get(), "tiff", dir_.File("a.tif"), 0, "pages 1"),
            -1);

  LoadedImage bad = test::MakeRgbImage(4, 4, 72, [](int, int) {
    return test::Rgb{1, 2, 3};
  });
  // Decode parameters that would close the dictionary early and add keys of their own are refused
  // with -1.
  bad.decode_parms = "/Predictor 15 >> /JS (x)";
  EXPECT_EQ(PDF_load_loaded_image(p.get(), std::move(bad)), -1);

  // Data that fails half-way when it is written leaves a complete, unused
  // object behind and raises; the document stays sound.
  LoadedImage broken;
  broken.width = broken.height = 100;
  // The 30000-byte source fails after 15000 bytes.
  broken.data = test::MemoryData(std::vector<uint8_t>(30000, 7), 333, 15000);
  int broken_handle = PDF_load_loaded_image(p.get(), std::move(broken));
  // Loading succeeds because the data is only read when the image is first placed, so the failure
  // surfaces in PDF_fit_image.
  ASSERT_GE(broken_handle, 0);
  try {
    PDF_fit_image(p.get(), broken_handle, 0, 0, "");
    ADD_FAILURE() << "placing unreadable data must raise";
  } catch (const PdfError& e) {
    EXPECT_EQ(e.number(), errnum::kImageData);
  }

  int good =
      PDF_load_loaded_image(p.get(), test::MakeRgbImage(4, 4, 72, [](int, int) {
                              return test::Rgb{1, 2, 3};
                            }));
  // The document keeps working after the failed placement; a further image loads and places
  // normally.
  EXPECT_GE(good, 0);
  PDF_fit_image(p.get(), good, 0, 0, "");
  PDF_end_page(p.get());
  PDF_close(p.get());
  // The last error stays readable after the caller went on.
  EXPECT_EQ(PDF_get_errnum(p.get()), errnum::kImageData);
  if (test::HaveTool("qpdf")) {
    std::string report;
    EXPECT_TRUE(test::QpdfCheck(path_, &report)) << report;
  }
}

// Encoded data copied as it is states its length in its dictionary; data
// that fails half-way is padded to that length, so the document stays
// sound when the caller goes on, encrypted or not.
TEST_F(WriterTest, CopiedStreamsStateTheirLength) {
  for (const char* password : {"", "owner"}) {
    // The empty password writes an unencrypted file and "owner" an encrypted one.
    SCOPED_TRACE(password);
    PdfPtr p = PDF_new();
    // Security must be set before the file is opened; afterwards it raises wrong scope.
    if (*password) PDF_set_parameter(p.get(), "masterpassword", password);
    ASSERT_EQ(PDF_open_file(p.get(), path_), 1);
    PDF_begin_page(p.get(), 100, 100);
    // Builds a Flate image copied without re-encoding; fail_after of -1 lets the whole source be
    // read.
    auto encoded = [](long fail_after) {
      LoadedImage image;
      image.width = image.height = 10;
      image.color_space = ColorSpace::Gray;
      image.filter = "FlateDecode";
      std::vector<uint8_t> bytes(30011, 0);
      bytes[0] = 0x78, bytes[1] = 0x01;  // a zlib header, then anything
      image.data = test::MemoryData(std::move(bytes), 4096, fail_after);
      return image;
    };
    // This source stops at 15000 of its 30011 bytes while being written.
    const int broken = PDF_load_loaded_image(p.get(), encoded(15000));
    ASSERT_GE(broken, 0);
    EXPECT_THROW(PDF_fit_image(p.get(), broken, 0, 0, ""), PdfError);
    const int good = PDF_load_loaded_image(p.get(), encoded(-1));
    ASSERT_GE(good, 0);
    PDF_fit_image(p.get(), good, 0, 0, "");
    PDF_end_page(p.get());
    PDF_close(p.get());
    // Unencrypted, both streams, the broken one padded; encrypted data is
    // read whole before anything of it is written, so the broken image
    // leaves nothing (RC4 keeps the length).
    const std::string bytes = test::ReadFile(path_);
    size_t stated = 0;
    // Counts every occurrence, restarting one byte past the previous hit.
    for (size_t at = bytes.find("/Length 30011 >>"); at != std::string::npos;
         at = bytes.find("/Length 30011 >>", at + 1))
      ++stated;
    // Unencrypted: both streams state 30011, the broken one padded to it. Encrypted: only the good
    // one, since the broken data fails before any of it is written.
    EXPECT_EQ(stated, *password ? 1u : 2u);
    if (test::HaveTool("qpdf")) {
      std::string report;
      // The password is passed so qpdf can open the encrypted file.
      EXPECT_TRUE(test::QpdfCheck(path_, &report, password)) << report;
    }
  }
}

TEST_F(WriterTest, ImagesLoadedButNeverPlacedCostNoOutput) {
  auto noisy = [](int x, int y) {
    // Pixel values that vary across the image keep compression from shrinking it to almost
    // nothing.
    return test::Rgb{uint8_t(x * 31 + y * 17), uint8_t(x ^ y), uint8_t(x * y)};
  };
  auto size_with_unplaced = [&](int unplaced) {
    PdfPtr p = PDF_new();
    EXPECT_EQ(PDF_open_file(p.get(), path_), 1);
    PDF_begin_page(p.get(), 100, 100);
    // Each of these images is loaded and closed without ever being placed.
    for (int i = 0; i < unplaced; ++i)
      PDF_close_image(p.get(),
                      PDF_load_loaded_image(
                          p.get(), test::MakeRgbImage(200, 200, 72, noisy)));
    int h =
        PDF_load_loaded_image(p.get(), test::MakeRgbImage(200, 200, 72, noisy));
    PDF_fit_image(p.get(), h, 0, 0, "");
    PDF_close_image(p.get(), h);
    PDF_end_page(p.get());
    PDF_close(p.get());
    return test::ReadFile(path_).size();
  };
  // Five unplaced images must add no bytes at all compared with none.
  EXPECT_EQ(size_with_unplaced(0), size_with_unplaced(5));
}

TEST_F(WriterTest, SoftMaskOnlyInVersion14) {
  for (const char* version : {"1.3", "1.4"}) {
    PdfPtr p = PDF_new();
    PDF_set_parameter(p.get(), "compatibility", version);
    ASSERT_EQ(PDF_open_file(p.get(), path_), 1);
    PDF_begin_page(p.get(), 10, 10);
    LoadedImage image = test::MakeRgbImage(10, 10, 72, [](int x, int) {
      return test::Rgb{uint8_t(x), 0, 0};
    });
    // One mask byte per pixel of the 10 by 10 image, each at half opacity.
    image.soft_mask.assign(100, 128);
    int handle = PDF_load_loaded_image(p.get(), std::move(image));
    ASSERT_GE(handle, 0);
    // "adjustpage" resizes the page to the image.
    PDF_fit_image(p.get(), handle, 0, 0, "adjustpage");
    PDF_end_page(p.get());
    PDF_close(p.get());
    bool has_smask = test::ReadFile(path_).find("/SMask") != std::string::npos;
    // A soft mask is written only under 1.4; under 1.3 it is left out silently rather than
    // raising.
    EXPECT_EQ(has_smask, std::string(version) == "1.4") << version;
    if (test::HaveTool("qpdf")) {
      std::string report;
      EXPECT_TRUE(test::QpdfCheck(path_, &report)) << report;
      // With the mask there are two image streams, the picture and its mask; without it, one.
      EXPECT_EQ(test::ImageFilters(path_).size(), has_smask ? 2u : 1u);
    }
  }
}

TEST_F(WriterTest, IndexedImageRendersPaletteColours) {
  PdfPtr p = PDF_new();
  ASSERT_EQ(PDF_open_file(p.get(), path_), 1);
  PDF_begin_page(p.get(), 10, 10);
  LoadedImage image;
  image.width = image.height = 10;
  image.color_space = ColorSpace::Indexed;
  // Entry 0 is red (255, 0, 0) and entry 1 is blue (0, 0, 255).
  image.palette = {255, 0, 0, 0, 0, 255};
  std::vector<uint8_t> pixels(100);
  // Columns 0 to 4 of each row get index 0 and columns 5 to 9 index 1, since i % 10 is the column.
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = i % 10 >= 5;
  image.data = test::MemoryData(pixels);
  int handle = PDF_load_loaded_image(p.get(), std::move(image));
  ASSERT_GE(handle, 0);
  PDF_fit_image(p.get(), handle, 0, 0, "");
  PDF_end_page(p.get());
  PDF_close(p.get());
  if (!test::HaveTool("mutool")) GTEST_SKIP() << "mutool missing";
  test::Raster r = test::RenderPage(path_, 1, 72);
  ASSERT_EQ(r.width, 10);
  // Left half palette entry 0, right half entry 1.
  EXPECT_EQ(r.R(2, 5), 255);
  // Pixel (7, 5) lies in column 7, so index 1: blue at 255 and red at 0.
  EXPECT_EQ(r.B(7, 5), 255);
  EXPECT_EQ(r.R(7, 5), 0);
}

// Calls made in the wrong state, each on a fresh document.
TEST_F(WriterTest, OutOfOrderCallsRaiseWrongScope) {
  struct Case {
    const char* name;
    std::function<void(PDF*, const std::string&)> calls;
    int errnum;
  };
  // An ASSERT failure here leaves only this lambda, so the caller's try block still runs to its
  // end.
  auto open = [](PDF* p, const std::string& path) {
    ASSERT_EQ(PDF_open_file(p, path), 1);
  };
  const Case kCases[] = {
      {"page before open", [](PDF* p, auto&) { PDF_begin_page(p, 9, 9); },
       errnum::kWrongScope},
      {"end page without page",
       [&](PDF* p, auto& f) {
         open(p, f);
         PDF_end_page(p);
       },
       errnum::kWrongScope},
      {"page inside page",
       [&](PDF* p, auto& f) {
         open(p, f);
         PDF_begin_page(p, 9, 9);
         PDF_begin_page(p, 9, 9);
       },
       errnum::kWrongScope},
      {"close with page open",
       [&](PDF* p, auto& f) {
         open(p, f);
         PDF_begin_page(p, 9, 9);
         PDF_close(p);
       },
       errnum::kWrongScope},
      {"close without pages",
       [&](PDF* p, auto& f) {
         open(p, f);
         // A document with no pages cannot be closed.
         PDF_close(p);
       },
       errnum::kWrongScope},
      {"close before open", [](PDF* p, auto&) { PDF_close(p); },
       errnum::kWrongScope},
      {"fit outside page",
       [&](PDF* p, auto& f) {
         open(p, f);
         // Scope is checked before the handle, so handle 0 gives wrong scope here rather than bad
         // handle.
         PDF_fit_image(p, 0, 0, 0, "");
       },
       errnum::kWrongScope},
      {"fit unknown handle",
       [&](PDF* p, auto& f) {
         open(p, f);
         PDF_begin_page(p, 9, 9);
         // Handle 3 was never issued, so inside a page this is a bad handle.
         PDF_fit_image(p, 3, 0, 0, "");
       },
       errnum::kBadHandle},
      {"close unknown handle",
       [&](PDF* p, auto& f) {
         open(p, f);
         // In document scope the call is allowed, so the unknown handle is what fails; before open
         // the same call fails on scope instead.
         PDF_close_image(p, 0);
       },
       errnum::kBadHandle},
      {"close image before open", [](PDF* p, auto&) { PDF_close_image(p, 0); },
       errnum::kWrongScope},
      {"security after open",
       [&](PDF* p, auto& f) {
         open(p, f);
         PDF_set_parameter(p, "userpassword", "x");
       },
       errnum::kWrongScope},
      {"open twice",
       [&](PDF* p, auto& f) {
         open(p, f);
         // A second open raises instead of returning -1 like the other open failures.
         PDF_open_file(p, f);
       },
       errnum::kWrongScope},
  };
  for (const Case& c : kCases) {
    PdfPtr p = PDF_new();
    try {
      // Each case gets a fresh handle so no state from an earlier case leaks in.
      c.calls(p.get(), path_);
      ADD_FAILURE() << c.name << ": nothing raised";
    } catch (const PdfError& e) {
      EXPECT_EQ(e.number(), c.errnum) << c.name << ": " << e.what();
      // The number is kept on the handle as well as thrown.
      EXPECT_EQ(PDF_get_errnum(p.get()), c.errnum) << c.name;
    }
  }
}

TEST_F(WriterTest, ScopeMessageNamesFunctionAndScope) {
  PdfPtr p = PDF_new();
  ASSERT_EQ(PDF_open_file(p.get(), path_), 1);
  try {
    PDF_end_page(p.get());
    FAIL();
  } catch (const PdfError& e) {
    // The message quotes the function name and the current scope word exactly.
    EXPECT_STREQ(e.what(),
                 "Function 'PDF_end_page' must not be called in 'document' "
                 "scope");
  }
}

TEST_F(WriterTest, BadFitOptionsRaise) {
  PdfPtr p = PDF_new();
  ASSERT_EQ(PDF_open_file(p.get(), path_), 1);
  PDF_begin_page(p.get(), 9, 9);
  int image = PDF_load_loaded_image(
      p.get(),
      test::MakeRgbImage(2, 2, 72, [](int, int) { return test::Rgb{}; }));
  // Each option string raises a bad-parameter error, while "adjustpage" on its own is accepted
  // elsewhere.
  for (const char* options :
       {"adjust", "orientate", "orientate up", "adjustpage boxsize {9 9}"}) {
    try {
      PDF_fit_image(p.get(), image, 0, 0, options);
      ADD_FAILURE() << options;
    } catch (const PdfError& e) {
      EXPECT_EQ(e.number(), errnum::kBadParameter) << options;
    }
  }
}

TEST_F(WriterTest, OpenFileFailuresReturnMinusOne) {
  PdfPtr p = PDF_new();
  // Each failing open returns -1 rather than raising, and the handle stays usable for the next
  // attempt.
  EXPECT_EQ(PDF_open_file(p.get(), dir_.File("no/such/folder/x.pdf")), -1);
  EXPECT_EQ(PDF_open_file(p.get(), dir_.path()), -1);  // a folder
  std::string long_name = dir_.File(std::string(384, 'a'));
  EXPECT_EQ(PDF_open_file(p.get(), long_name.substr(0, 384)), -1);
  EXPECT_EQ(PDF_open_file(p.get(), ""), -1);
  // No failed attempt may leave a file behind in the folder.
  EXPECT_TRUE(test::ListDir(dir_.path()).empty());
}

TEST_F(WriterTest, DeleteWithoutCloseKeepsTarget) {
  test::WriteFile(path_, "old contents");
  PdfPtr p = PDF_new();
  ASSERT_EQ(PDF_open_file(p.get(), path_), 1);
  PDF_begin_page(p.get(), 9, 9);
  // While writing, output goes to a temporary file beside the target, which stays untouched until
  // close.
  EXPECT_EQ(test::ListDir(dir_.path()).size(), 2u);  // target and temporary
  // PDF_delete takes the pointer by reference and resets it, as the next check shows.
  PDF_delete(p);
  EXPECT_EQ(p, nullptr);
  // Deleting without closing discards the temporary and keeps the old contents.
  EXPECT_EQ(test::ReadFile(path_), "old contents");
  EXPECT_EQ(test::ListDir(dir_.path()), std::vector<std::string>{"out.pdf"});
}

TEST_F(WriterTest, CloseReplacesExistingTarget) {
  test::WriteFile(path_, "old contents");
  WriteTestPdf(path_, {}, {});
  // Close moves the finished document over the old file and leaves no temporary behind.
  EXPECT_EQ(test::ReadFile(path_).substr(0, 5), "%PDF-");
  EXPECT_EQ(test::ListDir(dir_.path()), std::vector<std::string>{"out.pdf"});
}

#ifndef _WIN32
// A folder on a 64 KiB file system, unmounted on destruction.
class TinyFolder {
 public:
  explicit TinyFolder(const std::string& path) : path_(path) {
    // Mounting needs privileges; where it fails, mounted_ stays false and the test using this
    // folder skips.
    mounted_ = mount("qbtest", path.c_str(), "tmpfs", 0, "size=64k") == 0;
  }
  ~TinyFolder() {
    // Unmounts only what was mounted here, so a failed mount leaves the path alone.
    if (mounted_) umount(path_.c_str());
  }
  bool mounted() const { return mounted_; }

 private:
  std::string path_;
  bool mounted_ = false;
};

mode_t ModeOf(const std::string& path) {
  struct stat st;
  // Keeps the permission bits only; a failed stat yields 01000, which no expected mode in this
  // file equals, so a missing file fails the comparison.
  return stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 01000;
}

// Nobody else may read a PDF while it is written; a replaced PDF keeps who
// may read it, a new one gets the usual mode.
TEST_F(WriterTest, OutputPermissions) {
  // umask returns the old mask while setting a new one, so calling it twice reads the current mask
  // and leaves it unchanged.
  const mode_t mask = umask(022);
  umask(mask);
  struct Case {
    const char* name;
    mode_t existing;  // 0: no target yet
    mode_t expected;
  } cases[] = {
      {"new", 0, mode_t(0666 & ~mask)},
      {"private", 0600, 0600},
      {"group", 0640, 0640},
      {"read-only", 0444, 0444},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts with no target, so a leftover from the previous case cannot change the
    // result.
    std::remove(path_.c_str());
    if (c.existing) {
      test::WriteFile(path_, "old contents");
      ASSERT_EQ(chmod(path_.c_str(), c.existing), 0);
    }
    PdfPtr p = PDF_new();
    ASSERT_EQ(PDF_open_file(p.get(), path_), 1);
    PDF_begin_page(p.get(), 9, 9);
    const std::vector<std::string> names = test::ListDir(dir_.path());
    // The temporary is always present; an existing target adds a second entry.
    ASSERT_EQ(names.size(), c.existing ? 2u : 1u);
    for (const std::string& name : names)
      if (name != "out.pdf") {
        // The temporary is readable only by its owner while it is being written.
        EXPECT_EQ(ModeOf(dir_.File(name)), 0600u);
      }
    PDF_end_page(p.get());
    PDF_close(p.get());
    PDF_delete(p);
    EXPECT_EQ(test::ReadFile(path_).substr(0, 5), "%PDF-");
    // A replaced file keeps its mode, including read-only 0444, while a new one gets the umask
    // default.
    EXPECT_EQ(ModeOf(path_), c.expected);
  }
}

TEST_F(WriterTest, FullDiskRaisesAndKeepsTarget) {
  // The small file system is mounted over the test folder, so the target and the temporary both
  // live on it.
  TinyFolder tiny(dir_.path());
  if (!tiny.mounted()) GTEST_SKIP() << "cannot mount a tmpfs here";
  test::WriteFile(path_, "old contents");
  PdfPtr p = PDF_new();
  ASSERT_EQ(PDF_open_file(p.get(), path_), 1);
  // Without compression the image stays 320 by 320 by 3, i.e. 307200 bytes, far over the 64 KiB
  // limit.
  PDF_set_value(p.get(), "compress", 0);
  PDF_begin_page(p.get(), 9, 9);
  // Stays 0 if nothing raises, which the check below then reports.
  int error = 0;
  try {
    // 300 KiB of stored deflate blocks cannot fit.
    int h = PDF_load_loaded_image(
        p.get(), test::MakeRgbImage(320, 320, 72, [](int x, int y) {
          return test::Rgb{uint8_t(x), uint8_t(y), 0};
        }));
    PDF_fit_image(p.get(), h, 0, 0, "");
    PDF_end_page(p.get());
    PDF_close(p.get());
  } catch (const PdfError& e) {
    // Whichever call first hits the full disk raises; the test does not depend on which one.
    error = e.number();
  }
  EXPECT_EQ(error, errnum::kWriteFailed);
  EXPECT_EQ(PDF_get_errnum(p.get()), errnum::kWriteFailed);
  EXPECT_EQ(test::ReadFile(path_), "old contents");
  // The temporary is already gone after the failure, before the handle is deleted.
  EXPECT_EQ(test::ListDir(dir_.path()), std::vector<std::string>{"out.pdf"});
  PDF_delete(p);
  // Deleting the failed handle afterwards still leaves the old target intact.
  EXPECT_EQ(test::ReadFile(path_), "old contents");
}
#endif

}  // namespace
}  // namespace qb::pdf
