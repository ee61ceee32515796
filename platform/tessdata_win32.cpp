/*
 * Finds a "tessdata" folder beside the running executable, doubling the buffer until
 * GetModuleFileNameA's path fits; if the call fails, the bare relative name is returned.
 */
#include <windows.h>

#include <vector>

#include "platform/tessdata.h"

namespace qb {

std::string DefaultTessdataFolder() {
  std::vector<char> buf(MAX_PATH);
  for (;;) {
    const DWORD n = GetModuleFileNameA(nullptr, buf.data(), DWORD(buf.size()));
    if (n == 0) return "tessdata";
    // n equal to the buffer size means the path was cut short.
    if (n < buf.size()) {
      std::string path(buf.data(), n);
      const size_t slash = path.find_last_of("\\/");
      return (slash == std::string::npos ? std::string()
                                         : path.substr(0, slash + 1)) +
             "tessdata";
    }
    buf.resize(buf.size() * 2);
  }
}

const char* NullDevicePath() { return "NUL"; }

}  // namespace qb
