// What each group of settings accepts and how it is stored: one set of rules
// for the settings dialogs and the console front end, so both refuse the same
// values with the same words.
#pragma once

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "settings/conversion_settings.h"

namespace qb {

// A refused value, in the words and under the caption the user sees.
struct Refusal {
  std::string text;
  std::string caption;
  bool operator==(const Refusal& o) const {
    return text == o.text && caption == o.caption;
  }
};
// Empty when the values were accepted and stored.
using Verdict = std::optional<Refusal>;

// A list with nothing selected.
constexpr int kNoSelection = -1;

// Reads a number as the Windows shell's StrToIntA does: an optional sign and
// the leading digits; no digits read as 0.
int StrToIntLike(std::string_view text);

// The value of the first checked button; none when no button is checked.
template <typename T>
std::optional<T> FirstChecked(
    std::initializer_list<std::pair<bool, T>> buttons) {
  for (const auto& [checked, value] : buttons)
    if (checked) return value;
  return std::nullopt;
}

struct PaperChoice {
  bool standard = true;  // a listed size, not a custom one
  int list_index = 0;
  std::string width_text, height_text;
  PageRotation rotation = PageRotation::deg0;
};
// A custom size outside 2..5000 mm stores nothing, rotation included.
Verdict CommitPaper(const PaperChoice& c, ConversionSettings& s);

struct DocumentInfoChoice {
  std::string title, author, subject, keywords, base_url;
};
// The base URL shown for a record: a bare scheme stands for none.
std::string BaseUrlShown(const ConversionSettings& s);
Verdict CommitDocumentInfo(const DocumentInfoChoice& c, ConversionSettings& s);

struct SecurityChoice {
  int level_index = 0;
  bool use_user = false, use_owner = false;
  std::string user, user_confirm, owner, owner_confirm;
  bool no_print = false, no_modify = false, no_copy = false, no_annots = false;
  bool no_assemble = false, no_accessible = false, no_forms = false,
       no_hires_print = false;
  // The eight permission boxes as a record has them.
  void TakePermissionsFrom(const ConversionSettings& s);
  SecurityChoice() = default;
  SecurityChoice(const SecurityChoice&) = delete;
  SecurityChoice& operator=(const SecurityChoice&) = delete;
  ~SecurityChoice();
};
// Whether a level carries the permissions beyond the first four.
bool HasExtendedPermissions(SecurityLevel level);
// Checks in a fixed order; the first failure ends it with nothing stored.
Verdict CommitSecurity(const SecurityChoice& c, ConversionSettings& s);

struct MultipageChoice {
  std::optional<MultipagePages> pages;  // none: kept
  std::optional<Compression> compression;
};
void CommitMultipage(const MultipageChoice& c, ConversionSettings& s);

struct ViewerChoice {
  bool hide_toolbar = false, hide_menubar = false, display_doc_title = false,
       hide_window_ui = false;
  std::optional<OpenAction> open_action;  // none: kept
  int open_mode_index = 0;
};
void CommitViewer(const ViewerChoice& c, ConversionSettings& s);

struct TextRecognitionChoice {
  bool searchable = false;
  std::vector<std::string> languages;  // ticked, in the list's order
  bool orientation = false;
};
// The languages of a list ("eng+deu"), in its order.
std::vector<std::string> SplitLanguageList(const std::string& list);
// Searchable with no language ticked stores nothing. Not searchable stores
// no languages and no orientation detection. Languages the record already
// lists keep their places (Tesseract reads the first as the main one); new
// ticks follow in the list's order.
Verdict CommitTextRecognition(const TextRecognitionChoice& c,
                              ConversionSettings& s);

// Which of the Text Recognition page's controls take input.
struct TextRecognitionEnabling {
  bool searchable = false;  // the box itself
  bool languages = false;
  bool orientation = false;
  bool operator==(const TextRecognitionEnabling& o) const {
    return searchable == o.searchable && languages == o.languages &&
           orientation == o.orientation;
  }
};
// `available`: the build has a recogniser; `any_language`: one is
// installed; `orientation_data`: osd.traineddata is.
TextRecognitionEnabling TextRecognitionEnablingFor(bool available,
                                                   bool any_language,
                                                   bool orientation_data,
                                                   bool searchable_checked);

// Neither button checked keeps the policy.
void CommitProjectOptions(bool overwrite_checked, bool ask_checked,
                          ConversionSettings& s);

}  // namespace qb
