#include "platform/secret_memory.h"

namespace qb {

// The whole capacity: a secret that was once longer left bytes beyond the
// size. Growing to the capacity never reallocates.
void WipeString(std::string& s) {
  s.resize(s.capacity());
  WipeBytes(s.data(), s.size());
  s.clear();
  s.shrink_to_fit();
}

void WipeVector(std::vector<uint8_t>& v) {
  v.resize(v.capacity());
  WipeBytes(v.data(), v.size());
  v.clear();
  v.shrink_to_fit();
}

}  // namespace qb
