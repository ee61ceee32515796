/*
 * Window-free helpers the widget code calls: gradient rows and colours for skinned buttons, the
 * split point of a progress bar, the status texts, and where a dragged box snaps against the work
 * area and the main window. Each result depends only on its arguments.
 */
#include "ui/ui_rules.h"

#include <cstdlib>

#include "resources/product_info.h"

namespace qb::ui {

// Example: height 20, y 10 gives 63*10/20 = 31; y 21 gives 66, so that row stays unfilled. The
// 63LL keeps 63*y from overflowing int.
int GradientBrushIndex(int y, int height) {
  if (height <= 0) return 64;
  // Rows above the face would give a negative index: leave them too.
  if (y < 0) return 64;
  return static_cast<int>(63LL * y / height);
}

// Index 0 is white; index 63 gives (234, 234, 240) when strong and (234, 234, 243) otherwise.
Rgb GradientBrushColor(int index, bool strong) {
  int rg = 255 - index / 3;
  int b = 255 - (strong ? index / 4 : index / 5);
  return {rg, rg, b};
}

int ProgressSplit(int left, int right, double fraction) {
  // The negated test also sends NaN to the left edge. Example: left 0, right 200, fraction 0.999
  // truncates to 199.
  if (!(fraction > 0.0)) return left;
  if (fraction >= 1.0) return right;
  return left + static_cast<int>((right - left) * fraction);
}

std::string ProgressText(const std::string& label, int percent) {
  return label + ": " + std::to_string(percent) + "%";
}

std::string ReadingTextStatus(const std::string& path, int page) {
  // A path ending in a separator leaves an empty name.
  const size_t slash = path.find_last_of("\\/");
  const std::string name =
      slash == std::string::npos ? path : path.substr(slash + 1);
  return "Reading text: page " + std::to_string(page) + " of " + name;
}

std::string WebSiteNote() {
  return std::string("Visit ") + kWebSiteHost + " for more info.";
}

namespace {
void ShiftX(Box& r, int dx) {
  r.left += dx;
  r.right += dx;
}
void ShiftY(Box& r, int dy) {
  r.top += dy;
  r.bottom += dy;
}
}  // namespace

// Each round fixes one edge, checked left, top, right, bottom. A bottom snap returns at once and
// skips docking. The right check is skipped when the box is too wide and already flush left, so it
// stays left instead of bouncing. Example: work left 0, box left 4 or -30, both shift to 0. Only
// the first docking test that matches is applied.
Box SnapBox(Box r, const Box& w, const Box& m) {
  const int kNear = 6;
  // Each edge step moves the box flush to that edge, so a few rounds settle
  // it; the bound only guards against a work area narrower than 6 pixels.
  for (int round = 0; round < 8; ++round) {
    bool too_wide = (r.right - r.left) > (w.right - w.left) - kNear;
    if (r.left < w.left + kNear && r.left != w.left) {
      ShiftX(r, w.left - r.left);
    } else if (r.top < w.top + kNear && r.top != w.top) {
      ShiftY(r, w.top - r.top);
    } else if (r.right > w.right - kNear && r.right != w.right &&
               !(too_wide && r.left == w.left)) {
      ShiftX(r, w.right - r.right);
    } else if (r.bottom > w.bottom - kNear && r.bottom != w.bottom) {
      ShiftY(r, w.bottom - r.bottom);
      return r;
    } else {
      if (std::abs(r.bottom - m.top) < kNear)
        ShiftY(r, m.top - r.bottom);
      else if (std::abs(r.left - m.right) < kNear)
        ShiftX(r, m.right - r.left);
      else if (std::abs(r.right - m.left) < kNear)
        ShiftX(r, m.left - r.right);
      return r;
    }
  }
  return r;
}

}  // namespace qb::ui
