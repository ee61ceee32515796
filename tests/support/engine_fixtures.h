// Tiny generated images and an independent look at the PDFs the engine
// writes, for the engine and console front end tests.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace qb::test {

// An RGB PNG of one colour; dpi 0 states no resolution.
void WriteTestPng(const std::string& path, int width, int height, int dpi = 0);
void WriteTestJpeg(const std::string& path, int width, int height);
// A multi-page TIFF, one page per size.
// 8-bit grey pages; `compression` is a TIFF compression code (1: none).
void WriteTestTiff(const std::string& path,
                   const std::vector<std::pair<int, int>>& page_sizes,
                   int compression = 1);
// A file whose name promises an image but whose bytes are not one.
void WriteDamagedImage(const std::string& path);

struct PdfFacts {
  bool clean = false;  // qpdf --check found nothing wrong
  std::vector<std::pair<double, double>> pages;  // width, height in points
  std::string info;                              // pdfinfo's text
  // pdfinfo's value for a key ("Title", "PDF version"), trimmed.
  std::string Info(const std::string& key) const;
};
// Empty facts (clean false) when the file is missing or unreadable.
PdfFacts ExaminePdf(const std::string& path, const std::string& password = "");

}  // namespace qb::test
