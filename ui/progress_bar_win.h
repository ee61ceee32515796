// A progress bar that fills from the left and shows its text red over the
// filled part and blue over the rest. Any window can carry one.
#pragma once

#include <windows.h>

#include <string>

namespace qb::ui {

// Creates a bar on parent with its region set; null (after telling the
// user when the region could not be set) on failure.
HWND CreateProgressBar(HWND parent, int x, int y, int width, int height,
                       const std::string& text);

// Sets the fraction (1.0 or more is full) and the text, and repaints the bar
// before returning.
void SetProgress(HWND bar, double fraction, const std::string& text);

double ProgressFraction(HWND bar);
std::string ProgressBarText(HWND bar);

}  // namespace qb::ui
