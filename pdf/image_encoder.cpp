/*
 * Compresses and encrypts PDF image streams on up to two background threads, and writes them out
 * in submission order. Submit and SubmitEncoded turn an image into a Job of one or two Streams.
 * Queue starts the workers on first use, appends the job to jobs_, and appends each stream pointer
 * to queue_. Work pops streams and either deflates and encrypts them through Encode or, for space
 * the writer has already reserved, fills it through FillGaps, then marks them done. Flush takes
 * finished jobs from the front of jobs_, writes them and rethrows any stream error; mutex_ guards
 * the queues, stop_ and every done flag, while wake_ and done_ carry the signals between caller
 * and workers.
 */
#include "pdf/image_encoder.h"

#include <algorithm>
#include <mutex>
#include <stdexcept>

#include "pdf/base/error.h"
#include "pdf/crypto/cipher.h"
#include "pdf/deflate.h"
#include "pdf/image_writer.h"
#include "pdf/palette.h"
#include "pdf/row_filter.h"
#include "platform/interrupt.h"
#include "platform/process.h"

namespace qb::pdf {
namespace {

// Two pages in work keep both cores of a small machine busy; more would
// only hold more decoded pages in memory.
size_t WorkerCount() {
  const unsigned n = std::thread::hardware_concurrency();
  // hardware_concurrency returns 0 when it cannot tell, which gives one worker; any count of two
  // or more gives two.
  return n >= 2 ? 2 : 1;
}

// Appends every Write to a vector it refers to but does not own, so the vector must outlive the
// sink; ReadAll uses it when the size is not known ahead.
class VectorSink : public Sink {
 public:
  explicit VectorSink(std::vector<uint8_t>& bytes) : bytes_(bytes) {}
  void Write(const uint8_t* data, size_t size) override {
    bytes_.insert(bytes_.end(), data, data + size);
  }

 private:
  std::vector<uint8_t>& bytes_;
};

}  // namespace

// Every failed or throwing read of image source bytes is reported as this one error; the original
// exception is not kept.
PdfError ImageDataError() {
  return PdfError(errnum::kImageData,
                  "Image data could not be read while writing it");
}

// Returns false when the data is larger than kMaxDecodedBytes or a read fails. A reported size of
// 0 is taken as unknown, so the bytes are streamed into the cleared vector instead of read by
// range.
bool ImageData::ReadAll(std::vector<uint8_t>& out) {
  const uint64_t size = Size();
  if (size == 0) {
    out.clear();
    VectorSink sink(out);
    return Write(sink);
  }
  if (size > kMaxDecodedBytes) return false;
  // Assigning a fresh vector frees the old block before the new one is reserved, so both are never
  // held at once; 1000 bytes into a buffer of capacity 800 reserves 1250.
  if (out.capacity() < size) {
    // Room to spare lets a recycled buffer take the next, larger file.
    out = std::vector<uint8_t>();
    out.reserve(size_t(size + size / 4));
  }
  out.resize(size_t(size));  // not cleared: every byte is read over
  return ReadRange(0, out.data(), out.size());
}

ImageEncoder::ImageEncoder(Writer& writer, const StandardSecurity* security,
                           PageBuffers* buffers)
    : writer_(writer), security_(security), buffers_(buffers) {
  ReturnBigBuffersToSystem();
}

// Workers see stop_ at their next wait and leave; jobs not yet flushed are never written.
ImageEncoder::~ImageEncoder() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
    queue_.clear();
  }
  wake_.notify_all();
  for (std::thread& t : workers_) t.join();
}

// Submit moves out of Bytes() without a check, so only images accepted here (no filter yet, data
// held in memory) may be submitted.
bool ImageEncoder::Takes(const LoadedImage& image) {
  return image.filter.empty() && image.data && image.data->Bytes();
}

// Read under mutex_, since workers set each stream's done flag while holding it.
bool ImageEncoder::Job::Done() const {
  return std::all_of(streams.begin(), streams.end(),
                     [](const auto& s) { return s->done; });
}

