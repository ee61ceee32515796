// RC4 stream cipher, as the PDF standard security handler uses it.
#pragma once

#include <cstddef>
#include <cstdint>

namespace qb::pdf {

class Rc4 {
 public:
  // key_size 1..256 bytes.
  Rc4(const uint8_t* key, size_t key_size);
  ~Rc4();
  Rc4(const Rc4&) = delete;
  Rc4& operator=(const Rc4&) = delete;
  // in and out may be the same buffer.
  void Process(const uint8_t* in, uint8_t* out, size_t size);
  // Encrypts two buffers in place with their own ciphers. One RC4 is a
  // chain of dependent loads; two interleaved keep the core about 1.7
  // times as busy.
  static void ProcessPair(Rc4& a, uint8_t* a_data, size_t a_size, Rc4& b,
                          uint8_t* b_data, size_t b_size);

 private:
  // Word-sized cells avoid partial-register stalls: several times faster
  // than bytes.
  uint32_t s_[256];
  uint32_t i_ = 0;
  uint32_t j_ = 0;
};

}  // namespace qb::pdf
