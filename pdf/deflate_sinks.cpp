/*
 * Two sinks that deflate a stream into a zlib stream and pass the result on. DeflateSink feeds
 * zlib incrementally and forwards each output buffer as it fills. BandDeflateSink writes the zlib
 * header, cuts the input into fixed-size bands and queues them for one or two worker threads. Each
 * worker deflates its band with DeflateBand and computes that band's Adler-32. Finished bands are
 * written strictly in queue order, and their checksums are combined. Finish flushes the last
 * partial band, waits for all of them, then closes the stream with the final empty block and the
 * big-endian checksum.
 */
#include "pdf/deflate_sinks.h"

#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <new>
#include <system_error>

#include "pdf/base/error.h"
#include "pdf/deflate.h"
#include "platform/interrupt.h"

namespace qb::pdf {

DeflateSink::DeflateSink(Sink& next, int level)
    : next_(next), z_(std::make_unique<z_stream>()), out_(16384) {
  // Reset on failure so the destructor never calls deflateEnd on a stream that was not
  // initialised.
  if (deflateInit(z_.get(), level) != Z_OK) {
    z_.reset();
    throw std::bad_alloc();
  }
}

DeflateSink::~DeflateSink() {
  if (z_) deflateEnd(z_.get());
}

void DeflateSink::Run(int flush) {
  int rc;
  do {
    z_->next_out = out_.data();
    z_->avail_out = uInt(out_.size());
    rc = deflate(z_.get(), flush);
    if (rc == Z_STREAM_ERROR) throw std::bad_alloc();
    size_t produced = out_.size() - z_->avail_out;
    if (produced > 0) next_.Write(out_.data(), produced);
  } while (z_->avail_out == 0 || (flush == Z_FINISH && rc != Z_STREAM_END));
}

void DeflateSink::Write(const uint8_t* data, size_t size) {
  // avail_in is 32 bits wide.
  constexpr size_t kChunk = size_t(1) << 30;
  while (size > 0) {
    size_t take = std::min(size, kChunk);
    z_->next_in = const_cast<Bytef*>(data);
    z_->avail_in = uInt(take);
    Run(Z_NO_FLUSH);
    data += take;
    size -= take;
  }
}

void DeflateSink::Finish() {
  // A second Finish deflates nothing more but still forwards Finish to the next sink.
  if (!finished_) {
    finished_ = true;
    z_->next_in = nullptr;
    z_->avail_in = 0;
    Run(Z_FINISH);
  }
  next_.Finish();
}

namespace {
// When null, workers start through StartWorkerThread; the atomic lets the starter be swapped while
// sinks are being built.
std::atomic<StartThread> g_start_worker{nullptr};
}  // namespace

void SetBandWorkerStarter(StartThread start) { g_start_worker = start; }

BandDeflateSink::BandDeflateSink(Sink& next, int level)
    : next_(next), level_(level) {
  // First, while no worker runs: a failure after one started would leave
  // its thread joinable, and destroying that ends the process.
  static const uint8_t kHeader[2] = {0x78, 0x9c};  // deflate, 32 KB window
  next_.Write(kHeader, sizeof kHeader);
  const unsigned cores = std::thread::hardware_concurrency();
  const StartThread start = g_start_worker;
  // hardware_concurrency may report 0, which also gives a single worker.
  const unsigned count = cores >= 2 ? 2 : 1;
  workers_.reserve(count);  // so that keeping a started thread cannot fail
  try {
    for (unsigned i = count; i > 0; --i) {
      std::function<void()> work = [this] { Work(); };
      workers_.push_back(start ? start(std::move(work))
                               : StartWorkerThread(std::move(work)));
    }
  } catch (const std::system_error& e) {
    // Joins any worker already started, so none is left joinable when the exception leaves.
    StopWorkers();
    throw PdfError(
        errnum::kNoThread,
        std::string("Couldn't start a deflate thread (") + e.what() + ")");
  } catch (...) {
    StopWorkers();
    throw;
  }
}

BandDeflateSink::~BandDeflateSink() { StopWorkers(); }

void BandDeflateSink::StopWorkers() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Workers check stop_ under the mutex, so setting it outside could miss a worker about to
    // wait.
    stop_ = true;
  }
  wake_.notify_all();
  // Bands still queued are dropped. Finish drains them first with WriteBands(0) and so must come
  // before destruction for a complete stream.
  for (std::thread& t : workers_) t.join();
  workers_.clear();
}

