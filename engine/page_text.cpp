#include "engine/page_text.h"

#include <cmath>
#include <memory>
#include <mutex>

#include "engine/naming.h"
#include "ocr/recognizer.h"

namespace qb {
namespace {

const char kCaption[] = "Text Recognition";

// Loading a language takes longer than reading a page: the recogniser
// stays open for the next document with the same languages.
struct SharedRecognizer {
  std::mutex mutex;
  std::string languages;
  bool orientation = false;
  std::unique_ptr<ocr::Recognizer> recognizer;
};

SharedRecognizer& Shared() {
  static SharedRecognizer shared;
  return shared;
}

}  // namespace

PageTextLayer ReadPageText(pdf::PDF* doc, int image,
                           const ConversionSettings& settings, BuildUi& ui,
                           const std::string& source) {
  PageTextLayer layer;
  std::vector<pdf::TextLine>& lines = layer.lines;
  auto warn = [&](const std::string& why) {
    ui.ReportWarning(
        BaseName(source) + ": " + why + "; the page stays an image.", kCaption);
  };
  pdf::GreyCopy grey;
  std::string why;
  if (!pdf::PDF_grey_copy(doc, image, kRecognitionDpi, grey, why)) {
    warn(why);
    return layer;
  }
  pdf::TurnGreyCopy(grey, settings.ignore_orientation,
                    static_cast<int>(settings.rotation));
  ocr::GreyImage page;
  auto lend = [&] {
    page.width = grey.width;
    page.height = grey.height;
    page.dpi = int(std::lround(grey.dpi));
    page.pixels = std::move(grey.pixels);
  };

  SharedRecognizer& shared = Shared();
  std::lock_guard<std::mutex> lock(shared.mutex);
  if (!shared.recognizer || shared.languages != settings.ocr_languages ||
      shared.orientation != settings.ocr_orientation) {
    shared.recognizer.reset();
    std::string error;
    shared.recognizer = ocr::OpenRecognizer(settings.ocr_languages,
                                            settings.ocr_orientation, error);
    if (!shared.recognizer) {
      warn(error);
      return layer;
    }
    shared.languages = settings.ocr_languages;
    shared.orientation = settings.ocr_orientation;
  }
  lend();
  if (settings.ocr_orientation) {
    // A page whose text is turned is read in its reading direction; the
    // words are then laid over it turned the same way.
    if (const int turns = shared.recognizer->UprightTurns(page)) {
      grey.pixels = std::move(page.pixels);
      pdf::TurnGreyCopy(grey, true, turns);
      lend();
    }
  }
  layer.to_stored = grey.to_stored;
  const ocr::PageText text = shared.recognizer->Recognize(page);
  for (const ocr::Line& line : text.lines) {
    pdf::TextLine out;
    out.top = line.box.top;
    out.bottom = line.box.bottom;
    out.baseline = line.baseline;
    for (const ocr::Word& word : line.words) {
      pdf::TextWord w;
      w.text = word.text;
      w.left = word.box.left;
      w.right = word.box.right;
      w.top = word.box.top;
      w.bottom = word.box.bottom;
      out.words.push_back(std::move(w));
    }
    lines.push_back(std::move(out));
  }
  return layer;
}

}  // namespace qb
