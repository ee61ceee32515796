// The deflate stages: zlib for short streams, libdeflate in bands on worker
// threads for long ones.
#pragma once

#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "pdf/base/sink.h"

struct z_stream_s;

namespace qb::pdf {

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

}  // namespace qb::pdf
