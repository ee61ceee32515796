/*
 * Implements AesKey and Sha2 over nettle. AesKey holds one expanded encryption key of 128 or 256
 * bits, chosen at construction. Its CBC calls work in place. The pair call sends two 256-bit
 * chains through one encrypt call. Decryption builds an inverted key on the stack for each call
 * and wipes it afterwards. Sha2 picks its context by digest size, and every later call branches on
 * that size. Both destructors wipe their state.
 */
#include <nettle/aes.h>
#include <nettle/cbc.h>
#include <nettle/memxor.h>
#include <nettle/sha2.h>

#include <cstring>
#include <stdexcept>

#include "platform/crypto.h"
#include "platform/secret_memory.h"

namespace qb {

// nettle's AES-NI code where the processor has it.
struct AesKey::State {
  // Says which context holds the key; the other is never set.
  bool wide = false;
  aes128_ctx narrow_ctx;
  aes256_ctx wide_ctx;
};

AesKey::AesKey(const uint8_t* key, size_t size)
    : state_(std::make_unique<State>()) {
  if (size == 16) {
    aes128_set_encrypt_key(&state_->narrow_ctx, key);
  } else if (size == 32) {
    state_->wide = true;
    aes256_set_encrypt_key(&state_->wide_ctx, key);
  } else {
    // Other sizes throw before any key bytes reach the state.
    throw std::invalid_argument("AES keys have 16 or 32 bytes");
  }
}

AesKey::~AesKey() { WipeObject(*state_); }

void AesKey::EncryptBlock(uint8_t block[kAesBlockSize]) const {
  if (state_->wide)
    aes256_encrypt(&state_->wide_ctx, kAesBlockSize, block, block);
  else
    aes128_encrypt(&state_->narrow_ctx, kAesBlockSize, block, block);
}

void AesKey::EncryptCbc(uint8_t chain[kAesBlockSize], uint8_t* data,
                        size_t size) const {
  // Empty input leaves the chain unchanged.
  if (size == 0) return;
  if (state_->wide)
    cbc_aes256_encrypt(&state_->wide_ctx, chain, size, data, data);
  else
    cbc_aes128_encrypt(&state_->narrow_ctx, chain, size, data, data);
}

void AesKey::EncryptCbcPair(uint8_t a_chain[kAesBlockSize], uint8_t* a,
                            uint8_t b_chain[kAesBlockSize], uint8_t* b,
                            size_t size) const {
  // A 128-bit key runs the two chains one after the other.
  if (!state_->wide) {
    EncryptCbc(a_chain, a, size);
    EncryptCbc(b_chain, b, size);
    return;
  }
  // Both chains' next blocks go through one call, so the unit pipelines
  // them.
  uint8_t both[2 * kAesBlockSize];
  std::memcpy(both, a_chain, kAesBlockSize);
  std::memcpy(both + kAesBlockSize, b_chain, kAesBlockSize);
  for (size_t n = 0; n < size; n += kAesBlockSize) {
    // Each plaintext block is XORed into its chain's previous ciphertext, then both blocks go
    // through one 32-byte aes256_encrypt call.
    memxor(both, a + n, kAesBlockSize);
    memxor(both + kAesBlockSize, b + n, kAesBlockSize);
    aes256_encrypt(&state_->wide_ctx, sizeof both, both, both);
    std::memcpy(a + n, both, kAesBlockSize);
    std::memcpy(b + n, both + kAesBlockSize, kAesBlockSize);
  }
  // The last ciphertext blocks become each chain's next IV, so a later call continues its text.
  std::memcpy(a_chain, both, kAesBlockSize);
  std::memcpy(b_chain, both + kAesBlockSize, kAesBlockSize);
  WipeBytes(both, sizeof both);
}

void AesKey::DecryptCbc(uint8_t chain[kAesBlockSize], uint8_t* data,
                        size_t size) const {
  if (size == 0) return;
  if (state_->wide) {
    aes256_ctx ctx;
    // The stored context holds only the encryption schedule, so each call inverts it into a
    // decryption schedule.
    aes256_invert_key(&ctx, &state_->wide_ctx);
    cbc_decrypt(&ctx, reinterpret_cast<nettle_cipher_func*>(aes256_decrypt),
                kAesBlockSize, chain, size, data, data);
    WipeObject(ctx);
  } else {
    aes128_ctx ctx;
    aes128_invert_key(&ctx, &state_->narrow_ctx);
    cbc_decrypt(&ctx, reinterpret_cast<nettle_cipher_func*>(aes128_decrypt),
                kAesBlockSize, chain, size, data, data);
    WipeObject(ctx);
  }
}

struct Sha2::State {
  sha256_ctx s256;
  sha512_ctx s512;  // SHA-384 shares SHA-512's context
};

Sha2::Sha2(size_t digest_size)
    : digest_size_(digest_size), state_(std::make_unique<State>()) {
  switch (digest_size) {
    case SHA256_DIGEST_SIZE:
      sha256_init(&state_->s256);
      break;
    case SHA384_DIGEST_SIZE:
      // SHA-384 and SHA-512 share s512; only their init and digest calls differ.
      sha384_init(&state_->s512);
      break;
    case SHA512_DIGEST_SIZE:
      sha512_init(&state_->s512);
      break;
    default:
      throw std::invalid_argument("SHA-2 digests have 32, 48 or 64 bytes");
  }
}

Sha2::~Sha2() { WipeObject(*state_); }

void Sha2::Update(const void* data, size_t size) {
  const auto* bytes = static_cast<const uint8_t*>(data);
  // Sizes other than 32 can only be 48 or 64 here, since the constructor refused the rest, so both
  // go to sha512_update.
  if (digest_size_ == SHA256_DIGEST_SIZE)
    sha256_update(&state_->s256, size, bytes);
  else
    sha512_update(&state_->s512, size, bytes);
}

void Sha2::Final(uint8_t* digest) {
  if (digest_size_ == SHA256_DIGEST_SIZE)
    sha256_digest(&state_->s256, SHA256_DIGEST_SIZE, digest);
  else if (digest_size_ == SHA384_DIGEST_SIZE)
    sha384_digest(&state_->s512, SHA384_DIGEST_SIZE, digest);
  else
    sha512_digest(&state_->s512, SHA512_DIGEST_SIZE, digest);
}

}  // namespace qb
