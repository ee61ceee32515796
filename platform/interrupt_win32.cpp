#include <windows.h>

#include "platform/interrupt.h"
#include "platform/temp_output.h"

namespace qb {

namespace {

// Runs on a thread of its own while the build goes on. The process ends
// here, with the status an interrupted console program has, rather than
// through the run-time's exit, which would wait on locks that the stopped
// build may hold.
BOOL WINAPI OnControlEvent(DWORD) {
  RemovePendingOutputs();
  TerminateProcess(GetCurrentProcess(), STATUS_CONTROL_C_EXIT);
  return TRUE;
}

}  // namespace

void RemoveOutputsWhenInterrupted() {
  SetConsoleCtrlHandler(OnControlEvent, TRUE);
}

// Console events come on a thread of their own; workers need nothing.
std::thread StartWorkerThread(std::function<void()> work) {
  return std::thread(std::move(work));
}

}  // namespace qb
