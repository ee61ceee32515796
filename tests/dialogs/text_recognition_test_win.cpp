// The Text Recognition page of the PDF Settings sheet and what a build from
// the window does with its choice.
#include <windows.h>
// After windows.h, whose types it uses.
#include <commctrl.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "files/image_file_list_win.h"
#include "ocr/recognizer.h"
#include "resources/resource.h"
#include "settings/conversion_settings.h"
#include "support/engine_fixtures.h"
#include "support/test_support.h"
#include "tests/dialogs/dialogs_fixture_win.h"
#include "ui/status_bar_win.h"

namespace {

using namespace qb;
using qb::test::MessageBoxAnswerer;
using ui::Windows;

// Points the recogniser at another folder of language files while alive.
class LanguageFolder {
 public:
  // Keeps any existing value so the destructor can restore it. When the variable was unset,
  // before_ stays empty and is restored as an empty value, which _putenv treats as removing the
  // variable.
  explicit LanguageFolder(const std::string& folder) {
    if (const char* old = std::getenv("TESSDATA_PREFIX")) before_ = old;
    Set(folder);
  }
  ~LanguageFolder() { Set(before_); }
  // Copying is deleted, so only one object restores the saved value.
  LanguageFolder(const LanguageFolder&) = delete;
  LanguageFolder& operator=(const LanguageFolder&) = delete;

