// Fuzzes the png loader: arbitrary bytes as a file of that type, then the
// same bytes with every chunk's CRC made right, since a mutation almost
// always breaks one and libpng would stop at the first chunk.
#include <zlib.h>

#include <vector>

#include "fuzz_common.h"

namespace {

uint32_t Be32(const uint8_t* p) {
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 |
         p[3];
}

// True when some CRC had to change.
bool FixCrcs(std::vector<uint8_t>& png) {
  bool changed = false;
  size_t pos = 8;
  while (pos + 12 <= png.size()) {
    const uint64_t length = Be32(&png[pos]);
    if (length > png.size() - pos - 12) break;
    const size_t body = size_t(length) + 4;
    const uint32_t crc = uint32_t(crc32(0, &png[pos + 4], uInt(body)));
    uint8_t* stored = &png[pos + 4 + body];
    if (Be32(stored) != crc) {
      stored[0] = uint8_t(crc >> 24);
      stored[1] = uint8_t(crc >> 16);
      stored[2] = uint8_t(crc >> 8);
      stored[3] = uint8_t(crc);
      changed = true;
    }
    pos += 12 + size_t(length);
  }
  return changed;
}

void LoadBoth(const uint8_t* data, size_t size) {
  std::string path = qb::fuzz::ScratchFile(data, size);
  for (bool soft_mask : {true, false}) {
    qb::pdf::LoadOptions opt;
    opt.allow_soft_mask = soft_mask;
    qb::fuzz::LoadAndDrain(qb::pdf::LoadPng, path, opt);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  LoadBoth(data, size);
  std::vector<uint8_t> fixed(data, data + size);
  if (FixCrcs(fixed)) LoadBoth(fixed.data(), fixed.size());
  return 0;
}