// A kept soft mask gets a reserved object number and goes first in the job, so it is queued ahead
// of its image and its number can be named in the image dictionary.
void ImageEncoder::Submit(int object, LoadedImage& image, int level,
                          bool allow_soft_mask) {
  Job job;
  int smask = 0;
  if (allow_soft_mask && !image.soft_mask.empty()) {
    smask = writer_.Reserve();
    auto s = std::make_unique<Stream>();
    s->object = smask;
    s->dict = SoftMaskDictionary(image) + " /Filter /FlateDecode";
    if (level > 0) {
      // Bytes per mask pixel come from its bit depth: a 16-bit mask 300 pixels wide gives 2, and
      // 600 row bytes.
      s->pixel_bytes = size_t(image.soft_mask_bits / 8);
      s->row_bytes = size_t(image.width) * s->pixel_bytes;
      s->filter_parms = RowFilterParms(1, image.soft_mask_bits, image.width);
    }
    s->bytes = std::move(image.soft_mask);
    job.streams.push_back(std::move(s));
  }
  // Palette reduction runs before the dictionary and row sizes are worked out, so both describe
  // the reduced image.
  if (level > 0) ReduceToPalette(image);
  auto s = std::make_unique<Stream>();
  s->object = object;
  s->dict =
      ImageDictionary(writer_, object, image, smask) + " /Filter /FlateDecode";
  // A nonzero step from RowFilterStep sets up pixel-wise prediction; otherwise an 8-bit indexed
  // image is filtered as one byte per index.
  if (const size_t step = RowFilterStep(image, level)) {
    s->row_bytes = RowBytes(image);
    s->pixel_bytes = step;
    s->filter_parms = RowFilterParms(ComponentsOf(image),
                                     image.bits_per_component, image.width);
  } else if (level > 0 && image.color_space == ColorSpace::Indexed &&
             image.bits_per_component == 8) {
    s->row_bytes = size_t(image.width);
    s->indices = true;
    s->filter_parms = RowFilterParms(1, 8, image.width);
  }
  s->bytes = std::move(*image.data->Bytes());
  job.streams.push_back(std::move(s));
  image.data.reset();
  for (auto& stream : job.streams) {
    stream->level = level;
    // Each stream gets its own cipher, keyed by its own object number.
    if (security_) stream->cipher = security_->NewCipher(stream->object);
  }

  Queue(std::move(job));
}

// Copies already encoded data with encryption only. Level -1 marks such a stream, and no Filter is
// added because the dictionary already describes the data. Returns false only when data of unknown
// size fails to read here; the image is then not queued.
bool ImageEncoder::SubmitEncoded(int object, LoadedImage& image) {
  if (!security_) throw std::logic_error("nothing to encrypt");
  auto s = std::make_unique<Stream>();
  s->object = object;
  s->dict = ImageDictionary(writer_, object, image, 0);
  s->level = -1;
  s->cipher = security_->NewCipher(object);
  const uint64_t size = image.data->Size();
  if (std::vector<uint8_t>* held = image.data->Bytes()) {
    s->bytes = std::move(*held);
  } else if (size > 0 && writer_.CanFillGaps()) {
    s->gap = true;
    s->gap_size = size;
    s->gap_at =
        writer_.WriteStreamGap(object, s->dict, s->cipher->EncryptedSize(size));
    s->source = std::move(image.data);
  } else {
    if (!spare_.empty()) {
      s->bytes = std::move(spare_.back());
      spare_.pop_back();  // ReadAll overwrites it; clearing would cost a memset
    }
    if (size > 0) {
      // Reading is half the cost of an encrypted copy: the worker does it.
      s->source = std::move(image.data);
    } else {
      // A size of 0 is unknown, so the data is read now through the streaming path rather than on
      // a worker.
      try {
        if (!image.data->ReadAll(s->bytes)) return false;
      } catch (const std::exception&) {
        return false;
      }
    }
  }
  image.data.reset();
  Job job;
  job.streams.push_back(std::move(s));
  Queue(std::move(job));
  return true;
}

