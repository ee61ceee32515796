// The standard security handler of PDF 1.3/1.4: RC4 with a 40-bit key
// (revision 2) or a 128-bit key (revision 3).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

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

class StandardSecurity {
 public:
  // revision 2 (40-bit) or 3 (128-bit). `denied` are perm:: bits; those only
  // revision 3 knows are ignored in revision 2. An empty owner password
  // takes the user password.
  StandardSecurity(int revision, const std::string& user_password,
                   const std::string& owner_password, uint32_t denied,
                   const std::string& first_id);
  ~StandardSecurity();
  StandardSecurity(const StandardSecurity&) = delete;
  StandardSecurity& operator=(const StandardSecurity&) = delete;

  int revision() const { return revision_; }
  int32_t p() const { return p_; }
  const std::string& o() const { return o_; }
  const std::string& u() const { return u_; }
  const std::vector<uint8_t>& file_key() const { return key_; }

  // Algorithm 3.1: the RC4 key for the strings and streams of one object.
  std::vector<uint8_t> ObjectKey(int object, int generation = 0) const;
  std::string EncryptString(const std::string& bytes, int object) const;
  // The /Encrypt dictionary's entries, without the delimiters.
  std::string DictionaryBody() const;

 private:
  int revision_;
  int32_t p_;
  std::string o_;
  std::string u_;
  std::vector<uint8_t> key_;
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
}  // namespace security_detail

}  // namespace qb::pdf
