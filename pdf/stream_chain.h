// The stages a PDF stream passes through on its way to the file: deflate,
// encryption, and the file itself (file_sink.h).
#pragma once

#include <memory>
#include <vector>

#include "pdf/base/sink.h"
#include "pdf/crypto/cipher.h"

namespace qb::pdf {

// A chain of stages built front to back; Write to head(), then Finish().
class StreamChain {
 public:
  explicit StreamChain(Sink& tail) : head_(&tail) {}
  void AddCipher(std::unique_ptr<ObjectCipher> cipher);
  // `banded` deflates on worker threads (BandDeflateSink), for long
  // streams.
  void AddDeflate(int level, bool banded = false);
  Sink& head() { return *head_; }
  void Finish() { head_->Finish(); }

 private:
  std::vector<std::unique_ptr<Sink>> stages_;
  Sink* head_;
};

}  // namespace qb::pdf
