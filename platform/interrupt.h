// An interrupted build leaves no temporary file: the target, if it existed,
// is only replaced once a document is complete.
#pragma once

#include <functional>
#include <thread>

namespace qb {

// Ctrl+C, termination and a closed terminal on POSIX, after which the process
// ends by the signal as it would have; on Windows Ctrl+C, Ctrl+Break, closing
// the console, logging off and shutting down, after which it ends with
// STATUS_CONTROL_C_EXIT.
void RemoveOutputsWhenInterrupted();

// Starts `work` on a thread that leaves those signals to the threads that
// make outputs. On POSIX a signal sent to the process goes to any thread
// not blocking it: one taken by a worker while the main thread had it held
// (making and tracking a temporary file) or while it made the next file
// left that file behind.
std::thread StartWorkerThread(std::function<void()> work);

}  // namespace qb
