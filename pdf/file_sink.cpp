/*
 * FileSink appends to a FILE it owns and keeps offset_ equal to the bytes written, for /Length and
 * the xref. Each failure sets failed_ and throws, so every later call throws too. CopyFrom,
 * Rewrite and Skip reposition the stream through MoveTo, keeping offset_ in step. Close gives up
 * the FILE before flushing, so the destructor closes only a sink never closed.
 */
#include "pdf/file_sink.h"

#include <cerrno>
#include <cstring>
#include <system_error>

#include "pdf/base/error.h"
#include "platform/file_io.h"

namespace qb::pdf {

FileSink::FileSink(FILE* file) : file_(file) {}

FileSink::~FileSink() {
  if (file_) std::fclose(file_);
}

namespace {

PdfError WriteError(int error) {
  std::string text = "Couldn't write PDF output";
  if (error != 0) text += std::string(" (") + std::strerror(error) + ")";
  return PdfError(errnum::kWriteFailed, text);
}

}  // namespace

void FileSink::Fail(int error) {
  failed_ = true;
  throw WriteError(error);
}

void FileSink::Write(const uint8_t* data, size_t size) {
  if (failed_ || !file_) Fail(0);
  if (size == 0) return;
  errno = 0;
  if (std::fwrite(data, 1, size, file_) != size) Fail(errno);
  offset_ += size;
}

int64_t FileSink::CopyFrom(FILE* in, uint64_t offset, uint64_t length) {
  if (failed_ || !file_) Fail(0);
  errno = 0;
  // Buffered bytes must reach the file before the copy writes after them.
  if (std::fflush(file_) != 0) Fail(errno);
  int error = 0;
  const int64_t copied = CopyFileRange(in, offset, file_, length, &error);
  if (copied < 0) {
    // A failure with no error code returns -1 without setting failed_, so the sink stays usable.
    if (error == 0) return -1;
    Fail(error);
  }
  // The copy moved the descriptor behind the stream's back.
  MoveTo(offset_ + uint64_t(copied));
  return copied;
}

void FileSink::Skip(uint64_t size) {
  if (failed_ || !file_) Fail(0);
  if (size > 0) MoveTo(offset_ + size);
}

void FileSink::Rewrite(uint64_t offset, const uint8_t* data, size_t size) {
  if (failed_ || !file_) Fail(0);
  const uint64_t end = offset_;
  // Written as a subtraction so it cannot overflow: with end 100, offset 90 and size 20, 20 > 10
  // fails.
  if (offset > end || size > end - offset) Fail(0);
  MoveTo(offset);
  Write(data, size);
  MoveTo(end);
}

void FileSink::MoveTo(uint64_t offset) {
  errno = 0;
  if (!SeekTo(file_, offset)) Fail(errno);
  offset_ = offset;
}

void FileSink::WriteAt(uint64_t offset, const uint8_t* data,
                       size_t size) const {
  errno = 0;
  if (!file_ || !qb::WriteAt(file_, offset, data, size))
    throw WriteError(errno);
}

void FileSink::Close(bool durable) {
  if (failed_ || !file_) Fail(0);
  FILE* file = file_;
  file_ = nullptr;
  errno = 0;
  bool ok = std::fflush(file) == 0;
  // A rename over an existing file must not publish data still in flight.
  if (durable) ok = ok && SyncToDisk(file);
  int error = errno;
  // The first error is kept: fclose's errno replaces it only when flushing and syncing succeeded.
  if (std::fclose(file) != 0 && ok) {
    ok = false;
    error = errno;
  }
  if (!ok) Fail(error);
}

}  // namespace qb::pdf
