// The page sizes readers take, and what happens to a page outside them.
#include <gtest/gtest.h>

#include <algorithm>

#include "pdf/page_limits.h"

namespace qb::pdf {
namespace {

TEST(PageLimits, FitPage) {
  struct Case {
    const char* name;
    double width, height;
    bool user_unit;
    PageFit fit;
  } cases[] = {
      {"A4", 595, 842, false, {595, 842, 1, 1, false}},
      {"AtTheLimit", 14400, 3, false, {14400, 3, 1, 1, false}},
      // A real-world BMP stating an absurd density.
      {"WideShrunk",
       60472,
       30236,
       false,
       {14400, 7200, 1, 14400.0 / 60472, true}},
      {"WideUserUnit",
       60472,
       30236,
       true,
       {60472 / 4.2, 30236 / 4.2, 4.2, 1 / 4.2, false}},
      {"TallUserUnit",
       100,
       28801,
       true,
       {100 / 2.01, 28801 / 2.01, 2.01, 1 / 2.01, false}},
      {"TinyGrown", 0.5, 1, false, {3, 6, 1, 6, false}},
      {"TinyGrownUserUnit", 1, 0.25, true, {12, 3, 1, 12, false}},
      // Beyond 4,800 to 1: the long side fits, the short one is widened.
      {"NeedleShrunk",
       0.0012,
       50000000,
       false,
       {3, 14400, 1, 14400.0 / 50000000, true}},
      {"NeedleUserUnit",
       0.0012,
       50000000,
       true,
       {3, 50000000 / 3472.23, 3472.23, 1 / 3472.23, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const PageFit fit = FitPage(c.width, c.height, c.user_unit);
    EXPECT_NEAR(fit.width, c.fit.width, 1e-6 * c.fit.width);
    EXPECT_NEAR(fit.height, c.fit.height, 1e-6 * c.fit.height);
    EXPECT_NEAR(fit.user_unit, c.fit.user_unit, 1e-9);
    EXPECT_NEAR(fit.scale, c.fit.scale, 1e-9 * c.fit.scale);
    EXPECT_EQ(fit.shrunk, c.fit.shrunk);
    EXPECT_LE(std::max(fit.width, fit.height), kMaxPageSide);
    EXPECT_GE(std::min(fit.width, fit.height), kMinPageSide);
  }
}

}  // namespace
}  // namespace qb::pdf