// queue_ holds raw pointers into streams owned by jobs_; the unique_ptr keeps each stream at one
// address when the job is moved into the deque. Streams are queued in submission order.
void ImageEncoder::Queue(Job job) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (workers_.empty()) {
    for (size_t i = WorkerCount(); i > 0; --i)
      workers_.push_back(StartWorkerThread([this] { Work(); }));
  }
  for (auto& stream : job.streams) queue_.push_back(stream.get());
  jobs_.push_back(std::move(job));
  wake_.notify_all();
}

// Caller holds mutex_. A job's kind is judged by its first stream: a level below zero means a
// SubmitEncoded copy.
size_t ImageEncoder::BusyLocked(bool encrypted_only) const {
  return size_t(std::count_if(jobs_.begin(), jobs_.end(), [&](const Job& j) {
    return !j.Done() && (j.streams.front()->level < 0) == encrypted_only;
  }));
}

// Bounds the memory held by unfinished work. Returns once at most max_busy compression jobs and at
// most kEncryptedInFlight encrypted copies are unfinished, rechecked each time a worker signals
// done_.
void ImageEncoder::WaitForWorkers(size_t max_busy) {
  std::unique_lock<std::mutex> lock(mutex_);
  done_.wait(lock, [&] {
    return BusyLocked(false) <= max_busy &&
           BusyLocked(true) <= kEncryptedInFlight;
  });
}

// With SIZE_MAX no job count can exceed the limit, so this writes only jobs already finished and
// never waits. A failure is kept in deferred_ for the next Flush, and while one is kept nothing
// more is written here.
void ImageEncoder::FlushQuietly() {
  if (deferred_) return;
  try {
    Flush(SIZE_MAX);
  } catch (...) {
    deferred_ = std::current_exception();
  }
}

// Jobs are written strictly in submission order. With max_pending 3 and five jobs whose first is
// unfinished, it waits for and writes the first, waits again since four remain, then returns at
// three; max_pending 0 drains everything.
void ImageEncoder::Flush(size_t max_pending) {
  if (deferred_) {
    std::exception_ptr e = deferred_;
    deferred_ = nullptr;
    std::rethrow_exception(e);
  }
  for (;;) {
    Job job;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      if (jobs_.empty()) return;
      if (!jobs_.front().Done()) {
        if (jobs_.size() <= max_pending) return;
        done_.wait(lock, [&] { return jobs_.front().Done(); });
      }
      // The job is taken out under the lock and written without it, so workers keep going during
      // the write.
      job = std::move(jobs_.front());
      jobs_.pop_front();
    }
    std::exception_ptr error;
    for (const auto& s : job.streams) {
      // A gap stream is already in the file, filled in its reserved space by FillGaps; only its
      // error is carried.
      if (s->gap) {
        if (s->error && !error) error = s->error;
      } else if (s->error) {
        // Already referenced by its page: an empty object keeps the file
        // readable should the caller go on.
        static const uint8_t kNothing = 0;
        if (!error) error = s->error;
        writer_.WriteWholeStream(s->object, s->dict, &kNothing, 0);
      } else if (s->level < 0) {
        writer_.WriteWholeStream(s->object, s->dict, s->bytes);
        // Up to kEncryptedInFlight + 4 buffers are kept for SubmitEncoded to reuse.
        if (spare_.size() < kEncryptedInFlight + 4)
          spare_.push_back(std::move(s->bytes));
      } else {
        writer_.WriteWholeStream(s->object, s->dict, s->encoded.bytes.get(),
                                 s->encoded.size);
      }
    }
    // All streams of the job are written before its first error is thrown; later jobs stay queued
    // for the next call.
    if (error) std::rethrow_exception(error);
  }
}

// The source is released whether or not the read succeeds.
void ImageEncoder::ReadSource(Stream& s) {
  if (!s.source) return;
  bool read = false;
  try {
    read = s.source->ReadAll(s.bytes);
  } catch (const std::exception&) {
  }
  s.source.reset();
  if (!read) throw ImageDataError();
}

