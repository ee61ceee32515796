#include "pdf/rc4.h"

#include <stdexcept>
#include <utility>

namespace qb::pdf {

Rc4::Rc4(const uint8_t* key, size_t key_size) {
  if (key_size == 0 || key_size > 256)
    throw std::invalid_argument("RC4 key size");
  for (int i = 0; i < 256; ++i) s_[i] = uint32_t(i);
  uint32_t j = 0;
  for (int i = 0; i < 256; ++i) {
    j = (j + s_[i] + key[size_t(i) % key_size]) & 255;
    std::swap(s_[i], s_[j]);
  }
}

Rc4::~Rc4() {
  // The state reveals the key.
  volatile uint32_t* s = s_;
  for (int i = 0; i < 256; ++i) s[i] = 0;
}

void Rc4::Process(const uint8_t* in, uint8_t* out, size_t size) {
  uint32_t i = i_, j = j_;
  uint32_t* s = s_;
  for (size_t n = 0; n < size; ++n) {
    i = (i + 1) & 255;
    const uint32_t si = s[i];
    j = (j + si) & 255;
    const uint32_t sj = s[j];
    s[i] = sj;
    s[j] = si;
    out[n] = uint8_t(in[n] ^ s[(si + sj) & 255]);
  }
  i_ = i;
  j_ = j;
}

}  // namespace qb::pdf
