/*
 * Whole percentage of converted over total, truncated; a total of zero or less gives 0.
 */
#include "engine/build_ui.h"

namespace qb {

int Percentage(int converted, int total) {
  if (total <= 0) return 0;
  return static_cast<int>(static_cast<double>(converted) / total * 100.0);
}

}  // namespace qb
