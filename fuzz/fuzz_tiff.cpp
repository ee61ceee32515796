// Fuzzes the TIFF loader, reading the pages the way a build counts them.
#include <memory>

#include "fuzz_common.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string path = qb::fuzz::ScratchFile(data, size);
  // One cache across the pages, as a build keeps it: they share the file.
  std::unique_ptr<qb::pdf::LoaderCache> cache;
  for (int page = 1; page <= 3; ++page) {
    qb::pdf::LoadOptions opt;
    opt.page = page;
    opt.cache = &cache;
    opt.allow_soft_mask = page != 2;
    qb::fuzz::LoadAndDrain(qb::pdf::LoadTiff, path, opt);
  }
  // Pages too large to hold are read row by row as they are written; a
  // small bound sends ordinary pages that way.
  qb::pdf::LoadOptions rows;
  rows.max_decoded_in_memory = 1 << 12;
  qb::fuzz::LoadAndDrain(qb::pdf::LoadTiff, path, rows);
  return 0;
}
