// The PDF Settings sheet: six tabs, one page shown at a time, and Ok,
// Cancel and Apply deciding what reaches the settings record.
#pragma once

#include <windows.h>

namespace qb::dialogs {

// Shows the existing sheet as it is, or creates one loaded from the record.
void OpenPdfSettingsSheet();
// Destroys the sheet and its pages without committing anything.
void CloseSettingsSheet();

LRESULT CALLBACK SettingsSheetProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);

}  // namespace qb::dialogs