 private:
  // The run-time's copy of the environment is the one getenv reads.
  static void Set(const std::string& folder) {
    std::string entry = "TESSDATA_PREFIX=" + folder;
    _putenv(entry.c_str());
  }
  std::string before_;
};

class TextRecognition : public qb::test::Dialogs {
 protected:
  // Opens the sheet and switches to the sixth tab; the page must exist once its tab is clicked.
  void Open() {
    ui::OpenPdfSettingsSheet();
    qb::test::PumpPending();
    ASSERT_NE(Sheet(), nullptr);
    ClickTab(IDC_TAB_TEXT_RECOGNITION);
    ASSERT_NE(Page(), nullptr);
  }
  static HWND Page() { return Windows().page_text_recognition; }
  static HWND Languages() { return GetDlgItem(Page(), IDC_OCR_LANGUAGES); }
  static bool On(int id) {
    return IsWindowEnabled(GetDlgItem(Page(), id)) != FALSE;
  }
  // Reads column 0 of each row, in the list's order, into a MAX_PATH buffer.
  static std::vector<std::string> Rows() {
    std::vector<std::string> rows;
    for (int i = 0; i < ListView_GetItemCount(Languages()); ++i) {
      char text[MAX_PATH] = {};
      ListView_GetItemText(Languages(), i, 0, text, sizeof(text));
      rows.push_back(text);
    }
    return rows;
  }
  // Returns -1 when the name is not listed, and Tick turns that into a failed assertion.
  static int RowOf(const std::string& name) {
    const std::vector<std::string> rows = Rows();
    for (size_t i = 0; i < rows.size(); ++i)
      if (rows[i] == name) return static_cast<int>(i);
    return -1;
  }
  // Ticked as a click on its box does: the state image alone.
  static void Tick(const std::string& name, bool on) {
    const int row = RowOf(name);
    ASSERT_GE(row, 0) << name;
    // Pumping lets the page handle the state change before anything is checked.
    ListView_SetCheckState(Languages(), row, on ? TRUE : FALSE);
    qb::test::PumpPending();
  }
  // Reads check states even while the list is disabled, so ticks kept by a disabled list still
  // show up.
  static std::vector<std::string> Ticked() {
    std::vector<std::string> ticked;
    const std::vector<std::string> rows = Rows();
    for (size_t i = 0; i < rows.size(); ++i)
      if (ListView_GetCheckState(Languages(), static_cast<int>(i)))
        ticked.push_back(rows[i]);
    return ticked;
  }
  // Language files as the recogniser's folder holds them; the page only
  // lists them.
  static void Install(const test::TempDir& dir,
                      std::initializer_list<const char*> names) {
    // Each name becomes name.traineddata holding a single x. For example, {"eng", "osd"} writes
    // eng.traineddata and osd.traineddata.
    for (const char* name : names)
      test::WriteFile(dir.File(std::string(name) + ".traineddata"), "x");
  }
};

// The page's header picture: the bitmap static at its top left.
HBITMAP HeaderPicture(HWND page) {
  // Walks the page's direct children in z order and returns the image of the first SS_BITMAP
  // static, or null when there is none.
  for (HWND child = GetWindow(page, GW_CHILD); child;
       child = GetWindow(child, GW_HWNDNEXT)) {
    if ((GetWindowLongA(child, GWL_STYLE) & SS_TYPEMASK) == SS_BITMAP)
      return reinterpret_cast<HBITMAP>(
          SendMessageA(child, STM_GETIMAGE, IMAGE_BITMAP, 0));
  }
  return nullptr;
}

TEST_F(TextRecognition, SixthTabShowsThePageDisabledWithoutLanguages) {
  test::TempDir empty;
  // The empty folder means no language files can be found.
  LanguageFolder folder(empty.path());
  Open();
  EXPECT_EQ(qb::test::TextOf(GetDlgItem(Sheet(), IDC_TAB_TEXT_RECOGNITION)),
            "Text Recognition");
  EXPECT_EQ(qb::test::TextOf(Page()), "Text Recognition");
  EXPECT_EQ(GetWindow(Page(), GW_OWNER), Sheet());
  EXPECT_TRUE(IsWindowVisible(Page()));
  EXPECT_FALSE(IsWindowVisible(Windows().page_paper));
  POINT so{0, 0};
  ClientToScreen(Sheet(), &so);
  RECT r;
  GetWindowRect(Page(), &r);
  EXPECT_EQ(r.left, so.x + 156);
  EXPECT_EQ(r.top, so.y + 3);
  EXPECT_EQ(r.right - r.left, 430);
  EXPECT_EQ(r.bottom - r.top, 365);
  BITMAP header{};
  // GetObjectA returns 0 for a null handle, so a page without a bitmap static fails here.
  ASSERT_TRUE(GetObjectA(HeaderPicture(Page()), sizeof(header), &header));
  EXPECT_EQ(header.bmWidth, 24);
  EXPECT_TRUE(ListView_GetExtendedListViewStyle(Languages()) &
              LVS_EX_CHECKBOXES);

  EXPECT_TRUE(Rows().empty());
  // With no language listed, all three controls are disabled, the searchable box included.
  for (int id : {IDC_OCR_SEARCHABLE, IDC_OCR_LANGUAGES, IDC_OCR_ORIENTATION})
    EXPECT_FALSE(On(id)) << id;
  const std::string note = qb::test::TextOf(GetDlgItem(Page(), IDC_OCR_NOTE));
  if (ocr::Available()) {
    // rfind at position 0 returns 0 only when the note starts with this text.
    EXPECT_EQ(note.rfind("No language is installed", 0), 0u) << note;
    EXPECT_EQ(qb::test::TextOf(GetDlgItem(Page(), IDC_OCR_FOLDER)),
              empty.path());
  } else {
    EXPECT_EQ(note, "This build of Quillbay has no text recognition.");
  }
  // Nothing to refuse: Ok stores a record without recognition.
  Settings().ocr_orientation = true;
  MessageBoxAnswerer boxes;
  Press(Sheet(), IDC_SHEET_OK);
  EXPECT_TRUE(boxes.boxes().empty());
  EXPECT_EQ(Sheet(), nullptr);
  EXPECT_EQ(Page(), nullptr);
  EXPECT_EQ(Settings().ocr_languages, "");
  EXPECT_FALSE(Settings().ocr_orientation);
}

TEST_F(TextRecognition, TickedLanguagesAreAppliedKeptAndCancelDropsTheRest) {
  if (!ocr::Available()) GTEST_SKIP() << "built without text recognition";
  test::TempDir dir;
  // osd is installed like a language, but the page leaves it out of the rows.
  Install(dir, {"eng", "deu", "fra", "osd"});
  LanguageFolder folder(dir.path());
  Open();
  // The rows come in alphabetical order, whatever order the files were written in.
  EXPECT_EQ(Rows(), (std::vector<std::string>{"deu", "eng", "fra"}));
  EXPECT_EQ(qb::test::TextOf(GetDlgItem(Page(), IDC_OCR_FOLDER)), dir.path());
  // Only the searchable box is enabled until it is ticked; then the language list and the
  // orientation box follow, the latter because osd.traineddata is present.
  EXPECT_TRUE(On(IDC_OCR_SEARCHABLE));
  EXPECT_FALSE(On(IDC_OCR_LANGUAGES));
  EXPECT_FALSE(On(IDC_OCR_ORIENTATION));
  Click(Page(), IDC_OCR_SEARCHABLE);
  EXPECT_TRUE(On(IDC_OCR_LANGUAGES));
  EXPECT_TRUE(On(IDC_OCR_ORIENTATION));

  // Searchable without a language says so and stores nothing.
  {
    MessageBoxAnswerer boxes;
    // Searchable with no language ticked is refused, and Apply stores nothing.
    Press(Sheet(), IDC_SHEET_APPLY);
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.boxes()[0].text,
              "Please tick at least one language of the text to make it "
              "searchable!");
    EXPECT_EQ(boxes.boxes()[0].caption, "Text Recognition");
    EXPECT_EQ(boxes.boxes()[0].icon, IDI_INFORMATION);
  }
  EXPECT_EQ(Settings().ocr_languages, "");
  {
    MessageBoxAnswerer boxes;
    // OK is refused for the same reason, so the sheet stays open.
    Press(Sheet(), IDC_SHEET_OK);
    EXPECT_EQ(boxes.boxes().size(), 1u);
  }
  ASSERT_NE(Sheet(), nullptr) << "a refused page keeps the sheet open";

