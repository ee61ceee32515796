// The stages a PDF stream passes through on its way to the file: deflate,
// encryption, and the file itself, which counts bytes for /Length and the xref.
#pragma once

#include <condition_variable>
#include <cstdio>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "pdf/cipher.h"
#include "pdf/sink.h"

struct z_stream_s;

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

// zlib format (RFC 1950), as FlateDecode expects.
class DeflateSink : public Sink {
 public:
  DeflateSink(Sink& next, int level);
  ~DeflateSink() override;
  DeflateSink(const DeflateSink&) = delete;
  DeflateSink& operator=(const DeflateSink&) = delete;

  void Write(const uint8_t* data, size_t size) override;
  void Finish() override;

 private:
  void Run(int flush);

  Sink& next_;
  std::unique_ptr<z_stream_s> z_;
  std::vector<uint8_t> out_;
  bool finished_ = false;
};

// The same zlib format for long streams, several times faster: the bytes
// are cut into bands that libdeflate deflates on worker threads while the
// caller produces the next ones, and the bands are joined in order. A
// few bands are in work at a time, so memory stays bounded whatever the
// stream's length.
class BandDeflateSink : public Sink {
 public:
  // Raises PdfError when the header cannot be written or a worker cannot
  // start, with every started worker stopped.
  BandDeflateSink(Sink& next, int level);
  ~BandDeflateSink() override;  // drops bands not yet written
  BandDeflateSink(const BandDeflateSink&) = delete;
  BandDeflateSink& operator=(const BandDeflateSink&) = delete;

  void Write(const uint8_t* data, size_t size) override;
  void Finish() override;

 private:
  struct Band {
    std::vector<uint8_t> in, out;
    uint32_t adler = 1;
    bool done = false;
    std::exception_ptr error;
  };
  static constexpr size_t kBandBytes = size_t(4) << 20;

  void Queue();
  // Writes finished bands in order, waiting while more than `max_busy`
  // remain.
  void WriteBands(size_t max_busy);
  void Work();
  void StopWorkers();

  Sink& next_;
  const int level_;
  Band filling_;
  uint32_t adler_ = 1;
  bool finished_ = false;
  std::mutex mutex_;
  std::condition_variable wake_, done_;
  std::deque<std::unique_ptr<Band>> bands_;  // in order, unwritten
  std::deque<Band*> queue_;                  // not yet taken by a worker
  std::vector<std::vector<uint8_t>> spare_;  // written bands' input buffers
  bool stop_ = false;
  std::vector<std::thread> workers_;
};

// Test hook: starts the workers of BandDeflateSinks made afterwards; null
// for std::thread.
using StartThread = std::thread (*)(std::function<void()> work);
void SetBandWorkerStarter(StartThread start);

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
