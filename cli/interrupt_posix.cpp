/*
 * On SIGINT or SIGTERM, pending PDF outputs are removed, then the signal's default action ends the
 * process.
 */
#include <csignal>

#include "cli/interrupt.h"
#include "pdf/pdflib.h"

namespace qb::cli {

namespace {

extern "C" void OnInterrupt(int sig) {
  qb::pdf::RemovePendingOutputs();
  // Restored first, so the re-raised signal ends the process instead of re-entering this handler.
  std::signal(sig, SIG_DFL);
  std::raise(sig);
}

}  // namespace

void RemoveOutputsWhenInterrupted() {
  std::signal(SIGINT, OnInterrupt);
  std::signal(SIGTERM, OnInterrupt);
}

}  // namespace qb::cli
