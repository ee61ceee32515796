// Known answers for both sides of the crypto seam: the same table passes
// against nettle on Linux and against CNG under Wine.
#include "platform/crypto.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "support/test_support.h"

namespace qb {
namespace {

using test::FromHex;
using test::Hex;

// One known-answer vector as hex strings; plain and cipher are whole 16-byte blocks.
struct AesCase {
  const char* name;
  const char* key;
  const char* iv;
  const char* plain;
  const char* cipher;
};

// Four blocks (64 bytes) shared by both SP 800-38A cases, so each CBC case covers a chain of four.
const char kSp800Plain[] =
    "6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e51"
    "30c81c46a35ce411e5fbc1191a0a52eff69f2445df4f9b17ad2b417be66c3710";
const char kSp800Iv[] = "000102030405060708090a0b0c0d0e0f";
// With an all-zero IV, CBC over one block is the bare block cipher, so the FIPS-197 single-block
// answers fit the same CBC test.
const char kZeroIv[] = "00000000000000000000000000000000";

const AesCase kAesCases[] = {
    // FIPS-197, appendix C: one block, the bare cipher.
    {"Fips197Aes128", "000102030405060708090a0b0c0d0e0f", kZeroIv,
     "00112233445566778899aabbccddeeff", "69c4e0d86a7b0430d8cdb78070b4c55a"},
    {"Fips197Aes256",
     "000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f",
     kZeroIv, "00112233445566778899aabbccddeeff",
     "8ea2b7ca516745bfeafc49904b496089"},
    // NIST SP 800-38A, F.2.1 and F.2.5.
    {"Sp800_38aCbcAes128", "2b7e151628aed2a6abf7158809cf4f3c", kSp800Iv,
     kSp800Plain,
     "7649abac8119b246cee98e9b12e9197d5086cb9b507219ee95db113a917678b2"
     "73bed6b8e3c1743b7116e69e222295163ff1caa1681fac09120eca307586e1a7"},
    {"Sp800_38aCbcAes256",
     "603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4",
     kSp800Iv, kSp800Plain,
     "f58c4c04d6e5f1ba779eabfb5f7bfbd69cfc4e967edb808d679f777bc6702c7d"
     "39f23369a9d9bacfa530e26304231461b2eb05e2c39be9fcda6c19078c6a9d1b"},
};

class AesKnownAnswer : public ::testing::TestWithParam<AesCase> {};

// For the four-block cases the splits are {4}, {1,1,1,1} and {1,3}. For the one-block FIPS cases
// they are {1}, {1} and {1,0}, so the last split makes a zero-length call that must leave both
// data and chain untouched.
TEST_P(AesKnownAnswer, EncryptsAndDecryptsInOneCallOrSeveral) {
  const AesCase& c = GetParam();
  const std::vector<uint8_t> key = FromHex(c.key), iv = FromHex(c.iv),
                             plain = FromHex(c.plain);
  const AesKey aes(key.data(), key.size());
  const size_t blocks = plain.size() / kAesBlockSize;
  // Whole, block by block, and the first block then the rest: a chain
  // continued across calls gives the same text.
  const std::vector<std::vector<size_t>> splits = {
      {blocks}, std::vector<size_t>(blocks, 1), {1, blocks - 1}};
  for (const std::vector<size_t>& split : splits) {
    SCOPED_TRACE(split.size());
    std::vector<uint8_t> data = plain;
    // chain is read and written: EncryptCbc takes the previous block from it and leaves the last
    // cipher block there, which lets the next call continue the same chain.
    uint8_t chain[kAesBlockSize];
    std::copy(iv.begin(), iv.end(), chain);
    size_t at = 0;
    for (size_t count : split) {
      aes.EncryptCbc(chain, data.data() + at, count * kAesBlockSize);
      at += count * kAesBlockSize;
    }
    EXPECT_EQ(Hex(data), c.cipher);
    // After encryption the chain must hold the last cipher block: for 64 bytes of plain the
    // substring starts at hex offset 2 * 48 = 96.
    EXPECT_EQ(Hex(chain, kAesBlockSize),
              std::string(c.cipher).substr(2 * (plain.size() - kAesBlockSize)));
    // Decryption restarts from the IV and walks the same split, so chaining across calls is
    // checked in both directions.
    std::copy(iv.begin(), iv.end(), chain);
    at = 0;
    for (size_t count : split) {
      aes.DecryptCbc(chain, data.data() + at, count * kAesBlockSize);
      at += count * kAesBlockSize;
    }
    EXPECT_EQ(data, plain);
  }
  // A one-call decryption straight from the published cipher text, independent of what the encrypt
  // path produced.
  std::vector<uint8_t> data = FromHex(c.cipher);
  uint8_t chain[kAesBlockSize];
  std::copy(iv.begin(), iv.end(), chain);
  aes.DecryptCbc(chain, data.data(), data.size());
  EXPECT_EQ(data, plain);
  // The first cipher block is the bare cipher of the first plain block
  // XOR the IV.
  uint8_t block[kAesBlockSize];
  for (size_t i = 0; i < kAesBlockSize; ++i) block[i] = plain[i] ^ iv[i];
  // EncryptBlock works in place on a single block with no chaining, so XORing in the IV first
  // reproduces the first CBC block.
  aes.EncryptBlock(block);
  EXPECT_EQ(Hex(block, kAesBlockSize),
            std::string(c.cipher).substr(0, 2 * kAesBlockSize));
}

// The name generator gives each instance its case's name, so a failure reads as, for example,
// Vectors/AesKnownAnswer/Fips197Aes128.
INSTANTIATE_TEST_SUITE_P(Vectors, AesKnownAnswer,
                         ::testing::ValuesIn(kAesCases),
                         [](const ::testing::TestParamInfo<AesCase>& info) {
                           return std::string(info.param.name);
                         });

// Two chains at once, the second a block behind.
TEST(AesKeyTest, PairEqualsEachAlone) {
  for (const AesCase& c : kAesCases) {
    const std::vector<uint8_t> key = FromHex(c.key), iv = FromHex(c.iv),
                               plain = FromHex(c.plain);
    // Only the four-block SP 800 cases qualify; a one-block case has no room for a second chain
    // one block behind.
    if (plain.size() < 2 * kAesBlockSize) continue;
    SCOPED_TRACE(c.name);
    const AesKey aes(key.data(), key.size());
    std::vector<uint8_t> a = plain, b = plain;
    uint8_t a_chain[kAesBlockSize], b_chain[kAesBlockSize];
    std::copy(iv.begin(), iv.end(), a_chain);
    std::copy(iv.begin(), iv.end(), b_chain);
    // For 64 bytes of plain, rest is 48, three blocks.
    const size_t rest = plain.size() - kAesBlockSize;
    // Encrypting b's first block alone puts b_chain one block further along its stream than
    // a_chain.
    aes.EncryptCbc(b_chain, b.data(), kAesBlockSize);
    // The pair call advances both chains over 48 bytes: a covers blocks 0 to 2, b covers blocks 1
    // to 3.
    aes.EncryptCbcPair(a_chain, a.data(), b_chain, b.data() + kAesBlockSize,
                       rest);
    // a's last block alone; both buffers should now equal the single-chain cipher text.
    aes.EncryptCbc(a_chain, a.data() + rest, kAesBlockSize);
    EXPECT_EQ(Hex(a), c.cipher);
    EXPECT_EQ(Hex(b), c.cipher);
  }
}

// One key serves several threads at once, as the deflate workers use the
// file key.
TEST(AesKeyTest, SharedAcrossThreads) {
  // Index 3 is Sp800_38aCbcAes256, the four-block, 32-byte-key case.
  const AesCase& c = kAesCases[3];
  const std::vector<uint8_t> key = FromHex(c.key), iv = FromHex(c.iv),
                             plain = FromHex(c.plain);
  const AesKey aes(key.data(), key.size());
  // Each thread writes only its own element, selected by reference in the loop below.
  std::vector<std::string> results(4);
  std::vector<std::thread> threads;
  for (std::string& result : results) {
    threads.emplace_back([&] {
      for (int round = 0; round < 200; ++round) {
        std::vector<uint8_t> data = plain;
        uint8_t chain[kAesBlockSize];
        std::copy(iv.begin(), iv.end(), chain);
        aes.EncryptCbc(chain, data.data(), data.size());
        if (round == 0 || Hex(data) != result) result = Hex(data);
      }
    });
  }
  for (std::thread& t : threads) t.join();
  // Every thread's text must match the published cipher text.
  for (const std::string& result : results) EXPECT_EQ(result, c.cipher);
}

// Keys of 16 and 32 bytes are built by the vectors above; 24 and 0 bytes must throw
// invalid_argument.
TEST(AesKeyTest, RefusesOtherKeySizes) {
  const uint8_t key[24] = {};
  EXPECT_THROW(AesKey(key, 24), std::invalid_argument);
  EXPECT_THROW(AesKey(key, 0), std::invalid_argument);
}

// size is the digest length in bytes (32, 48 or 64) and picks the SHA-2 variant.
struct ShaCase {
  const char* name;
  size_t size;
  std::string message;
  const char* digest;
};

const std::string kAbc = "abc";
// 56 bytes: with the padding byte and the 8-byte length, 56 + 1 + 8 = 65 exceeds one 64-byte
// SHA-256 block, so it needs two.
const std::string k448 =
    "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq";
// 112 bytes: 112 + 1 + 16 = 129 exceeds one 128-byte SHA-384/512 block, so again two blocks.
const std::string k896 =
    "abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmno"
    "ijklmnopjklmnopqklmnopqrlmnopqrsmnopqrstnopqrstu";
const std::string kMillionA(1000000, 'a');

// FIPS 180-2's examples and the empty message.
const ShaCase kShaCases[] = {
    {"Sha256Empty", 32, "",
     "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
    {"Sha256Abc", 32, kAbc,
     "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
    {"Sha256TwoBlocks", 32, k448,
     "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
    {"Sha256MillionA", 32, kMillionA,
     "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    {"Sha384Empty", 48, "",
     "38b060a751ac96384cd9327eb1b1e36a21fdb71114be07434c0cc7bf63f6e1da"
     "274edebfe76f65fbd51ad2f14898b95b"},
    {"Sha384Abc", 48, kAbc,
     "cb00753f45a35e8bb5a03d699ac65007272c32ab0eded1631a8b605a43ff5bed"
     "8086072ba1e7cc2358baeca134c825a7"},
    {"Sha384TwoBlocks", 48, k896,
     "09330c33f71147e83d192fc782cd1b4753111b173b3b05d22fa08086e3b0f712"
     "fcc7c71a557e2db966c3e9fa91746039"},
    {"Sha384MillionA", 48, kMillionA,
     "9d0e1809716474cb086e834e310a4a1ced149e9c00f248527972cec5704c2a5b"
     "07b8b3dc38ecc4ebae97ddd87f3d8985"},
    {"Sha512Empty", 64, "",
     "cf83e1357eefb8bdf1542850d66d8007d620e4050b5715dc83f4a921d36ce9ce"
     "47d0d13c5d85f2b0ff8318d2877eec2f63b931bd47417a81a538327af927da3e"},
    {"Sha512Abc", 64, kAbc,
     "ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a"
     "2192992a274fc1a836ba3c23a3feebbd454d4423643ce80e2a9ac94fa54ca49f"},
    {"Sha512TwoBlocks", 64, k896,
     "8e959b75dae313da8cf4f72814fc143f8f7779c6eb9f7fa17299aeadb6889018"
     "501d289e4900f7e4331b99dec4b5433ac7d329eeb6dd26545e96e55b874be909"},
    {"Sha512MillionA", 64, kMillionA,
     "e718483d0ce769644e2e42c7bc15b4638e1f98b13b2044285632a803afa973eb"
     "de0ff244877ea60a4cb0432ce577c31beb009c5c2c49aa2e4eadb217ad8cc09b"},
};

class ShaKnownAnswer : public ::testing::TestWithParam<ShaCase> {};

TEST_P(ShaKnownAnswer, WholeAndInPieces) {
  const ShaCase& c = GetParam();
  // 0 means a single Update of the whole message. 63 and 127 are one short of the 64- and 128-byte
  // block sizes, so pieces straddle block edges. 100000 splits the million-byte message into ten
  // pieces.
  for (size_t piece :
       {size_t(0), size_t(1), size_t(63), size_t(127), size_t(100000)}) {
    SCOPED_TRACE(piece);
    Sha2 sha(c.size);
    EXPECT_EQ(sha.digest_size(), c.size);
    if (piece == 0) {
      sha.Update(c.message.data(), c.message.size());
    } else {
      // Odd pieces mostly, an empty update among them.
      sha.Update(c.message.data(), 0);
      // The last piece is cut to what remains; for "abc" with piece 63 this is one Update of 3
      // bytes, and for an empty message the loop never runs.
      for (size_t at = 0; at < c.message.size(); at += piece)
        sha.Update(c.message.data() + at,
                   std::min(piece, c.message.size() - at));
    }
    // Sized for the largest digest; only the first c.size bytes are compared.
    uint8_t digest[64];
    sha.Final(digest);
    EXPECT_EQ(Hex(digest, c.size), c.digest);
  }
}

INSTANTIATE_TEST_SUITE_P(Vectors, ShaKnownAnswer,
                         ::testing::ValuesIn(kShaCases),
                         [](const ::testing::TestParamInfo<ShaCase>& info) {
                           return std::string(info.param.name);
                         });

// A digest size outside 32, 48 and 64 must throw invalid_argument.
TEST(Sha2Test, RefusesOtherDigestSizes) {
  EXPECT_THROW(Sha2(20), std::invalid_argument);
}

}  // namespace
}  // namespace qb
