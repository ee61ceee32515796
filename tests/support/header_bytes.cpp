/*
 * Appends and builds the raw bytes of hand-made headers: little-endian integers, big-endian 32-bit
 * strings, and whole PNG chunks.
 */
#include "header_bytes.h"

#include <zlib.h>

namespace qb::test {

void PutLe16(std::string& s, uint32_t v) {
  s += char(v & 0xFF);
  s += char((v >> 8) & 0xFF);
}

void PutLe32(std::string& s, uint32_t v) {
  PutLe16(s, v & 0xFFFF);
  PutLe16(s, v >> 16);
}

std::string Be32(uint32_t v) {
  return {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
}

uint32_t Crc32(const std::string& bytes) {
  return uint32_t(crc32(0, reinterpret_cast<const Bytef*>(bytes.data()),
                        uInt(bytes.size())));
}

std::string PngChunk(const std::string& type, const std::string& data) {
  const std::string body = type + data;
  // The length counts only the data, while the CRC covers type and data, so an empty IEND chunk is
  // 12 bytes.
  return Be32(uint32_t(data.size())) + body + Be32(Crc32(body));
}

}  // namespace qb::test