  // fra is ticked before eng, yet the stored value is eng+fra: the ticked languages are joined
  // with + in row order.
  Tick("fra", true);
  Tick("eng", true);
  Click(Page(), IDC_OCR_ORIENTATION);
  {
    MessageBoxAnswerer boxes;
    Press(Sheet(), IDC_SHEET_APPLY);
    EXPECT_TRUE(boxes.boxes().empty());
  }
  EXPECT_EQ(Settings().ocr_languages, "eng+fra");
  EXPECT_TRUE(Settings().ocr_orientation);

  // Cancel drops what was not applied.
  Tick("fra", false);
  Tick("deu", true);
  Click(Page(), IDC_OCR_ORIENTATION);
  // Cancel drops the fra-to-deu swap and the cleared orientation box, keeping what Apply stored.
  Press(Sheet(), IDC_SHEET_CANCEL);
  EXPECT_EQ(Sheet(), nullptr);
  EXPECT_EQ(Settings().ocr_languages, "eng+fra");
  EXPECT_TRUE(Settings().ocr_orientation);

  Open();
  EXPECT_TRUE(Checked(Page(), IDC_OCR_SEARCHABLE));
  // The reopened page ticks exactly the stored languages.
  EXPECT_EQ(Ticked(), (std::vector<std::string>{"eng", "fra"}));
  EXPECT_TRUE(Checked(Page(), IDC_OCR_ORIENTATION));
  EXPECT_TRUE(On(IDC_OCR_LANGUAGES));

  // Cleared, Ok: no recognition, and none shown next time.
  Click(Page(), IDC_OCR_SEARCHABLE);
  EXPECT_FALSE(On(IDC_OCR_LANGUAGES));
  EXPECT_EQ(Ticked().size(), 2u) << "disabling keeps the ticks";
  // With searchable cleared, OK stores no languages and no orientation, even though two rows are
  // still ticked.
  Press(Sheet(), IDC_SHEET_OK);
  EXPECT_EQ(Sheet(), nullptr);
  EXPECT_EQ(Settings().ocr_languages, "");
  EXPECT_FALSE(Settings().ocr_orientation);
  Open();
  EXPECT_FALSE(Checked(Page(), IDC_OCR_SEARCHABLE));
  // The record holds no languages, so the reopened page ticks none.
  EXPECT_TRUE(Ticked().empty());
}

TEST_F(TextRecognition, OrientationNeedsItsDataFile) {
  if (!ocr::Available()) GTEST_SKIP() << "built without text recognition";
  test::TempDir dir;
  Install(dir, {"eng"});
  LanguageFolder folder(dir.path());
  Open();
  Click(Page(), IDC_OCR_SEARCHABLE);
  EXPECT_TRUE(On(IDC_OCR_LANGUAGES));
  // With eng but no osd.traineddata, the orientation box stays disabled, and the note names the
  // missing file.
  EXPECT_FALSE(On(IDC_OCR_ORIENTATION));
  EXPECT_NE(qb::test::TextOf(GetDlgItem(Page(), IDC_OCR_NOTE))
                .find("osd.traineddata"),
            std::string::npos);
}

