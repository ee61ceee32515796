/*
 * Turns the page settings into the two values the PDF output needs: the page size given to
 * PDF_begin_page and the option text given to PDF_fit_image. BeginPage starts a page and
 * PlaceImage then fits the image on it.
 */
#include "engine/page_geometry.h"

#include <algorithm>

namespace qb {

namespace {

bool TakesImageSize(const ConversionSettings& s) {
  // With paper sizes on, entry 0 or a negative index makes the page follow the image, which adds
  // "adjustpage" to the placement.
  return s.paper_rezorira && s.paper_index <= 0;
}

}  // namespace

PageSize BeginPageSize(const ConversionSettings& s) {
  if (!s.paper_rezorira) {
    // e.g. a 210 by 297 mm custom size gives 594.342 by 840.5694 points.
    double w = s.custom_width_mm * kPointsPerMm;
    double h = s.custom_height_mm * kPointsPerMm;
    return {static_cast<float>(w), static_cast<float>(h)};
  }
  const PaperEntry& e =
      kPaperTable[std::clamp(s.paper_index, 0, kPaperCount - 1)];
  return {static_cast<float>(e.width), static_cast<float>(e.height)};
}

std::string PlacementOptions(const ConversionSettings& s) {
  std::string turn;
  switch (s.rotation) {
    case PageRotation::deg0:
      break;
    case PageRotation::deg90:
      turn = "orientate west";
      break;
    case PageRotation::deg180:
      turn = "orientate south";
      break;
    case PageRotation::deg270:
      turn = "orientate east";
      break;
  }
  std::string options = TakesImageSize(s) ? "adjustpage" : "";
  for (const std::string& word :
       {turn, std::string(s.ignore_orientation ? "ignoreorientation" : "")}) {
    // Words are joined by single spaces and empty ones skipped: deg90 with adjusting and ignoring
    // gives "adjustpage orientate west ignoreorientation".
    if (!word.empty()) options += (options.empty() ? "" : " ") + word;
  }
  return options;
}

void BeginPage(pdf::PDF* doc, const ConversionSettings& s) {
  PageSize size = BeginPageSize(s);
  pdf::PDF_begin_page(doc, size.width, size.height);
}

void PlaceImage(pdf::PDF* doc, int image, const ConversionSettings& s) {
  pdf::PDF_fit_image(doc, image, 0.0f, 0.0f, PlacementOptions(s));
}

}  // namespace qb
