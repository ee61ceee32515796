// The cipher of one encrypted string or stream. Revisions 2 and 3 use RC4
// under the object's own key; revision 6 uses AES-256 in CBC mode under the
// file key, with a fresh IV written before the data and the end padded to
// a whole block.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "pdf/crypto/rc4.h"
#include "platform/crypto.h"

namespace qb::pdf {

constexpr size_t kAesBlock = kAesBlockSize;

// An AES-256 key: the file key of revision 6 and the keys that wrap it.
class Aes256Key : public AesKey {
 public:
  explicit Aes256Key(const uint8_t key[32]) : AesKey(key, 32) {}

  // Whole blocks, each on its own; in place.
  void EncryptBlocks(uint8_t* data, size_t size) const {
    for (size_t at = 0; at + kAesBlock <= size; at += kAesBlock)
      EncryptBlock(data + at);
  }
};

class ObjectCipher {
 public:
  // RC4 under an object key.
  explicit ObjectCipher(const std::vector<uint8_t>& rc4_key);
  // AES-256-CBC under `key`, which must outlive this; draws a random IV.
  explicit ObjectCipher(const Aes256Key& key);
  ~ObjectCipher();
  ObjectCipher(const ObjectCipher&) = delete;
  ObjectCipher& operator=(const ObjectCipher&) = delete;

  // Bytes written before the data: the IV, or none.
  size_t Prefix() const { return aes_ ? kAesBlock : 0; }
  // Bytes a stream of `size` bytes becomes.
  uint64_t EncryptedSize(uint64_t size) const {
    return aes_ ? kAesBlock + (size / kAesBlock + 1) * kAesBlock : size;
  }
  // Writes the Prefix() bytes.
  void WritePrefix(uint8_t* out) const;
  // Encrypts in place. Every call but the last takes whole blocks (RC4 any
  // size); the last one pads, so `data` needs room for kAesBlock more
  // bytes. Returns the bytes now in `data`.
  size_t Process(uint8_t* data, size_t size, bool last);
  // Process on two ciphers at once; sizes in, produced sizes out.
  static void ProcessPair(ObjectCipher& a, uint8_t* a_data, size_t& a_size,
                          bool a_last, ObjectCipher& b, uint8_t* b_data,
                          size_t& b_size, bool b_last);
  // The whole text: prefix, data and padding, in place.
  void EncryptAll(std::vector<uint8_t>& bytes);
  // The whole text of `size` bytes into `out` of EncryptedSize(size)
  // bytes; `in` may be `out` + Prefix().
  void EncryptAll(const uint8_t* in, size_t size, uint8_t* out);

 private:
  std::unique_ptr<Rc4> rc4_;
  const Aes256Key* aes_ = nullptr;
  uint8_t iv_[kAesBlock] = {};
  uint8_t chain_[kAesBlock] = {};
};

}  // namespace qb::pdf
