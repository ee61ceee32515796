// What the six settings pages share: their look (colours, framed edits,
// region and frame), a caption that cannot drag, closing that takes the
// whole sheet, and small readers and writers of their controls.
#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "settings/setting_rules.h"

namespace qb::dialogs {

// Handles a message every page treats alike; false when the page's own
// procedure is to see it (also after the common part of its creation and
// destruction).
bool HandlePageMessage(HWND page, UINT msg, WPARAM wp, LPARAM lp,
                       LRESULT* result);

// The procedure of a page: the shared messages, then its commands to
// on_command (null for a page that reacts to none), then the dialog default.
LRESULT RunPage(HWND page, UINT msg, WPARAM wp, LPARAM lp,
                void (*on_command)(HWND page, int id));

// Shows a refused commit in its box, owned by the page; true when accepted.
bool Accepted(HWND page, const Verdict& verdict);

// Messages the two floating dialogs (the sheet, Project Options) treat
// alike: skin objects over their life, skinned buttons drawn, snapping while
// dragged, popups hidden on a press, commands left to the skinned buttons,
// the close box calling close. False when the dialog's own procedure is to
// see the message (also after the common part of creation and destruction).
bool HandleFloatingDialogMessage(HWND dialog, UINT msg, WPARAM wp, LPARAM lp,
                                 void (*close)(), LRESULT* result);

// Edits that get a one-pixel frame drawn around them by the page.
void FrameEdits(HWND page, std::initializer_list<int> ids);

bool IsChecked(HWND page, int id);
void SetChecked(HWND page, int id, bool checked);

// Radio buttons standing for the values of one field, in the order the first
// checked one wins.
template <typename T>
using ButtonValues = std::initializer_list<std::pair<int, T>>;
template <typename T>
void CheckButtonOf(HWND page, ButtonValues<T> buttons, T value) {
  for (const auto& [id, v] : buttons)
    if (v == value) SetChecked(page, id, true);
}
// The value of the first checked button; none when no button is checked.
template <typename T>
std::optional<T> CheckedValue(HWND page, ButtonValues<T> buttons) {
  for (const auto& [id, v] : buttons)
    if (IsChecked(page, id)) return v;
  return std::nullopt;
}
void EnableItems(HWND page, std::initializer_list<int> ids, bool enable);
std::string ItemText(HWND page, int id);
void SetItemText(HWND page, int id, const std::string& text);
// What the edit may hold is what the record keeps.
void LimitText(HWND page, std::initializer_list<int> ids, int most);
// Fills a drop-down list and selects an item.
void FillList(HWND page, int id, const std::vector<const char*>& items,
              int selected);
// The selected item, or -1 when none is.
int ListSelection(HWND page, int id);

}  // namespace qb::dialogs
