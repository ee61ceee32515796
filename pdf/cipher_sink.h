// The encryption stage.
#pragma once

#include <memory>

#include "pdf/base/sink.h"
#include "pdf/crypto/cipher.h"

namespace qb::pdf {

// Encrypts with one object's cipher; AES blocks are gathered here, so
// writes may be of any size.
class CipherSink : public Sink {
 public:
  CipherSink(Sink& next, std::unique_ptr<ObjectCipher> cipher);
  void Write(const uint8_t* data, size_t size) override;
  void Finish() override;

 private:
  void Start();

  Sink& next_;
  std::unique_ptr<ObjectCipher> cipher_;
  bool started_ = false, finished_ = false;
  size_t held_ = 0;
  // Room for the padding a last block gains.
  uint8_t buffer_[4096 + kAesBlock];
};

}  // namespace qb::pdf
