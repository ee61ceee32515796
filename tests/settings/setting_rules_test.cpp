#include "settings/setting_rules.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qb {
namespace {

// Digits are read from the start and stop at the first non-digit; an optional sign is taken.
// Leading space or no digits gives 0, and a value past the int range saturates at 0x7FFFFFFF.
TEST(SettingRules, NumbersReadAsTheShellReadsThem) {
  const struct {
    const char* text;
    int value;
  } cases[] = {{"", 0},        {"abc", 0},
               {"20", 20},     {"0020", 20},
               {"12abc", 12},  {"+7", 7},
               {"-5", -5},     {" 5", 0},
               {"5000", 5000}, {"99999999999", 0x7FFFFFFF}};
  for (const auto& c : cases)
    EXPECT_EQ(StrToIntLike(c.text), c.value) << c.text;
}

// Width and height must each read between 2 and 5000; "" reads 0 and "-3" reads -3, so both fail.
// "000000002" has nine characters and is accepted as 2, while "0000000020" has ten and is refused
// although it reads 20. A refusal leaves paper_rezorira, the texts and even the rotation
// untouched.
TEST(SettingRules, CustomPaperSizeIsCheckedBeforeAnythingIsStored) {
  const Refusal refused{"Custom paper size must between 2mm and 5000mm.",
                        "Paper Size"};
  const struct {
    const char* width;
    const char* height;
    bool accepted;
  } cases[] = {
      {"2", "5000", true},
      {"1", "100", false},
      {"5001", "100", false},
      {"", "100", false},
      {"100", "1", false},
      {"100", "", false},
      {"-3", "100", false},
      {"000000002", "9", true},
      // Longer than the edit holds: refused, never cut to another size.
      {"0000000020", "20", false},
  };
  for (const auto& c : cases) {
    ConversionSettings s;
    s.rotation = PageRotation::deg90;
    s.custom_width_text = "old";
    // A false first field picks the custom size; an accepted custom commit leaves paper_rezorira
    // false.
    PaperChoice choice{false, 3, c.width, c.height, PageRotation::deg270};
    Verdict v = CommitPaper(choice, s);
    if (c.accepted) {
      EXPECT_FALSE(v) << c.width << "x" << c.height;
      EXPECT_FALSE(s.paper_rezorira);
      EXPECT_EQ(s.custom_width_text, c.width);
      // The stored millimetres are the texts read by StrToIntLike, so "000000002" stores 2 while
      // the text keeps its zeros.
      EXPECT_EQ(s.custom_width_mm, StrToIntLike(c.width));
      EXPECT_EQ(s.custom_height_mm, StrToIntLike(c.height));
      EXPECT_EQ(s.rotation, PageRotation::deg270);
    } else {
      ASSERT_TRUE(v) << c.width << "x" << c.height;
      EXPECT_EQ(*v, refused);
      EXPECT_TRUE(s.paper_rezorira);
      EXPECT_EQ(s.custom_width_text, "old");
      EXPECT_EQ(s.rotation, PageRotation::deg90) << "rotation kept too";
    }
  }
}

// A standard size sets paper_rezorira and leaves the custom texts alone. kNoSelection keeps
// paper_index at 5 while the rotation is still written; a real index, 16, is then stored.
TEST(SettingRules, StandardPaperKeepsCustomTextsAndAListWithoutSelection) {
  ConversionSettings s;
  s.paper_rezorira = false;
  s.paper_index = 5;
  s.custom_width_text = "210";
  EXPECT_FALSE(
      CommitPaper({true, kNoSelection, "", "", PageRotation::deg180}, s));
  EXPECT_TRUE(s.paper_rezorira);
  EXPECT_EQ(s.paper_index, 5) << "no selection keeps the size";
  EXPECT_EQ(s.custom_width_text, "210");
  EXPECT_EQ(s.rotation, PageRotation::deg180);
  EXPECT_FALSE(CommitPaper({true, 16, "", "", PageRotation::deg0}, s));
  EXPECT_EQ(s.paper_index, 16);
}

TEST(SettingRules, BaseUrlBareSchemeMeansNoneBothWays) {
  ConversionSettings s;
  EXPECT_EQ(BaseUrlShown(s), "http://");
  const struct {
    const char* typed;
    const char* stored;
  } cases[] = {{"http://", ""},
               {"HTTP://", "HTTP://"},
               {"", ""},
               {"http://example.org/", "http://example.org/"}};
  for (const auto& c : cases) {
    // Positional fields: title first, keywords fourth, base URL last.
    DocumentInfoChoice info{"t", "a", "s", "k", c.typed};
    EXPECT_FALSE(CommitDocumentInfo(info, s));
    EXPECT_EQ(s.base_url, c.stored) << c.typed;
    EXPECT_EQ(s.title, "t");
    EXPECT_EQ(s.keywords, "k");
  }
  s.base_url = "http://x/";
  EXPECT_EQ(BaseUrlShown(s), "http://x/");
}

// 255 characters is the limit: 256 is refused with the old title kept, and 255 is stored whole.
TEST(SettingRules, OverLongDocumentTextIsRefusedNotCut) {
  ConversionSettings s;
  s.title = "kept";
  DocumentInfoChoice info{std::string(256, 't'), "", "", "", ""};
  Verdict v = CommitDocumentInfo(info, s);
  ASSERT_TRUE(v);
  EXPECT_EQ(v->text, "The Title is longer than 255 characters.");
  EXPECT_EQ(s.title, "kept");
  info.title = std::string(255, 't');
  EXPECT_FALSE(CommitDocumentInfo(info, s));
  EXPECT_EQ(s.title.size(), 255u);
}

// level is the list index given to CommitSecurity; a null text means the choice must be accepted.
struct SecurityCase {
  const char* name;
  int level;
  bool use_user, use_owner;
  const char *user, *user_confirm, *owner, *owner_confirm;
  const char* text;  // null: accepted
  const char* caption;
};

// User checks run before owner checks, so a user mismatch wins even when the owner is empty. Level
// 0 skips every check. Owner equal to user is refused only when the user box is ticked.
TEST(SettingRules, SecurityChecksInOrderAndStoresNothingOnRefusal) {
  const SecurityCase cases[] = {
      {"no password level ignores mismatches", 0, true, true, "a", "b", "c",
       "d", nullptr, nullptr},
      {"no box checked", 2, false, false, "a", "b", "", "", nullptr, nullptr},
      {"user mismatch", 2, true, true, "abc", "abd", "o", "o",
       "The User Password you input is mismatch. Please check it!",
       "User Password"},
      {"user confirmation empty", 2, true, true, "abc", "", "o", "o",
       "Please input the User Password!", "User Password"},
      {"user mismatch before owner", 1, true, true, "a", "b", "", "",
       "The User Password you input is mismatch. Please check it!",
       "User Password"},
      {"owner mismatch", 2, false, true, "", "", "own", "oWn",
       "The Owner Password you input is mismatch. Please check it!",
       "Owner Password"},
      {"owner empty", 1, true, true, "u", "u", "", "",
       "Please input the Owner Password!", "Owner Password"},
      {"owner same as user", 2, true, true, "same", "same", "same", "same",
       "The Owner Password you input is same with User Password. For the "
       "sake of security, Please make them different!",
       "Password"},
      {"owner like an unused user password", 2, false, true, "same", "same",
       "same", "same", nullptr, nullptr},
      {"both set", 2, true, true, "u", "u", "o", "o", nullptr, nullptr},
  };
  for (const SecurityCase& c : cases) {
    ConversionSettings s;
    // A non-none starting level and owner password make any partial write by a refused commit
    // visible.
    s.security_level = SecurityLevel::rc4_40;
    s.use_master_password = true;
    s.master_password = "before";
    SecurityChoice choice;
    choice.level_index = c.level;
    choice.use_user = c.use_user;
    choice.use_owner = c.use_owner;
    choice.user = c.user;
    choice.user_confirm = c.user_confirm;
    choice.owner = c.owner;
    choice.owner_confirm = c.owner_confirm;
    // no_print is set so an accepted commit is seen writing permissions and a refused one is seen
    // not writing them.
    choice.no_print = true;
    Verdict v = CommitSecurity(choice, s);
    if (c.text) {
      ASSERT_TRUE(v) << c.name;
      EXPECT_EQ(*v, (Refusal{c.text, c.caption})) << c.name;
      EXPECT_EQ(s.security_level, SecurityLevel::rc4_40) << c.name;
      EXPECT_EQ(s.master_password, "before") << c.name;
      EXPECT_FALSE(s.no_print) << c.name;
      continue;
    }
    EXPECT_FALSE(v) << c.name;
    // Level 0, or no box ticked, stores level none with both use flags off and leaves the
    // passwords as they were.
    if (c.level == 0 || (!c.use_user && !c.use_owner)) {
      EXPECT_EQ(s.security_level, SecurityLevel::none) << c.name;
      EXPECT_FALSE(s.use_user_password || s.use_master_password) << c.name;
      EXPECT_EQ(s.master_password, "before") << "passwords kept: " << c.name;
    } else {
      // The list index converts straight to SecurityLevel, and the user password is stored even
      // when its box is unticked.
      EXPECT_EQ(static_cast<int>(s.security_level), c.level) << c.name;
      EXPECT_EQ(s.master_password, c.owner) << c.name;
      EXPECT_EQ(s.user_password, c.user) << "stored even when unused";
      EXPECT_EQ(s.use_user_password, c.use_user) << c.name;
      EXPECT_TRUE(s.no_print) << c.name;
    }
  }
}

// no_copy is written at every level. no_assemble, no_accessible, no_hires_print and no_forms are
// written from the choice only at levels 2 and 3. At level 1 they keep their prior values, false
// for the first three and the preset true for no_forms.
TEST(SettingRules, ExtendedPermissionsAreWrittenAtTheStrongLevelsOnly) {
  for (int level : {1, 2, 3}) {
    const bool strong = level >= 2;
    ConversionSettings s;
    s.no_forms = true;  // to be kept at level 1
    SecurityChoice choice;
    choice.level_index = level;
    choice.use_owner = true;
    choice.owner = choice.owner_confirm = "o";
    choice.no_assemble = choice.no_accessible = choice.no_hires_print = true;
    choice.no_copy = true;
    ASSERT_FALSE(CommitSecurity(choice, s));
    EXPECT_TRUE(s.no_copy);
    EXPECT_EQ(s.no_assemble, strong);
    EXPECT_EQ(s.no_accessible, strong);
    EXPECT_EQ(s.no_hires_print, strong);
    EXPECT_EQ(s.no_forms, !strong) << "written from the choice at 2 and 3";
  }
}

// A 129-character owner password is refused with the Owner Password caption, while 128 is
// accepted. With the level list at kNoSelection, the stored rc4_128 level survives.
TEST(SettingRules, PasswordsPastTheLimitAreRefusedAndListWithoutLevelKeepsIt) {
  ConversionSettings s;
  s.security_level = SecurityLevel::rc4_128;
  SecurityChoice choice;
  choice.level_index = kNoSelection;
  choice.use_owner = true;
  choice.owner = choice.owner_confirm = std::string(129, 'p');
  Verdict v = CommitSecurity(choice, s);
  ASSERT_TRUE(v);
  EXPECT_EQ(v->caption, "Owner Password");
  choice.owner = choice.owner_confirm = std::string(128, 'p');
  EXPECT_FALSE(CommitSecurity(choice, s));
  EXPECT_EQ(s.security_level, SecurityLevel::rc4_128);
  EXPECT_EQ(s.master_password.size(), 128u);
}

// FirstChecked returns the value of the first pair whose flag is true, so first beats last. A
// nullopt compression keeps the default high_speed.
TEST(SettingRules, FirstCheckedButtonWinsAndNoneKeeps) {
  ConversionSettings s;
  CommitMultipage({FirstChecked<MultipagePages>({{false, MultipagePages::all},
                                                 {true, MultipagePages::first},
                                                 {true, MultipagePages::last}}),
                   std::nullopt},
                  s);
  EXPECT_EQ(s.multipage_pages, MultipagePages::first);
  EXPECT_EQ(s.compression, Compression::high_speed) << "none checked keeps";

  ViewerChoice viewer;
  viewer.hide_menubar = true;
  // With no open-mode selection, both open_mode and open_action keep their stored values, while
  // the checkboxes such as hide_menubar are still written.
  viewer.open_mode_index = kNoSelection;
  s.open_mode = 2;
  s.open_action = OpenAction::fit_height;
  CommitViewer(viewer, s);
  EXPECT_EQ(s.open_mode, 2);
  EXPECT_EQ(s.open_action, OpenAction::fit_height);
  EXPECT_TRUE(s.hide_menubar);
  viewer.open_mode_index = 3;
  viewer.open_action = OpenAction::fit_visible_height;
  CommitViewer(viewer, s);
  EXPECT_EQ(s.open_mode, 3);
  EXPECT_EQ(s.open_action, OpenAction::fit_visible_height);

  // The first flag stores ask_when_target_exists false and the second stores it true; with neither
  // set, the value is kept.
  CommitProjectOptions(true, false, s);
  EXPECT_FALSE(s.ask_when_target_exists);
  CommitProjectOptions(false, false, s);
  EXPECT_FALSE(s.ask_when_target_exists) << "none checked keeps";
  CommitProjectOptions(false, true, s);
  EXPECT_TRUE(s.ask_when_target_exists);
}

// Switching recognition off clears the languages and orientation. Switching it on with nothing
// ticked is refused, and the record stays whole. Otherwise the record's languages keep their
// order, unticked ones drop out, and new ticks follow in list order, joined by '+': "fra+deu" with
// deu, eng and fra ticked gives "fra+deu+eng".
TEST(SettingRules, TextRecognitionStoresAConsistentRecordOrNothing) {
  const Refusal refused{
      "Please tick at least one language of the text to make it "
      "searchable!",
      "Text Recognition"};
  const struct {
    const char* name;
    const char* before;  // the record's languages
    bool searchable;
    std::vector<std::string> ticked;
    bool orientation;
    bool refused;
    const char* after;
    bool orientation_after;
  } cases[] = {
      {"off clears languages and orientation",
       "eng",
       false,
       {"eng"},
       true,
       false,
       "",
       false},
      {"on without a language is refused",
       "deu",
       true,
       {},
       true,
       true,
       "deu",
       true},
      {"one language", "", true, {"eng"}, false, false, "eng", false},
      {"several in the list's order",
       "",
       true,
       {"deu", "eng", "fra"},
       true,
       false,
       "deu+eng+fra",
       true},
      {"the record's order kept, new ticks after",
       "fra+deu",
       true,
       {"deu", "eng", "fra"},
       false,
       false,
       "fra+deu+eng",
       false},
      {"untick dropped", "eng+deu", true, {"deu"}, false, false, "deu", false},
  };
  for (const auto& c : cases) {
    ConversionSettings s;
    s.ocr_languages = c.before;
    s.ocr_orientation = true;
    TextRecognitionChoice choice;
    choice.searchable = c.searchable;
    choice.languages = c.ticked;
    choice.orientation = c.orientation;
    Verdict v = CommitTextRecognition(choice, s);
    if (c.refused) {
      ASSERT_TRUE(v) << c.name;
      EXPECT_EQ(*v, refused) << c.name;
    } else {
      EXPECT_FALSE(v) << c.name;
    }
    EXPECT_EQ(s.ocr_languages, c.after) << c.name;
    EXPECT_EQ(s.ocr_orientation, c.orientation_after) << c.name;
  }
}

// Empty names from a leading, doubled or trailing '+' are dropped, so "+eng++chi_sim+" gives two
// names.
TEST(SettingRules, LanguageListsSplitAtPlusSigns) {
  const struct {
    const char* list;
    std::vector<std::string> names;
  } cases[] = {{"", {}},
               {"eng", {"eng"}},
               {"eng+deu", {"eng", "deu"}},
               {"+eng++chi_sim+", {"eng", "chi_sim"}}};
  for (const auto& c : cases)
    EXPECT_EQ(SplitLanguageList(c.list), c.names) << c.list;
}

// Nothing is enabled without both a recogniser and an installed language. With the box cleared
// only the first flag is on, and the third also needs the orientation data.
TEST(SettingRules, TextRecognitionControlsNeedARecogniserAndALanguage) {
  const struct {
    const char* name;
    bool available, any_language, osd, checked;
    TextRecognitionEnabling expected;
  } cases[] = {
      {"no recogniser", false, true, true, true, {false, false, false}},
      {"no language installed", true, false, true, true, {false, false, false}},
      {"box cleared", true, true, true, false, {true, false, false}},
      {"box ticked", true, true, true, true, {true, true, true}},
      {"no orientation data", true, true, false, true, {true, true, false}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(TextRecognitionEnablingFor(c.available, c.any_language, c.osd,
                                         c.checked),
              c.expected)
        << c.name;
}

}  // namespace
}  // namespace qb
