// Stream stages: each stage transforms bytes and hands them to the next.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

namespace qb::pdf {

class Sink {
 public:
  virtual ~Sink() = default;
  virtual void Write(const uint8_t* data, size_t size) = 0;
  // Flushes whatever the stage still holds into the next one.
  virtual void Finish() {}
  // Writes `length` bytes of `in` from `offset` without passing them
  // through memory, where this stage and the platform can. Returns the
  // bytes copied (fewer when `in` ends first), or -1 when it cannot (then
  // nothing is written).
  virtual int64_t CopyFrom(FILE* /*in*/, uint64_t /*offset*/,
                           uint64_t /*length*/) {
    return -1;
  }
};

// Collects bytes in memory; for small content and for tests.
class StringSink : public Sink {
 public:
  void Write(const uint8_t* data, size_t size) override {
    bytes_.append(reinterpret_cast<const char*>(data), size);
  }
  const std::string& bytes() const { return bytes_; }

 private:
  std::string bytes_;
};

}  // namespace qb::pdf
