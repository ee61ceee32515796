// An interrupted build leaves no temporary file: the target, if it existed,
// is only replaced once a document is complete.
#pragma once

namespace qb {

// Ctrl+C, termination and a closed terminal on POSIX, after which the process
// ends by the signal as it would have; on Windows Ctrl+C, Ctrl+Break, closing
// the console, logging off and shutting down, after which it ends with
// STATUS_CONTROL_C_EXIT.
void RemoveOutputsWhenInterrupted();

}  // namespace qb
