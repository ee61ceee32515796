// Fuzzes the bmp loader: arbitrary bytes as a file of that type.
#include <cstdint>

#include "fuzz_common.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Offsets up to 25 are read, hence the 26-byte minimum. le reads a little-endian value of the
  // given width.
  if (size >= 26) {
    auto le = [data](size_t at, int bytes) {
      uint32_t v = 0;
      for (int i = bytes - 1; i >= 0; --i) v = v << 8 | data[at + i];
      return v;
    };
    // A 12-byte header holds 16-bit sizes at offsets 18 and 20; longer headers hold 32-bit sizes
    // at 18 and 22. Negative sizes are negated in 64 bits before the check.
    const bool core = le(14, 4) == 12;
    const int32_t w = int32_t(core ? le(18, 2) : le(18, 4));
    const int32_t h = int32_t(core ? le(20, 2) : le(22, 4));
    if (qb::fuzz::SkipWhileFuzzing(uint64_t(w < 0 ? -int64_t(w) : w),
                                   uint64_t(h < 0 ? -int64_t(h) : h)))
      return 0;
  }
  std::string path = qb::fuzz::ScratchFile(data, size);
  for (bool soft_mask : {true, false}) {
    qb::pdf::LoadOptions opt;
    opt.allow_soft_mask = soft_mask;
    qb::fuzz::LoadAndDrain(qb::pdf::LoadBmp, path, opt);
  }
  return 0;
}
