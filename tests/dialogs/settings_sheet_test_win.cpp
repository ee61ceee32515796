/*
 * Tests the PDF Settings sheet: its placement and start values, tab switching, Apply, OK, Cancel
 * and close, and the refusals and enabling rules of the Security page. It also covers the keyboard
 * cycle and limits of the Document Info page. Open calls the hook and pumps messages, then
 * requires a sheet; the page accessors read handles from Windows(), which become null once the
 * sheet closes. Edits change only the controls. Settings() changes when Apply commits the shown
 * page or OK commits every page in its order, stopping at the first page that refuses, whose box a
 * MessageBoxAnswerer collects.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "engine/page_geometry.h"
#include "resources/resource.h"
#include "settings/conversion_settings.h"
#include "tests/dialogs/dialogs_fixture_win.h"
#include "ui/look_win.h"

namespace {

using namespace qb;
using qb::test::MessageBoxAnswerer;
using ui::Windows;

class SettingsSheet : public qb::test::Dialogs {
 protected:
  void Open() {
    ui::OpenPdfSettingsSheet();
    qb::test::PumpPending();
    ASSERT_NE(Sheet(), nullptr);
  }
  static HWND Paper() { return Windows().page_paper; }
  static HWND Info() { return Windows().page_document_info; }
  static HWND Security() { return Windows().page_security; }
  static HWND Viewer() { return Windows().page_viewer_options; }
  static HWND Multipage() { return Windows().page_multipage; }
  static bool Shown(HWND page) { return IsWindowVisible(page) != FALSE; }
  // A custom size the Paper page refuses.
  static void BreakPaper() {
    Click(Paper(), IDC_PAPER_CUSTOM);
    // A width of 1 mm is below the 2 mm bound that the paper refusal names.
    Type(Paper(), IDC_CUSTOM_WIDTH, "1");
    Type(Paper(), IDC_CUSTOM_HEIGHT, "100");
  }
  // BM_CLICK toggles the owner box, so each test calls this once per opened sheet; a second call
  // would clear the box again.
  static void SetOwnerPassword(const char* pw, const char* confirm) {
    Select(Security(), IDC_SECURITY_LEVEL, 2);
    Click(Security(), IDC_USE_OWNER_PASSWORD);
    Type(Security(), IDC_OWNER_PASSWORD, pw);
    Type(Security(), IDC_OWNER_CONFIRM, confirm);
  }
};

// ASSERT_EQ returns from this helper only, so on a wrong box count the remaining checks are
// skipped but the calling test goes on.
void ExpectBox(const MessageBoxAnswerer& boxes, const std::string& text,
               const std::string& caption) {
  ASSERT_EQ(boxes.boxes().size(), 1u) << text;
  EXPECT_EQ(boxes.boxes()[0].text, text);
  EXPECT_EQ(boxes.boxes()[0].caption, caption);
  EXPECT_EQ(boxes.boxes()[0].icon, IDI_INFORMATION);
}

TEST_F(SettingsSheet, OpensOverTheMainWindowOnPaperWithTheStartValues) {
  Open();
  EXPECT_EQ(qb::test::TextOf(Sheet()), "PDF Settings");
  EXPECT_TRUE(GetWindowLongA(Sheet(), GWL_EXSTYLE) & WS_EX_TOPMOST);
  // The offsets are measured from the main window's client origin, so its title bar and border do
  // not shift the expected 90, 50.
  POINT o{0, 0};
  ClientToScreen(shell::MainWindow(), &o);
  RECT r;
  GetWindowRect(Sheet(), &r);
  EXPECT_EQ(r.left, o.x + 90);
  EXPECT_EQ(r.top, o.y + 50);
  EXPECT_EQ(r.right - r.left, 600);
  EXPECT_EQ(r.bottom - r.top, 430);
  POINT so{0, 0};
  ClientToScreen(Sheet(), &so);
  // Pages are windows owned by the sheet, not its children, yet each one sits at the same offset
  // over the sheet's client area; at first only Paper is visible.
  for (HWND page : {Paper(), Info(), Multipage(), Security(), Viewer()}) {
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(GetWindow(page, GW_OWNER), Sheet());
    GetWindowRect(page, &r);
    EXPECT_EQ(r.left, so.x + 156);
    EXPECT_EQ(r.top, so.y + 3);
    EXPECT_EQ(r.right - r.left, 430);
    EXPECT_EQ(r.bottom - r.top, 365);
    EXPECT_EQ(Shown(page), page == Paper());
  }
  // The labels are matched exactly: the multipage tab reads Compression, and the viewer tab has no
  // space.
  const struct {
    int id;
    const char* text;
  } tabs[] = {{IDC_TAB_PAPER, "Paper"},
              {IDC_TAB_DOCUMENT_INFO, "Document Info"},
              {IDC_TAB_MULTIPAGE, "Compression"},
              {IDC_TAB_SECURITY, "Security"},
              {IDC_TAB_VIEWER_OPTIONS, "ViewerOptions"}};
  for (const auto& t : tabs)
    EXPECT_EQ(qb::test::TextOf(GetDlgItem(Sheet(), t.id)), t.text);

  // Paper: "= ImageSize", empty custom edits (disabled), rotation 0.
  EXPECT_TRUE(Checked(Paper(), IDC_PAPER_STANDARD));
  EXPECT_EQ(Selected(Paper(), IDC_PAPER_LIST), 0);
  // kPaperCount and kPaperTable come from the engine's page geometry, so the combo must hold
  // exactly the engine's sizes, in the same order.
  ASSERT_EQ(SendDlgItemMessageA(Paper(), IDC_PAPER_LIST, CB_GETCOUNT, 0, 0),
            kPaperCount);
  // The sizes the engine builds with, word for word.
  for (int i = 0; i < kPaperCount; ++i) {
    char label[64] = {};
    SendDlgItemMessageA(Paper(), IDC_PAPER_LIST, CB_GETLBTEXT, i,
                        reinterpret_cast<LPARAM>(label));
    EXPECT_STREQ(label, kPaperTable[i].label);
  }
  // The custom edits stay disabled while the standard radio is chosen.
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(Paper(), IDC_CUSTOM_WIDTH)));
  EXPECT_TRUE(Checked(Paper(), IDC_ROTATE_0));
  // Document Info: the Creator, a bare scheme for the base URL.
  EXPECT_EQ(qb::test::TextOf(GetDlgItem(Info(), IDC_INFO_CREATOR)),
            "Quillbay Rezorira 1.5");
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(Info(), IDC_INFO_CREATOR)));
  EXPECT_EQ(qb::test::TextOf(GetDlgItem(Info(), IDC_INFO_BASE_URL)), "http://");
  // Multi-page, Viewer.
  EXPECT_TRUE(Checked(Multipage(), IDC_PAGES_ALL));
  EXPECT_TRUE(Checked(Multipage(), IDC_COMPRESS_HIGH_SPEED));
  EXPECT_TRUE(Checked(Viewer(), IDC_FIT_WINDOW));
  EXPECT_EQ(Selected(Viewer(), IDC_PAGE_MODE), 0);
  for (int id : {IDC_HIDE_TOOLBAR, IDC_HIDE_MENUBAR, IDC_DISPLAY_TITLE,
                 IDC_HIDE_WINDOW_UI})
    EXPECT_FALSE(Checked(Viewer(), id));
  // Security: everything but the level list disabled.
  EXPECT_EQ(Selected(Security(), IDC_SECURITY_LEVEL), 0);
  EXPECT_TRUE(IsWindowEnabled(GetDlgItem(Security(), IDC_SECURITY_LEVEL)));
  // At level 0, the password boxes, the password edits and the permission boxes are all disabled.
  for (int id :
       {IDC_USE_USER_PASSWORD, IDC_USE_OWNER_PASSWORD, IDC_USER_PASSWORD,
        IDC_OWNER_PASSWORD, IDC_NO_PRINT, IDC_NO_HIRES_PRINT})
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(Security(), id))) << id;
}

TEST_F(SettingsSheet, TabsSwitchPagesAndReopeningKeepsUnsavedEdits) {
  Open();
  ClickTab(IDC_TAB_SECURITY);
  EXPECT_TRUE(Shown(Security()));
  EXPECT_FALSE(Shown(Paper()));
  // A press on one tab and a release over another changes nothing.
  SendMessageA(GetDlgItem(Sheet(), IDC_TAB_VIEWER_OPTIONS), WM_LBUTTONDOWN,
               MK_LBUTTON, 0);
  // The release lands on a different tab from the press, so no tab change happens and Security
  // stays shown.
  SendMessageA(GetDlgItem(Sheet(), IDC_TAB_PAPER), WM_LBUTTONUP, 0, 0);
  EXPECT_TRUE(Shown(Security()));
  EXPECT_FALSE(Shown(Viewer()));

  Type(Info(), IDC_INFO_TITLE, "unsaved");
  HWND sheet = Sheet();
  Open();
  // Opening while the sheet is open returns the same window, with its shown tab and unsaved text,
  // while the record still has an empty title.
  EXPECT_EQ(Sheet(), sheet);
  EXPECT_EQ(qb::test::TextOf(GetDlgItem(Info(), IDC_INFO_TITLE)), "unsaved");
  EXPECT_TRUE(Shown(Security()));
  EXPECT_EQ(Settings().title, "");
}

TEST_F(SettingsSheet,
       ApplyCommitsTheShownPageOnlyAndCancelKeepsWhatWasApplied) {
  Open();
  // Paper is left invalid but is not the shown page, so Apply does not check it and raises no box.
  BreakPaper();
  ClickTab(IDC_TAB_DOCUMENT_INFO);
  Type(Info(), IDC_INFO_TITLE, "applied");
  Type(Info(), IDC_INFO_BASE_URL, "HTTP://");
  {
    MessageBoxAnswerer boxes;
    Press(Sheet(), IDC_SHEET_APPLY);
    EXPECT_TRUE(boxes.boxes().empty()) << "the Paper page is not checked";
  }
  EXPECT_EQ(Settings().title, "applied");
  // The base URL is stored as typed, upper-case scheme included.
  EXPECT_EQ(Settings().base_url, "HTTP://");
  EXPECT_TRUE(Settings().paper_rezorira);
  ASSERT_NE(Sheet(), nullptr) << "Apply keeps the sheet open";

  Type(Info(), IDC_INFO_TITLE, "dropped");
  // Cancel destroys the sheet and its pages and drops the later title, but does not undo what
  // Apply already stored.
  Press(Sheet(), IDC_SHEET_CANCEL);
  EXPECT_EQ(Sheet(), nullptr);
  EXPECT_EQ(Paper(), nullptr);
  EXPECT_EQ(Settings().title, "applied");
  EXPECT_TRUE(Settings().paper_rezorira);
  EXPECT_TRUE(qb::test::FocusIn(shell::MainWindow()));
}

// OK checks Security before Info, Viewer and Multipage, and checks Paper after them. A refusal
// stops the run there, and only the pages checked before it keep their commits.
TEST_F(SettingsSheet, OkStopsAtTheFirstRefusedPageInItsOrder) {
  Open();
  // Invalid Security: nothing at all is committed.
  Type(Info(), IDC_INFO_TITLE, "title");
  BreakPaper();
  // The owner password and its confirmation differ by one character, so Security refuses.
  SetOwnerPassword("owner", "0wner");
  {
    MessageBoxAnswerer boxes;
    Press(Sheet(), IDC_SHEET_OK);
    ExpectBox(boxes,
              "The Owner Password you input is mismatch. Please check it!",
              "Owner Password");
  }
  EXPECT_NE(Sheet(), nullptr);
  // Nothing is stored, not even the Info title, because Security refused first.
  EXPECT_EQ(Settings().title, "");
  EXPECT_EQ(Settings().security_level, SecurityLevel::none);

  // Valid Security, invalid paper: the four before Paper are stored.
  Type(Security(), IDC_OWNER_CONFIRM, "owner");
  // The Viewer and Multipage choices change too, so this OK shows they are committed before Paper
  // refuses.
  Click(Viewer(), IDC_FIT_WIDTH);
  Click(Multipage(), IDC_PAGES_LAST);
  {
    MessageBoxAnswerer boxes;
    Press(Sheet(), IDC_SHEET_OK);
    ExpectBox(boxes, "Custom paper size must between 2mm and 5000mm.",
              "Paper Size");
  }
  EXPECT_NE(Sheet(), nullptr);
  // Security level index 2 is stored as rc4_128.
  EXPECT_EQ(Settings().security_level, SecurityLevel::rc4_128);
  EXPECT_EQ(Settings().master_password, "owner");
  EXPECT_EQ(Settings().title, "title");
  EXPECT_EQ(Settings().open_action, OpenAction::fit_width);
  EXPECT_EQ(Settings().multipage_pages, MultipagePages::last);
  EXPECT_TRUE(Settings().paper_rezorira);

  // Mended and Ok: everything stored, the sheet gone; reopening shows Paper
  // with the stored values.
  Type(Paper(), IDC_CUSTOM_WIDTH, "2");
  // 2 and 5000 are the two ends of the range in the paper message, and both are accepted.
  Type(Paper(), IDC_CUSTOM_HEIGHT, "5000");
  Click(Paper(), IDC_ROTATE_270);
  // Viewer Options is the shown page when OK closes the sheet, yet the reopened sheet shows Paper:
  // the shown tab survives a reopen only while the sheet is still open.
  ClickTab(IDC_TAB_VIEWER_OPTIONS);
  {
    MessageBoxAnswerer boxes;
    Press(Sheet(), IDC_SHEET_OK);
    EXPECT_TRUE(boxes.boxes().empty());
  }
  EXPECT_EQ(Sheet(), nullptr);
  for (HWND page : {Paper(), Info(), Multipage(), Security(), Viewer()})
    EXPECT_EQ(page, nullptr);
  // Choosing a custom size turns paper_rezorira off.
  EXPECT_FALSE(Settings().paper_rezorira);
  EXPECT_EQ(Settings().custom_width_mm, 2);
  EXPECT_EQ(Settings().custom_height_mm, 5000);
  EXPECT_EQ(Settings().rotation, PageRotation::deg270);
  Open();
  EXPECT_TRUE(Shown(Paper()));
  EXPECT_FALSE(Shown(Viewer()));
  EXPECT_TRUE(Checked(Paper(), IDC_ROTATE_270));
  EXPECT_TRUE(Checked(Paper(), IDC_PAPER_CUSTOM));
  EXPECT_EQ(qb::test::TextOf(GetDlgItem(Paper(), IDC_CUSTOM_HEIGHT)), "5000");
  EXPECT_TRUE(Checked(Viewer(), IDC_FIT_WIDTH));
  EXPECT_TRUE(Checked(Multipage(), IDC_PAGES_LAST));
  EXPECT_EQ(Selected(Security(), IDC_SECURITY_LEVEL), 2);
}

TEST_F(SettingsSheet, CloseBoxAndAltF4OnAPageCommitNothing) {
  // The close is sent first to the sheet, then to a page, as Alt+F4 on a focused page would be.
  // Both close the whole sheet without checking or committing anything.
  for (bool on_page : {false, true}) {
    Open();
    Type(Info(), IDC_INFO_TITLE, "never");
    SetOwnerPassword("", "");  // would be refused if committed
    MessageBoxAnswerer boxes;
    SendMessageA(on_page ? Security() : Sheet(), WM_CLOSE, 0, 0);
    qb::test::PumpPending();
    EXPECT_TRUE(boxes.boxes().empty());
    EXPECT_EQ(Sheet(), nullptr) << on_page;
    for (HWND page : {Paper(), Info(), Multipage(), Security(), Viewer()})
      EXPECT_EQ(page, nullptr) << on_page;
    EXPECT_EQ(Settings().title, "");
    EXPECT_TRUE(IsWindow(shell::MainWindow()));
  }
}

TEST_F(SettingsSheet, StripAndTabsDrawTheirLookAndHoverLightsTheTab) {
  Open();
  HWND sheet = Sheet();
  HWND tab = GetDlgItem(sheet, IDC_TAB_SECURITY);
  RECT t;
  GetWindowRect(tab, &t);
  // The tab's rectangle is converted from screen to sheet client coordinates, the coordinates that
  // ClientPixel is given here.
  MapWindowPoints(nullptr, sheet, reinterpret_cast<POINT*>(&t), 2);
  // The strip below its icons, a tab's edge and the left pane.
  auto strip = [&] { return qb::test::ClientPixel(sheet, 12, 300); };
  auto tab_edge = [&] {
    return qb::test::ClientPixel(sheet, t.left, t.top + 10);
  };
  // Painting can come after the sheet is created, so both colors are polled rather than read once.
  EXPECT_TRUE(qb::test::PollFor([&] { return strip() == 0xE3DFE0; }, 3000))
      << std::hex << strip();
  EXPECT_TRUE(
      qb::test::PollFor([&] { return tab_edge() == ui::ColorFace; }, 3000))
      << std::hex << tab_edge();
  // The hover and leave messages go straight to the tab, so no real mouse is needed. Hover paints
  // the tab's edge and inside in the hot colors, and leave restores the face color.
  SendMessageA(tab, WM_MOUSEHOVER, 0, 0);
  EXPECT_EQ(tab_edge(), ui::ColorHotBorder);
  EXPECT_EQ(qb::test::ClientPixel(sheet, t.left + 3, t.top + 3), ui::ColorHot);
  SendMessageA(tab, WM_MOUSELEAVE, 0, 0);
  EXPECT_EQ(tab_edge(), ui::ColorFace);
}

// One input to the Security page and the box it must raise: level is the combo index, and user and
// owner are the wanted checkbox states.
struct SecurityInput {
  const char* name;
  int level;
  bool user, owner;
  const char *user_pw, *user_confirm, *owner_pw, *owner_confirm;
  const char* text;
  const char* caption;
};

TEST_F(SettingsSheet, SecurityPageShowsEachRefusalInItsBox) {
  // The second case uses level 1 and leaves only the confirmation empty, so the empty-password
  // refusal covers the confirmation too.
  const SecurityInput cases[] = {
      {"user mismatch", 2, true, true, "abc", "abd", "o", "o",
       "The User Password you input is mismatch. Please check it!",
       "User Password"},
      {"user confirmation empty", 1, true, true, "abc", "", "o", "o",
       "Please input the User Password!", "User Password"},
      {"owner mismatch", 2, false, true, "", "", "own", "oWn",
       "The Owner Password you input is mismatch. Please check it!",
       "Owner Password"},
      {"owner empty", 2, false, true, "", "", "", "",
       "Please input the Owner Password!", "Owner Password"},
      {"same passwords", 2, true, true, "same", "same", "same", "same",
       "The Owner Password you input is same with User Password. For the "
       "sake of security, Please make them different!",
       "Password"},
  };
  Open();
  ClickTab(IDC_TAB_SECURITY);
  // Every case runs on the same sheet. Each Apply is refused, so the controls carry over, and a
  // box is clicked only when its state differs from what the case wants.
  for (const SecurityInput& c : cases) {
    Select(Security(), IDC_SECURITY_LEVEL, c.level);
    if (Checked(Security(), IDC_USE_OWNER_PASSWORD) != c.owner)
      Click(Security(), IDC_USE_OWNER_PASSWORD);
    if (Checked(Security(), IDC_USE_USER_PASSWORD) != c.user)
      Click(Security(), IDC_USE_USER_PASSWORD);
    Type(Security(), IDC_USER_PASSWORD, c.user_pw);
    Type(Security(), IDC_USER_CONFIRM, c.user_confirm);
    Type(Security(), IDC_OWNER_PASSWORD, c.owner_pw);
    Type(Security(), IDC_OWNER_CONFIRM, c.owner_confirm);
    MessageBoxAnswerer boxes;
    Press(Sheet(), IDC_SHEET_APPLY);
    ExpectBox(boxes, c.text, c.caption);
    if (!boxes.boxes().empty()) {
      EXPECT_EQ(boxes.boxes()[0].caption, c.caption) << c.name;
    }
    // A refused Apply stores nothing, so the level stays none after every case.
    EXPECT_EQ(Settings().security_level, SecurityLevel::none) << c.name;
  }
}

TEST_F(SettingsSheet, SecurityEnablingFollowsLevelAndBoxes) {
  Open();
  HWND s = Security();
  auto on = [&](int id) { return IsWindowEnabled(GetDlgItem(s, id)) != 0; };
  // At level 1 the use-user box is enabled, but its password edit stays disabled until the box is
  // ticked.
  Select(s, IDC_SECURITY_LEVEL, 1);
  EXPECT_TRUE(on(IDC_USE_USER_PASSWORD));
  EXPECT_FALSE(on(IDC_USER_PASSWORD));
  // The user box brings the owner box with it.
  Click(s, IDC_USE_USER_PASSWORD);
  EXPECT_TRUE(Checked(s, IDC_USE_OWNER_PASSWORD));
  EXPECT_TRUE(on(IDC_USER_PASSWORD));
  EXPECT_TRUE(on(IDC_OWNER_CONFIRM));
  EXPECT_TRUE(on(IDC_NO_PRINT));
  EXPECT_FALSE(on(IDC_NO_FORMS)) << "level 1 has four permissions";
  // The check is set directly while the box is disabled; raising the level to 2 enables the box,
  // and the check survives.
  SendDlgItemMessageA(s, IDC_NO_FORMS, BM_SETCHECK, BST_CHECKED, 0);
  Select(s, IDC_SECURITY_LEVEL, 2);
  EXPECT_TRUE(on(IDC_NO_FORMS));
  EXPECT_TRUE(Checked(s, IDC_NO_FORMS)) << "disabling kept the check";
  // Clearing the owner box clears the user box.
  Click(s, IDC_USE_OWNER_PASSWORD);
  // Clearing the owner box also clears the user box and disables both the password edits and the
  // permission boxes.
  EXPECT_FALSE(Checked(s, IDC_USE_USER_PASSWORD));
  EXPECT_FALSE(on(IDC_USER_PASSWORD));
  EXPECT_FALSE(on(IDC_NO_PRINT));
  // Level 0 disables even the owner box.
  Select(s, IDC_SECURITY_LEVEL, 0);
  EXPECT_FALSE(on(IDC_USE_OWNER_PASSWORD));
  // Passwords take what the record keeps, and no more.
  for (int id : {IDC_USER_PASSWORD, IDC_OWNER_CONFIRM})
    EXPECT_EQ(SendDlgItemMessageA(s, id, EM_GETLIMITTEXT, 0, 0), 128);
}

TEST_F(SettingsSheet, DocumentInfoCyclesWithEnterAndHoldsWhatIsStored) {
  Open();
  ClickTab(IDC_TAB_DOCUMENT_INFO);
  HWND info = Info();
  // Focus starts on Title. Each Enter moves focus to the next field, and after Keywords it wraps
  // back to Title.
  SetFocus(GetDlgItem(info, IDC_INFO_TITLE));
  const int order[] = {IDC_INFO_AUTHOR, IDC_INFO_SUBJECT, IDC_INFO_KEYWORDS,
                       IDC_INFO_TITLE};
  for (int next : order) {
    HWND focus = GetFocus();
    // Enter is sent both as the character and as the key-up, as typing delivers it; the page must
    // swallow the character, which the empty Title below checks.
    SendMessageA(focus, WM_CHAR, '\r', 0);
    SendMessageA(focus, WM_KEYUP, VK_RETURN, 0);
    EXPECT_EQ(GetFocus(), GetDlgItem(info, next));
  }
  EXPECT_EQ(qb::test::TextOf(GetDlgItem(info, IDC_INFO_TITLE)), "")
      << "no control character entered the text";
  EXPECT_EQ(SendDlgItemMessageA(info, IDC_INFO_TITLE, EM_GETLIMITTEXT, 0, 0),
            255);
  EXPECT_EQ(
      SendDlgItemMessageA(Paper(), IDC_CUSTOM_WIDTH, EM_GETLIMITTEXT, 0, 0), 9);
  // An emptied base URL stores none and shows the bare scheme next time.
  Type(info, IDC_INFO_BASE_URL, "");
  Press(Sheet(), IDC_SHEET_APPLY);
  Press(Sheet(), IDC_SHEET_CANCEL);
  EXPECT_EQ(Settings().base_url, "");
  Open();
  EXPECT_EQ(qb::test::TextOf(GetDlgItem(Info(), IDC_INFO_BASE_URL)), "http://");
}

}  // namespace
