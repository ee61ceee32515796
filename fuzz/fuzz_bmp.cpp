// Fuzzes the bmp loader: arbitrary bytes as a file of that type.
#include "fuzz_common.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string path = qb::fuzz::ScratchFile(data, size);
  for (bool soft_mask : {true, false}) {
    qb::pdf::LoadOptions opt;
    opt.allow_soft_mask = soft_mask;
    qb::fuzz::LoadAndDrain(qb::pdf::LoadBmp, path, opt);
  }
  return 0;
}
