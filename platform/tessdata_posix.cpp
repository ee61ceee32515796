/*
 * The folder is fixed at build time by the QB_SYSTEM_TESSDATA macro.
 */
#include "platform/tessdata.h"

namespace qb {

std::string DefaultTessdataFolder() { return QB_SYSTEM_TESSDATA; }

const char* NullDevicePath() { return "/dev/null"; }

}  // namespace qb
