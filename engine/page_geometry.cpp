#include "engine/page_geometry.h"

#include <algorithm>

namespace qb {

const PaperEntry kPaperTable[kPaperCount] = {
    {"= ImageSize", 595, 842},
    {"A0", 2380, 3368},
    {"A1", 1684, 2380},
    {"A2", 1190, 1684},
    {"A3", 842, 1190},
    {"A4", 595, 842},
    {"A5", 421, 595},
    {"A6", 297, 421},
    {"B5", 501, 709},
    {"Letter (8.5\"x11.0\")", 612, 792},
    {"Ledger (17.0\"x11.0\")", 1224, 792},
    {"Legal (8.5\"x14.0\")", 612, 1008},
    {"11\"x17\"", 792, 1224},
    {"Folio (8.5\"x13.0\")", 611, 934},
    {"Executive (7.24\"x10.49\")", 521, 755},
    {"Envelope 9# (8.85\"x3.87\")", 637, 278},
    {"Envelope 10# (9.49\"x4.12\")", 683, 296},
};

namespace {

bool TakesImageSize(const ConversionSettings& s) {
  return s.paper_rezorira && s.paper_index <= 0;
}

}  // namespace

PageSize BeginPageSize(const ConversionSettings& s) {
  if (!s.paper_rezorira) {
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
