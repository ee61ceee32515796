/*
 * Keeps the RC4 state in 32-bit cells. Process XORs eight keystream bytes at a time as one 64-bit
 * word and finishes any tail byte by byte. ProcessPair runs two generators interleaved over their
 * common multiple-of-8 length, then passes each remainder to Process. i_ and j_ persist between
 * calls, so a stream can be encrypted in pieces.
 */
#include "pdf/crypto/rc4.h"

#include <cstring>
#include <stdexcept>
#include <utility>

#include "platform/secret_memory.h"

namespace qb::pdf {

Rc4::Rc4(const uint8_t* key, size_t key_size) {
  // An empty key would make the modulo below divide by zero.
  if (key_size == 0 || key_size > 256)
    throw std::invalid_argument("RC4 key size");
  for (int i = 0; i < 256; ++i) s_[i] = uint32_t(i);
  uint32_t j = 0;
  for (int i = 0; i < 256; ++i) {
    // The key repeats cyclically: with a 5-byte key, i = 5 uses key[0] again.
    j = (j + s_[i] + key[size_t(i) % key_size]) & 255;
    std::swap(s_[i], s_[j]);
  }
}

Rc4::~Rc4() {
  // The state reveals the key.
  WipeObject(s_);
}

namespace {

// One step of the generator: the next key stream byte.
inline uint32_t Next(uint32_t* s, uint32_t& i, uint32_t& j) {
  i = (i + 1) & 255;
  const uint32_t si = s[i];
  j = (j + si) & 255;
  const uint32_t sj = s[j];
  s[i] = sj;
  s[j] = si;
  // si + sj can reach 510, so the index is masked back into 0..255.
  return s[(si + sj) & 255] & 255;
}

// Eight key stream bytes gathered into one word and applied with one load
// and one store: the store port, not the cipher's arithmetic, limits RC4.
inline uint64_t Next8(uint32_t* s, uint32_t& i, uint32_t& j) {
  uint64_t k = 0;
#pragma GCC unroll 8
  // Keystream byte b lands in bits 8b to 8b+7, so on a little-endian load the first stream byte
  // meets the first data byte.
  for (int b = 0; b < 8; ++b) k |= uint64_t(Next(s, i, j)) << (8 * b);
  return k;
}

inline void Xor8(const uint8_t* in, uint8_t* out, uint64_t k) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
  // Swapping the word on big-endian machines keeps keystream bytes in memory order.
  k = __builtin_bswap64(k);
#endif
  uint64_t w;
  std::memcpy(&w, in, 8);
  w ^= k;
  std::memcpy(out, &w, 8);
}

}  // namespace

void Rc4::Process(const uint8_t* in, uint8_t* out, size_t size) {
  // The loops work on local copies that are stored back afterwards, so the next call continues the
  // same keystream.
  uint32_t i = i_, j = j_;
  uint32_t* s = s_;
  size_t n = 0;
  for (; n + 8 <= size; n += 8) Xor8(in + n, out + n, Next8(s, i, j));
  for (; n < size; ++n) out[n] = uint8_t(in[n] ^ Next(s, i, j));
  i_ = i;
  j_ = j;
}

void Rc4::ProcessPair(Rc4& a, uint8_t* a_data, size_t a_size, Rc4& b,
                      uint8_t* b_data, size_t b_size) {
  // For sizes 21 and 13, both is 8: one interleaved word, then Process handles the remaining 13
  // and 5 bytes.
  const size_t both = (a_size < b_size ? a_size : b_size) & ~size_t(7);
  uint32_t ai = a.i_, aj = a.j_, bi = b.i_, bj = b.j_;
  uint32_t* as = a.s_;
  uint32_t* bs = b.s_;
  for (size_t n = 0; n < both; n += 8) {
    uint64_t ka = 0, kb = 0;
#pragma GCC unroll 8
    for (int q = 0; q < 8; ++q) {
      ka |= uint64_t(Next(as, ai, aj)) << (8 * q);
      kb |= uint64_t(Next(bs, bi, bj)) << (8 * q);
    }
    Xor8(a_data + n, a_data + n, ka);
    Xor8(b_data + n, b_data + n, kb);
  }
  // The indices must be stored before Process, which reads i_ and j_ to continue each stream.
  a.i_ = ai, a.j_ = aj, b.i_ = bi, b.j_ = bj;
  a.Process(a_data + both, a_data + both, a_size - both);
  b.Process(b_data + both, b_data + both, b_size - both);
}

}  // namespace qb::pdf
