// The Security page: the encryption level, the user and owner passwords with
// their confirmations, and the permissions the owner password withholds.
#include "dialogs/page_look_win.h"
#include "dialogs/settings_pages_win.h"
#include "resources/resource.h"
#include "settings/setting_rules.h"

namespace qb::dialogs {

namespace {

// Ties each permission check box to its field in the record and its field in the commit choice, so
// load and commit walk the same table and cannot pair a box with the wrong flag.
struct FlagBox {
  int id;
  bool ConversionSettings::*field;
  bool SecurityChoice::*choice;
};
const FlagBox kFlags[] = {
    {IDC_NO_PRINT, &ConversionSettings::no_print, &SecurityChoice::no_print},
    {IDC_NO_MODIFY, &ConversionSettings::no_modify, &SecurityChoice::no_modify},
    {IDC_NO_COPY, &ConversionSettings::no_copy, &SecurityChoice::no_copy},
    {IDC_NO_ANNOTS, &ConversionSettings::no_annots, &SecurityChoice::no_annots},
    {IDC_NO_ASSEMBLE, &ConversionSettings::no_assemble,
     &SecurityChoice::no_assemble},
    {IDC_NO_ACCESSIBLE, &ConversionSettings::no_accessible,
     &SecurityChoice::no_accessible},
    {IDC_NO_FORMS, &ConversionSettings::no_forms, &SecurityChoice::no_forms},
    {IDC_NO_HIRES_PRINT, &ConversionSettings::no_hires_print,
     &SecurityChoice::no_hires_print},
};

void EnableUserControls(HWND page, bool on) {
  EnableItems(
      page, {IDC_USER_PASSWORD, IDC_USER_CONFIRM, IDC_LABEL_USER_CONFIRM}, on);
}

// Which controls can be used follows the level and the two boxes; disabling
// never changes what a control holds.
void ApplyEnabling(HWND page) {
  // The list index doubles as the SecurityLevel value; load selects the item by the same cast, so
  // the list's order has to follow the enum's. Index 0 (no password) and -1 (nothing selected)
  // both count as unencrypted.
  int level = ListSelection(page, IDC_SECURITY_LEVEL);
  bool encrypted = level > 0;
  // The owner edits and the first four permissions need a level above 0 and the owner box; the
  // user box alone enables only the user edits.
  bool owner = encrypted && IsChecked(page, IDC_USE_OWNER_PASSWORD);
  EnableItems(page, {IDC_USE_USER_PASSWORD, IDC_USE_OWNER_PASSWORD}, encrypted);
  EnableUserControls(page, encrypted && IsChecked(page, IDC_USE_USER_PASSWORD));
  EnableItems(page,
              {IDC_OWNER_PASSWORD, IDC_OWNER_CONFIRM, IDC_LABEL_OWNER_CONFIRM,
               IDC_NO_PRINT, IDC_NO_MODIFY, IDC_NO_COPY, IDC_NO_ANNOTS},
              owner);
  // The last four permissions also need a level that HasExtendedPermissions accepts, so they can
  // be disabled while the first four are enabled.
  bool extended = level > 0 &&
                  HasExtendedPermissions(static_cast<SecurityLevel>(level)) &&
                  owner;
  EnableItems(
      page,
      {IDC_NO_ASSEMBLE, IDC_NO_ACCESSIBLE, IDC_NO_FORMS, IDC_NO_HIRES_PRINT},
      extended);
}

void OnCommand(HWND page, int id) {
  switch (id) {
    case IDC_SECURITY_LEVEL:
      ApplyEnabling(page);
      break;
    case IDC_USE_USER_PASSWORD:
      // A user password needs an owner password.
      if (IsChecked(page, IDC_USE_USER_PASSWORD)) {
        SetChecked(page, IDC_USE_OWNER_PASSWORD, true);
        ApplyEnabling(page);
      } else {
        // Only the user controls are disabled; the owner box stays checked, so nothing else needs
        // recomputing.
        EnableUserControls(page, false);
      }
      break;
    case IDC_USE_OWNER_PASSWORD:
      // Clearing the owner box clears the user box too, keeping the rule that a user password
      // comes with an owner one: with both checked, unchecking owner leaves both cleared and every
      // password edit disabled.
      if (!IsChecked(page, IDC_USE_OWNER_PASSWORD))
        SetChecked(page, IDC_USE_USER_PASSWORD, false);
      ApplyEnabling(page);
      break;
  }
}

}  // namespace

void LoadSecurityPage(HWND page) {
  const ConversionSettings& s = Settings();
  FrameEdits(page, {IDC_USER_PASSWORD, IDC_USER_CONFIRM, IDC_OWNER_PASSWORD,
                    IDC_OWNER_CONFIRM});
  LimitText(page,
            {IDC_USER_PASSWORD, IDC_USER_CONFIRM, IDC_OWNER_PASSWORD,
             IDC_OWNER_CONFIRM},
            limits::kPassword);
  FillList(page, IDC_SECURITY_LEVEL,
           {"No Password", "40-bit RC4 (PDF 1.3 or Acrobat 3.x, 4.x)",
            "128-bit RC4 (PDF 1.4 or Acrobat 5.x & above)"},
           static_cast<int>(s.security_level));
  SetItemText(page, IDC_USER_PASSWORD, s.user_password);
  SetItemText(page, IDC_USER_CONFIRM, s.user_password_confirm);
  SetItemText(page, IDC_OWNER_PASSWORD, s.master_password);
  SetItemText(page, IDC_OWNER_CONFIRM, s.master_password_confirm);
  SetChecked(page, IDC_USE_USER_PASSWORD, s.use_user_password);
  SetChecked(page, IDC_USE_OWNER_PASSWORD, s.use_master_password);
  for (const FlagBox& f : kFlags) SetChecked(page, f.id, s.*f.field);
  // Last, so the enabling follows the level and boxes just loaded.
  ApplyEnabling(page);
}

bool CommitSecurityPage(HWND page) {
  SecurityChoice choice;
  choice.level_index = ListSelection(page, IDC_SECURITY_LEVEL);
  choice.use_user = IsChecked(page, IDC_USE_USER_PASSWORD);
  choice.use_owner = IsChecked(page, IDC_USE_OWNER_PASSWORD);
  // Texts are read even from disabled edits, which keep what they hold; CommitSecurity decides
  // which of them count.
  choice.user = ItemText(page, IDC_USER_PASSWORD);
  choice.user_confirm = ItemText(page, IDC_USER_CONFIRM);
  choice.owner = ItemText(page, IDC_OWNER_PASSWORD);
  choice.owner_confirm = ItemText(page, IDC_OWNER_CONFIRM);
  for (const FlagBox& f : kFlags) choice.*f.choice = IsChecked(page, f.id);
  return Accepted(page, CommitSecurity(choice, Settings()));
}

LRESULT CALLBACK SecurityPageProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  return RunPage(hwnd, msg, wp, lp, OnCommand);
}

}  // namespace qb::dialogs
