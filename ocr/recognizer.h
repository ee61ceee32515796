// Text recognition: words and their boxes on a grey page. Knows pixels and
// text only; what becomes of the words is the caller's business.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace qb::ocr {

// 8-bit grey rows, top row first, no padding.
struct GreyImage {
  int width = 0;
  int height = 0;
  int dpi = 0;  // 0 when unknown
  std::vector<uint8_t> pixels;
};

// Pixel edges: left and top inclusive, right and bottom exclusive.
struct Box {
  int left = 0, top = 0, right = 0, bottom = 0;
};

struct Word {
  std::string text;  // UTF-8, in logical order
  Box box;
  bool right_to_left = false;
};

struct Line {
  Box box;
  int baseline = 0;  // the row the line's letters stand on
  std::vector<Word> words;
};

// Lines in reading order.
struct PageText {
  std::vector<Line> lines;
};

// False when this build has no recogniser.
bool Available();

// The folder the language files are read from: TESSDATA_PREFIX when set,
// else the system's (Linux) or the one beside the programs (Windows).
std::string DataFolder();

// Installed languages, sorted, without the orientation data.
std::vector<std::string> InstalledLanguages();

// Empty when every language of `list` ("eng", "eng+deu") is installed;
// else the reason, naming the installed ones.
std::string CheckLanguages(const std::string& list);

// Empty when the orientation data is installed; else the reason.
std::string CheckOrientationData();

// Below this confidence a page's text direction is taken as stored.
constexpr float kMinOrientationConfidence = 14;

class Recognizer {
 public:
  virtual ~Recognizer() = default;
  virtual PageText Recognize(const GreyImage& page) = 0;
  // Quarter turns counter-clockwise that bring the page's text upright;
  // 0 when the page holds too little text to tell, the finding is less
  // sure than kMinOrientationConfidence, or the recogniser was opened
  // without orientation detection.
  virtual int UprightTurns(const GreyImage& page) = 0;
};

// Null, with the reason in `error`, when the languages (and, with
// `orientation`, the orientation data) cannot be loaded.
std::unique_ptr<Recognizer> OpenRecognizer(const std::string& languages,
                                           bool orientation,
                                           std::string& error);

}  // namespace qb::ocr
