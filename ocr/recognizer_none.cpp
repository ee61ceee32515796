// The recogniser of a build made without libtesseract.
#include "ocr/recognizer.h"

namespace qb::ocr {

bool Available() { return false; }

std::unique_ptr<Recognizer> OpenRecognizer(const std::string&, bool,
                                           std::string& error) {
  error = "this build has no text recognition";
  return nullptr;
}

}  // namespace qb::ocr
