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
  sigset_t ending, before;
  sigemptyset(&ending);
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&ending, sig);
  // A new thread starts with its creator's mask.
  pthread_sigmask(SIG_BLOCK, &ending, &before);
  std::thread thread;
  try {
    thread = std::thread(std::move(work));
  } catch (...) {
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    throw;
  }
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  return thread;
}

}  // namespace qb
