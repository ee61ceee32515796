#include <csignal>

#include "platform/interrupt.h"
#include "platform/temp_output.h"

namespace qb {

namespace {

extern "C" void OnInterrupt(int sig) {
  RemovePendingOutputs();
  std::signal(sig, SIG_DFL);
  std::raise(sig);
}

}  // namespace

void RemoveOutputsWhenInterrupted() {
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
    // A signal ignored by whoever started us (nohup, a background job)
    // stays ignored.
    if (std::signal(sig, OnInterrupt) == SIG_IGN) std::signal(sig, SIG_IGN);
  }
}

}  // namespace qb
