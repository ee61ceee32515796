// Where the recogniser's language files live when nothing says otherwise,
// and the name of the device that swallows its chatter.
#pragma once

#include <string>

namespace qb {

// The system's folder on Linux; "tessdata" beside the program on Windows.
std::string DefaultTessdataFolder();

const char* NullDevicePath();

}  // namespace qb
