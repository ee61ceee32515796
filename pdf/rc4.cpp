#include "pdf/rc4.h"

#include <stdexcept>
#include <utility>

namespace qb::pdf {

Rc4::Rc4(const uint8_t* key, size_t key_size) {
  if (key_size == 0 || key_size > 256)
    throw std::invalid_argument("RC4 key size");
  for (int i = 0; i < 256; ++i) s_[i] = uint8_t(i);
  uint8_t j = 0;
  for (int i = 0; i < 256; ++i) {
    j = uint8_t(j + s_[i] + key[size_t(i) % key_size]);
    std::swap(s_[i], s_[j]);
  }
}

Rc4::~Rc4() {
  // The state reveals the key.
  volatile uint8_t* s = s_;
  for (int i = 0; i < 256; ++i) s[i] = 0;
}

void Rc4::Process(const uint8_t* in, uint8_t* out, size_t size) {
  for (size_t n = 0; n < size; ++n) {
    i_ = uint8_t(i_ + 1);
    j_ = uint8_t(j_ + s_[i_]);
    std::swap(s_[i_], s_[j_]);
    out[n] = in[n] ^ s_[uint8_t(s_[i_] + s_[j_])];
  }
}

}  // namespace qb::pdf
