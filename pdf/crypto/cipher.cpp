/*
 * RC4 encrypts any size in place. AES-256-CBC carries its chaining block in chain_, starting from
 * a random IV that is written as the prefix, and pads only on the last call. ProcessPair
 * interleaves two ciphers, and EncryptAll handles a whole object in one call.
 */
#include "pdf/crypto/cipher.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "platform/random.h"
#include "platform/secret_memory.h"

namespace qb::pdf {

ObjectCipher::ObjectCipher(const std::vector<uint8_t>& rc4_key)
    : rc4_(std::make_unique<Rc4>(rc4_key.data(), rc4_key.size())) {}

// chain_ starts as the IV and each EncryptCbc call advances it, so successive Process calls
// continue one CBC chain.
ObjectCipher::ObjectCipher(const Aes256Key& key) : aes_(&key) {
  RandomBytes(iv_, sizeof iv_);
  std::memcpy(chain_, iv_, sizeof chain_);
}

ObjectCipher::~ObjectCipher() { WipeBytes(chain_, sizeof chain_); }

void ObjectCipher::WritePrefix(uint8_t* out) const {
  if (aes_) std::memcpy(out, iv_, sizeof iv_);
}

size_t ObjectCipher::Process(uint8_t* data, size_t size, bool last) {
  if (rc4_) {
    rc4_->Process(data, data, size);
    return size;
  }
  // This rounds down to whole blocks: 37 bytes gives whole 32, leaving rest 5.
  const size_t whole = size & ~(kAesBlock - 1);
  if (whole != size && !last)
    throw std::logic_error("AES data in parts of whole blocks");
  aes_->EncryptCbc(chain_, data, whole);
  if (!last) return whole;
  // PKCS#7: every text gains 1 to 16 bytes, each their count.
  const size_t rest = size - whole;
  // With 5 bytes left, 11 bytes of value 11 complete the block. With none left, a full block of
  // sixteen 16s is written past size, which is why the caller must leave kAesBlock bytes of room.
  std::memset(data + size, int(kAesBlock - rest), kAesBlock - rest);
  aes_->EncryptCbc(chain_, data + whole, kAesBlock);
  return whole + kAesBlock;
}

void ObjectCipher::ProcessPair(ObjectCipher& a, uint8_t* a_data, size_t& a_size,
                               bool a_last, ObjectCipher& b, uint8_t* b_data,
                               size_t& b_size, bool b_last) {
  if (a.rc4_ && b.rc4_) {
    Rc4::ProcessPair(*a.rc4_, a_data, a_size, *b.rc4_, b_data, b_size);
    return;
  }
  size_t a_done = 0, b_done = 0;
  // Interleaving needs both ciphers on one key. Mixed ciphers, and any tail or padding, go through
  // each cipher's own Process.
  if (a.aes_ && a.aes_ == b.aes_) {
    const size_t both = std::min(a_size, b_size) & ~(kAesBlock - 1);
    a.aes_->EncryptCbcPair(a.chain_, a_data, b.chain_, b_data, both);
    a_done = b_done = both;
  }
  // The outgoing size counts the bytes already encrypted as a pair plus what Process produced.
  a_size = a_done + a.Process(a_data + a_done, a_size - a_done, a_last);
  b_size = b_done + b.Process(b_data + b_done, b_size - b_done, b_last);
}

void ObjectCipher::EncryptAll(const uint8_t* in, size_t size, uint8_t* out) {
  uint8_t* data = out + Prefix();
  // In the vector overload, in is out itself, so the data shifts right by Prefix() bytes to make
  // room for the IV; memmove allows that overlap.
  if (in != data) std::memmove(data, in, size);
  WritePrefix(out);
  Process(data, size, true);
}

void ObjectCipher::EncryptAll(std::vector<uint8_t>& bytes) {
  const size_t size = bytes.size();
  // With AES, 37 bytes grow to 16 + 3 × 16 = 64: the IV, two whole blocks and one padded block.
  bytes.resize(size_t(EncryptedSize(size)));
  EncryptAll(bytes.data(), size, bytes.data());
}

}  // namespace qb::pdf
