#include <pthread.h>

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

std::thread StartWorkerThread(std::function<void()> work) {
  sigset_t ending;
  sigemptyset(&ending);
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&ending, sig);
  // A new thread starts with its creator's mask; the creator's own comes
  // back however the start ends.
  struct Restore {
    sigset_t before;
    ~Restore() { pthread_sigmask(SIG_SETMASK, &before, nullptr); }
  } restore;
  pthread_sigmask(SIG_BLOCK, &ending, &restore.before);
  return std::thread(std::move(work));
}

}  // namespace qb
