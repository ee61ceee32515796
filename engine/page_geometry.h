// Page size at the start of each page and the option list that places the
// page's one image.
#pragma once

#include <string>

#include "pdf/pdflib.h"
#include "settings/conversion_settings.h"
#include "settings/paper_table.h"

namespace qb {

// Points per millimetre for custom sizes; deliberately not 72/25.4.
constexpr double kPointsPerMm = 2.8302;

struct PageSize {
  float width = 0;
  float height = 0;
};

PageSize BeginPageSize(const ConversionSettings& settings);
std::string PlacementOptions(const ConversionSettings& settings);

void BeginPage(pdf::PDF* doc, const ConversionSettings& settings);
void PlaceImage(pdf::PDF* doc, int image, const ConversionSettings& settings);

}  // namespace qb
