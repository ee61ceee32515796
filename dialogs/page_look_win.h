// What the five settings pages share: their look (colours, framed edits,
// region and frame), a caption that cannot drag, closing that takes the
// whole sheet, and small readers and writers of their controls.
#pragma once

#include <windows.h>

#include <initializer_list>
#include <string>

namespace qb::dialogs {

// Handles a message every page treats alike; false when the page's own
// procedure is to see it (also after the common part of its creation and
// destruction).
bool HandlePageMessage(HWND page, UINT msg, WPARAM wp, LPARAM lp,
                       LRESULT* result);

// Edits that get a one-pixel frame drawn around them by the page.
void FrameEdits(HWND page, std::initializer_list<int> ids);

bool IsChecked(HWND page, int id);
void SetChecked(HWND page, int id, bool checked);
void EnableItems(HWND page, std::initializer_list<int> ids, bool enable);
std::string ItemText(HWND page, int id);
void SetItemText(HWND page, int id, const std::string& text);
// What the edit may hold is what the record keeps.
void LimitText(HWND page, std::initializer_list<int> ids, int most);
// Fills a drop-down list and selects an item.
void FillList(HWND page, int id, std::initializer_list<const char*> items,
              int selected);
// The selected item, or -1 when none is.
int ListSelection(HWND page, int id);

}  // namespace qb::dialogs
