#include "engine/page_text.h"

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/naming.h"
#include "ocr/recognizer.h"
#include "platform/interrupt.h"
#include "platform/process.h"

namespace qb {
namespace {

const char kCaption[] = "Text Recognition";

struct Job {
  pdf::GreyCopy grey;
  std::string languages;
  bool orientation = false;
  std::promise<pdf::PlacedText> done;
};

ocr::GreyImage Lend(pdf::GreyCopy& grey) {
  ocr::GreyImage page;
  page.width = grey.width;
  page.height = grey.height;
  page.dpi = int(std::lround(grey.dpi));
  page.pixels = std::move(grey.pixels);
  return page;
}

// One recogniser per worker thread, kept for the next page and document
// with the same languages: loading them takes longer than reading a page.
class Worker {
 public:
  pdf::PlacedText Read(Job& job) {
    pdf::PlacedText placed;
    if (!recognizer_ || languages_ != job.languages ||
        orientation_ != job.orientation) {
      std::string error;
      recognizer_ = ocr::OpenRecognizer(job.languages, job.orientation, error);
      languages_ = job.languages;
      orientation_ = job.orientation;
    }
    if (!recognizer_) return placed;
    pdf::GreyCopy& grey = job.grey;
    ocr::GreyImage page = Lend(grey);
    if (job.orientation) {
      // A page whose text is turned is read in its reading direction; the
      // words are then laid over it turned the same way.
      if (const int turns = recognizer_->UprightTurns(page)) {
        grey.pixels = std::move(page.pixels);
        pdf::TurnGreyCopy(grey, true, turns);
        page = Lend(grey);
      }
    }
    placed.to_stored = grey.to_stored;
    const ocr::PageText text = recognizer_->Recognize(page);
    for (const ocr::Line& line : text.lines) {
      pdf::TextLine out;
      out.top = line.box.top;
      out.bottom = line.box.bottom;
      out.baseline = line.baseline;
      for (const ocr::Word& word : line.words) {
        out.words.push_back({word.text, double(word.box.left),
                             double(word.box.top), double(word.box.right),
                             double(word.box.bottom)});
      }
      placed.lines.push_back(std::move(out));
    }
    return placed;
  }

 private:
  std::unique_ptr<ocr::Recognizer> recognizer_;
  std::string languages_;
  bool orientation_ = false;
};

// As many readers as cores; a page waits for a free one only when as many
// pages are already queued, which bounds the grey copies held.
class ReaderPool {
 public:
  ~ReaderPool() { Stop(); }

  // Queued pages are read first.
  void Stop() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stop_ = true;
    }
    wake_.notify_all();
    for (std::thread& t : threads_) t.join();
    std::lock_guard<std::mutex> lock(mutex_);
    threads_.clear();
    stop_ = false;
  }

  std::shared_future<pdf::PlacedText> Submit(Job job) {
    std::shared_future<pdf::PlacedText> result = job.done.get_future().share();
    std::unique_lock<std::mutex> lock(mutex_);
    if (threads_.empty()) {
      // The cores this run was given: a batch task's share of a large
      // machine would otherwise hold a Tesseract instance per core of it.
      const unsigned cores = UsableCores();
      for (unsigned i = 0; i < std::min(cores, 16u); ++i)
        threads_.push_back(StartWorkerThread([this] { Run(); }));
    }
    room_.wait(lock, [&] { return queue_.size() < threads_.size(); });
    queue_.push_back(std::move(job));
    lock.unlock();
    wake_.notify_one();
    return result;
  }

 private:
  void Run() {
    Worker worker;
    for (;;) {
      std::unique_lock<std::mutex> lock(mutex_);
      wake_.wait(lock, [&] { return stop_ || !queue_.empty(); });
      if (queue_.empty()) return;
      Job job = std::move(queue_.front());
      queue_.pop_front();
      lock.unlock();
      room_.notify_one();
      pdf::PlacedText placed;
      try {
        placed = worker.Read(job);
      } catch (...) {
        // A page that cannot be read keeps its picture only.
        placed = pdf::PlacedText();
      }
      job.done.set_value(std::move(placed));
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_, room_;
  std::deque<Job> queue_;
  std::vector<std::thread> threads_;
  bool stop_ = false;
};

ReaderPool& Pool() {
  static ReaderPool pool;
  return pool;
}

}  // namespace

void StopTextReaders() { Pool().Stop(); }

std::shared_future<pdf::PlacedText> StartPageText(
    pdf::PDF* doc, int image, const ConversionSettings& settings, BuildUi& ui,
    const std::string& source) {
  auto warn = [&](const std::string& why) {
    ui.ReportWarning(
        BaseName(source) + ": " + why + "; the page stays an image.", kCaption);
    return std::shared_future<pdf::PlacedText>();
  };
  std::string why = ocr::CheckLanguages(settings.ocr_languages);
  if (why.empty() && settings.ocr_orientation)
    why = ocr::CheckOrientationData();
  if (!why.empty()) return warn(why);
  Job job;
  if (!pdf::PDF_grey_copy(doc, image, kRecognitionDpi, job.grey, why))
    return warn(why);
  pdf::TurnGreyCopy(job.grey, settings.ignore_orientation,
                    static_cast<int>(settings.rotation));
  job.languages = settings.ocr_languages;
  job.orientation = settings.ocr_orientation;
  return Pool().Submit(std::move(job));
}

}  // namespace qb
