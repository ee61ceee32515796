// The last stage of every stream: the file, which counts bytes for /Length
// and the xref.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "pdf/base/sink.h"

namespace qb::pdf {

// Writes to an open FILE it owns. Any failure raises
// PdfError(errnum::kWriteFailed) and every later write raises again, so a
// stage that swallows the first exception cannot hide it.
class FileSink : public Sink {
 public:
  explicit FileSink(FILE* file);
  ~FileSink() override;
  FileSink(const FileSink&) = delete;
  FileSink& operator=(const FileSink&) = delete;

  void Write(const uint8_t* data, size_t size) override;
  void Write(const std::string& text) {
    Write(reinterpret_cast<const uint8_t*>(text.data()), text.size());
  }
  uint64_t offset() const { return offset_; }
  int64_t CopyFrom(FILE* in, uint64_t offset, uint64_t length) override;
  // Leaves `size` bytes for WriteAt to fill and goes on after them.
  void Skip(uint64_t size);
  // Fills part of a skipped range; safe on another thread than the one
  // appending. Raises like Write on failure.
  void WriteAt(uint64_t offset, const uint8_t* data, size_t size) const;
  // Writes over bytes already written (the header's version), then goes on
  // at the end. Raises like Write on failure.
  void Rewrite(uint64_t offset, const uint8_t* data, size_t size);
  // Flushes and closes; `durable` also waits for the device. Raises like
  // Write on failure.
  void Close(bool durable);

 private:
  [[noreturn]] void Fail(int error);
  // Seeks the stream to `offset`, which becomes the next byte written.
  void MoveTo(uint64_t offset);

  FILE* file_;
  uint64_t offset_ = 0;
  bool failed_ = false;
};

}  // namespace qb::pdf
