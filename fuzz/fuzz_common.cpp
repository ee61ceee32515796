/*
 * Helpers shared by the fuzz targets. ScratchFile writes each input to one path per process and
 * suffix, and registers that path for removal at exit. LoadAndDrain runs a loader on the path and
 * streams any image data into a NullSink. SkipWhileFuzzing skips only once LLVMFuzzerInitialize
 * has set its flag, so a plain replay loads everything.
 */
#include "fuzz_common.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <set>

#include "platform/process.h"

namespace qb::fuzz {

namespace {
struct FileCloser {
  void operator()(FILE* f) const { std::fclose(f); }
};

// Scratch files are removed when the process ends.
std::set<std::string>& Scratch() {
  static std::set<std::string> paths;
  return paths;
}
void RemoveScratch() {
  for (const auto& p : Scratch()) std::remove(p.c_str());
}

bool g_fuzzing = false;  // set by libFuzzer's initialisation only
}  // namespace

bool SkipWhileFuzzing(uint64_t width, uint64_t height) {
  const uint64_t pixels = width * height;  // both below 2^32
  // Only counts above 2^24 and within kMaxDecodedBytes are skipped. For example, 5000 by 5000 is
  // 25,000,000, which is over 16,777,216, so it is skipped when it is within that limit.
  return g_fuzzing && pixels > (uint64_t(1) << 24) &&
         pixels <= pdf::kMaxDecodedBytes;
}

std::string ScratchFile(const uint8_t* data, size_t size, const char* suffix) {
  // The platform's own temporary folder: "/tmp" means nothing under Windows.
  static const std::string base = [] {
    std::error_code ec;
    std::filesystem::path tmp = std::filesystem::temp_directory_path(ec);
    if (ec) tmp = ".";
    return (tmp / ("qb-fuzz-" + std::to_string(ProcessId()))).string();
  }();
  std::string path = base + suffix;
  // The exit handler is registered once, when the first path is added; a path added again is not
  // stored twice.
  if (Scratch().empty()) std::atexit(RemoveScratch);
  Scratch().insert(path);
  // "wb" truncates, so each input overwrites the last one at that path. The path is returned even
  // if opening failed.
  std::unique_ptr<FILE, FileCloser> f(std::fopen(path.c_str(), "wb"));
  if (f && size) std::fwrite(data, 1, size, f.get());
  return path;
}

void LoadAndDrain(bool (*loader)(const std::string&, const pdf::LoadOptions&,
                                 pdf::LoadedImage&),
                  const std::string& path, const pdf::LoadOptions& opt) {
  pdf::LoadedImage image;
  if (!loader(path, opt, image)) return;
  if (image.data) {
    NullSink sink;
    image.data->Write(sink);
  }
}

}  // namespace qb::fuzz

// Called by libFuzzer only.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  qb::fuzz::g_fuzzing = true;
  return 0;
}
