// CNG as Windows 7 has it: providers opened by name (the pseudo-handles
// came with Windows 10), key and hash objects in our own memory (so they
// are wiped), no reusable hashes.
#ifndef _WIN32_WINNT
#define _WIN32_WINNT 0x0601
#endif
#ifndef NTDDI_VERSION
#define NTDDI_VERSION 0x06010000
#endif
#include <windows.h>
// after windows.h, which it needs
#include <bcrypt.h>

#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/crypto.h"
#include "platform/secret_memory.h"

namespace qb {
namespace {

[[noreturn]] void Fail(const char* what) {
  throw std::runtime_error(std::string("The system's cryptography (CNG) "
                                       "failed: ") +
                           what);
}

void Check(NTSTATUS status, const char* what) {
  if (!BCRYPT_SUCCESS(status)) Fail(what);
}

// An algorithm provider, opened once per process: opening is the slow part
// of CNG, and a handle serves every thread.
class Provider {
 public:
  Provider(const wchar_t* algorithm, const wchar_t* chaining) {
    Check(BCryptOpenAlgorithmProvider(&handle_, algorithm, nullptr, 0),
          "no provider");
    ULONG got = 0;
    NTSTATUS status = BCryptGetProperty(handle_, BCRYPT_OBJECT_LENGTH,
                                        reinterpret_cast<PUCHAR>(&object_size_),
                                        sizeof object_size_, &got, 0);
    if (BCRYPT_SUCCESS(status) && chaining)
      status = BCryptSetProperty(
          handle_, BCRYPT_CHAINING_MODE,
          reinterpret_cast<PUCHAR>(const_cast<wchar_t*>(chaining)),
          ULONG((wcslen(chaining) + 1) * sizeof(wchar_t)), 0);
    if (!BCRYPT_SUCCESS(status)) {
      BCryptCloseAlgorithmProvider(handle_, 0);
      Check(status, "provider set-up");
    }
  }
  ~Provider() { BCryptCloseAlgorithmProvider(handle_, 0); }
  Provider(const Provider&) = delete;
  Provider& operator=(const Provider&) = delete;

  BCRYPT_ALG_HANDLE handle() const { return handle_; }
  ULONG object_size() const { return object_size_; }

 private:
  BCRYPT_ALG_HANDLE handle_ = nullptr;
  ULONG object_size_ = 0;
};

const Provider& AesCbcProvider() {
  static const Provider provider(BCRYPT_AES_ALGORITHM, BCRYPT_CHAIN_MODE_CBC);
  return provider;
}

const Provider& ShaProvider(size_t digest_size) {
  if (digest_size == 32) {
    static const Provider sha256(BCRYPT_SHA256_ALGORITHM, nullptr);
    return sha256;
  }
  if (digest_size == 48) {
    static const Provider sha384(BCRYPT_SHA384_ALGORITHM, nullptr);
    return sha384;
  }
  if (digest_size == 64) {
    static const Provider sha512(BCRYPT_SHA512_ALGORITHM, nullptr);
    return sha512;
  }
  throw std::invalid_argument("SHA-2 digests have 32, 48 or 64 bytes");
}

// CNG takes at most a ULONG per call; whole blocks below it.
constexpr size_t kMostPerCall = 0x40000000;

}  // namespace

// Each call gets a key handle of its own: CNG takes the IV of every call,
// but Wine's bcrypt restarts its chain only when the IV differs from the
// one it started with, so a second text from the same IV (or two texts
// interleaved) would go on from the first one's state. Handles of our own
// also leave nothing shared between threads.
struct AesKey::State {
  uint8_t secret[32];
  ULONG size;
};

namespace {

class KeyHandle {
 public:
  KeyHandle(const uint8_t* secret, ULONG size) {
    const Provider& aes = AesCbcProvider();
    object_.resize(aes.object_size());
    Check(BCryptGenerateSymmetricKey(
              aes.handle(), &key_, object_.empty() ? nullptr : object_.data(),
              ULONG(object_.size()), const_cast<PUCHAR>(secret), size, 0),
          "AES key");
  }
  ~KeyHandle() {
    BCryptDestroyKey(key_);
    WipeVector(object_);
  }
  KeyHandle(const KeyHandle&) = delete;
  KeyHandle& operator=(const KeyHandle&) = delete;