// A page left without text changes nothing about the run: the warnings are
// told once, before its closing message, and the status bar names the page
// being read.
TEST_F(TextRecognition, WarningsWaitForTheRunsEndInOneBox) {
  // The folder set below is empty, so the message reports that none are installed.
  const std::string kMissing =
      ": language 'eng' is not installed (installed: none); the page stays "
      "an image.";
  // The build runs once with a PDF per image and once with every image in one PDF; both must give
  // the same warnings.
  for (bool all_in_one : {false, true}) {
    SCOPED_TRACE(all_in_one ? "all to one" : "one to one");
    test::TempDir empty, dir;
    LanguageFolder folder(empty.path());
    test::WriteTestJpeg(dir.File("a.jpg"), 30, 20);
    test::WriteTestTiff(dir.File("c.tif"), {{10, 10}, {12, 12}});
    // Set directly, bypassing the page, so the build asks for eng while the folder has none.
    Settings().ocr_languages = "eng";
    files::ImageFileList& list = files::TheImageFileList();
    list.ListFolder(dir.path());
    HWND panel = Windows().build_panel;
    // The box stays ticked for the next listing.
    if (!Checked(panel, IDC_SELECT_ALL))
      SendDlgItemMessageA(panel, IDC_SELECT_ALL, BM_CLICK, 0, 0);
    if (all_in_one) {
      SendDlgItemMessageA(panel, IDC_ALL_TO_ONE, BM_CLICK, 0, 0);
      SetDlgItemTextA(panel, IDC_FILE_NAME, "all");
      SetDlgItemTextA(panel, IDC_ALL_TO_ONE_FOLDER, dir.path().c_str());
    }
    std::string status;
    MessageBoxAnswerer boxes;
    // on_box runs for every box, but status is captured at the first box only, while the warnings
    // are shown and before the closing message.
    boxes.on_box = [&] {
      if (status.empty()) status = ui::StatusFieldText(2);
    };
    Press(panel, IDC_BUILD);
    // Two boxes: the collected warnings, then the closing message.
    ASSERT_EQ(boxes.boxes().size(), 2u) << boxes.boxes()[0].text;
    EXPECT_EQ(boxes.boxes()[0].caption, "Text Recognition");
    // One line per file. c.tif has two pages that both stay images, so its line ends in (2 times)
    // instead of being repeated.
    EXPECT_EQ(boxes.boxes()[0].text,
              "a.jpg" + kMissing + "\nc.tif" + kMissing + " (2 times)");
    EXPECT_EQ(boxes.boxes()[1].text, "Building Finished!");
    if (all_in_one) {
      // In all-to-one mode, the status bar still names the last page read when the warnings box
      // appears.
      EXPECT_EQ(status, "Reading text: page 2 of c.tif");
      EXPECT_TRUE(test::FileExists(dir.File("all.pdf")));
    } else {
      EXPECT_TRUE(test::FileExists(dir.File("a.pdf")));
      EXPECT_TRUE(test::FileExists(dir.File("c.pdf")));
    }
    // Both files count as converted even though no text was recognised.
    EXPECT_EQ(ui::ConvertedCount(), 2);
  }
}

// The whole way: the page's choice, a build from the window, and the words
// of a rendered page found in the PDF by the host's pdftotext.
TEST_F(TextRecognition, BuildFromTheWindowMakesASearchablePdf) {
  if (!ocr::Available()) GTEST_SKIP() << "built without text recognition";
  // The language files the package ships, beside the program.
  LanguageFolder folder("");
  // With the variable removed, the data folder must hold eng.traineddata, or the test stops.
  ASSERT_TRUE(test::FileExists(ocr::DataFolder() + "\\eng.traineddata"))
      << ocr::DataFolder();
  test::TempDir dir;
  const std::string host_dir = test::HostPath(dir.path());
  if (host_dir.empty()) GTEST_SKIP() << "the host's tools need Wine";
  // QB_SOURCE_DIR is joined to the literals around it by adjacent-literal concatenation, so it
  // must expand to a string literal. The host script writes page.png into the temporary folder.
  auto rendered = test::RunHostCommand("/usr/bin/python3 '" QB_SOURCE_DIR
                                       "/tests/cli/render_text.py' '" +
                                       host_dir + "/page.png' png 300 0 0 2");
  ASSERT_TRUE(rendered);
  ASSERT_NE(rendered->find("\nexit 0"), std::string::npos) << *rendered;
  // The drawn boxes are not an image to build.
  ASSERT_TRUE(DeleteFileA(dir.File("page.png.words").c_str()));

  Open();
  Click(Page(), IDC_OCR_SEARCHABLE);
  Tick("eng", true);
  {
    MessageBoxAnswerer boxes;
    Press(Sheet(), IDC_SHEET_OK);
    EXPECT_TRUE(boxes.boxes().empty());
  }
  // OK stored the single ticked language.
  ASSERT_EQ(Settings().ocr_languages, "eng");

  files::ImageFileList& list = files::TheImageFileList();
  list.ListFolder(dir.path());
  HWND panel = Windows().build_panel;
  SendDlgItemMessageA(panel, IDC_SELECT_ALL, BM_CLICK, 0, 0);
  {
    MessageBoxAnswerer boxes;
    Press(panel, IDC_BUILD);
    // A single box means recognition raised no warning for the page.
    ASSERT_EQ(boxes.boxes().size(), 1u) << boxes.boxes()[0].text;
    EXPECT_EQ(boxes.boxes()[0].text, "Building Finished!");
  }
  auto text =
      test::RunHostCommand("pdftotext '" + host_dir + "/page.pdf' -", 60000);
  ASSERT_TRUE(text);
  // Both rendered lines must be found as whole phrases, so the recognised words kept their order
  // and spacing.
  for (const char* line :
       {"The quick brown fox jumps", "over seven lazy dogs today"})
    EXPECT_NE(text->find(line), std::string::npos) << *text;
}

}  // namespace
