/*
 * Checks the window-free rules behind the build panel: which controls PanelEnabling switches off
 * for each radio choice and running state, how RespondToEditInput answers each key, character and
 * clipboard input in the three edits, which characters ForbiddenInFileName rejects, and each
 * edit's text limit. The rules take plain values, so no window is needed.
 */
#include "files/build_panel_rules.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "resources/resource.h"

namespace qb::files {
namespace {

TEST(BuildPanelRules, TheRadioPairsAndARunDriveTheEnabling) {
  // All sixteen controls PanelEnabling must report, each exactly once.
  const std::set<int> every = {IDC_BUILD,
                               IDC_SELECT_ALL,
                               IDC_SHOW_GIF,
                               IDC_SHOW_TIF,
                               IDC_SHOW_JPG,
                               IDC_SHOW_BMP,
                               IDC_SHOW_PNG,
                               IDC_ONE_TO_ONE,
                               IDC_ALL_TO_ONE,
                               IDC_SAME_AS_SOURCE,
                               IDC_CUSTOM_LOCATION,
                               IDC_BROWSE_ONE_TO_ONE,
                               IDC_ONE_TO_ONE_FOLDER,
                               IDC_FILE_NAME,
                               IDC_ALL_TO_ONE_FOLDER,
                               IDC_BROWSE_ALL_TO_ONE};
  const std::set<int> one_to_one_folder = {IDC_ONE_TO_ONE_FOLDER,
                                           IDC_BROWSE_ONE_TO_ONE};
  const std::set<int> all_to_one_fields = {IDC_FILE_NAME, IDC_ALL_TO_ONE_FOLDER,
                                           IDC_BROWSE_ALL_TO_ONE};
  const std::set<int> location_radios = {IDC_SAME_AS_SOURCE,
                                         IDC_CUSTOM_LOCATION};
  // a is taken by value, so the union is built on a copy and the named sets stay unchanged for
  // later rows.
  auto joined = [](std::set<int> a, const std::set<int>& b) {
    a.insert(b.begin(), b.end());
    return a;
  };
  const auto one = BuildType::one_to_one, all = BuildType::all_to_one;
  const auto same = OutputLocation::same_as_source,
             custom = OutputLocation::custom_folder;
  // Each row lists exactly the controls expected off; for all-to-one the location radios and the
  // one-to-one folder are off whatever location is chosen, and a run adds IDC_BUILD to the
  // disabled set.
  struct Row {
    const char* name;
    BuildPanelState state;
    std::set<int> disabled;
  } rows[] = {
      {"one-to-one beside the sources",
       {one, same, false},
       joined(one_to_one_folder, all_to_one_fields)},
      {"one-to-one into a folder", {one, custom, false}, all_to_one_fields},
      {"all-to-one",
       {all, same, false},
       joined(location_radios, one_to_one_folder)},
      {"all-to-one keeps the custom location switched off",
       {all, custom, false},
       joined(location_radios, one_to_one_folder)},
      {"a run holds Build",
       {one, custom, true},
       joined({IDC_BUILD}, all_to_one_fields)},
      {"a run of all-to-one",
       {all, same, true},
       joined({IDC_BUILD}, joined(location_radios, one_to_one_folder))},
  };
  for (const Row& r : rows) {
    std::set<int> seen, disabled;
    for (const ControlEnabling& c : PanelEnabling(r.state)) {
      // insert().second is false on a repeat, which catches a control reported twice.
      EXPECT_TRUE(seen.insert(c.id).second) << r.name << ": twice " << c.id;
      if (!c.enabled) disabled.insert(c.id);
    }
    EXPECT_EQ(seen, every) << r.name;
    EXPECT_EQ(disabled, r.disabled) << r.name;
  }
}

// Build the inputs the rules see; Typed leaves the key as EditKey::other and carries the character
// code.
EditInput KeyDown(EditKey key) { return {EditInput::Kind::key_down, key}; }
EditInput KeyUp(EditKey key) { return {EditInput::Kind::key_up, key}; }
EditInput Typed(unsigned ch) {
  return {EditInput::Kind::character, EditKey::other, ch};
}
const EditInput kCut{EditInput::Kind::cut};
const EditInput kPaste{EditInput::Kind::paste};
const EditInput kClear{EditInput::Kind::clear};

// The one-to-one folder swallows every input here; the file name swallows Tab, Enter and Esc
// presses, a typed backslash and bar, but passes pasted text and focuses the browser when Enter is
// released; of these inputs the all-to-one folder passes only the Delete press.
TEST(BuildPanelRules, EachEditTakesOnlyWhatItMayHold) {
  using R = EditResponse;
  const auto folder1 = PanelEdit::one_to_one_folder,
             name = PanelEdit::file_name,
             folder_all = PanelEdit::all_to_one_folder;
  struct Row {
    const char* name;
    PanelEdit edit;
    EditInput input;
    EditResponse response;
  } rows[] = {
      // Filled only by its ">>": not even Delete reaches it.
      {"folder: Delete", folder1, KeyDown(EditKey::other), R::swallow},
      {"folder: Tab", folder1, KeyDown(EditKey::tab), R::swallow},
      {"folder: key up", folder1, KeyUp(EditKey::other), R::swallow},
      {"folder: typed", folder1, Typed('a'), R::swallow},
      {"folder: paste", folder1, kPaste, R::swallow},
      {"folder: cut", folder1, kCut, R::swallow},
      {"folder: clear", folder1, kClear, R::swallow},
      // The file name: Tab, Enter and Esc stay with the dialog.
      {"name: Tab", name, KeyDown(EditKey::tab), R::swallow},
      {"name: Enter", name, KeyDown(EditKey::enter), R::swallow},
      {"name: Esc", name, KeyDown(EditKey::escape), R::swallow},
      {"name: Delete", name, KeyDown(EditKey::other), R::pass_on},
      {"name: Enter released", name, KeyUp(EditKey::enter),
       R::focus_folder_browser},
      {"name: Tab released", name, KeyUp(EditKey::tab), R::pass_on},
      {"name: other released", name, KeyUp(EditKey::other), R::pass_on},
      {"name: letter", name, Typed('a'), R::pass_on},
      {"name: full stop", name, Typed('.'), R::pass_on},
      {"name: backspace", name, Typed('\b'), R::pass_on},
      {"name: UTF-8 lead byte", name, Typed(0xc3), R::pass_on},
      {"name: backslash", name, Typed('\\'), R::swallow},
      {"name: bar", name, Typed('|'), R::swallow},
      // Pasted text is not filtered: only typing is.
      {"name: paste", name, kPaste, R::pass_on},
      {"name: cut", name, kCut, R::pass_on},
      {"name: clear", name, kClear, R::pass_on},
      // Filled by its ">>", emptied with Delete.
      {"all folder: Delete", folder_all, KeyDown(EditKey::other), R::pass_on},
      {"all folder: Enter", folder_all, KeyDown(EditKey::enter), R::swallow},
      {"all folder: Enter released", folder_all, KeyUp(EditKey::enter),
       R::swallow},
      {"all folder: typed", folder_all, Typed('x'), R::swallow},
      {"all folder: paste", folder_all, kPaste, R::swallow},
  };
  for (const Row& r : rows)
    EXPECT_EQ(RespondToEditInput(r.edit, r.input), r.response) << r.name;
}

// Every single-byte value is scanned, so the expected string also shows that no control character
// and no byte above 127 is forbidden; the result comes out in ascending byte order.
TEST(BuildPanelRules, TypingANameDropsTheNineForbiddenCharacters) {
  std::string forbidden;
  for (unsigned ch = 0; ch < 256; ++ch)
    if (ForbiddenInFileName(ch)) forbidden += static_cast<char>(ch);
  EXPECT_EQ(forbidden, "\"*/:<>?\\|");

  std::string field;
  // Feeds a name through the rule as a user would type it: only characters answered with pass_on
  // reach the field, so the nine forbidden ones drop out and the full stop stays.
  for (char ch : std::string("a\\b:c*d?e\"f<g>h|i.j"))
    if (RespondToEditInput(PanelEdit::file_name,
                           Typed(static_cast<unsigned char>(ch))) ==
        EditResponse::pass_on)
      field += ch;
  EXPECT_EQ(field, "abcdefghi.j");
}

// EditTextLimit is keyed by the edit alone; the window test reads the same 255 back from the live
// file-name edit through EM_GETLIMITTEXT.
TEST(BuildPanelRules, EachEditHoldsWhatItsSettingKeeps) {
  struct Row {
    PanelEdit edit;
    int limit;
  } rows[] = {{PanelEdit::one_to_one_folder, 259},
              {PanelEdit::file_name, 255},
              {PanelEdit::all_to_one_folder, 511}};
  for (const Row& r : rows)
    EXPECT_EQ(EditTextLimit(r.edit), r.limit) << static_cast<int>(r.edit);
}

}  // namespace
}  // namespace qb::files
