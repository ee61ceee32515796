// Deflates (and encrypts) decoded images on worker threads while the caller
// loads the next one; the caller's thread writes each finished image, in
// the order given. PDF objects may appear in any order, so a page can be
// written before its image.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "pdf/base/error.h"
#include "pdf/crypto/security.h"
#include "pdf/deflate.h"
#include "pdf/image/image.h"
#include "pdf/image/page_buffers.h"
#include "pdf/writer.h"

namespace qb::pdf {

// kImageData: an image's data could not be read when it was written.
PdfError ImageDataError();

class ImageEncoder {
 public:
  // Decoded rows go back to `buffers` (may be null) once deflated.
  ImageEncoder(Writer& writer, const StandardSecurity* security,
               PageBuffers* buffers);
  // Stops the workers; images not yet written are dropped.
  ~ImageEncoder();
  ImageEncoder(const ImageEncoder&) = delete;
  ImageEncoder& operator=(const ImageEncoder&) = delete;

  // True when the image's rows are in memory and still need deflating.
  static bool Takes(const LoadedImage& image);
  // Queues image `object` (and its soft mask) and takes its data.
  void Submit(int object, LoadedImage& image, int level, bool allow_soft_mask);
  // Queues an image whose data is already encoded (and has no soft mask)
  // for encryption only. Data with a Size() is read by the worker, in
  // parallel with the caller's next load, and where the platform allows,
  // written by it straight into a gap left in the file, so it needs no
  // buffer; a read error there is raised by a later Flush as kImageData,
  // with the object left in the file so it stays sound. Other data is
  // read here: false on a read error.
  bool SubmitEncoded(int object, LoadedImage& image);
  // Waits until at most `max_busy` decoded images (and a few encoded ones
  // queued for encryption, which are small) are still being encoded;
  // neither writes nor raises, so a loader may call it to bound memory.
  void WaitForWorkers(size_t max_busy);
  // Writes the finished images in order, waiting while more than
  // `max_pending` remain unwritten. Raises a worker's error, or one a
  // FlushQuietly kept.
  void Flush(size_t max_pending);
  // Writes the finished images without waiting or raising: an error is
  // kept for the next Flush. Lets a loader free their buffers first.
  void FlushQuietly();

 private:
  struct Stream {
    int object = 0;
    std::string dict;
    std::vector<uint8_t> bytes;         // rows in
    std::unique_ptr<ImageData> source;  // read by the worker when set
    // Written ahead as a gap of `gap_size` bytes at `gap_at`, which the
    // worker fills; nothing is left to write then.
    bool gap = false;
    uint64_t gap_at = 0;
    uint64_t gap_size = 0;
    Deflated encoded;
    size_t row_bytes = 0;  // when rows get PNG filters, else 0
    size_t pixel_bytes = 1;
    bool indices = false;      // palette rows: Sub or nothing, tried per page
    std::string filter_parms;  // added to dict when the rows are filtered
    int level = 6;             // -1: already encoded, only encrypted
    std::unique_ptr<ObjectCipher> cipher;  // null when not encrypted
    bool done = false;
    std::exception_ptr error;
  };
  struct Job {
    std::vector<std::unique_ptr<Stream>> streams;
    bool Done() const;
  };

  // Encoded images waiting for encryption: enough for each worker to
  // take two at a time.
  static constexpr size_t kEncryptedInFlight = 4;

  void Queue(Job job);
  void Work();
  static void ReadSource(Stream& s);
  void Encode(Stream& s) const;
  void FillGaps(Stream* first);
  size_t BusyLocked(bool encrypted_only) const;

  Writer& writer_;
  const StandardSecurity* security_;
  PageBuffers* buffers_;
  std::mutex mutex_;
  std::condition_variable wake_;  // work queued or stopping
  std::condition_variable done_;  // a stream finished
  std::deque<Job> jobs_;          // unwritten, in submission order
  std::deque<Stream*> queue_;     // streams no worker has taken yet
  bool stop_ = false;
  std::vector<std::thread> workers_;
  std::exception_ptr deferred_;  // from FlushQuietly
  // Buffers of written encrypted-only streams, kept for the next ones:
  // fresh pages cost a fault each, which on a virtual machine rivals RC4.
  // Touched by the caller's thread only.
  std::vector<std::vector<uint8_t>> spare_;
};

}  // namespace qb::pdf
