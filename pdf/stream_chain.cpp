/*
 * Builds a chain from the tail outward. Each added stage wraps the current head and becomes the
 * new head, so the stage added last receives bytes first.
 */
#include "pdf/stream_chain.h"

#include "pdf/cipher_sink.h"
#include "pdf/deflate_sinks.h"

namespace qb::pdf {

void StreamChain::AddCipher(std::unique_ptr<ObjectCipher> cipher) {
  stages_.push_back(std::make_unique<CipherSink>(*head_, std::move(cipher)));
  head_ = stages_.back().get();
}

void StreamChain::AddDeflate(int level, bool banded) {
  if (banded)
    stages_.push_back(std::make_unique<BandDeflateSink>(*head_, level));
  else
    stages_.push_back(std::make_unique<DeflateSink>(*head_, level));
  head_ = stages_.back().get();
}

}  // namespace qb::pdf
