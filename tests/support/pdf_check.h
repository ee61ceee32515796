// Looks at a PDF through independent readers (qpdf, pdfinfo, mutool) so tests
// do not only trust our own writer. Native build only.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace qb::test {

struct PageBox {
  double width = 0;
  double height = 0;
};

// qpdf --check; true when clean (no errors, no warnings). output gets qpdf's
// text.
bool QpdfCheck(const std::string& pdf, std::string* output = nullptr,
               const std::string& password = "");
// MediaBox of each page, through qpdf's JSON.
std::vector<PageBox> PageBoxes(const std::string& pdf,
                               const std::string& password = "");
// /Filter of every image XObject, in object order ("" when none, the first
// filter when an array).
std::vector<std::string> ImageFilters(const std::string& pdf,
                                      const std::string& password = "");

struct Raster {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgb;  // width * height * 3
  uint8_t R(int x, int y) const { return rgb[(size_t(y) * width + x) * 3]; }
  uint8_t G(int x, int y) const { return rgb[(size_t(y) * width + x) * 3 + 1]; }
  uint8_t B(int x, int y) const { return rgb[(size_t(y) * width + x) * 3 + 2]; }
};
// Renders one page (1-based) with `mutool draw` at the given resolution, RGB,
// no anti-aliasing; an empty raster on failure.
Raster RenderPage(const std::string& pdf, int page, double dpi,
                  const std::string& password = "");

// Width and height in points of each "Page N size:" line of pdfinfo's text
// (run with -f and -l), as pdfinfo rounds them.
std::vector<std::pair<double, double>> PdfinfoPageSizes(
    const std::string& pdfinfo_text);

// MediaBox sizes in page order read in the test itself, from the page tree
// of a file this library wrote (page objects are never compressed): for
// builds where the independent readers cannot run.
std::vector<std::pair<double, double>> PageSizesInFile(const std::string& pdf);

// pdfinfo's "Key: value" lines; empty map on failure.
std::string PdfInfo(const std::string& pdf, const std::string& password = "");

// PDFBox's PDF/A-1b preflight (Debian's libpdfbox2-java) is installed.
bool HaveA1bValidator();
// That preflight over each file; the texts of those that fail.
std::vector<std::string> ValidateA1b(const std::vector<std::string>& pdfs);

}  // namespace qb::test
