// The words of a page for its invisible text layer, read from its image
// before the image is written.
#pragma once

#include <string>
#include <vector>

#include "engine/build_ui.h"
#include "pdf/pdflib.h"
#include "settings/conversion_settings.h"

namespace qb {

// Recognition reads pages at no more than this resolution.
constexpr int kRecognitionDpi = 300;

struct PageTextLayer {
  std::vector<pdf::TextLine> lines;  // in reading order
  pdf::Affine to_stored;             // from the lines' grid to the image
};

// The text of `image` (loaded, not yet placed), read as the page shows
// it; no lines, after a one-line warning, when the page cannot be read
// (it then stays a picture).
PageTextLayer ReadPageText(pdf::PDF* doc, int image,
                           const ConversionSettings& settings, BuildUi& ui,
                           const std::string& source);

}  // namespace qb
