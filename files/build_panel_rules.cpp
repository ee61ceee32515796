/*
 * Decision functions for the build panel with no window behind them. PanelEnabling maps the radio
 * state to each control's enabled flag, RespondToEditInput decides for each kind of input whether
 * an edit receives it, and EditTextLimit gives each edit's length cap. The window code turns
 * messages into EditInput and applies the answers.
 */
#include "files/build_panel_rules.h"

#include "resources/resource.h"

namespace qb::files {

std::vector<ControlEnabling> PanelEnabling(const BuildPanelState& state) {
  const bool one_to_one = state.build_type == BuildType::one_to_one;
  const bool custom =
      one_to_one && state.location == OutputLocation::custom_folder;
  return {
      {IDC_BUILD, !state.running},
      {IDC_SELECT_ALL, true},
      {IDC_SHOW_GIF, true},
      {IDC_SHOW_TIF, true},
      {IDC_SHOW_JPG, true},
      {IDC_SHOW_BMP, true},
      {IDC_SHOW_PNG, true},
      {IDC_ONE_TO_ONE, true},
      {IDC_ALL_TO_ONE, true},
      {IDC_SAME_AS_SOURCE, one_to_one},
      {IDC_CUSTOM_LOCATION, one_to_one},
      {IDC_BROWSE_ONE_TO_ONE, custom},
      {IDC_FILE_NAME, !one_to_one},
      {IDC_BROWSE_ALL_TO_ONE, !one_to_one},
      {IDC_ONE_TO_ONE_FOLDER, custom},
      {IDC_ALL_TO_ONE_FOLDER, !one_to_one},
  };
}

bool ForbiddenInFileName(unsigned character) {
  switch (character) {
    case '\\':
    case '/':
    case ':':
    case '*':
    case '?':
    case '"':
    case '<':
    case '>':
    case '|':
      return true;
  }
  return false;
}

EditResponse RespondToEditInput(PanelEdit edit, const EditInput& input) {
  using Kind = EditInput::Kind;
  const bool name = edit == PanelEdit::file_name;
  switch (input.kind) {
    case Kind::key_down:
      // The one-to-one folder swallows every key press, so only its browser fills it; the other
      // two let ordinary keys through, Delete among them.
      if (edit == PanelEdit::one_to_one_folder) return EditResponse::swallow;
      // Tab, Enter and Esc stay with the dialog.
      return input.key == EditKey::other ? EditResponse::pass_on
                                         : EditResponse::swallow;
    case Kind::key_up:
      if (!name) return EditResponse::swallow;
      // Only the file name reacts to a key release: Enter moves on to the browse button, other
      // keys pass.
      return input.key == EditKey::enter ? EditResponse::focus_folder_browser
                                         : EditResponse::pass_on;
    case Kind::character:
      // Typed characters reach only the file name, and only when not one of the nine forbidden:
      // '?' is dropped, 'a' passes.
      return name && !ForbiddenInFileName(input.character)
                 ? EditResponse::pass_on
                 : EditResponse::swallow;
    case Kind::cut:
    case Kind::paste:
    case Kind::clear:
      // Cut, paste and clear reach only the file name; pasted text is not checked for forbidden
      // characters.
      return name ? EditResponse::pass_on : EditResponse::swallow;
  }
  return EditResponse::swallow;
}

int EditTextLimit(PanelEdit edit) {
  switch (edit) {
    case PanelEdit::one_to_one_folder:
      return limits::kOneToOneFolder;
    case PanelEdit::file_name:
      return limits::kAllToOneFileName;
    case PanelEdit::all_to_one_folder:
      return limits::kAllToOneFolder;
  }
  // Reached only for a value outside the three edits.
  return 0;
}

}  // namespace qb::files
