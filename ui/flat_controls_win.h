// Pieces of the look that only a few windows use: the flat combo box, the
// tip that shows a drop-down item's whole text, and snapping dragged
// windows to the work area and the main window.
#pragma once

#include <windows.h>

#include <commctrl.h>

#include <cstddef>
#include <string>

namespace qb::ui {

// Subclasses a combo box for the flat look; its region is set here, once
// the box has its size, and again only when the size changes.
void InstallFlatCombo(HWND combo);
void DrawFlatCombo(HWND combo, bool hot);
bool FlatComboHot(HWND combo);

// Subclasses a combo box's drop-down list so the hovered item's text shows
// as a tip.
void InstallListItemTooltip(HWND combo);
LRESULT CALLBACK ListItemTooltip(HWND list, UINT msg, WPARAM wp, LPARAM lp);

// Without a common-controls 6 manifest Windows loads comctl32 5.x, which
// refuses a tool whose TOOLINFO is larger than it knows: the tip then never
// shows. Every tool is added, updated and removed with this size.
// That is TTTOOLINFOA_V2_SIZE, which is no constant expression.
inline constexpr UINT kToolInfoSize =
    offsetof(TOOLINFOA, lParam) + sizeof(LPARAM);

// Shows text as the shared tooltip control's tip for a control of owner;
// the tool is added the first time (added false) and updated afterwards.
void SetControlTip(HWND owner, HWND control, const std::string& text,
                   bool* added);
// For WM_MOVING: adjusts the proposed window rectangle in place, within the
// work area of the monitor the rectangle lies on.
void SnapWindowRect(RECT* rect);
// The work area for a window rectangle; false when there is none. Tests put
// a second monitor in.
using WorkAreaQuery = bool (*)(const RECT& window, RECT* work);
bool MonitorWorkArea(const RECT& window, RECT* work);
void SetWorkAreaQuery(WorkAreaQuery query);

}  // namespace qb::ui
