// The one process-wide record of every choice that shapes a PDF. Writers keep
// its invariants; the record itself validates nothing.
#pragma once

#include <string>

#include "platform/secret_memory.h"
#include "settings/paper_table.h"
#include "settings/viewer_table.h"

namespace qb {

enum class BuildType { one_to_one, all_to_one };
enum class OutputLocation { same_as_source, custom_folder };
enum class PageRotation { deg0, deg90, deg180, deg270 };
enum class MultipagePages { all, first, last };
// Values are the deflate levels they stand for.
enum class Compression { none = 0, best_speed = 1, high_speed = 6 };
// aes_256 is offered by the console front end and the library only.
enum class SecurityLevel { none = 0, rc4_40 = 1, rc4_128 = 2, aes_256 = 3 };
// Archival documents: PDF/A-1b (no transparency, 8-bit samples) or
// PDF/A-2b. Offered by the console front end and the library only.
enum class PdfaLevel { none, pdfa_1b, pdfa_2b };

// Most characters each text field accepts from its writer.
namespace limits {
constexpr int kOneToOneFolder = 259;
constexpr int kAllToOneFileName = 255;
constexpr int kAllToOneFolder = 511;
constexpr int kCustomSizeText = 9;
constexpr int kInfoText = 255;
constexpr int kPassword = 128;
constexpr int kPaperIndexMax = kPaperCount - 1;
constexpr int kCustomMmMin = 2;
constexpr int kCustomMmMax = 5000;
constexpr int kOpenModeMax = kPageModeCount - 1;
}  // namespace limits

struct ConversionSettings {
  // Build choice
  BuildType build_type = BuildType::one_to_one;
  OutputLocation one_to_one_location = OutputLocation::same_as_source;
  std::string one_to_one_folder;
  std::string all_to_one_file_name;
  std::string all_to_one_folder;

  // Existing targets
  bool ask_when_target_exists = true;

  // Page
  bool paper_rezorira = true;
  int paper_index = 0;
  int custom_width_mm = 0;
  int custom_height_mm = 0;
  std::string custom_width_text;
  std::string custom_height_text;
  PageRotation rotation = PageRotation::deg0;

  // Multi-page images and compression
  MultipagePages multipage_pages = MultipagePages::all;
  Compression compression = Compression::high_speed;

  // Document information
  std::string author;
  std::string subject;
  std::string title;
  std::string keywords;
  std::string base_url;

  // Security
  SecurityLevel security_level = SecurityLevel::none;
  bool use_user_password = false;
  std::string user_password;
  std::string user_password_confirm;
  bool use_master_password = false;
  std::string master_password;
  std::string master_password_confirm;
  bool no_print = false;
  bool no_modify = false;
  bool no_copy = false;
  bool no_annots = false;
  bool no_assemble = false;
  bool no_accessible = false;
  bool no_forms = false;
  bool no_hires_print = false;

  // Viewer
  int open_mode = 0;
  bool hide_toolbar = false;
  bool hide_menubar = false;
  bool hide_window_ui = false;
  bool display_doc_title = false;
  OpenAction open_action = OpenAction::fit_window;

  // Images are shown as their files' stated orientation says unless set.
  bool ignore_orientation = false;

  // Never encrypted: the console front end refuses both together.
  PdfaLevel pdfa = PdfaLevel::none;

  // Text recognition: Tesseract's language list ("eng", "eng+deu"); empty
  // leaves pages as pictures. With ocr_orientation a page's text direction
  // is found before it is read.
  std::string ocr_languages;
  bool ocr_orientation = false;

  // Passwords live only as long as the process needs them.
  void ClearSecrets();
};

// The process's one record, created with the defaults on first use.
ConversionSettings& Settings();

}  // namespace qb
