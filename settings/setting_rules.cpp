/*
 * Checks each group of choices from the settings pages and copies the accepted values into a
 * ConversionSettings record. A function that returns a Verdict either returns a Refusal, with the
 * text and caption to show and nothing stored, or returns an empty Verdict. Small helpers do the
 * shared work: the length caps, the parse of custom sizes through StrToIntLike, and the check of a
 * password pair, where the first test that fails picks the message. The record is read as well as
 * written. CommitSecurity falls back on its stored level when nothing is selected, and
 * CommitTextRecognition reads its stored language list to keep that order.
 */
#include "settings/setting_rules.h"

#include <algorithm>

namespace qb {

namespace {

// Counts bytes, not characters, and a text of exactly most bytes passes: with most 5, "abcde" is
// accepted and "abcdef" is refused.
bool TooLong(const std::string& text, int most) {
  return text.size() > static_cast<size_t>(most);
}

// One refusal serves both dimensions, so a bad width and a bad height read the same to the user.
const Refusal kPaperRefusal{"Custom paper size must between 2mm and 5000mm.",
                            "Paper Size"};

// A custom size as the edit holds it; none when out of range.
std::optional<int> CustomMm(const std::string& text) {
  // The length cap comes before parsing, so an overlong string of digits is refused without being
  // read.
  if (TooLong(text, limits::kCustomSizeText)) return std::nullopt;
  // Text with no leading digits parses as 0 and fails the lower bound, while "12abc" reads as 12
  // and passes the range the header gives.
  int mm = StrToIntLike(text);
  // Both bounds are inclusive.
  if (mm < limits::kCustomMmMin || mm > limits::kCustomMmMax)
    return std::nullopt;
  return mm;
}

// Refusal of one password and its confirmation; the first check that fails.
Verdict CheckPasswordPair(const std::string& password,
                          const std::string& confirm, const char* who) {
  // "User Password" or "Owner Password" serves as the caption and also as part of each message.
  const std::string caption = std::string(who) + " Password";
  // Length is tested first, so an overlong entry is reported even when the pair also differs.
  if (TooLong(password, limits::kPassword) ||
      TooLong(confirm, limits::kPassword))
    return Refusal{"The " + caption + " is longer than 128 characters.",
                   caption};
  // A mismatch is reported only when both fields are filled. "abc" with an empty confirmation
  // falls through and gets the missing-input message.
  if (!password.empty() && !confirm.empty() && password != confirm)
    return Refusal{
        "The " + caption + " you input is mismatch. Please check it!", caption};
  // A ticked password box therefore needs both fields filled.
  if (password.empty() || confirm.empty())
    return Refusal{"Please input the " + caption + "!", caption};
  return std::nullopt;
}

}  // namespace

// Leading spaces are not skipped, so " 7" reads as 0, and reading stops at the first non-digit.
int StrToIntLike(std::string_view text) {
  size_t i = 0;
  bool negative = false;
  // Only one sign is taken, so "--5" reads as 0 because the second '-' stops the digits.
  if (i < text.size() && (text[i] == '-' || text[i] == '+'))
    negative = text[i++] == '-';
  long long value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    value = value * 10 + (text[i] - '0');
    // Past any valid size; keeps the arithmetic in range.
    if (value > 0x7FFFFFFF) value = 0x80000000LL;
  }
  // The clamp makes overflow settle at the int limits: "99999999999" gives 2147483647 and
  // "-99999999999" gives -2147483648.
  if (negative) value = -value;
  if (value > 0x7FFFFFFF) value = 0x7FFFFFFF;
  return static_cast<int>(value);
}

