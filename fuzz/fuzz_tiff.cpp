// Fuzzes the TIFF loader, reading the pages the way a build counts them.
#include "fuzz_common.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string path = qb::fuzz::ScratchFile(data, size);
  for (int page = 1; page <= 3; ++page) {
    qb::pdf::LoadOptions opt;
    opt.page = page;
    opt.allow_soft_mask = page != 2;
    qb::fuzz::LoadAndDrain(qb::pdf::LoadTiff, path, opt);
  }
  return 0;
}
