/*
 * Builds in-memory image data and a one-page test document for the PDF writer. MemoryImageData
 * hands its bytes to a Sink in fixed chunks and can stop early to act as a failing source.
 * MakeRgbImage packs a pixel callback into such data, and WriteTestPdf makes the writer's open,
 * page, image and close calls in that order. FixedClock installs a fixed ID and date for as long
 * as it lives.
 */
#include "pdf_fixtures.h"

#include <algorithm>
#include <stdexcept>

#include "pdf/document.h"

namespace qb::test {
namespace {

class MemoryImageData : public pdf::ImageData {
 public:
  MemoryImageData(std::vector<uint8_t> bytes, size_t chunk, long fail_after)
      : bytes_(std::move(bytes)), chunk_(chunk), fail_after_(fail_after) {}
  bool Write(pdf::Sink& out) override {
    size_t end = bytes_.size();
    // With fail_after 5 and 12 bytes, only the first 5 bytes are written before Write returns
    // false.
    if (fail_after_ >= 0) end = std::min(end, size_t(fail_after_));
    for (size_t at = 0; at < end; at += chunk_)
      out.Write(bytes_.data() + at, std::min(chunk_, end - at));
    return fail_after_ < 0;
  }
  // Reports the full size even when Write stops early.
  uint64_t Length() const override { return bytes_.size(); }

 private:
  std::vector<uint8_t> bytes_;
  size_t chunk_;
  long fail_after_;
};

}  // namespace

std::unique_ptr<pdf::ImageData> MemoryData(std::vector<uint8_t> bytes,
                                           size_t chunk, long fail_after) {
  return std::make_unique<MemoryImageData>(std::move(bytes), chunk, fail_after);
}

pdf::LoadedImage MakeRgbImage(int width, int height, double dpi,
                              const std::function<Rgb(int, int)>& pixel) {
  pdf::LoadedImage image;
  image.width = width;
  image.height = height;
  image.dpi_x = image.dpi_y = dpi;
  image.color_space = pdf::ColorSpace::RGB;
  std::vector<uint8_t> bytes;
  bytes.reserve(size_t(width) * height * 3);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      Rgb c = pixel(x, y);
      // Pixels are stored row by row from the top, three bytes each, with no row padding.
      bytes.insert(bytes.end(), {c.r, c.g, c.b});
    }
  }
  // A chunk of 1000 is not a multiple of 3, so some pixels are split across two writes.
  image.data = MemoryData(std::move(bytes), 1000);
  return image;
}

void WriteTestPdf(const std::string& path,
                  const std::function<void(pdf::PDF*)>& before_open,
                  const std::function<void(pdf::PDF*)>& after_open) {
  pdf::PdfPtr p = pdf::PDF_new();
  if (before_open) before_open(p.get());
  // Any return value other than 1 is treated as failure.
  if (pdf::PDF_open_file(p.get(), path) != 1)
    throw std::runtime_error("cannot open " + path);
  if (after_open) after_open(p.get());
  // An A4-sized page in points; the image is placed at the origin with no fit options.
  pdf::PDF_begin_page(p.get(), 595, 842);
  int image = pdf::PDF_load_loaded_image(
      p.get(), MakeRgbImage(60, 40, 72, [](int x, int y) {
        return Rgb{uint8_t(x * 4), uint8_t(y * 6), 200};
      }));
  pdf::PDF_fit_image(p.get(), image, 0, 0, "");
  pdf::PDF_close_image(p.get(), image);
  pdf::PDF_end_page(p.get());
  pdf::PDF_close(p.get());
}

FixedClock::FixedClock() {
  pdf::DocumentClock clock;
  // make_id ignores its argument, so every document gets the same 16 bytes.
  clock.make_id = [](const std::string&) { return std::string(16, '\x42'); };
  clock.now = [] { return std::string("D:20240102030405Z"); };
  pdf::SetDocumentClock(clock);
}

// Installs an empty DocumentClock rather than the clock that was set before construction.
FixedClock::~FixedClock() { pdf::SetDocumentClock({}); }

}  // namespace qb::test
