// Known-answer tests for MD5, RC4 and AES-256-CBC, and the stream stages
// around them.
#include <zlib.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "pdf/crypto/cipher.h"
#include "pdf/crypto/md5.h"
#include "pdf/crypto/rc4.h"
#include "pdf/stream_chain.h"
#include "support/test_support.h"

namespace qb::pdf {
namespace {

using test::FromHex;
using test::Hex;

// Copies each character of the string as one raw byte, so text keys and messages can be handed to
// Rc4 as writable buffers.
std::vector<uint8_t> Bytes(const std::string& s) {
  return std::vector<uint8_t>(s.begin(), s.end());
}

// Each input is hashed in one Md5Of call and compared with its expected digest as lowercase hex;
// the inputs run from empty up to 80 characters, so they span more than one 64-byte block.
TEST(Md5Test, Rfc1321Suite) {
  struct Case {
    const char* input;
    const char* digest;
  };
  const Case kCases[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"a", "0cc175b9c0f1b6a831c399e269772661"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
       "d174ab98d277d9f5a5611c2c9f419d9f"},
      {"1234567890123456789012345678901234567890123456789012345678901234567"
       "8901234567890",
       "57edf4a22be3c955ac49da2e2107b67a"},
  };
  for (const Case& c : kCases) {
    Md5Digest d = Md5Of(c.input);
    // The input is printed in quotes on failure so that the empty case still shows.
    EXPECT_EQ(Hex(d.data(), d.size()), c.digest) << '"' << c.input << '"';
  }
}

TEST(Md5Test, PiecewiseEqualsWhole) {
  std::string text(1000, '\0');
  // Because 7 is odd, i*7+3 taken mod 256 covers every byte value once per 256 positions, zero
  // included (at i = 219), so the text holds embedded NUL bytes.
  for (size_t i = 0; i < text.size(); ++i) text[i] = char(i * 7 + 3);
  Md5Digest whole = Md5Of(text);
  // The sizes sit around the 64-byte block (63, 64, 65, 127), so Update must carry partial blocks
  // across calls; 999 leaves a one-byte last piece, and substr clamps each final piece to what
  // remains.
  for (size_t chunk : {1, 3, 63, 64, 65, 127, 999}) {
    Md5 md5;
    for (size_t at = 0; at < text.size(); at += chunk)
      md5.Update(std::string_view(text).substr(at, chunk));
    EXPECT_EQ(md5.Final(), whole) << "chunk " << chunk;
  }
}

// Each case encrypts in place, with the same pointer as input and output, and compares the result
// as hex; the key is printed on failure.
TEST(Rc4Test, PublishedVectors) {
  struct Case {
    const char* key;
    const char* plain;
    const char* cipher;
  };
  const Case kCases[] = {
      {"Key", "Plaintext", "bbf316e8d940af0ad3"},
      {"Wiki", "pedia", "1021bf0420"},
      {"Secret", "Attack at dawn", "4543cb48deea40ac797757fb1333"},
  };
  for (const Case& c : kCases) {
    std::vector<uint8_t> key = Bytes(c.key), data = Bytes(c.plain);
    Rc4 rc4(key.data(), key.size());
    rc4.Process(data.data(), data.data(), data.size());
    EXPECT_EQ(Hex(data.data(), data.size()), c.cipher) << c.key;
  }
}

// RFC 6229, key 0x0102030405: key stream at the given offsets.
TEST(Rc4Test, Rfc6229KeyStream) {
  // Encrypting zeros yields the key stream itself, since each output byte is the stream byte XORed
  // with zero.
  struct Case {
    size_t offset;
    const char* stream;
  };
  const Case kCases[] = {
      {0, "b2396305f03dc027ccc3524a0a1118a8"},
      {16, "6982944f18fc82d589c403a47a0d0919"},
      {240, "28cb1132c96ce286421dcaadb8b69eae"},
      {256, "1cfcf62b03eddb641d77dfcf7f8d8c93"},
      {4096, "ff25b58995996707e51fbdf08b34d875"},
  };
  const uint8_t key[] = {1, 2, 3, 4, 5};
  // 4112 is 4096 + 16, just enough for the 16 bytes checked at the last offset.
  std::vector<uint8_t> zeros(4112, 0);
  Rc4 rc4(key, sizeof key);
  rc4.Process(zeros.data(), zeros.data(), zeros.size());
  for (const Case& c : kCases)
    EXPECT_EQ(Hex(zeros.data() + c.offset, 16), c.stream) << c.offset;
  // Separate, unaligned input and output, in odd-sized calls.
  std::vector<uint8_t> in(4113, 0), out(4115, 0xff);
  // Input starts one byte in and output three bytes in, so the buffers are distinct and
  // misaligned; output starts as 0xff, so any byte left unwritten would show. Calls of 1021 bytes
  // start at 0, 1021, 2042, 3063 and 4084; the last one covers 28 bytes.
  Rc4 again(key, sizeof key);
  for (size_t at = 0; at < 4112; at += 1021)
    again.Process(in.data() + 1 + at, out.data() + 3 + at,
                  std::min<size_t>(1021, 4112 - at));
  for (const Case& c : kCases)
    EXPECT_EQ(Hex(out.data() + 3 + c.offset, 16), c.stream) << c.offset;
}

// Deterministic test bytes; mixing in i >> 5 breaks the short period of i*131 alone. For example,
// i = 33 gives 4323, low byte 227, XOR 1 = 226.
std::vector<uint8_t> Pattern(size_t size) {
  std::vector<uint8_t> data(size);
  for (size_t i = 0; i < size; ++i) data[i] = uint8_t((i * 131) ^ (i >> 5));
  return data;
}

// The last write is shorter when the size is not a multiple of chunk; empty data writes nothing.
void WriteInChunks(Sink& sink, const std::vector<uint8_t>& data, size_t chunk) {
  for (size_t at = 0; at < data.size(); at += chunk)
    sink.Write(data.data() + at, std::min(chunk, data.size() - at));
}

// Two ciphers run interleaved must give what each gives alone, whichever
// buffer is the longer, and go on from where they stopped.
TEST(Rc4Test, PairEqualsEachAlone) {
  const uint8_t key_a[5] = {1, 2, 3, 4, 5};
  // Only the first three bytes are set; the other thirteen are zero, so the two keys also differ
  // in length.
  const uint8_t key_b[16] = {9, 8, 7};
  for (auto [size_a, size_b] :
       {std::pair<size_t, size_t>{1000, 333}, {17, 4096}, {0, 5}, {256, 256}}) {
    std::vector<uint8_t> a(size_a), b(size_b);
    for (size_t i = 0; i < a.size(); ++i) a[i] = uint8_t(i * 7);
    for (size_t i = 0; i < b.size(); ++i) b[i] = uint8_t(i * 13 + 1);
    std::vector<uint8_t> alone_a = a, alone_b = b;
    Rc4 one_a(key_a, sizeof key_a), one_b(key_b, sizeof key_b);
    one_a.Process(alone_a.data(), alone_a.data(), alone_a.size());
    one_b.Process(alone_b.data(), alone_b.data(), alone_b.size());
    // Fresh ciphers with the same keys, so ProcessPair starts from the same state as the lone
    // runs.
    Rc4 pair_a(key_a, sizeof key_a), pair_b(key_b, sizeof key_b);
    Rc4::ProcessPair(pair_a, a.data(), a.size(), pair_b, b.data(), b.size());
    EXPECT_EQ(a, alone_a) << size_a << " " << size_b;
    EXPECT_EQ(b, alone_b) << size_a << " " << size_b;
    // One more byte through each cipher after the pair shows that both kept their own state
    // exactly where their buffers ended.
    uint8_t next_pair[2] = {0, 0}, next_alone[2] = {0, 0};
    pair_a.Process(next_pair, next_pair, 1);
    pair_b.Process(next_pair + 1, next_pair + 1, 1);
    one_a.Process(next_alone, next_alone, 1);
    one_b.Process(next_alone + 1, next_alone + 1, 1);
    EXPECT_EQ(next_pair[0], next_alone[0]);
    EXPECT_EQ(next_pair[1], next_alone[1]);
  }
}

TEST(StreamChainTest, Rc4WithOddChunksMatchesOneShot) {
  const std::vector<uint8_t> key = {1, 2, 3, 4, 5};
  std::vector<uint8_t> data = Pattern(20000);
  std::vector<uint8_t> expected = data;
  // The expected output is plain RC4 over the whole input with the same key, with no prefix, which
  // is what the chain's ObjectCipher must produce from a byte key.
  Rc4(key.data(), key.size())
      .Process(expected.data(), expected.data(), expected.size());
  // Sizes sit on both sides of 4096 and include one write of everything, so buffering inside the
  // chain cannot change the result; out is read only after Finish.
  for (size_t chunk : {1, 3, 7, 13, 4095, 4096, 4097, 9999, 20000}) {
    StringSink out;
    StreamChain chain(out);
    chain.AddCipher(std::make_unique<ObjectCipher>(key));
    WriteInChunks(chain.head(), data, chunk);
    chain.Finish();
    EXPECT_EQ(out.bytes(), std::string(expected.begin(), expected.end()))
        << "chunk " << chunk;
  }
}

TEST(StreamChainTest, DeflateThenRc4RoundTrips) {
  const std::vector<uint8_t> key = {9, 8, 7, 6, 5, 4, 3, 2, 1, 0};
  std::vector<uint8_t> data = Pattern(100000);
  for (int level : {0, 1, 6, 9}) {
    for (size_t chunk : {1, 17, 65536}) {
      StringSink out;
      StreamChain chain(out);
      chain.AddCipher(std::make_unique<ObjectCipher>(key));
      // The check below undoes RC4 and then inflates, so data written to the head is deflated
      // first and encrypted second, even though the cipher stage was added first.
      chain.AddDeflate(level);
      WriteInChunks(chain.head(), data, chunk);
      chain.Finish();
      std::string cipher = out.bytes();
      Rc4 rc4(key.data(), key.size());
      auto* bytes = reinterpret_cast<uint8_t*>(cipher.data());
      rc4.Process(bytes, bytes, cipher.size());
      // back is sized to the original data, so uncompress fails rather than overrunning if more
      // comes out; level 0 checks stored blocks.
      std::vector<uint8_t> back(data.size());
      uLongf size = uLongf(back.size());
      ASSERT_EQ(uncompress(back.data(), &size, bytes, uLong(cipher.size())),
                Z_OK)
          << "level " << level << " chunk " << chunk;
      EXPECT_EQ(size, data.size());
      EXPECT_EQ(back, data);
    }
  }
}

// NIST SP 800-38A, F.2.5 (CBC-AES256.Encrypt).
TEST(AesTest, Sp800_38aCbcVectors) {
  const std::vector<uint8_t> key = FromHex(
      "603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4");
  const std::vector<uint8_t> plain = FromHex(
      "6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e51"
      "30c81c46a35ce411e5fbc1191a0a52eff69f2445df4f9b17ad2b417be66c3710");
  const std::string cipher =
      "f58c4c04d6e5f1ba779eabfb5f7bfbd69cfc4e967edb808d679f777bc6702c7d"
      "39f23369a9d9bacfa530e26304231461b2eb05e2c39be9fcda6c19078c6a9d1b";
  const std::vector<uint8_t> iv = FromHex("000102030405060708090a0b0c0d0e0f");
  // With one-shot CBC, chain begins as the IV and afterwards holds the last cipher block, the last
  // 32 hex digits of the expected text.
  Aes256Key aes(key.data());
  std::vector<uint8_t> one = plain;
  uint8_t chain[kAesBlock];
  std::copy(iv.begin(), iv.end(), chain);
  aes.EncryptCbc(chain, one.data(), one.size());
  EXPECT_EQ(Hex(one.data(), one.size()), cipher);
  EXPECT_EQ(Hex(chain, kAesBlock), cipher.substr(cipher.size() - 32));
  // Two chains at once, the second a block behind.
  std::vector<uint8_t> a = plain, b = plain;
  uint8_t a_chain[kAesBlock], b_chain[kAesBlock];
  std::copy(iv.begin(), iv.end(), a_chain);
  std::copy(iv.begin(), iv.end(), b_chain);
  // b is moved one block ahead first, so the pair call encrypts a's blocks 0 to 2 alongside b's
  // blocks 1 to 3; a then finishes its block 3 alone. Both must equal the one-shot result, so each
  // chain's state stays separate through the pair.
  aes.EncryptCbc(b_chain, b.data(), kAesBlock);
  aes.EncryptCbcPair(a_chain, a.data(), b_chain, b.data() + kAesBlock,
                     3 * kAesBlock);
  aes.EncryptCbc(a_chain, a.data() + 3 * kAesBlock, kAesBlock);
  EXPECT_EQ(Hex(a.data(), a.size()), cipher);
  EXPECT_EQ(Hex(b.data(), b.size()), cipher);
}

// Undoes ObjectCipher's AES: IV first, PKCS#7 padding last. Fails the
// test on a malformed text.
std::vector<uint8_t> AesDecrypt(const std::vector<uint8_t>& key,
                                const std::string& text) {
  std::vector<uint8_t> out;
  // A valid text has a whole number of blocks: at least the IV block and one padded block.
  if (text.size() < 2 * kAesBlock || text.size() % kAesBlock != 0) {
    ADD_FAILURE() << "size " << text.size();
    return out;
  }
  uint8_t iv[kAesBlock];
  std::copy(text.begin(), text.begin() + kAesBlock, iv);
  out.assign(text.begin() + kAesBlock, text.end());
  AesKey(key.data(), key.size()).DecryptCbc(iv, out.data(), out.size());
  // With PKCS#7 the last byte gives the padding length, from 1 to 16, and each of the last pad
  // bytes holds that value.
  const uint8_t pad = out.back();
  EXPECT_TRUE(pad >= 1 && pad <= kAesBlock) << int(pad);
  for (size_t i = 0; i < pad && i < out.size(); ++i)
    EXPECT_EQ(out[out.size() - 1 - i], pad);
  // min keeps an out-of-range pad from shrinking the buffer below zero.
  out.resize(out.size() - std::min<size_t>(pad, out.size()));
  return out;
}

TEST(StreamChainTest, AesWithOddChunksRoundTrips) {
  const std::vector<uint8_t> key = Pattern(32);
  Aes256Key aes(key.data());
  // Sizes include empty, one below, at and above a block, and several multiples of 4096.
  for (size_t size : {0, 1, 15, 16, 17, 4096, 4112, 20000}) {
    const std::vector<uint8_t> data = Pattern(size);
    std::string first_iv;
    for (size_t chunk : {1, 7, 16, 4095, 4097, 20000}) {
      StringSink out;
      StreamChain chain(out);
      chain.AddCipher(std::make_unique<ObjectCipher>(aes));
      WriteInChunks(chain.head(), data, chunk);
      chain.Finish();
      const std::string& text = out.bytes();
      // The IV block plus padded data: size 16 gives 16/16 + 2 = 3 blocks (IV, data, a whole block
      // of padding), and size 0 gives 2 blocks.
      EXPECT_EQ(text.size(), (size / kAesBlock + 2) * kAesBlock);
      EXPECT_EQ(AesDecrypt(key, text), data)
          << "size " << size << " chunk " << chunk;
      // Every stream draws its own IV.
      EXPECT_NE(text.substr(0, kAesBlock), first_iv);
      if (first_iv.empty()) first_iv = text.substr(0, kAesBlock);
    }
  }
}

// `size` bytes of `data` from `at`, with room for padding after them.
std::vector<uint8_t> Part(const std::vector<uint8_t>& data, size_t at,
                          size_t size) {
  // For example, size 1000 gives a 1016-byte buffer, enough for up to one block of padding.
  std::vector<uint8_t> part(size + kAesBlock);
  for (size_t i = 0; i < size; ++i) part[i] = data[at + i];
  return part;
}

// The workers' pairs: whole blocks then a padded end, in parts, for two
// texts of different lengths.
TEST(ObjectCipherTest, AesPairInPartsRoundTrips) {
  const std::vector<uint8_t> key = Pattern(32);
  Aes256Key aes(key.data());
  for (auto [size_a, size_b] : {std::pair<size_t, size_t>{1000, 333},
                                {4096, 4096},
                                {0, 70000},
                                {48, 47}}) {
    // b gets three extra bytes, so its length (336, 73003, 50 and so on) is not the pair's second
    // number.
    const std::vector<uint8_t> plain_a = Pattern(size_a),
                               plain_b = Pattern(size_b + 3);
    ObjectCipher a(aes), b(aes);
    // Each text begins with the 16 prefix bytes from WritePrefix, which AesDecrypt reads as the
    // IV.
    std::string text_a(kAesBlock, '\0'), text_b(kAesBlock, '\0');
    a.WritePrefix(reinterpret_cast<uint8_t*>(text_a.data()));
    b.WritePrefix(reinterpret_cast<uint8_t*>(text_b.data()));
    // 1024 is a multiple of the block size, so every part before the last holds only whole blocks.
    const size_t part = 1024;
    for (size_t at = 0;; at += part) {
      // A stream stays open while at <= its size, so a size that is a multiple of 1024 (4096, or
      // 0) gets one more empty part marked last, which carries only the padding.
      const bool a_open = at <= size_a, b_open = at <= size_b + 3;
      if (!a_open && !b_open) break;
      std::vector<uint8_t> ca, cb;
      size_t na = 0, nb = 0;
      bool la = false, lb = false;
      if (a_open) {
        na = std::min(part, size_a - at);
        // Last when this part does not fill 1024 bytes: for size 4096 the part at 3072 is not last
        // (4096 > 4096 is false), and the empty part at 4096 is.
        la = at + part > size_a;
        ca = Part(plain_a, at, na);
      }
      if (b_open) {
        nb = std::min(part, size_b + 3 - at);
        lb = at + part > size_b + 3;
        cb = Part(plain_b, at, nb);
      }
      if (a_open && b_open) {
        ObjectCipher::ProcessPair(a, ca.data(), na, la, b, cb.data(), nb, lb);
      } else if (a_open) {
        // Process returns how many bytes of the part to keep, which on the last part includes the
        // padding written into the spare block.
        na = a.Process(ca.data(), na, la);
      } else {
        nb = b.Process(cb.data(), nb, lb);
      }
      // A closed stream has an empty buffer and a zero count, so nothing is appended for it.
      text_a.append(ca.begin(), ca.begin() + long(na));
      text_b.append(cb.begin(), cb.begin() + long(nb));
    }
    EXPECT_EQ(AesDecrypt(key, text_a), plain_a) << size_a;
    EXPECT_EQ(AesDecrypt(key, text_b), plain_b) << size_b;
  }
}

}  // namespace
}  // namespace qb::pdf
