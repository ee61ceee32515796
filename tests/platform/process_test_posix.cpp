// The process's figures the POSIX side reads from the system.
#include <gtest/gtest.h>
#include <sched.h>

#include "platform/process.h"

namespace qb {
namespace {

// A task given a share of a machine (taskset, a Slurm task's binding) sees
// that share, not the machine's cores.
TEST(ProcessTest, UsableCoresFollowTheAffinity) {
  cpu_set_t saved;
  ASSERT_EQ(sched_getaffinity(0, sizeof saved, &saved), 0);
  EXPECT_EQ(UsableCores(), unsigned(CPU_COUNT(&saved)));
  int first = 0;
  while (!CPU_ISSET(first, &saved)) ++first;
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(first, &one);
  ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
  const unsigned pinned = UsableCores();
  ASSERT_EQ(sched_setaffinity(0, sizeof saved, &saved), 0);
  EXPECT_EQ(pinned, 1u);
}

}  // namespace
}  // namespace qb
