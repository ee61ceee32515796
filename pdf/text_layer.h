// The invisible text over a scanned page: the font every such text uses
// and the content that lays words over their pictures. Knows words and
// boxes only, not where they came from.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "pdf/image/grey_copy.h"

namespace qb::pdf {

// Edges in pixels of a grid over the image (top-left origin, y down) in
// which the text runs left to right; the caller says how the grid maps to
// the stored pixels.
struct TextWord {
  std::string text;  // UTF-8 in logical order
  double left = 0, top = 0, right = 0, bottom = 0;
};

struct TextLine {
  double top = 0, bottom = 0;
  double baseline = 0;  // the row the letters stand on
  std::vector<TextWord> words;
};

// What a page's reader found: lines in reading order in a grid that
// `to_stored` maps to the image's stored pixels.
struct PlacedText {
  std::vector<TextLine> lines;
  Affine to_stored;
};

// Every glyph advances half an em.
constexpr int kTextGlyphWidth = 500;

// A TrueType program of two glyphs that draw nothing: .notdef and the one
// every code maps to.
std::vector<uint8_t> InvisibleTrueType();

// The CIDToGIDMap stream's bytes: every two-byte code to glyph 1.
std::vector<uint8_t> BlankGlyphMap();

// The ToUnicode CMap: each two-byte code is its own UTF-16 unit.
std::string IdentityToUnicode();

// Content drawing `lines` invisibly (render mode 3) in font `font` (a
// resource name without its slash) over an image of pixels_w x pixels_h
// stored pixels placed by the matrix `m` (its unit square); `to_stored`
// maps the lines' grid to those pixels. One BT..ET per line, each word
// stretched to its box on its line's baseline and followed by a space.
// Empty when there is nothing to draw.
std::string TextLayerContent(const double m[6], int pixels_w, int pixels_h,
                             const Affine& to_stored,
                             const std::vector<TextLine>& lines,
                             const std::string& font);

}  // namespace qb::pdf