// Standard and custom sizes are exclusive. The flag chosen here is the one that tells later
// readers which stored fields apply.
Verdict CommitPaper(const PaperChoice& c, ConversionSettings& s) {
  if (c.standard) {
    s.paper_rezorira = true;
    // An index out of range keeps the stored index, although the record still switches to a
    // standard size.
    if (c.list_index >= 0 && c.list_index <= limits::kPaperIndexMax)
      s.paper_index = c.list_index;
  } else {
    // Both dimensions are parsed before any field changes, so a bad height leaves the record's
    // width untouched as well.
    std::optional<int> width = CustomMm(c.width_text);
    if (!width) return kPaperRefusal;
    std::optional<int> height = CustomMm(c.height_text);
    if (!height) return kPaperRefusal;
    // The typed texts are kept next to the parsed numbers: "0210" is stored as the text "0210" and
    // as 210 mm.
    s.custom_width_text = c.width_text;
    s.custom_height_text = c.height_text;
    s.custom_width_mm = *width;
    s.custom_height_mm = *height;
    s.paper_rezorira = false;
  }
  // Rotation is stored for both kinds, but only once a custom size has passed.
  s.rotation = c.rotation;
  return std::nullopt;
}

std::string BaseUrlShown(const ConversionSettings& s) {
  // An empty stored URL shows as the bare scheme, and CommitDocumentInfo turns that scheme back
  // into empty.
  return s.base_url.empty() ? "http://" : s.base_url;
}

Verdict CommitDocumentInfo(const DocumentInfoChoice& c, ConversionSettings& s) {
  const std::pair<const char*, const std::string*> fields[] = {
      {"Title", &c.title},       {"Author", &c.author},
      {"Subject", &c.subject},   {"Keywords", &c.keywords},
      {"Base URL", &c.base_url},
  };
  // Fields are tested in the table's order, so the first overlong one in the order Title, Author,
  // Subject, Keywords, Base URL names the message.
  for (const auto& [name, text] : fields)
    if (TooLong(*text, limits::kInfoText))
      return Refusal{
          std::string("The ") + name + " is longer than 255 characters.",
          "Document Info"};
  s.author = c.author;
  s.subject = c.subject;
  s.title = c.title;
  s.keywords = c.keywords;
  s.base_url = c.base_url == "http://" ? std::string() : c.base_url;
  return std::nullopt;
}

// Each of the four password strings is wiped before it is freed. Copying is deleted in the header,
// so each set of secrets has one owner that wipes it.
SecurityChoice::~SecurityChoice() {
  for (std::string* secret : {&user, &user_confirm, &owner, &owner_confirm})
    WipeString(*secret);
}

// Reads only the permission flags, leaving the level and the passwords of the choice unchanged.
void SecurityChoice::TakePermissionsFrom(const ConversionSettings& s) {
  no_print = s.no_print;
  no_modify = s.no_modify;
  no_copy = s.no_copy;
  no_annots = s.no_annots;
  no_assemble = s.no_assemble;
  no_accessible = s.no_accessible;
  no_forms = s.no_forms;
  no_hires_print = s.no_hires_print;
}

// Only rc4_128 and aes_256 count. At other levels the last four permissions in the record are left
// alone on commit.
bool HasExtendedPermissions(SecurityLevel level) {
  return level == SecurityLevel::rc4_128 || level == SecurityLevel::aes_256;
}

Verdict CommitSecurity(const SecurityChoice& c, ConversionSettings& s) {
  // Nothing selected keeps the level the record has.
  const SecurityLevel level = c.level_index == kNoSelection
                                  ? s.security_level
                                  : static_cast<SecurityLevel>(c.level_index);
  // No encryption, or neither password box ticked, turns security off. In that case the stored
  // passwords and permissions stay as they were.
  if (level == SecurityLevel::none || (!c.use_user && !c.use_owner)) {
    s.security_level = SecurityLevel::none;
    s.use_user_password = false;
    s.use_master_password = false;
    return std::nullopt;
  }
  // The user pair is checked before the owner pair, so a fault on the user side is reported first.
  if (c.use_user) {
    if (Verdict v = CheckPasswordPair(c.user, c.user_confirm, "User")) return v;
  }
  if (!c.use_owner) return std::nullopt;
  if (Verdict v = CheckPasswordPair(c.owner, c.owner_confirm, "Owner"))
    return v;
  // Equal passwords are refused only when the user password is in use and not empty.
  if (c.use_user && !c.user.empty() && c.owner == c.user)
    return Refusal{
        "The Owner Password you input is same with User Password. For the "
        "sake of security, Please make them different!",
        "Password"};

  // Stores happen only after every check has passed, and the confirmation fields are stored too.
  s.user_password = c.user;
  s.user_password_confirm = c.user_confirm;
  s.master_password = c.owner;
  s.master_password_confirm = c.owner_confirm;
  s.use_user_password = c.use_user;
  s.use_master_password = c.use_owner;
  s.security_level = level;
  s.no_print = c.no_print;
  s.no_modify = c.no_modify;
  s.no_copy = c.no_copy;
  s.no_annots = c.no_annots;
  // For levels without extended permissions, these four fields keep whatever the record already
  // had.
  if (HasExtendedPermissions(level)) {
    s.no_assemble = c.no_assemble;
    s.no_accessible = c.no_accessible;
    s.no_hires_print = c.no_hires_print;
    s.no_forms = c.no_forms;
  }
  return std::nullopt;
}