void BandDeflateSink::Write(const uint8_t* data, size_t size) {
  while (size > 0) {
    // After Queue swaps the buffer out, filling_ holds an empty vector with no capacity, so a
    // spare buffer or a new reservation comes first.
    if (filling_.in.capacity() < kBandBytes) {
      if (!spare_.empty()) {
        filling_.in.swap(spare_.back());
        spare_.pop_back();
        filling_.in.clear();
      } else {
        filling_.in.reserve(kBandBytes);
      }
    }
    const size_t take = std::min(size, kBandBytes - filling_.in.size());
    filling_.in.insert(filling_.in.end(), data, data + take);
    data += take;
    size -= take;
    if (filling_.in.size() == kBandBytes) Queue();
  }
}

void BandDeflateSink::Queue() {
  auto band = std::make_unique<Band>();
  // bands_ owns each band and keeps output order; queue_ only lends raw pointers to the workers.
  band->in.swap(filling_.in);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    queue_.push_back(band.get());
    bands_.push_back(std::move(band));
  }
  wake_.notify_one();
  // Two bands per worker keep them busy while the caller makes the next.
  WriteBands(2 * workers_.size());
}

void BandDeflateSink::WriteBands(size_t max_busy) {
  for (;;) {
    std::unique_ptr<Band> band;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      if (bands_.empty()) return;
      if (!bands_.front()->done) {
        // Only the front band is awaited, and only when more than max_busy are outstanding;
        // max_busy 0 drains every band.
        if (bands_.size() <= max_busy) return;
        done_.wait(lock, [&] { return bands_.front()->done; });
      }
      band = std::move(bands_.front());
      bands_.pop_front();
    }
    // A worker's exception, such as bad_alloc from DeflateBand, surfaces here on the writing
    // thread.
    if (band->error) std::rethrow_exception(band->error);
    next_.Write(band->out.data(), band->out.size());
    // Combined before the input moves to spare_, since the combine needs the band's length.
    adler_ = uint32_t(
        adler32_combine(adler_, band->adler, z_off_t(band->in.size())));
    // Fresh memory costs a page fault a page; the next band reuses this.
    if (spare_.size() <= workers_.size() * 2)
      spare_.push_back(std::move(band->in));
  }
}

void BandDeflateSink::Work() {
  for (;;) {
    Band* band = nullptr;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      // stop_ wins over queued work, so a stopped sink's workers return without deflating what is
      // left.
      wake_.wait(lock, [&] { return stop_ || !queue_.empty(); });
      if (stop_) return;
      band = queue_.front();
      queue_.pop_front();
    }
    try {
      band->out = DeflateBand(band->in.data(), band->in.size(), level_);
      band->adler = Adler32(1, band->in.data(), band->in.size());
    } catch (...) {
      band->error = std::current_exception();
    }
    {
      std::lock_guard<std::mutex> lock(mutex_);
      // done is set under the mutex so the waiter in WriteBands cannot miss it between its check
      // and its wait.
      band->done = true;
    }
    done_.notify_all();
  }
}

void BandDeflateSink::Finish() {
  if (!finished_) {
    finished_ = true;
    if (!filling_.in.empty()) Queue();
    WriteBands(0);
    next_.Write(kFinalEmptyBlock, sizeof kFinalEmptyBlock);
    // zlib stores its Adler-32 most significant byte first: 0x12345678 is written as 12 34 56 78.
    const uint8_t check[4] = {uint8_t(adler_ >> 24), uint8_t(adler_ >> 16),
                              uint8_t(adler_ >> 8), uint8_t(adler_)};
    next_.Write(check, sizeof check);
  }
  next_.Finish();
}

}  // namespace qb::pdf
