/*
 * Gathers plaintext into a 4096-byte buffer, encrypts each full buffer with the object's cipher
 * and passes it on. The IV prefix goes out before any data, and Finish pads and flushes the rest.
 */
#include "pdf/cipher_sink.h"

#include <algorithm>
#include <cstring>

namespace qb::pdf {

CipherSink::CipherSink(Sink& next, std::unique_ptr<ObjectCipher> cipher)
    : next_(next), cipher_(std::move(cipher)) {}

void CipherSink::Start() {
  started_ = true;
  if (const size_t prefix = cipher_->Prefix()) {
    cipher_->WritePrefix(buffer_);
    next_.Write(buffer_, prefix);
  }
}

void CipherSink::Write(const uint8_t* data, size_t size) {
  // kFull leaves the last kAesBlock bytes of buffer_ free for the padding that Process adds on the
  // last call.
  constexpr size_t kFull = sizeof buffer_ - kAesBlock;
  if (!started_) Start();
  while (size > 0) {
    const size_t take = std::min(size, kFull - held_);
    std::memcpy(buffer_ + held_, data, take);
    held_ += take;
    data += take;
    size -= take;
    if (held_ == kFull) {
      next_.Write(buffer_, cipher_->Process(buffer_, held_, false));
      held_ = 0;
    }
  }
}

void CipherSink::Finish() {
  if (!finished_) {
    finished_ = true;
    // A stream with no data still gets its IV and one padding block.
    if (!started_) Start();
    next_.Write(buffer_, cipher_->Process(buffer_, held_, true));
    held_ = 0;
  }
  // The cipher is finished only once, but every Finish call is forwarded down the chain.
  next_.Finish();
}

}  // namespace qb::pdf
