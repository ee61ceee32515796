// AES and SHA-2 for the standard security handler, from the system's own
// provider: nettle, Debian's shared library, on Linux (crypto_posix.cpp);
// CNG's bcrypt.dll, present since Windows 7, on Windows (crypto_win32.cpp),
// so that the Windows programs carry no copyleft code. Both sides raise
// std::runtime_error when the provider fails.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace qb {

constexpr size_t kAesBlockSize = 16;

// One AES key of 16 or 32 bytes. Chains belong to the caller, so one text may
// go through in several calls, and several texts may share the key; calls
// from several threads at once are safe.
class AesKey {
 public:
  AesKey(const uint8_t* key, size_t size);
  ~AesKey();
  AesKey(const AesKey&) = delete;
  AesKey& operator=(const AesKey&) = delete;

  // One block on its own, in place.
  void EncryptBlock(uint8_t block[kAesBlockSize]) const;
  // Whole blocks in CBC mode, in place, chained from `chain`, which ends as
  // the chain's next IV.
  void EncryptCbc(uint8_t chain[kAesBlockSize], uint8_t* data,
                  size_t size) const;
  // Two chains over their first `size` bytes (whole blocks); nettle runs
  // them interleaved, so one chain's wait on each block feeds the other.
  void EncryptCbcPair(uint8_t a_chain[kAesBlockSize], uint8_t* a,
                      uint8_t b_chain[kAesBlockSize], uint8_t* b,
                      size_t size) const;
  void DecryptCbc(uint8_t chain[kAesBlockSize], uint8_t* data,
                  size_t size) const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// SHA-256, SHA-384 or SHA-512, by digest size (32, 48 or 64 bytes).
class Sha2 {
 public:
  explicit Sha2(size_t digest_size);
  ~Sha2();
  Sha2(const Sha2&) = delete;
  Sha2& operator=(const Sha2&) = delete;

  size_t digest_size() const { return digest_size_; }
  void Update(const void* data, size_t size);
  // Writes digest_size() bytes; Update may not follow.
  void Final(uint8_t* digest);

 private:
  struct State;
  size_t digest_size_;
  std::unique_ptr<State> state_;
};

}  // namespace qb
