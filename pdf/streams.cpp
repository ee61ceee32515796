/*
 * Carries a PDF stream's bytes through stages that each write to the next Sink, ending in a
 * FileSink over a FILE. DeflateSink runs one zlib stream on the calling thread. BandDeflateSink
 * cuts input into 4 MiB bands, deflates them on worker threads and writes them in order under one
 * mutex. CipherSink gathers bytes into 4096-byte chunks for the object cipher. Each Finish flushes
 * what its stage holds, then calls the next stage's Finish, so one Finish at the head drains the
 * whole chain.
 */
#include "pdf/streams.h"

#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <new>
#include <system_error>

#include "pdf/deflate.h"
#include "pdf/error.h"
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
  // Set before throwing, so every later Write, CopyFrom, Skip or Close raises too.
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
  // Buffered bytes must reach the descriptor before the copied range is placed after them.
  if (std::fflush(file_) != 0) Fail(errno);
  int error = 0;
  const int64_t copied = CopyFileRange(in, offset, file_, length, &error);
  if (copied < 0) {
    // With no errno the copy was simply not done: the sink stays usable and -1 goes back to the
    // caller.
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
  // Cleared first, so the destructor never closes the file a second time, whether or not this call
  // throws.
  file_ = nullptr;
  errno = 0;
  bool ok = std::fflush(file) == 0;
  // A rename over an existing file must not publish data still in flight.
  if (durable) ok = ok && SyncToDisk(file);
  // Keeps the errno of a flush or sync failure; fclose's errno replaces it only when those
  // succeeded.
  int error = errno;
  if (std::fclose(file) != 0 && ok) {
    ok = false;
    error = errno;
  }
  if (!ok) Fail(error);
}

DeflateSink::DeflateSink(Sink& next, int level)
    : next_(next), z_(std::make_unique<z_stream>()), out_(16384) {
  if (deflateInit(z_.get(), level) != Z_OK) {
    z_.reset();
    throw std::bad_alloc();
  }
}

DeflateSink::~DeflateSink() {
  if (z_) deflateEnd(z_.get());
}

void DeflateSink::Run(int flush) {
  // Loops while deflate fills the whole output buffer, because more output may be waiting, and
  // under Z_FINISH until Z_STREAM_END.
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
    // Run returns only once avail_out is non-zero, which means this chunk's input is used up. A 3
    // GiB write takes three passes of 1 GiB.
    Run(Z_NO_FLUSH);
    data += take;
    size -= take;
  }
}

void DeflateSink::Finish() {
  if (!finished_) {
    finished_ = true;
    z_->next_in = nullptr;
    z_->avail_in = 0;
    Run(Z_FINISH);
  }
  // Runs on every call, so a repeated Finish still reaches later stages, each of which guards
  // itself.
  next_.Finish();
}

namespace {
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
  // hardware_concurrency may return 0, which gives one worker.
  const unsigned count = cores >= 2 ? 2 : 1;
  workers_.reserve(count);  // so that keeping a started thread cannot fail
  try {
    for (unsigned i = count; i > 0; --i) {
      std::function<void()> work = [this] { Work(); };
      workers_.push_back(start ? start(std::move(work))
                               : std::thread(std::move(work)));
    }
  } catch (const std::system_error& e) {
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
    // Set under the lock so a worker between its predicate check and its wait cannot miss it.
    // Workers return even while bands are still queued.
    stop_ = true;
  }
  wake_.notify_all();
  for (std::thread& t : workers_) t.join();
  workers_.clear();
}

void BandDeflateSink::Write(const uint8_t* data, size_t size) {
  while (size > 0) {
    // A capacity below kBandBytes means Queue just swapped the buffer out, so a written band's
    // buffer is reused or new room is reserved. A 10 MiB write queues two 4 MiB bands and keeps 2
    // MiB here.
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
  // bands_ owns the band for ordered writing and queue_ points to it for workers; the pointer
  // stays valid while the unique_ptr moves.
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
        // With two workers, up to four unfinished bands may be pending before the caller blocks on
        // the oldest. Finish passes 0 to drain them all.
        if (bands_.size() <= max_busy) return;
        done_.wait(lock, [&] { return bands_.front()->done; });
      }
      band = std::move(bands_.front());
      bands_.pop_front();
    }
    // A worker's failure surfaces here, on the writing thread, in band order.
    if (band->error) std::rethrow_exception(band->error);
    next_.Write(band->out.data(), band->out.size());
    // The stream's checksum is combined from each band's, weighted by the band's input length,
    // which is why in is still held here.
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
      wake_.wait(lock, [&] { return stop_ || !queue_.empty(); });
      if (stop_) return;
      band = queue_.front();
      queue_.pop_front();
    }
    try {
      // Runs outside the lock: until done is set, only this worker touches the band's in, out and
      // adler.
      band->out = DeflateBand(band->in.data(), band->in.size(), level_);
      band->adler = Adler32(1, band->in.data(), band->in.size());
    } catch (...) {
      // Kept for WriteBands to rethrow, because an exception leaving a thread function would end
      // the process.
      band->error = std::current_exception();
    }
    {
      std::lock_guard<std::mutex> lock(mutex_);
      band->done = true;
    }
    done_.notify_all();
  }
}

void BandDeflateSink::Finish() {
  if (!finished_) {
    finished_ = true;
    // A partial last band is queued before draining. An empty stream queues none and writes only
    // the header, the final block and the checksum.
    if (!filling_.in.empty()) Queue();
    WriteBands(0);
    next_.Write(kFinalEmptyBlock, sizeof kFinalEmptyBlock);
    const uint8_t check[4] = {uint8_t(adler_ >> 24), uint8_t(adler_ >> 16),
                              uint8_t(adler_ >> 8), uint8_t(adler_)};
    next_.Write(check, sizeof check);
  }
  next_.Finish();
}

CipherSink::CipherSink(Sink& next, std::unique_ptr<ObjectCipher> cipher)
    : next_(next), cipher_(std::move(cipher)) {}

void CipherSink::Start() {
  started_ = true;
  // Runs once, before any data, even for an empty stream, since Finish calls Start too.
  if (const size_t prefix = cipher_->Prefix()) {
    cipher_->WritePrefix(buffer_);
    next_.Write(buffer_, prefix);
  }
}

void CipherSink::Write(const uint8_t* data, size_t size) {
  // Only whole 4096-byte chunks go through mid-stream: 10000 bytes make two such calls and leave
  // 1808 held for Finish.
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
    if (!started_) Start();
    // The final call passes last=true and may write back into the spare kAesBlock bytes past
    // held_.
    next_.Write(buffer_, cipher_->Process(buffer_, held_, true));
    held_ = 0;
  }
  next_.Finish();
}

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
