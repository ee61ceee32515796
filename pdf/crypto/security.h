// The standard security handler: RC4 with a 40-bit key (revision 2, PDF
// 1.3) or a 128-bit key (revision 3, PDF 1.4), or AES-256 (revision 6, PDF
// 2.0).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "pdf/crypto/cipher.h"
#include "platform/secret_memory.h"

namespace qb::pdf {

// Permission bits of /P, counted from 1 as the PDF standard does.
namespace perm {
constexpr uint32_t kPrint = 1u << 2;
constexpr uint32_t kModify = 1u << 3;
constexpr uint32_t kCopy = 1u << 4;
constexpr uint32_t kAnnots = 1u << 5;
constexpr uint32_t kForms = 1u << 8;
constexpr uint32_t kAccessible = 1u << 9;
constexpr uint32_t kAssemble = 1u << 10;
constexpr uint32_t kHiresPrint = 1u << 11;
}  // namespace perm

// Bits to clear for a blank-separated keyword list. False on an unknown
// keyword, which `bad` then receives.
bool ParsePermissions(const std::string& text, uint32_t& bits,
                      std::string* bad = nullptr);

// Revision 6 wants passwords as UTF-8 after SASLprep. Printable ASCII is
// the part SASLprep leaves as it is, and the only part taken here: false
// for anything else.
bool AesPasswordAccepted(const std::string& password);

class StandardSecurity {
 public:
  // revision 2 (40-bit), 3 (128-bit) or 6 (AES-256). `denied` are perm::
  // bits; those only revision 3 and later know are ignored in revision 2.
  // An empty owner password takes the user password. Revision 6 raises
  // PdfError(kBadParameter) for a password AesPasswordAccepted refuses.
  StandardSecurity(int revision, const std::string& user_password,
                   const std::string& owner_password, uint32_t denied,
                   const std::string& first_id);
  ~StandardSecurity();
  StandardSecurity(const StandardSecurity&) = delete;
  StandardSecurity& operator=(const StandardSecurity&) = delete;

  int revision() const { return revision_; }

  // Algorithm 3.1: the RC4 key for the strings and streams of one object.
  // Revisions 2 and 3 only.
  std::vector<uint8_t> ObjectKey(int object, int generation = 0) const;
  // The cipher of one string or stream of `object`.
  std::unique_ptr<ObjectCipher> NewCipher(int object) const;
  std::string EncryptString(const std::string& bytes, int object) const;
  // The /Encrypt dictionary's entries, without the delimiters.
  std::string DictionaryBody() const;

 private:
  void InitR6(const std::string& user_password,
              const std::string& owner_password);

  int revision_;
  int32_t p_;
  std::string o_;
  std::string u_;
  std::string oe_, ue_, perms_;  // revision 6
  std::vector<uint8_t> key_;
  // Wipes the key when a constructor throws after making it.
  WipedOnExit wipe_key_{key_};
  std::unique_ptr<Aes256Key> aes_;
};

// Algorithms 3.2 to 3.5, exposed for known-answer tests.
namespace security_detail {
std::string PadPassword(const std::string& password);
std::string ComputeO(int revision, int key_bytes, const std::string& owner,
                     const std::string& user);
std::vector<uint8_t> ComputeKey(int revision, int key_bytes,
                                const std::string& user, const std::string& o,
                                int32_t p, const std::string& first_id);
std::string ComputeU(int revision, const std::vector<uint8_t>& key,
                     const std::string& first_id);
// Algorithm 2.B, revision 6's hash: 32 bytes. `password` is prepared and
// at most 127 bytes, `salt` 8 bytes, `udata` the 48-byte /U for owner
// hashes and empty for user hashes.
std::string HashR6(const std::string& password, const std::string& salt,
                   const std::string& udata);
}  // namespace security_detail

}  // namespace qb::pdf
