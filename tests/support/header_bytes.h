// Bytes for hand-made file headers, where a test or a fuzz seed needs a
// header the reference encoders would never write.
#pragma once

#include <cstdint>
#include <string>

namespace qb::test {

// Little-endian 16- and 32-bit values appended to `s` (BMP, TIFF).
void PutLe16(std::string& s, uint32_t v);
void PutLe32(std::string& s, uint32_t v);
// A big-endian 32-bit value (PNG, JPEG lengths).
std::string Be32(uint32_t v);
// CRC-32 as PNG chunks carry it.
uint32_t Crc32(const std::string& bytes);
// A whole PNG chunk: length, type, data and CRC.
std::string PngChunk(const std::string& type, const std::string& data);

}  // namespace qb::test
