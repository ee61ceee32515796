// Shared by the fuzz targets: loaders read paths, so each input goes through
// a scratch file of this process.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "pdf/base/sink.h"
#include "pdf/image/image.h"

namespace qb::fuzz {

// A claimed pixel count the loaders accept but that costs hundreds of
// megabytes to decode: while fuzzing such inputs are passed over, since
// filling memory teaches nothing and slows every other input down. The
// replay still loads them.
bool SkipWhileFuzzing(uint64_t width, uint64_t height);

// Writes the bytes to this process's scratch file and returns its path.
std::string ScratchFile(const uint8_t* data, size_t size,
                        const char* suffix = "");

// Swallows stream bytes, touching each so reads of bad memory show.
class NullSink : public pdf::Sink {
 public:
  void Write(const uint8_t* data, size_t size) override {
    for (size_t i = 0; i < size; ++i) sum_ += data[i];
  }
  unsigned sum() const { return sum_; }

 private:
  unsigned sum_ = 0;
};

// Loads with the given loader and drains the image data.
void LoadAndDrain(bool (*loader)(const std::string&, const pdf::LoadOptions&,
                                 pdf::LoadedImage&),
                  const std::string& path, const pdf::LoadOptions& opt);

}  // namespace qb::fuzz
