// The main window's status bar: six parts, idle texts painted by the
// program, and the fields a build run writes.
#pragma once

#include <windows.h>

#include <string>

namespace qb::ui {

constexpr int kStatusBarId = 5003;
constexpr int kStatusParts = 6;

// Creates the bar on the main window; null when it cannot be made.
HWND CreateStatusBar(HWND main);

// The text a part shows now: the idle texts, or the run's fields while a
// run is under way.
std::string StatusFieldText(int part);

// Converted-files count, kept after a run for the idle display.
int ConvertedCount();
void SetConvertedCount(int count);

// A run's fields, drawn at once (no message loop runs during a build) and
// kept for repaints until the run ends.
void StatusShowBuildStart();
void StatusShowCurrentFile(const std::string& path);
// The file field names the page whose text is being read.
void StatusShowReadingText(const std::string& path, int page);
void StatusShowConverted(int converted);
void StatusShowIdle();

}  // namespace qb::ui
