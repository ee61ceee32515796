// The recogniser over libtesseract's LSTM engine.
#include <tesseract/baseapi.h>
#include <tesseract/resultiterator.h>

#include <mutex>

#include "ocr/recognizer.h"
#include "platform/tessdata.h"

// Debian's libtesseract runs parts of each page on OpenMP threads, which
// spin while they wait: with one recogniser per core that costs about as
// much processor time as the reading itself. Present only when the
// library brings the OpenMP runtime along.
extern "C" void omp_set_max_active_levels(int levels) __attribute__((weak));

namespace qb::ocr {
namespace {

// Tesseract's guess for pages that state no resolution.
constexpr int kAssumedDpi = 300;

struct TextDeleter {
  void operator()(char* text) const { delete[] text; }
};
using TextPtr = std::unique_ptr<char, TextDeleter>;

class TesseractRecognizer : public Recognizer {
 public:
  bool Open(const std::string& languages, bool orientation) {
    // Some of Tesseract's settings are process-wide: recognisers of other
    // threads are opened one at a time.
    static std::mutex opening;
    std::lock_guard<std::mutex> lock(opening);
    // No level of parallel regions is active: each runs on its caller.
    if (omp_set_max_active_levels) omp_set_max_active_levels(0);
    // Its progress and warnings would land amid ours on standard error.
    api_.SetVariable("debug_file", NullDevicePath());
    if (api_.Init(DataFolder().c_str(), languages.c_str(),
                  tesseract::OEM_LSTM_ONLY) != 0)
      return false;
    // The library's own default takes the page as one block, which reads
    // the lines of side-by-side columns as one.
    api_.SetPageSegMode(tesseract::PSM_AUTO);
    if (!orientation) return true;
    // Orientation detection lives in the legacy engine.
    osd_ = std::make_unique<tesseract::TessBaseAPI>();
    osd_->SetVariable("debug_file", NullDevicePath());
    if (osd_->Init(DataFolder().c_str(), "osd",
                   tesseract::OEM_TESSERACT_ONLY) != 0)
      return false;
    osd_->SetPageSegMode(tesseract::PSM_OSD_ONLY);
    return true;
  }

  int UprightTurns(const GreyImage& page) override {
    if (!osd_ || page.width <= 0 || page.height <= 0) return 0;
    osd_->SetImage(page.pixels.data(), page.width, page.height, 1, page.width);
    osd_->SetSourceResolution(page.dpi > 0 ? page.dpi : kAssumedDpi);
    int degrees = 0;
    float confidence = 0;
    const char* script = nullptr;
    float script_confidence = 0;
    const bool found = osd_->DetectOrientationScript(
        &degrees, &confidence, &script, &script_confidence);
    osd_->Clear();
    if (!found || !(confidence >= kMinOrientationConfidence)) return 0;
    // The page is turned clockwise by `degrees` from upright.
    return ((degrees / 90) % 4 + 4) % 4;
  }

  PageText Recognize(const GreyImage& page) override {
    PageText text;
    if (page.width <= 0 || page.height <= 0) return text;
    api_.SetImage(page.pixels.data(), page.width, page.height, 1, page.width);
    api_.SetSourceResolution(page.dpi > 0 ? page.dpi : kAssumedDpi);
    if (api_.Recognize(nullptr) != 0) {
      api_.Clear();
      return text;
    }
    std::unique_ptr<tesseract::ResultIterator> it(api_.GetIterator());
    if (it) Collect(*it, text);
    api_.Clear();
    return text;
  }

 private:
  static void Collect(tesseract::ResultIterator& it, PageText& text) {
    using tesseract::RIL_TEXTLINE;
    using tesseract::RIL_WORD;
    Line* line = nullptr;
    do {
      if (it.Empty(RIL_WORD)) continue;
      if (!line || it.IsAtBeginningOf(RIL_TEXTLINE)) {
        text.lines.emplace_back();
        line = &text.lines.back();
        Box& b = line->box;
        it.BoundingBox(RIL_TEXTLINE, &b.left, &b.top, &b.right, &b.bottom);
        int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
        line->baseline = it.Baseline(RIL_TEXTLINE, &x1, &y1, &x2, &y2)
                             ? (y1 + y2) / 2
                             : b.bottom;
      }
      TextPtr utf8(it.GetUTF8Text(RIL_WORD));
      if (!utf8 || !*utf8.get()) continue;
      Word word;
      word.text = utf8.get();
      Box& b = word.box;
      it.BoundingBox(RIL_WORD, &b.left, &b.top, &b.right, &b.bottom);
      word.right_to_left = it.WordDirection() == tesseract::DIR_RIGHT_TO_LEFT;
      line->words.push_back(std::move(word));
    } while (it.Next(RIL_WORD));
    // A line whose words were all empty says nothing.
    for (size_t i = text.lines.size(); i-- > 0;)
      if (text.lines[i].words.empty())
        text.lines.erase(text.lines.begin() + long(i));
  }

  tesseract::TessBaseAPI api_;
  std::unique_ptr<tesseract::TessBaseAPI> osd_;
};

}  // namespace

bool Available() { return true; }

std::unique_ptr<Recognizer> OpenRecognizer(const std::string& languages,
                                           bool orientation,
                                           std::string& error) {
  std::string why = CheckLanguages(languages);
  if (why.empty() && orientation) why = CheckOrientationData();
  if (!why.empty()) {
    error = why;
    return nullptr;
  }
  auto recognizer = std::make_unique<TesseractRecognizer>();
  if (!recognizer->Open(languages, orientation)) {
    error = "cannot load the languages " + languages + " from " + DataFolder();
    return nullptr;
  }
  return recognizer;
}

}  // namespace qb::ocr
