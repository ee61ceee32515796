// Fuzzes the gif loader: arbitrary bytes as a file of that type.
#include "fuzz_common.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size >= 10 && qb::fuzz::SkipWhileFuzzing(data[6] | data[7] << 8,
                                               data[8] | data[9] << 8))
    return 0;
  std::string path = qb::fuzz::ScratchFile(data, size);
  for (bool soft_mask : {true, false}) {
    qb::pdf::LoadOptions opt;
    opt.allow_soft_mask = soft_mask;
    qb::fuzz::LoadAndDrain(qb::pdf::LoadGif, path, opt);
  }
  return 0;
}
