// Decoded colour pages of few colours, written as palette indices.
#pragma once

#include <cstddef>

#include "pdf/image/image.h"

namespace qb::pdf {

// Turns a held 8-bit RGB page of at most 256 colours into palette indices
// (the palette sorted by colour, its base the page's space and profile);
// the pixels shown stay exactly the same. Screens and drawings deflate
// about a third smaller as indices. False, leaving the page as it was, on more
// colours, on pages of fewer than kMinPalettePixels, or where the samples
// mean more than colours (a /Decode array, a colour key mask). Stops at
// the 257th colour, which on a photograph comes within its first rows.
bool ReduceToPalette(LoadedImage& image);
// 64 x 64: on smaller pages the palette's own bytes ate what the indices
// saved (a few dozen bytes either way on crops of screens).
constexpr size_t kMinPalettePixels = 4096;

}  // namespace qb::pdf