// Fills the gap of `first`, and of the gap streams queued behind it, two
// at a time so that their ciphers interleave; each is marked done as it
// ends, and a lane that frees up takes the next from the queue.
void ImageEncoder::FillGaps(Stream* first) {
  struct Fill {
    // Only encrypted copies leave gaps, so every stream here has a cipher.
    // The chunk is whole AES blocks, with room for the IV or the padding.
    explicit Fill(Stream& stream, const Writer& writer) : s(stream) {
      // A gap of 150000 bytes gets a 65536-byte chunk plus one block, read as 65536, 65536 and
      // 18928 bytes, with the last flagged as final.
      chunk.resize(size_t(std::min<uint64_t>(s.gap_size, 1 << 16)) + kAesBlock);
      if (const size_t prefix = s.cipher->Prefix()) {
        s.cipher->WritePrefix(chunk.data());
        try {
          writer.FillGap(s.gap_at, chunk.data(), prefix);
        } catch (...) {
          s.error = std::current_exception();
        }
        // at counts bytes written into the gap, prefix included, so it runs ahead of done. If the
        // prefix write failed, the error makes Busy false and the lane ends on the first round.
        at = prefix;
      }
    }
    bool Busy() const { return !s.error && done < s.gap_size; }
    Stream& s;
    std::vector<uint8_t> chunk;
    uint64_t done = 0;  // bytes read
    uint64_t at = 0;    // bytes written
  };
  auto take = [this]() -> Stream* {
    std::lock_guard<std::mutex> lock(mutex_);
    // Only a gap stream at the very front is taken, so other work keeps its queue order for the
    // workers.
    if (stop_ || queue_.empty() || !queue_.front()->gap) return nullptr;
    Stream* s = queue_.front();
    queue_.pop_front();
    return s;
  };
  // The source and cipher are released before done is set under mutex_, after which Flush may take
  // and destroy the stream.
  auto finish = [this](std::unique_ptr<Fill>& lane) {
    lane->s.source.reset();
    lane->s.cipher.reset();
    {
      std::lock_guard<std::mutex> lock(mutex_);
      lane->s.done = true;
    }
    done_.notify_all();
    lane.reset();
  };
  std::unique_ptr<Fill> lanes[2];
  lanes[0] = std::make_unique<Fill>(*first, writer_);
  for (;;) {
    for (auto& lane : lanes) {
      if (lane && !lane->Busy()) finish(lane);
      // A lane that finished or failed is closed before it is refilled, so each lane holds at most
      // one stream.
      if (!lane)
        if (Stream* s = take()) lane = std::make_unique<Fill>(*s, writer_);
    }
    Fill* ready[2] = {nullptr, nullptr};
    size_t sizes[2] = {0, 0};
    int n = 0;
    for (auto& lane : lanes) {
      if (!lane) continue;
      Fill& f = *lane;
      const size_t size = size_t(std::min<uint64_t>(f.chunk.size() - kAesBlock,
                                                    f.s.gap_size - f.done));
      bool read = false;
      try {
        // Each round reads the next chunk at offset done. A false return or an exception marks the
        // stream failed and leaves it out of this round.
        read = f.s.source->ReadRange(f.done, f.chunk.data(), size);
      } catch (const std::exception&) {
      }
      if (!read) {
        f.s.error = std::make_exception_ptr(ImageDataError());
        continue;
      }
      ready[n] = &f;
      sizes[n++] = size;
    }
    if (n == 0) {
      if (!lanes[0] && !lanes[1]) return;
      continue;  // lanes that failed end on the next round
    }
    // out holds the lengths to write, starting at each input length; the single-stream path takes
    // the length Process returns, which can differ when a final chunk is padded.
    bool last[2] = {false, false};
    size_t out[2] = {sizes[0], sizes[1]};
    for (int i = 0; i < n; ++i)
      last[i] = ready[i]->done + sizes[i] == ready[i]->s.gap_size;
    if (n == 2)
      ObjectCipher::ProcessPair(*ready[0]->s.cipher, ready[0]->chunk.data(),
                                out[0], last[0], *ready[1]->s.cipher,
                                ready[1]->chunk.data(), out[1], last[1]);
    else
      out[0] = ready[0]->s.cipher->Process(ready[0]->chunk.data(), sizes[0],
                                           last[0]);
    for (int i = 0; i < n; ++i) {
      Fill& f = *ready[i];
      try {
        // A write failure stops the lane on the next round; done and at still advance.
        writer_.FillGap(f.s.gap_at + f.at, f.chunk.data(), out[i]);
      } catch (...) {
        f.s.error = std::current_exception();
      }
      f.done += sizes[i];
      f.at += out[i];
    }
  }
}