  BCRYPT_KEY_HANDLE get() const { return key_; }

 private:
  BCRYPT_KEY_HANDLE key_ = nullptr;
  std::vector<uint8_t> object_;
};

}  // namespace

AesKey::AesKey(const uint8_t* key, size_t size)
    : state_(std::make_unique<State>()) {
  if (size != 16 && size != 32)
    throw std::invalid_argument("AES keys have 16 or 32 bytes");
  std::memcpy(state_->secret, key, size);
  state_->size = ULONG(size);
  KeyHandle check(state_->secret, state_->size);  // fails here, not later
}

AesKey::~AesKey() { WipeObject(*state_); }

void AesKey::EncryptCbc(uint8_t chain[kAesBlockSize], uint8_t* data,
                        size_t size) const {
  if (size == 0) return;
  const KeyHandle key(state_->secret, state_->size);
  while (size > 0) {
    const ULONG take = ULONG(size < kMostPerCall ? size : kMostPerCall);
    ULONG done = 0;
    Check(BCryptEncrypt(key.get(), data, take, nullptr, chain, kAesBlockSize,
                        data, take, &done, 0),
          "AES encryption");
    if (done != take) Fail("AES encryption");
    // The chain goes on from the last cipher block, whatever CNG left in
    // the IV.
    std::memcpy(chain, data + take - kAesBlockSize, kAesBlockSize);
    data += take;
    size -= take;
  }
}

void AesKey::EncryptBlock(uint8_t block[kAesBlockSize]) const {
  // CBC from a zero IV is the bare cipher for one block.
  uint8_t chain[kAesBlockSize] = {};
  EncryptCbc(chain, block, kAesBlockSize);
  WipeObject(chain);
}

void AesKey::EncryptCbcPair(uint8_t a_chain[kAesBlockSize], uint8_t* a,
                            uint8_t b_chain[kAesBlockSize], uint8_t* b,
                            size_t size) const {
  EncryptCbc(a_chain, a, size);
  EncryptCbc(b_chain, b, size);
}

void AesKey::DecryptCbc(uint8_t chain[kAesBlockSize], uint8_t* data,
                        size_t size) const {
  if (size == 0) return;
  const KeyHandle key(state_->secret, state_->size);
  while (size > 0) {
    const ULONG take = ULONG(size < kMostPerCall ? size : kMostPerCall);
    uint8_t next[kAesBlockSize];
    std::memcpy(next, data + take - kAesBlockSize, kAesBlockSize);
    ULONG done = 0;
    Check(BCryptDecrypt(key.get(), data, take, nullptr, chain, kAesBlockSize,
                        data, take, &done, 0),
          "AES decryption");
    if (done != take) Fail("AES decryption");
    std::memcpy(chain, next, kAesBlockSize);
    data += take;
    size -= take;
  }
}

struct Sha2::State {
  BCRYPT_HASH_HANDLE hash = nullptr;
  std::vector<uint8_t> object;
};

Sha2::Sha2(size_t digest_size)
    : digest_size_(digest_size), state_(std::make_unique<State>()) {
  const Provider& sha = ShaProvider(digest_size);
  state_->object.resize(sha.object_size());
  Check(
      BCryptCreateHash(sha.handle(), &state_->hash,
                       state_->object.empty() ? nullptr : state_->object.data(),
                       ULONG(state_->object.size()), nullptr, 0, 0),
      "SHA-2 hash");
}

Sha2::~Sha2() {
  BCryptDestroyHash(state_->hash);
  WipeVector(state_->object);
}

void Sha2::Update(const void* data, size_t size) {
  auto* bytes = static_cast<PUCHAR>(const_cast<void*>(data));
  while (size > 0) {
    const ULONG take = ULONG(size < kMostPerCall ? size : kMostPerCall);
    Check(BCryptHashData(state_->hash, bytes, take, 0), "SHA-2 hash");
    bytes += take;
    size -= take;
  }
}

void Sha2::Final(uint8_t* digest) {
  Check(BCryptFinishHash(state_->hash, digest, ULONG(digest_size_), 0),
        "SHA-2 hash");
}

}  // namespace qb
