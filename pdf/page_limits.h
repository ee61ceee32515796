// The page sizes readers take: every side of a page box from 3 to 14,400
// units, which PDF/A-2 states and readers since Acrobat's enforce. A page
// larger than that keeps its size through /UserUnit where the version has
// it (PDF 1.6 on), and is otherwise scaled down, keeping its proportions,
// so no number passes PDF/A-1's limit of 32,767 either. A page smaller than
// 3 units is scaled up, and a side a proportion beyond 4,800 to 1 still
// leaves short is widened to 3 units.
#pragma once

namespace qb::pdf {

constexpr double kMinPageSide = 3;
constexpr double kMaxPageSide = 14400;

struct PageFit {
  double width = 0;  // the page box, in units
  double height = 0;
  double user_unit = 1;  // points per unit; 1 writes no /UserUnit
  double scale = 1;      // applied to the content, in units per point
  bool shrunk = false;   // smaller than its natural size
};

PageFit FitPage(double width, double height, bool user_unit_allowed);

}  // namespace qb::pdf