// A level below zero is an encrypt-only copy: the source, if any, is read here and the bytes are
// encrypted whole.
void ImageEncoder::Encode(Stream& s) const {
  if (s.level < 0) {
    ReadSource(s);
    s.cipher->EncryptAll(s.bytes);
    s.cipher.reset();
    return;
  }
  LibdeflateLevel level = ToLibdeflate(s.level);
  if (s.row_bytes) {
    // Decided here, on a worker: the dictionary is written after the data.
    // Palette indices: the row-by-row rule suits flat drawings only, so
    // it is tried against no filter and Sub. Grain on paper deflates
    // smaller unfiltered, and a scanned page with a picture smaller with
    // its text rows unfiltered.
    const int filter =
        s.indices
            ? BestRowFilter(s.bytes, s.row_bytes, 1, s.level,
                            {kFilterNone, kFilterSub, kRowByRow}, &level, true)
            : BestRowFilter(
                  s.bytes, s.row_bytes, s.pixel_bytes, s.level,
                  {kRowByRow, kFilterUp, kFilterNone, kRowByRowOrNone}, &level);
    // BestRowFilter may also change level. Filter parameters join the dictionary only when a
    // predictor was applied, so the dictionary matches the data.
    if (filter != kFilterNone) {
      PredictRowsPng(s.bytes, s.row_bytes, s.pixel_bytes, filter);
      s.dict += s.filter_parms;
    }
  }
  s.encoded = DeflateWhole(s.bytes.data(), s.bytes.size(), level);
  if (buffers_) buffers_->Give(std::move(s.bytes));
  // A moved-from vector is not guaranteed empty, so it is replaced.
  s.bytes = std::vector<uint8_t>();
  if (s.cipher) {
    const size_t size = s.encoded.size;
    const size_t encrypted = size_t(s.cipher->EncryptedSize(size));
    // A cipher whose output is as long as its input encrypts in place; one that grows it needs a
    // new buffer of the encrypted size.
    if (encrypted == size) {
      s.cipher->EncryptAll(s.encoded.bytes.get(), size, s.encoded.bytes.get());
    } else {
      Deflated out;
      out.bytes = std::make_unique<uint8_t[]>(encrypted);
      out.size = encrypted;
      s.cipher->EncryptAll(s.encoded.bytes.get(), size, out.bytes.get());
      s.encoded = std::move(out);
    }
    s.cipher.reset();
  }
}

// Workers check stop_ before taking anything, so streams still queued at destruction are dropped.
// A gap stream goes to FillGaps, which may take the gap streams behind it too. Any other stream is
// encoded, with a failure stored in the stream for Flush to throw.
void ImageEncoder::Work() {
  for (;;) {
    Stream* s = nullptr;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      wake_.wait(lock, [&] { return stop_ || !queue_.empty(); });
      if (stop_) return;
      s = queue_.front();
      queue_.pop_front();
    }
    if (s->gap) {
      FillGaps(s);  // marks what it fills done
      continue;
    }
    try {
      Encode(*s);
    } catch (...) {
      s->error = std::current_exception();
    }
    {
      std::lock_guard<std::mutex> lock(mutex_);
      // done is set under mutex_ and done_ is notified afterward, waking Flush and WaitForWorkers.
      s->done = true;
    }
    done_.notify_all();
  }
}

}  // namespace qb::pdf
