/*
 * Implements the RC4 stream cipher. The constructor runs key scheduling over a 256-entry state,
 * and Process XORs data with the keystream. Process keeps i_ and j_ between calls, so successive
 * calls continue one stream. ProcessPair steps two independent ciphers in place together, then
 * finishes the longer remainder with Process. The destructor zeroes the state.
 */
#include "pdf/rc4.h"

#include <stdexcept>
#include <utility>

namespace qb::pdf {

Rc4::Rc4(const uint8_t* key, size_t key_size) {
  // A zero length would divide by zero in the modulo below.
  if (key_size == 0 || key_size > 256)
    throw std::invalid_argument("RC4 key size");
  for (int i = 0; i < 256; ++i) s_[i] = uint32_t(i);
  uint32_t j = 0;
  for (int i = 0; i < 256; ++i) {
    // Key bytes repeat cyclically: a 5-byte key feeds byte 0 again at i = 5.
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

void Rc4::ProcessPair(Rc4& a, uint8_t* a_data, size_t a_size, Rc4& b,
                      uint8_t* b_data, size_t b_size) {
  const size_t both = a_size < b_size ? a_size : b_size;
  uint32_t ai = a.i_, aj = a.j_, bi = b.i_, bj = b.j_;
  uint32_t* as = a.s_;
  uint32_t* bs = b.s_;
  for (size_t n = 0; n < both; ++n) {
    ai = (ai + 1) & 255;
    bi = (bi + 1) & 255;
    const uint32_t asi = as[ai];
    const uint32_t bsi = bs[bi];
    aj = (aj + asi) & 255;
    bj = (bj + bsi) & 255;
    const uint32_t asj = as[aj];
    const uint32_t bsj = bs[bj];
    as[ai] = asj;
    bs[bi] = bsj;
    as[aj] = asi;
    bs[bj] = bsi;
    a_data[n] ^= uint8_t(as[(asi + asj) & 255]);
    b_data[n] ^= uint8_t(bs[(bsi + bsj) & 255]);
  }
  a.i_ = ai, a.j_ = aj, b.i_ = bi, b.j_ = bj;
  // Finishes the remainder: with sizes 10 and 4, both is 4, so a processes 6 more bytes and b
  // none.
  a.Process(a_data + both, a_data + both, a_size - both);
  b.Process(b_data + both, b_data + both, b_size - both);
}

}  // namespace qb::pdf
