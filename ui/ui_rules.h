// Rules of the widget kit that need no window: the skinned gradient, the
// progress split, the texts the displays show and where a dragged window
// snaps. Both builds compile and test them.
#pragma once

#include <string>

namespace qb::ui {

// Row y of a skinned button face (rows counted from the control's client
// origin) takes brush floor(63 * y / height); 64 or more leaves the row
// unfilled. A height of 0 fills nothing.
int GradientBrushIndex(int y, int height);
struct Rgb {
  int r, g, b;
};
Rgb GradientBrushColor(int index, bool strong);

// Right end of the filled part of a progress bar, never past its right edge.
int ProgressSplit(int left, int right, double fraction);
// "Total Files: 66%" and the like.
std::string ProgressText(const std::string& label, int percent);

// The status bar's file field while the text of a page is being read:
// "Reading text: page 3 of scan.tif". The words come first, so a long
// name is what the field cuts.
std::string ReadingTextStatus(const std::string& path, int page);

// Status bar part 0.
std::string WebSiteNote();

// What a floating window being dragged snaps to: flush to a work-area edge
// it comes within 6 pixels of (never past one), and docked onto the main
// window's top, right or left side within 5 pixels.
struct Box {
  int left, top, right, bottom;
  bool operator==(const Box& o) const {
    return left == o.left && top == o.top && right == o.right &&
           bottom == o.bottom;
  }
};
Box SnapBox(Box r, const Box& work, const Box& main);

}  // namespace qb::ui
