#include "pdf/crypto/cipher.h"

#include <nettle/aes.h>
#include <nettle/cbc.h>
#include <nettle/memxor.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "platform/random.h"
#include "platform/secret_memory.h"

namespace qb::pdf {

Aes256Key::Aes256Key(const uint8_t key[32])
    : ctx_(std::make_unique<aes256_ctx>()) {
  aes256_set_encrypt_key(ctx_.get(), key);
}

Aes256Key::~Aes256Key() { WipeBytes(ctx_.get(), sizeof *ctx_); }

void Aes256Key::EncryptBlocks(uint8_t* data, size_t size) const {
  aes256_encrypt(ctx_.get(), size, data, data);
}

void Aes256Key::EncryptCbc(uint8_t chain[kAesBlock], uint8_t* data,
                           size_t size) const {
  if (size > 0) cbc_aes256_encrypt(ctx_.get(), chain, size, data, data);
}

void Aes256Key::EncryptCbcPair(uint8_t a_chain[kAesBlock], uint8_t* a,
                               uint8_t b_chain[kAesBlock], uint8_t* b,
                               size_t size) const {
  // Both chains' next blocks go through one call, so the unit pipelines
  // them.
  uint8_t both[2 * kAesBlock];
  std::memcpy(both, a_chain, kAesBlock);
  std::memcpy(both + kAesBlock, b_chain, kAesBlock);
  for (size_t n = 0; n < size; n += kAesBlock) {
    memxor(both, a + n, kAesBlock);
    memxor(both + kAesBlock, b + n, kAesBlock);
    aes256_encrypt(ctx_.get(), sizeof both, both, both);
    std::memcpy(a + n, both, kAesBlock);
    std::memcpy(b + n, both + kAesBlock, kAesBlock);
  }
  std::memcpy(a_chain, both, kAesBlock);
  std::memcpy(b_chain, both + kAesBlock, kAesBlock);
  WipeBytes(both, sizeof both);
}

ObjectCipher::ObjectCipher(const std::vector<uint8_t>& rc4_key)
    : rc4_(std::make_unique<Rc4>(rc4_key.data(), rc4_key.size())) {}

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
  const size_t whole = size & ~(kAesBlock - 1);
  if (whole != size && !last)
    throw std::logic_error("AES data in parts of whole blocks");
  aes_->EncryptCbc(chain_, data, whole);
  if (!last) return whole;
  // PKCS#7: every text gains 1 to 16 bytes, each their count.
  const size_t rest = size - whole;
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
  if (a.aes_ && a.aes_ == b.aes_) {
    const size_t both = std::min(a_size, b_size) & ~(kAesBlock - 1);
    a.aes_->EncryptCbcPair(a.chain_, a_data, b.chain_, b_data, both);
    a_done = b_done = both;
  }
  a_size = a_done + a.Process(a_data + a_done, a_size - a_done, a_last);
  b_size = b_done + b.Process(b_data + b_done, b_size - b_done, b_last);
}

void ObjectCipher::EncryptAll(const uint8_t* in, size_t size, uint8_t* out) {
  uint8_t* data = out + Prefix();
  if (in != data) std::memmove(data, in, size);
  WritePrefix(out);
  Process(data, size, true);
}

void ObjectCipher::EncryptAll(std::vector<uint8_t>& bytes) {
  const size_t size = bytes.size();
  bytes.resize(size_t(EncryptedSize(size)));
  EncryptAll(bytes.data(), size, bytes.data());
}

}  // namespace qb::pdf
