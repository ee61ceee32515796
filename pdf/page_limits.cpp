/*
 * Fits a page box within the limits readers take. A page longer than the maximum gets a /UserUnit
 * or is shrunk, and a page with a side under the minimum is then grown, or that side is widened.
 */
#include "pdf/page_limits.h"

#include <algorithm>
#include <cmath>

namespace qb::pdf {

PageFit FitPage(double width, double height, bool user_unit_allowed) {
  PageFit fit;
  const double longest = std::max(width, height);
  if (longest > kMaxPageSide) {
    if (user_unit_allowed) {
      // Rounded up to hundredths, so the box as written stays inside.
      fit.user_unit = std::ceil(longest / kMaxPageSide * 100) / 100;
      fit.scale = 1 / fit.user_unit;
    } else {
      fit.scale = kMaxPageSide / longest;
      fit.shrunk = true;
    }
  }
  fit.width = width * fit.scale;
  fit.height = height * fit.scale;
  const double shortest = std::min(fit.width, fit.height);
  if (shortest < kMinPageSide) {
    const double grow = kMinPageSide / shortest;
    if (std::max(fit.width, fit.height) * grow <= kMaxPageSide) {
      fit.scale *= grow;
      fit.width *= grow;
      fit.height *= grow;
    }
    fit.width = std::max(fit.width, kMinPageSide);
    fit.height = std::max(fit.height, kMinPageSide);
  }
  return fit;
}

}  // namespace qb::pdf
