// Stream stages: each stage transforms bytes and hands them to the next.
#pragma once

#include <cstddef>
#include <cstdint>

namespace qb::pdf {

class Sink {
 public:
  virtual ~Sink() = default;
  virtual void Write(const uint8_t* data, size_t size) = 0;
  // Flushes whatever the stage still holds into the next one.
  virtual void Finish() {}
};

}  // namespace qb::pdf
