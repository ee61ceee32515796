// How a viewer opens a document: the one table of page modes and of open
// actions that the Viewer Options page lists, the console names and the
// PDF layer writes.
#pragma once

namespace qb {

struct PageModeEntry {
  const char* label;  // as the Viewer Options page lists it
  const char* name;   // --page-mode's word and the library's "openmode"
  const char* pdf_name;
};

// Indexed by the settings' open_mode.
inline constexpr PageModeEntry kPageModes[] = {
    {"Show None", "none", "/UseNone"},
    {"Show Bookmarks (if contains)", "bookmarks", "/UseOutlines"},
    {"Show Thumbnails", "thumbnails", "/UseThumbs"},
    {"Full Screen", "fullscreen", "/FullScreen"},
};
inline constexpr int kPageModeCount =
    static_cast<int>(sizeof kPageModes / sizeof kPageModes[0]);
inline constexpr int kPageModeBookmarks = 1;

enum class OpenAction {
  fit_window,
  fit_width,
  fit_height,
  fit_visible,
  fit_visible_width,
  fit_visible_height
};

// What follows the fit's name in the destination array.
enum class FitArgument { none, page_top, zero };

struct OpenActionEntry {
  OpenAction action;
  const char* console_name;  // --fit's word
  const char* library_type;  // the library's "openaction type ..."
  const char* pdf_fit;
  FitArgument argument;
};

inline constexpr OpenActionEntry kOpenActions[] = {
    {OpenAction::fit_window, "window", "fitwindow", "/Fit", FitArgument::none},
    {OpenAction::fit_width, "width", "fitwidth", "/FitH",
     FitArgument::page_top},
    {OpenAction::fit_height, "height", "fitheight", "/FitV", FitArgument::zero},
    {OpenAction::fit_visible, "visible", "fitvisible", "/FitB",
     FitArgument::none},
    {OpenAction::fit_visible_width, "visible-width", "fitvisiblewidth",
     "/FitBH", FitArgument::page_top},
    {OpenAction::fit_visible_height, "visible-height", "fitvisibleheight",
     "/FitBV", FitArgument::zero},
};

}  // namespace qb
