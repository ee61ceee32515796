/*
 * Builds the entries of a PDF standard security handler's encryption dictionary and the ciphers
 * for each object's data. The constructor folds the requested revision to 2, 3 or 6 and the denied
 * permissions into P. For revisions 2 and 3 it then derives O, the RC4 file key and U from the
 * padded passwords with MD5 and RC4. For revision 6 it draws a random 32-byte file key, stores
 * salted SHA-2 hashes of both passwords in U and O, and wraps the key under each in UE and OE.
 * After construction, NewCipher and EncryptString encrypt object data with that key, and
 * DictionaryBody writes every entry out.
 */
#include "pdf/crypto/security.h"

#include <algorithm>
#include <cstring>
#include <sstream>

#include "pdf/base/error.h"
#include "pdf/crypto/md5.h"
#include "pdf/crypto/rc4.h"
#include "platform/crypto.h"
#include "platform/random.h"
#include "platform/secret_memory.h"

namespace qb::pdf {
namespace {

// Fills passwords shorter than 32 bytes in PadPassword, and serves as the plaintext that ComputeU
// encrypts or hashes.
const uint8_t kPadding[32] = {0x28, 0xBF, 0x4E, 0x5E, 0x4E, 0x75, 0x8A, 0x41,
                              0x64, 0x00, 0x4E, 0x56, 0xFF, 0xFA, 0x01, 0x08,
                              0x2E, 0x2E, 0x00, 0xB6, 0xD0, 0x68, 0x3E, 0x80,
                              0x2F, 0x0C, 0xA9, 0xFE, 0x64, 0x53, 0x69, 0x7A};

void Wipe(std::string& s) { WipeString(s); }
void Wipe(std::vector<uint8_t>& v) { WipeVector(v); }

// RC4 is length-preserving, so the string is encrypted over its own bytes and keeps its size.
void Rc4InPlace(const uint8_t* key, size_t key_size, std::string& data) {
  Rc4 rc4(key, key_size);
  auto* bytes = reinterpret_cast<uint8_t*>(data.data());
  rc4.Process(bytes, bytes, data.size());
}

// Revision 3 re-encrypts 19 more times, each with the key XOR the round.
void Rc4Rounds(int revision, const uint8_t* key, size_t key_size,
               std::string& data) {
  Rc4InPlace(key, key_size, data);
  // Revision 2 stops after a single pass with the key as given.
  if (revision < 3) return;
  uint8_t round_key[16];
  for (int i = 1; i <= 19; ++i) {
    // round_key holds 16 bytes, so this relies on key_size being at most 16: 5 in revision 2, 16
    // in revision 3.
    for (size_t k = 0; k < key_size; ++k) round_key[k] = key[k] ^ uint8_t(i);
    Rc4InPlace(round_key, key_size, data);
  }
}

const uint8_t* Bytes(const std::string& s) {
  return reinterpret_cast<const uint8_t*>(s.data());
}

std::string RandomString(size_t size) {
  std::string s(size, '\0');
  RandomBytes(reinterpret_cast<uint8_t*>(s.data()), size);
  return s;
}

// Revision 6 keeps the first 127 bytes of a password.
// Into the caller's string, so no temporary holds a copy.
void PrepareR6(const std::string& password, std::string& out) {
  // The check runs before anything is copied, so a refused password leaves `out` untouched.
  if (!AesPasswordAccepted(password))
    throw PdfError(errnum::kBadParameter,
                   "AES-256 passwords take printable ASCII characters only");
  // Shorter passwords are copied whole; for a 200-byte password only bytes 0 to 126 reach the
  // hash.
  out.assign(password, 0, 127);
}

// UE and OE: the file key under a password's hash, CBC with a zero IV.
std::string WrapKey(const std::string& hash, const std::vector<uint8_t>& key) {
  Aes256Key wrapping(Bytes(hash));
  uint8_t chain[kAesBlock] = {};
  // The 32-byte file key is two whole AES blocks, so CBC encrypts it in place with no padding and
  // the result is also 32 bytes.
  std::string out(key.begin(), key.end());
  wrapping.EncryptCbc(chain, reinterpret_cast<uint8_t*>(out.data()),
                      out.size());
  return out;
}

struct Keyword {
  const char* word;
  uint32_t bit;
};
constexpr Keyword kKeywords[] = {
    {"noprint", perm::kPrint},       {"nomodify", perm::kModify},
    {"nocopy", perm::kCopy},         {"noannots", perm::kAnnots},
    {"noassemble", perm::kAssemble}, {"noaccessible", perm::kAccessible},
    {"noforms", perm::kForms},       {"nohiresprint", perm::kHiresPrint},
};

}  // namespace

// An empty password passes, since all_of is true on an empty range.
bool AesPasswordAccepted(const std::string& password) {
  return std::all_of(password.begin(), password.end(),
                     [](char c) { return c >= 0x20 && c <= 0x7E; });
}

bool ParsePermissions(const std::string& text, uint32_t& bits,
                      std::string* bad) {
  // Reset first, so bits never carries over from the caller; an empty or all-blank text returns
  // true with no bits set.
  bits = 0;
  std::istringstream words(text);
  std::string word;
  while (words >> word) {
    bool known = false;
    // A keyword given twice just sets the same bit again.
    for (const Keyword& k : kKeywords) {
      if (word == k.word) {
        bits |= k.bit;
        known = true;
      }
    }
    // Stops at the first unknown word; bits then keeps only what the earlier words set.
    if (!known) {
      if (bad) *bad = word;
      return false;
    }
  }
  return true;
}

namespace security_detail {

std::string PadPassword(const std::string& password) {
  // All 32 bytes up front: growing a password past the short-string
  // buffer would leave a copy in freed memory.
  std::string padded;
  padded.reserve(32);
  // Longer passwords are cut at 32 bytes; a 5-byte password gets the first 27 padding bytes after
  // it, and an empty one is all padding.
  padded.append(password, 0, 32);
  padded.append(reinterpret_cast<const char*>(kPadding), 32 - padded.size());
  return padded;
}

// Algorithm 3.3.
std::string ComputeO(int revision, int key_bytes, const std::string& owner,
                     const std::string& user) {
  // An empty owner password falls back to the user password, so O still depends on some password.
  std::string padded_owner = PadPassword(owner.empty() ? user : owner);
  Md5Digest hash = Md5Of(padded_owner);
  Wipe(padded_owner);
  if (revision >= 3) {
    // Revision 3 rehashes the full 16-byte digest 50 times; only the first key_bytes of the result
    // key RC4 below.
    for (int i = 0; i < 50; ++i)
      hash = Md5Of({reinterpret_cast<char*>(hash.data()), 16});
  }
  std::string o = PadPassword(user);
  // The RC4 key is the first key_bytes of the hash: 5 bytes in revision 2, 16 in revision 3.
  Rc4Rounds(revision, hash.data(), size_t(key_bytes), o);
  WipeObject(hash);
  return o;
}

// Algorithm 3.2.
std::vector<uint8_t> ComputeKey(int revision, int key_bytes,
                                const std::string& user, const std::string& o,
                                int32_t p, const std::string& first_id) {
  Md5 md5;
  std::string padded = PadPassword(user);
  md5.Update(padded);
  Wipe(padded);
  md5.Update(o);
  // P goes into the hash low-order byte first, so P = -8 (0xFFFFFFF8) adds F8 FF FF FF.
  uint32_t up = uint32_t(p);
  const uint8_t p_bytes[4] = {uint8_t(up), uint8_t(up >> 8), uint8_t(up >> 16),
                              uint8_t(up >> 24)};
  md5.Update(p_bytes, 4);
  md5.Update(first_id);
  Md5Digest hash = md5.Final();
  if (revision >= 3) {
    // Unlike ComputeO, each of these rounds hashes only the first key_bytes of the previous
    // digest.
    for (int i = 0; i < 50; ++i) {
      Md5 again;
      again.Update(hash.data(), size_t(key_bytes));
      hash = again.Final();
    }
  }
  // The file key is the first key_bytes of the final digest.
  std::vector<uint8_t> key(hash.begin(), hash.begin() + key_bytes);
  WipeObject(hash);
  return key;
}

// Algorithm 3.4 (revision 2) and 3.5 (revision 3).
std::string ComputeU(int revision, const std::vector<uint8_t>& key,
                     const std::string& first_id) {
  // Revision 2 encrypts the padding bytes themselves, giving a 32-byte U.
  if (revision < 3) {
    std::string u(reinterpret_cast<const char*>(kPadding), 32);
    Rc4InPlace(key.data(), key.size(), u);
    return u;
  }
  Md5 md5;
  md5.Update(kPadding, 32);
  md5.Update(first_id);
  Md5Digest hash = md5.Final();
  std::string u(reinterpret_cast<const char*>(hash.data()), 16);
  // 16 bytes of MD5 over the padding and the first ID, run through the same 20 RC4 passes as O;
  // with the 16 appended bytes, U is 32 bytes.
  Rc4Rounds(revision, key.data(), key.size(), u);
  // The last 16 bytes are arbitrary; padding keeps the output reproducible.
  u.append(reinterpret_cast<const char*>(kPadding), 16);
  return u;
}

// Algorithm 2.B.
std::string HashR6(const std::string& password, const std::string& salt,
                   const std::string& udata) {
  // 64 bytes holds the largest digest the loop picks (SHA-512); k_size says how much of it is
  // current.
  uint8_t k[64];
  size_t k_size = 32;
  {
    Sha2 sha(k_size);
    sha.Update(password.data(), password.size());
    sha.Update(salt.data(), salt.size());
    sha.Update(udata.data(), udata.size());
    sha.Final(k);
  }
  // Room for the longest round up front: growing would leave copies of the
  // password behind in freed memory.
  const size_t most = (password.size() + sizeof k + udata.size()) * 64;
  // The wipers clear both buffers when the function leaves, also when an exception is thrown.
  std::vector<uint8_t> k1, e;
  const WipedOnExit wipe_k1(k1), wipe_e(e);
  k1.reserve(most);
  e.reserve(most);
  for (int rounds = 1;; ++rounds) {
    // k_size changes between rounds, so the unit length is recomputed each time; with a 10-byte
    // password, a 32-byte K and no udata, a unit is 42 bytes and k1 is 2688.
    const size_t unit = password.size() + k_size + udata.size();
    k1.resize(unit * 64);
    std::memcpy(k1.data(), password.data(), password.size());
    std::memcpy(k1.data() + password.size(), k, k_size);
    std::memcpy(k1.data() + password.size() + k_size, udata.data(),
                udata.size());
    // 64 copies make k1's length a multiple of 16 whatever the unit length, which CBC needs for
    // whole blocks.
    for (size_t i = 1; i < 64; ++i)
      std::memcpy(k1.data() + i * unit, k1.data(), unit);
    e.resize(k1.size());
    std::memcpy(e.data(), k1.data(), k1.size());
    {
      // The first 16 bytes of K are the AES-128 key and the next 16 the IV, so K must be at least
      // 32 bytes, which every k_size here is.
      const AesKey aes(k, 16);
      uint8_t iv[kAesBlock];
      std::memcpy(iv, k + 16, kAesBlock);
      aes.EncryptCbc(iv, e.data(), e.size());
      WipeObject(iv);
    }
    // The first 16 bytes as a big-endian number, mod 3: 256 is 1 mod 3;
    // the remainder picks SHA-256, -384 or -512.
    unsigned sum = 0;
    for (size_t i = 0; i < 16; ++i) sum += e[i];
    // Remainder 0, 1 or 2 gives a 32-, 48- or 64-byte digest, which becomes K for the next round.
    k_size = 32 + 16 * (sum % 3);
    Sha2 sha(k_size);
    sha.Update(e.data(), e.size());
    sha.Final(k);
    // At least 64 rounds run; after that the loop ends once E's last byte, 0 to 255, is at most
    // rounds minus 32, so it always ends by round 287.
    if (rounds >= 64 && int(e.back()) <= rounds - 32) break;
  }
  // Only the first 32 bytes of the last K form the hash, whichever SHA-2 size produced it.
  std::string hash(reinterpret_cast<const char*>(k), 32);
  WipeObject(k);
  return hash;
}

}  // namespace security_detail

// Any revision below 3 becomes 2, 3 to 5 become 3, and 6 or above become 6.
StandardSecurity::StandardSecurity(int revision,
                                   const std::string& user_password,
                                   const std::string& owner_password,
                                   uint32_t denied, const std::string& first_id)
    : revision_(revision < 3   ? 2
                : revision < 6 ? 3
                               : 6) {
  uint32_t known = perm::kPrint | perm::kModify | perm::kCopy | perm::kAnnots;
  if (revision_ >= 3)
    known |=
        perm::kForms | perm::kAccessible | perm::kAssemble | perm::kHiresPrint;
  // Bits 1-2 are zero, every reserved bit one.
  // PDF 2.0 deprecates the accessibility restriction: its writers always
  // grant it.
  if (revision_ == 6) known &= ~perm::kAccessible;
  // Only denied bits the revision knows are cleared; denying kPrint alone gives 0xFFFFFFF8, stored
  // as -8.
  p_ = int32_t(0xFFFFFFFCu & ~(denied & known));
  if (revision_ == 6) {
    InitR6(user_password, owner_password);
    return;
  }
  // 5 bytes is a 40-bit key and 16 a 128-bit one; O must exist before the key, because ComputeKey
  // hashes it.
  int key_bytes = revision_ >= 3 ? 16 : 5;
  o_ = security_detail::ComputeO(revision_, key_bytes, owner_password,
                                 user_password);
  key_ = security_detail::ComputeKey(revision_, key_bytes, user_password, o_,
                                     p_, first_id);
  u_ = security_detail::ComputeU(revision_, key_, first_id);
}

// Algorithms 8 to 10: a random file key, wrapped under each password.
void StandardSecurity::InitR6(const std::string& user_password,
                              const std::string& owner_password) {
  using security_detail::HashR6;
  std::string user, owner;
  // The prepared copies are wiped on every exit, including a throw from the second PrepareR6.
  const WipedOnExit wipe_user(user), wipe_owner(owner);
  PrepareR6(user_password, user);
  PrepareR6(owner_password.empty() ? user_password : owner_password, owner);
  // key_ is already guarded by wipe_key_, so a throw after this point still clears it.
  key_.resize(32);
  RandomBytes(key_.data(), key_.size());
  const std::string user_salts = RandomString(16);
  const std::string owner_salts = RandomString(16);
  std::string hash;
  const WipedOnExit wipe_hash(hash);
  // The first 8 salt bytes salt the stored hash and the last 8 the hash that wraps the key; both
  // salts end up in U or O.
  hash = HashR6(user, user_salts.substr(0, 8), "");
  u_ = hash + user_salts;
  Wipe(hash);
  hash = HashR6(user, user_salts.substr(8), "");
  ue_ = WrapKey(hash, key_);
  Wipe(hash);
  // U must be complete before this: owner hashes take the 48-byte U as udata, so the order of
  // these steps is fixed.
  hash = HashR6(owner, owner_salts.substr(0, 8), u_);
  o_ = hash + owner_salts;
  Wipe(hash);
  hash = HashR6(owner, owner_salts.substr(8), u_);
  oe_ = WrapKey(hash, key_);
  Wipe(hash);
  Wipe(user);
  Wipe(owner);

  // The file key itself encrypts every object; revision 6 derives no key per object.
  aes_ = std::make_unique<Aes256Key>(key_.data());
  uint8_t perms[16];
  const uint32_t up = uint32_t(p_);
  // P goes in low-order byte first, then four 0xFF bytes.
  for (int i = 0; i < 4; ++i) perms[i] = uint8_t(up >> (8 * i));
  std::memset(perms + 4, 0xFF, 4);
  std::memcpy(perms + 8, "Tadb", 4);  // T: metadata is encrypted too
  RandomBytes(perms + 12, 4);
  // 16 bytes are one AES block, encrypted on its own without chaining.
  aes_->EncryptBlocks(perms, sizeof perms);
  perms_.assign(reinterpret_cast<const char*>(perms), sizeof perms);
}

StandardSecurity::~StandardSecurity() = default;

// The file key plus three low bytes of the object number and two of the generation, low byte
// first, fed to MD5.
std::vector<uint8_t> StandardSecurity::ObjectKey(int object,
                                                 int generation) const {
  Md5 md5;
  md5.Update(key_.data(), key_.size());
  const uint8_t extra[5] = {uint8_t(object), uint8_t(object >> 8),
                            uint8_t(object >> 16), uint8_t(generation),
                            uint8_t(generation >> 8)};
  md5.Update(extra, 5);
  Md5Digest hash = md5.Final();
  // The key grows by 5 bytes, capped at MD5's 16: a 5-byte file key gives a 10-byte object key, a
  // 16-byte one gives 16.
  size_t n = std::min<size_t>(key_.size() + 5, 16);
  std::vector<uint8_t> key(hash.begin(), hash.begin() + long(n));
  WipeObject(hash);
  return key;
}

std::unique_ptr<ObjectCipher> StandardSecurity::NewCipher(int object) const {
  // With AES every object shares the one file-key cipher, and `object` is not used.
  if (aes_) return std::make_unique<ObjectCipher>(*aes_);
  // Generation 0 is assumed for every object here.
  std::vector<uint8_t> key = ObjectKey(object);
  auto cipher = std::make_unique<ObjectCipher>(key);
  Wipe(key);
  return cipher;
}

std::string StandardSecurity::EncryptString(const std::string& bytes,
                                            int object) const {
  // Even an empty string gets its IV and a block of padding under AES.
  if (bytes.empty() && !aes_) return bytes;
  std::vector<uint8_t> data(bytes.begin(), bytes.end());
  NewCipher(object)->EncryptAll(data);
  std::string out(data.begin(), data.end());
  Wipe(data);
  return out;
}

std::string StandardSecurity::DictionaryBody() const {
  auto hex = [](const std::string& s) {
    static const char kDigits[] = "0123456789ABCDEF";
    std::string out = "<";
    for (unsigned char c : s) {
      // High nibble first: the byte 0xA3 becomes "A3".
      out += kDigits[c >> 4];
      out += kDigits[c & 15];
    }
    return out + ">";
  };
  std::string body = "/Filter /Standard ";
  if (revision_ == 6) {
    body +=
        "/V 5 /R 6 /Length 256 /CF << /StdCF << /AuthEvent /DocOpen /CFM "
        "/AESV3 /Length 32 >> >> /StmF /StdCF /StrF /StdCF";
  } else {
    body += revision_ >= 3 ? "/V 2 /R 3 /Length 128" : "/V 1 /R 2";
  }
  // P is written as a signed decimal, so denying printing alone shows /P -8.
  body += " /O " + hex(o_) + " /U " + hex(u_) + " /P " + std::to_string(p_);
  if (revision_ == 6)
    body += " /OE " + hex(oe_) + " /UE " + hex(ue_) + " /Perms " + hex(perms_) +
            " /EncryptMetadata true";
  return body;
}

}  // namespace qb::pdf
