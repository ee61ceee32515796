// The one error type of the PDF layer: an error number and its text. The
// layers inside it raise it; the engine catches it in its guarded region.
#pragma once

#include <stdexcept>
#include <string>

namespace qb::pdf {

// Error numbers carried by PdfError.
namespace errnum {
constexpr int kWriteFailed = 1014;   // the output cannot be written
constexpr int kNoThread = 1016;      // a worker thread cannot start
constexpr int kBadParameter = 1100;  // unknown key or value
constexpr int kBadHandle = 1110;     // image handle not loaded
constexpr int kImageData = 1120;     // image data unreadable when placed
constexpr int kImageRefused = 1130;  // an image the document cannot hold
constexpr int kWrongScope = 2100;    // operation out of order
}  // namespace errnum

class PdfError : public std::runtime_error {
 public:
  PdfError(int number, const std::string& text)
      : std::runtime_error(text), number_(number) {}
  int number() const { return number_; }

 private:
  int number_;
};

}  // namespace qb::pdf
