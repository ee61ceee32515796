// Wiping secrets (passwords, keys, what is derived from them) so that no
// copy lingers in freed memory. A plain fill before memory is released is a
// dead store the optimiser may drop; these go through the platform's wipe,
// which it keeps. secret_memory_posix.cpp and secret_memory_win32.cpp hold
// the two sides.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace qb {

void WipeBytes(void* data, size_t size);

// An object's own bytes: a hash or cipher context, a fixed array.
template <typename T>
void WipeObject(T& object) {
  WipeBytes(&object, sizeof object);
}

// The bytes, then the storage is released.
void WipeString(std::string& s);
void WipeVector(std::vector<uint8_t>& v);

// Wipes a string or bytes when its scope ends, by an exception too; as a
// member after the secret, when a constructor throws midway.
class WipedOnExit {
 public:
  explicit WipedOnExit(std::string& s) : s_(&s) {}
  explicit WipedOnExit(std::vector<uint8_t>& v) : v_(&v) {}
  ~WipedOnExit() {
    if (s_) WipeString(*s_);
    if (v_) WipeVector(*v_);
  }
  WipedOnExit(const WipedOnExit&) = delete;
  WipedOnExit& operator=(const WipedOnExit&) = delete;

 private:
  std::string* s_ = nullptr;
  std::vector<uint8_t>* v_ = nullptr;
};

}  // namespace qb
