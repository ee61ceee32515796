/*
 * Writes small image files for the engine tests and examines a PDF by running the external qpdf
 * and pdfinfo commands. The image writers fill a fixture struct and pass it to the encoders from
 * the other fixture files, then write the bytes to disk. ExaminePdf gathers qpdf's verdict,
 * pdfinfo's text and the page sizes parsed from that text into PdfFacts. Info then picks single
 * fields out of that stored text.
 */
#include "engine_fixtures.h"

#include <png.h>
#include <tiffio.h>

#include <sstream>
#include <stdexcept>

#include "fixtures_bmp_tiff.h"
#include "fixtures_jpeg_png_gif.h"
#include "pdf_check.h"
#include "test_support.h"

namespace qb::test {

void WriteTestPng(const std::string& path, int width, int height, int dpi) {
  PngFixture f;
  f.width = width;
  f.height = height;
  f.color_type = PNG_COLOR_TYPE_RGB;
  // Samples are row-major RGB triples, one triple per pixel.
  for (int i = 0; i < width * height; ++i)
    f.samples.insert(f.samples.end(), {200, 40, 40});
  if (dpi > 0) {
    f.phys_unit = PNG_RESOLUTION_METER;
    // Converts dots per inch to pixels per metre with rounding, because one inch is 0.0254 m; for
    // example, 72 dpi gives 2834.6, which rounds to 2835.
    f.phys_x = f.phys_y = static_cast<uint32_t>(dpi / 0.0254 + 0.5);
  }
  WriteFile(path, EncodePng(f));
}

void WriteTestJpeg(const std::string& path, int width, int height) {
  JpegFixture f;
  f.image.width = width;
  f.image.height = height;
  f.image.channels = 3;
  f.image.samples.assign(size_t(width) * height * 3, 90);
  WriteFile(path, EncodeJpeg(f));
}

void WriteTestTiff(const std::string& path,
                   const std::vector<std::pair<int, int>>& page_sizes,
                   int compression) {
  std::vector<TiffFixturePage> pages;
  for (const auto& [width, height] : page_sizes) {
    TiffFixturePage p;
    p.width = uint32_t(width);
    p.height = uint32_t(height);
    p.spp = 1;
    p.photometric = PHOTOMETRIC_MINISBLACK;
    p.compression = uint16_t(compression);
    p.data.assign(size_t(width) * height, 128);
    pages.push_back(std::move(p));
  }
  // A refusal from libtiff becomes an exception, so a test cannot carry on with a missing fixture.
  if (!WriteTiff(path, pages)) throw std::runtime_error("cannot write " + path);
}

void WriteDamagedImage(const std::string& path) {
  WriteFile(path, "this is not an image at all");
}

std::string PdfFacts::Info(const std::string& key) const {
  std::istringstream lines(info);
  std::string line;
  while (std::getline(lines, line)) {
    // Only a line starting with the key followed directly by a colon matches, so "Page" does not
    // match "Pages:"; the first matching line wins.
    if (line.compare(0, key.size() + 1, key + ":") != 0) continue;
    size_t start = line.find_first_not_of(' ', key.size() + 1);
    // Leading spaces after the colon are skipped; for example, "Title:   Foo" gives "Foo", and a
    // key with nothing after it gives an empty string.
    return start == std::string::npos ? std::string() : line.substr(start);
  }
  return std::string();
}

PdfFacts ExaminePdf(const std::string& path, const std::string& password) {
  PdfFacts facts;
  if (!FileExists(path)) return facts;
  std::string pw =
      password.empty() ? "" : " --password=" + ShellQuote(password);
  CommandResult check =
      RunCommand("qpdf --check" + pw + " " + ShellQuote(path));
  // `clean` depends only on qpdf's exit status being 0.
  facts.clean = check.exit_code == 0;
  std::string upw = password.empty() ? "" : " -upw " + ShellQuote(password);
  CommandResult info =
      RunCommand("pdfinfo" + upw + " -f 1 -l 100000 " + ShellQuote(path));
  facts.info = info.out;
  facts.pages = PdfinfoPageSizes(info.out);
  return facts;
}

}  // namespace qb::test
