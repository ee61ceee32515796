// Replays a fuzz target's corpus as an ordinary test: every file under the
// given folders once, so every build checks the inputs that once failed.
// With --peak-mb N it also fails when the replay raised the process's peak
// memory by more than N megabytes.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/process.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

int main(int argc, char** argv) {
  namespace fs = std::filesystem;
  size_t count = 0;
  int first = 1;
  uint64_t peak_bound = 0;
  if (argc > 2 && std::strcmp(argv[1], "--peak-mb") == 0) {
    peak_bound = std::strtoull(argv[2], nullptr, 10) << 20;
    first = 3;
  }
  const uint64_t peak_before = qb::PeakMemoryBytes();
  for (int i = first; i < argc; ++i) {
    std::error_code ec;
    if (!fs::exists(argv[i], ec)) continue;
    std::vector<fs::path> files;
    for (const auto& e : fs::recursive_directory_iterator(argv[i], ec))
      if (e.is_regular_file()) files.push_back(e.path());
    for (const auto& f : files) {
      std::ifstream in(f, std::ios::binary);
      std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                 std::istreambuf_iterator<char>());
      LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
      ++count;
    }
  }
  std::printf("replayed %zu inputs\n", count);
  if (peak_bound && peak_before) {
    const uint64_t grown = qb::PeakMemoryBytes() - peak_before;
    std::printf("peak memory grew by %llu KiB\n",
                static_cast<unsigned long long>(grown >> 10));
    if (grown > peak_bound) return 1;
  }
  return count ? 0 : 1;
}
