// MD5 message digest (RFC 1321), used by the standard security handler and
// for document IDs. Not for anything needing collision resistance.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace qb::pdf {

using Md5Digest = std::array<uint8_t, 16>;

class Md5 {
 public:
  Md5();
  void Update(const uint8_t* data, size_t size);
  void Update(std::string_view bytes) {
    Update(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  }
  // Ends the computation; the object must not be updated afterwards.
  Md5Digest Final();

 private:
  void Block(const uint8_t* block);

  uint32_t state_[4];
  uint64_t length_ = 0;  // bytes so far
  uint8_t buffer_[64];
};

Md5Digest Md5Of(std::string_view bytes);

}  // namespace qb::pdf
