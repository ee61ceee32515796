// Synthetic images and small documents for the PDF writer tests.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "pdf/image/image.h"
#include "pdf/pdflib.h"

namespace qb::test {

struct Rgb {
  uint8_t r, g, b;
};

// A raw 8-bit RGB image; `pixel(x, y)` gives each colour, y = 0 at the top.
pdf::LoadedImage MakeRgbImage(int width, int height, double dpi,
                              const std::function<Rgb(int, int)>& pixel);
// Raw bytes handed out in chunks of `chunk`; fails after `fail_after` bytes
// when that is >= 0.
std::unique_ptr<pdf::ImageData> MemoryData(std::vector<uint8_t> bytes,
                                           size_t chunk = 4096,
                                           long fail_after = -1);

// Writes a one-page document holding a 60 x 40 image. `before_open` sets
// version and security, `after_open` the rest; both may be empty.
void WriteTestPdf(const std::string& path,
                  const std::function<void(pdf::PDF*)>& before_open = {},
                  const std::function<void(pdf::PDF*)>& after_open = {});

// A fixed ID and date so output is byte-stable; restored on destruction.
class FixedClock {
 public:
  FixedClock();
  ~FixedClock();
};

}  // namespace qb::test
