// Workers leave the signals that end a run to the thread making outputs.
#include <gtest/gtest.h>
#include <pthread.h>

#include <csignal>

#include "platform/interrupt.h"

namespace qb {
namespace {

sigset_t CurrentMask() {
  sigset_t mask;
  pthread_sigmask(SIG_BLOCK, nullptr, &mask);
  return mask;
}

TEST(InterruptTest, WorkersHoldTheEndingSignalsAndTheStarterDoesNot) {
  const int ending[] = {SIGINT, SIGTERM, SIGHUP};
  sigset_t in_worker;
  StartWorkerThread([&] { in_worker = CurrentMask(); }).join();
  const sigset_t after = CurrentMask();
  for (int sig : ending) {
    EXPECT_EQ(sigismember(&in_worker, sig), 1) << sig;
    EXPECT_EQ(sigismember(&after, sig), 0) << sig;
  }
}

}  // namespace
}  // namespace qb