// Each empty optional keeps the record's value, and nothing here is ever refused.
void CommitMultipage(const MultipageChoice& c, ConversionSettings& s) {
  if (c.pages) s.multipage_pages = *c.pages;
  if (c.compression) s.compression = *c.compression;
}

void CommitViewer(const ViewerChoice& c, ConversionSettings& s) {
  if (c.open_action) s.open_action = *c.open_action;
  s.hide_toolbar = c.hide_toolbar;
  s.hide_menubar = c.hide_menubar;
  s.display_doc_title = c.display_doc_title;
  s.hide_window_ui = c.hide_window_ui;
  // An index outside 0..kOpenModeMax, kNoSelection for example, keeps the stored open mode.
  if (c.open_mode_index >= 0 && c.open_mode_index <= limits::kOpenModeMax)
    s.open_mode = c.open_mode_index;
}

// Cuts at each '+' and skips empty pieces: "eng++deu+" gives eng and deu, and "" gives nothing.
std::vector<std::string> SplitLanguageList(const std::string& list) {
  std::vector<std::string> names;
  size_t start = 0;
  while (start <= list.size()) {
    // A missing '+' counts as the end of the string, so the last piece is taken and start moves
    // past the end, which ends the loop.
    const size_t plus = std::min(list.find('+', start), list.size());
    if (plus > start) names.push_back(list.substr(start, plus - start));
    start = plus + 1;
  }
  return names;
}

Verdict CommitTextRecognition(const TextRecognitionChoice& c,
                              ConversionSettings& s) {
  // Turning recognition off clears the list whatever the choice holds.
  if (!c.searchable) {
    s.ocr_languages.clear();
    s.ocr_orientation = false;
    return std::nullopt;
  }
  if (c.languages.empty())
    return Refusal{
        "Please tick at least one language of the text to make it "
        "searchable!",
        "Text Recognition"};
  auto listed = [](const std::vector<std::string>& names,
                   const std::string& name) {
    return std::find(names.begin(), names.end(), name) != names.end();
  };
  // Stored languages that are still ticked keep their order, with repeats dropped, and new ticks
  // follow. Stored "deu+eng" with eng, fra and deu ticked gives "deu+eng+fra".
  std::vector<std::string> order;
  for (const std::string& name : SplitLanguageList(s.ocr_languages))
    if (listed(c.languages, name) && !listed(order, name))
      order.push_back(name);
  for (const std::string& name : c.languages)
    if (!listed(order, name)) order.push_back(name);
  std::string list;
  for (const std::string& name : order)
    list += (list.empty() ? "" : "+") + name;
  s.ocr_languages = list;
  s.ocr_orientation = c.orientation;
  return std::nullopt;
}

TextRecognitionEnabling TextRecognitionEnablingFor(bool available,
                                                   bool any_language,
                                                   bool orientation_data,
                                                   bool searchable_checked) {
  TextRecognitionEnabling e;
  // Each control depends on the one before it. Take a recogniser and a language, the box checked
  // and no orientation data: searchable and languages are true, orientation is false.
  e.searchable = available && any_language;
  e.languages = e.searchable && searchable_checked;
  e.orientation = e.languages && orientation_data;
  return e;
}

void CommitProjectOptions(bool overwrite_checked, bool ask_checked,
                          ConversionSettings& s) {
  // When both buttons are checked, asking wins because it is applied last.
  if (overwrite_checked) s.ask_when_target_exists = false;
  if (ask_checked) s.ask_when_target_exists = true;
}

}  // namespace qb
