// Rules of the build panel that need no window: which of its controls are
// usable in which state, and what its three edits accept. Both builds compile
// and test them; the panel's window procedures apply them.
#pragma once

#include <vector>

#include "settings/conversion_settings.h"

namespace qb::files {

// What the enabling depends on. Whether a folder is listed or rows are
// ticked is not part of it: Build checks that when it is pressed.
struct BuildPanelState {
  BuildType build_type = BuildType::one_to_one;
  OutputLocation location = OutputLocation::same_as_source;
  bool running = false;
};

struct ControlEnabling {
  int id;  // a control of resources/resource.h
  bool enabled;
};
// Every control whose enabling the panel sets, each once. The location
// radios keep their check while disabled, so switching back to one-to-one
// finds the location chosen before.
std::vector<ControlEnabling> PanelEnabling(const BuildPanelState& state);

enum class PanelEdit { one_to_one_folder, file_name, all_to_one_folder };

// The keys the edits treat apart; every other key is `other`.
enum class EditKey { tab, enter, escape, other };

struct EditInput {
  enum class Kind { key_down, key_up, character, cut, paste, clear };
  Kind kind;
  EditKey key = EditKey::other;
  unsigned character = 0;  // one unit of the typed text, for `character`
};

enum class EditResponse {
  pass_on,
  swallow,
  // Swallowed, and the focus moves on to the all-to-one folder's ">>".
  focus_folder_browser,
};

// The one-to-one folder is filled only by its browser; the all-to-one folder
// by its browser or emptied with Delete; the file name takes what a file
// name may hold when typed, and anything pasted.
EditResponse RespondToEditInput(PanelEdit edit, const EditInput& input);

// The nine characters no file name may hold.
bool ForbiddenInFileName(unsigned character);

// The longest text an edit takes: what the settings record keeps.
int EditTextLimit(PanelEdit edit);

}  // namespace qb::files
