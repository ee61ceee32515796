#include "pdf/image_encoder.h"

#include <algorithm>
#include <mutex>

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include "pdf/deflate.h"
#include "pdf/image_writer.h"
#include "pdf/rc4.h"

namespace qb::pdf {
namespace {

// Two pages in work keep both cores of a small machine busy; more would
// only hold more decoded pages in memory.
size_t WorkerCount() {
  const unsigned n = std::thread::hardware_concurrency();
  return n >= 2 ? 2 : 1;
}

// The predictor pays where neighbouring rows look alike: 8-bit
// continuous tone. Palette indices and packed bits gain little.
bool Predicts(const LoadedImage& image, int level) {
  return level > 0 && image.bits_per_component == 8 &&
         image.color_space != ColorSpace::Indexed;
}

std::string PredictorParms(int colors, int columns) {
  return " /DecodeParms << /Predictor 2 /Colors " + std::to_string(colors) +
         " /BitsPerComponent 8 /Columns " + std::to_string(columns) + " >>";
}

// Decoded pages are freed on other threads than the one that made them;
// glibc's sliding mmap threshold would then keep them in its heaps, and
// memory would grow with the number of pages.
void ReturnBigBuffersToSystem() {
#ifdef __GLIBC__
  static std::once_flag once;
  std::call_once(once, [] { mallopt(M_MMAP_THRESHOLD, 1 << 20); });
#endif
}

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

bool ImageData::ReadAll(std::vector<uint8_t>& out) {
  out.clear();
  VectorSink sink(out);
  return Write(sink);
}

ImageEncoder::ImageEncoder(Writer& writer, const StandardSecurity* security)
    : writer_(writer), security_(security) {}

ImageEncoder::~ImageEncoder() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
    queue_.clear();
  }
  wake_.notify_all();
  for (std::thread& t : workers_) t.join();
}

bool ImageEncoder::Takes(const LoadedImage& image) {
  return image.filter.empty() && image.data && image.data->Bytes();
}

bool ImageEncoder::Job::Done() const {
  return std::all_of(streams.begin(), streams.end(),
                     [](const auto& s) { return s->done; });
}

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
      s->predict_row = size_t(image.width);
      s->dict += PredictorParms(1, image.width);
    }
    s->bytes = std::move(image.soft_mask);
    job.streams.push_back(std::move(s));
  }
  auto s = std::make_unique<Stream>();
  s->object = object;
  s->dict =
      ImageDictionary(writer_, object, image, smask) + " /Filter /FlateDecode";
  if (Predicts(image, level)) {
    const int colors = ComponentsOf(image);
    s->predict_row = size_t(image.width) * size_t(colors);
    s->colors = colors;
    s->dict += PredictorParms(colors, image.width);
  }
  s->bytes = std::move(*image.data->Bytes());
  job.streams.push_back(std::move(s));
  image.data.reset();
  for (auto& stream : job.streams) {
    stream->level = level;
    if (security_) stream->key = security_->ObjectKey(stream->object);
  }

  Queue(std::move(job));
}

bool ImageEncoder::SubmitEncoded(int object, LoadedImage& image) {
  auto s = std::make_unique<Stream>();
  s->object = object;
  s->dict = ImageDictionary(writer_, object, image, 0);
  s->level = -1;
  if (std::vector<uint8_t>* held = image.data->Bytes()) {
    s->bytes = std::move(*held);
  } else {
    if (!spare_.empty()) {
      s->bytes = std::move(spare_.back());
      spare_.pop_back();  // ReadAll overwrites it; clearing would cost a memset
    }
    try {
      if (!image.data->ReadAll(s->bytes)) return false;
    } catch (const std::exception&) {
      return false;
    }
  }
  image.data.reset();
  if (security_) s->key = security_->ObjectKey(object);
  Job job;
  job.streams.push_back(std::move(s));
  Queue(std::move(job));
  return true;
}

void ImageEncoder::Queue(Job job) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (workers_.empty()) {
    ReturnBigBuffersToSystem();
    for (size_t i = WorkerCount(); i > 0; --i)
      workers_.emplace_back([this] { Work(); });
  }
  for (auto& stream : job.streams) queue_.push_back(stream.get());
  jobs_.push_back(std::move(job));
  wake_.notify_all();
}

size_t ImageEncoder::BusyLocked() const {
  return size_t(std::count_if(jobs_.begin(), jobs_.end(),
                              [](const Job& j) { return !j.Done(); }));
}

void ImageEncoder::WaitForWorkers(size_t max_busy) {
  std::unique_lock<std::mutex> lock(mutex_);
  done_.wait(lock, [&] { return BusyLocked() <= max_busy; });
}

void ImageEncoder::Flush(size_t max_pending) {
  for (;;) {
    Job job;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      if (jobs_.empty()) return;
      if (!jobs_.front().Done()) {
        if (jobs_.size() <= max_pending) return;
        done_.wait(lock, [&] { return jobs_.front().Done(); });
      }
      job = std::move(jobs_.front());
      jobs_.pop_front();
    }
    for (const auto& s : job.streams)
      if (s->error) std::rethrow_exception(s->error);
    for (const auto& s : job.streams) {
      if (s->level < 0) {
        writer_.WriteWholeStream(s->object, s->dict, s->bytes);
        if (spare_.size() < 4) spare_.push_back(std::move(s->bytes));
      } else {
        writer_.WriteWholeStream(s->object, s->dict, s->encoded.bytes.get(),
                                 s->encoded.size);
      }
    }
  }
}

void ImageEncoder::Encode(Stream& s) {
  if (s.level < 0) {
    if (!s.key.empty() && !s.bytes.empty()) {
      Rc4 rc4(s.key.data(), s.key.size());
      rc4.Process(s.bytes.data(), s.bytes.data(), s.bytes.size());
    }
    std::fill(s.key.begin(), s.key.end(), 0);
    return;
  }
  if (s.predict_row) PredictLeft(s.bytes, s.predict_row, s.colors);
  s.encoded = DeflateWhole(s.bytes.data(), s.bytes.size(), s.level);
  s.bytes = std::vector<uint8_t>();
  if (!s.key.empty()) {
    Rc4 rc4(s.key.data(), s.key.size());
    rc4.Process(s.encoded.bytes.get(), s.encoded.bytes.get(), s.encoded.size);
    std::fill(s.key.begin(), s.key.end(), 0);
  }
}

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
    try {
      Encode(*s);
    } catch (...) {
      s->error = std::current_exception();
    }
    {
      std::lock_guard<std::mutex> lock(mutex_);
      s->done = true;
    }
    done_.notify_all();
  }
}

}  // namespace qb::pdf
