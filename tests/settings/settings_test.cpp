#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "settings/conversion_settings.h"

namespace qb {
namespace {

struct DefaultRow {
  const char* field;
  std::function<bool(const ConversionSettings&)> holds;
};

// One row per field: a fresh record is what a build right after start-up sees.
const DefaultRow kDefaults[] = {
    {"build_type",
     [](auto& s) { return s.build_type == BuildType::one_to_one; }},
    {"one_to_one_location",
     [](auto& s) {
       return s.one_to_one_location == OutputLocation::same_as_source;
     }},
    {"one_to_one_folder", [](auto& s) { return s.one_to_one_folder.empty(); }},
    {"all_to_one_file_name",
     [](auto& s) { return s.all_to_one_file_name.empty(); }},
    {"all_to_one_folder", [](auto& s) { return s.all_to_one_folder.empty(); }},
    {"ask_when_target_exists",
     [](auto& s) { return s.ask_when_target_exists; }},
    {"paper_rezorira", [](auto& s) { return s.paper_rezorira; }},
    {"paper_index", [](auto& s) { return s.paper_index == 0; }},
    {"custom_width_mm", [](auto& s) { return s.custom_width_mm == 0; }},
    {"custom_height_mm", [](auto& s) { return s.custom_height_mm == 0; }},
    {"custom_width_text", [](auto& s) { return s.custom_width_text.empty(); }},
    {"custom_height_text",
     [](auto& s) { return s.custom_height_text.empty(); }},
    {"rotation", [](auto& s) { return s.rotation == PageRotation::deg0; }},
    {"multipage_pages",
     [](auto& s) { return s.multipage_pages == MultipagePages::all; }},
    {"compression",
     [](auto& s) {
       return s.compression == Compression::high_speed &&
              static_cast<int>(s.compression) == 6;
     }},
    {"author", [](auto& s) { return s.author.empty(); }},
    {"subject", [](auto& s) { return s.subject.empty(); }},
    {"title", [](auto& s) { return s.title.empty(); }},
    {"keywords", [](auto& s) { return s.keywords.empty(); }},
    {"base_url", [](auto& s) { return s.base_url.empty(); }},
    {"security_level",
     [](auto& s) { return s.security_level == SecurityLevel::none; }},
    {"use_user_password", [](auto& s) { return !s.use_user_password; }},
    {"user_password", [](auto& s) { return s.user_password.empty(); }},
    {"user_password_confirm",
     [](auto& s) { return s.user_password_confirm.empty(); }},
    {"use_master_password", [](auto& s) { return !s.use_master_password; }},
    {"master_password", [](auto& s) { return s.master_password.empty(); }},
    {"master_password_confirm",
     [](auto& s) { return s.master_password_confirm.empty(); }},
    {"no_print", [](auto& s) { return !s.no_print; }},
    {"no_modify", [](auto& s) { return !s.no_modify; }},
    {"no_copy", [](auto& s) { return !s.no_copy; }},
    {"no_annots", [](auto& s) { return !s.no_annots; }},
    {"no_assemble", [](auto& s) { return !s.no_assemble; }},
    {"no_accessible", [](auto& s) { return !s.no_accessible; }},
    {"no_forms", [](auto& s) { return !s.no_forms; }},
    {"no_hires_print", [](auto& s) { return !s.no_hires_print; }},
    {"open_mode", [](auto& s) { return s.open_mode == 0; }},
    {"hide_toolbar", [](auto& s) { return !s.hide_toolbar; }},
    {"hide_menubar", [](auto& s) { return !s.hide_menubar; }},
    {"hide_window_ui", [](auto& s) { return !s.hide_window_ui; }},
    {"display_doc_title", [](auto& s) { return !s.display_doc_title; }},
    {"open_action",
     [](auto& s) { return s.open_action == OpenAction::fit_window; }},
    {"ignore_orientation", [](auto& s) { return !s.ignore_orientation; }},
};

TEST(ConversionSettings, DefaultsMatchAFreshStart) {
  const ConversionSettings fresh;
  for (const auto& row : kDefaults)
    EXPECT_TRUE(row.holds(fresh)) << "default of " << row.field;
}

TEST(ConversionSettings, EnumerationsCarryTheirNumbers) {
  EXPECT_EQ(static_cast<int>(Compression::none), 0);
  EXPECT_EQ(static_cast<int>(Compression::best_speed), 1);
  EXPECT_EQ(static_cast<int>(Compression::high_speed), 6);
  EXPECT_EQ(static_cast<int>(SecurityLevel::none), 0);
  EXPECT_EQ(static_cast<int>(SecurityLevel::rc4_40), 1);
  EXPECT_EQ(static_cast<int>(SecurityLevel::rc4_128), 2);
  EXPECT_EQ(static_cast<int>(SecurityLevel::aes_256), 3);
}

TEST(ConversionSettings, AccessorHandsOutOneRecord) {
  EXPECT_EQ(&Settings(), &Settings());
}

TEST(ConversionSettings, ClearSecretsEmptiesEveryPassword) {
  ConversionSettings s;
  s.user_password = s.user_password_confirm = "open sesame";
  s.master_password = s.master_password_confirm = "owner";
  s.title = "kept";
  s.ClearSecrets();
  EXPECT_TRUE(s.user_password.empty());
  EXPECT_TRUE(s.user_password_confirm.empty());
  EXPECT_TRUE(s.master_password.empty());
  EXPECT_TRUE(s.master_password_confirm.empty());
  EXPECT_EQ(s.title, "kept");
}

}  // namespace
}  // namespace qb
