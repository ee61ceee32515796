// Pieces of the look that only a few windows use: the flat combo box, the
// tip that shows a drop-down item's whole text, and snapping dragged
// windows to the work area and the main window.
#pragma once

#include <windows.h>

#include <string>

namespace qb::shell {

// Subclasses a combo box for the flat look; its region is set here, once
// the box has its size, and again only when the size changes.
void InstallFlatCombo(HWND combo);
void DrawFlatCombo(HWND combo, bool hot);
bool FlatComboHot(HWND combo);

// Subclasses a combo box's drop-down list so the hovered item's text shows
// as a tip.
void InstallListItemTooltip(HWND combo);
LRESULT CALLBACK ListItemTooltip(HWND list, UINT msg, WPARAM wp, LPARAM lp);

// Shows text as the shared tooltip control's tip for a control of owner;
// the tool is added the first time (added false) and updated afterwards.
void SetControlTip(HWND owner, HWND control, const std::string& text,
                   bool* added);
// For WM_MOVING: adjusts the proposed window rectangle in place.
void SnapWindowRect(RECT* rect);

}  // namespace qb::shell
