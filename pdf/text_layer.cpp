/*
 * Builds the parts of an invisible text layer: a minimal TrueType font whose glyphs draw nothing,
 * a glyph map sending every code to one blank glyph, an identity ToUnicode CMap, and content that
 * shows each word as hex UTF-16 codes. Because the codes are the text's own UTF-16 units, one
 * glyph and identity maps are enough for the ToUnicode map to give back each word.
 */
#include "pdf/text_layer.h"

#include <algorithm>
#include <cmath>

#include "pdf/text.h"
#include "pdf/writer.h"

namespace qb::pdf {
namespace {

class FontBytes {
 public:
  void U16(int v) {
    bytes_.push_back(uint8_t(v >> 8));
    bytes_.push_back(uint8_t(v));
  }
  void U32(uint32_t v) {
    U16(v >> 16);
    U16(v & 0xFFFF);
  }
  void Zeros(size_t n) { bytes_.insert(bytes_.end(), n, 0); }
  std::vector<uint8_t>& bytes() { return bytes_; }

 private:
  std::vector<uint8_t> bytes_;
};

// Sums big-endian 32-bit words and pads the last one with zeros. Six bytes give two words, the
// second ending in two zero bytes.
uint32_t Checksum(const std::vector<uint8_t>& b, size_t from, size_t size) {
  uint32_t sum = 0;
  for (size_t i = 0; i < size; i += 4) {
    uint32_t word = 0;
    for (size_t k = 0; k < 4; ++k)
      word = word << 8 |
             (from + i + k < b.size() && i + k < size ? b[from + i + k] : 0);
    sum += word;
  }
  return sum;
}

constexpr int kUnitsPerEm = 1000;
constexpr int kAscent = 800;
constexpr int kDescent = -200;

// Writes four upper-case hex digits per UTF-16 unit. U+1F600 writes D83DDE00, and values past
// U+10FFFF write FFFD.
void AppendUtf16(char32_t c, std::string& out) {
  auto unit = [&](unsigned u) {
    static const char kHex[] = "0123456789ABCDEF";
    for (int shift = 12; shift >= 0; shift -= 4) out += kHex[(u >> shift) & 15];
  };
  if (c >= 0x10000 && c <= 0x10FFFF) {
    c -= 0x10000;
    unit(0xD800 + unsigned(c >> 10));
    unit(0xDC00 + unsigned(c & 0x3FF));
  } else {
    unit(c > 0xFFFF ? 0xFFFD : unsigned(c));
  }
}

}  // namespace

std::vector<uint8_t> InvisibleTrueType() {
  struct Table {
    const char* tag;
    std::vector<uint8_t> data;
  };
  std::vector<Table> tables;

  // Format 4: the space to the blank glyph, then the closing segment.
  // Codes reach glyphs through the CIDToGIDMap; readers want a cmap anyway.
  FontBytes cmap;
  cmap.U16(0);
  cmap.U16(1);
  cmap.U16(3);
  cmap.U16(1);
  cmap.U32(12);
  cmap.U16(4);
  // 32 bytes: 14 header bytes, then 4 bytes each of end codes, start codes, deltas and range
  // offsets, plus the 2-byte pad written after the end codes.
  cmap.U16(32);  // length
  cmap.U16(0);
  cmap.U16(4);  // segCountX2
  cmap.U16(4);  // searchRange
  cmap.U16(1);  // entrySelector
  cmap.U16(0);  // rangeShift
  cmap.U16(0x20);
  cmap.U16(0xFFFF);  // end codes
  cmap.U16(0);
  cmap.U16(0x20);
  cmap.U16(0xFFFF);  // start codes
  // Delta 1 - 0x20 sends code 0x20 to glyph 1, and delta 1 sends 0xFFFF to 0x10000, which wraps to
  // glyph 0.
  cmap.U16(1 - 0x20);
  cmap.U16(1);  // deltas
  cmap.U16(0);
  cmap.U16(0);  // range offsets
  tables.push_back({"cmap", cmap.bytes()});

  FontBytes glyf;  // both glyphs empty; a table of nothing upsets readers
  glyf.Zeros(4);
  tables.push_back({"glyf", glyf.bytes()});

  FontBytes head;
  head.U32(0x00010000);
  head.U32(0x00010000);
  head.U32(0);  // checkSumAdjustment, set below
  head.U32(0x5F0F3CF5);
  head.U16(0x000B);
  head.U16(kUnitsPerEm);
  head.Zeros(16);  // created, modified
  head.U16(0);
  head.U16(uint16_t(kDescent));
  head.U16(kTextGlyphWidth);
  head.U16(kAscent);
  head.U16(0);  // macStyle
  head.U16(3);  // lowestRecPPEM
  head.U16(2);  // fontDirectionHint
  head.U16(0);  // short offsets
  head.U16(0);
  tables.push_back({"head", head.bytes()});

  FontBytes hhea;
  hhea.U32(0x00010000);
  hhea.U16(kAscent);
  hhea.U16(uint16_t(kDescent));
  hhea.U16(0);
  hhea.U16(kTextGlyphWidth);
  hhea.Zeros(6);  // minLSB, minRSB, xMaxExtent
  hhea.U16(1);    // caretSlopeRise
  hhea.Zeros(14);
  hhea.U16(2);  // numberOfHMetrics
  tables.push_back({"hhea", hhea.bytes()});

  FontBytes hmtx;
  for (int glyph = 0; glyph < 2; ++glyph) {
    hmtx.U16(kTextGlyphWidth);
    hmtx.U16(0);
  }
  tables.push_back({"hmtx", hmtx.bytes()});

  FontBytes loca;
  // Holds numGlyphs + 1 short offsets, all 0, so neither glyph has an outline and the four glyf
  // bytes lie past every entry.
  loca.Zeros(6);
  tables.push_back({"loca", loca.bytes()});

  FontBytes maxp;
  maxp.U32(0x00010000);
  maxp.U16(2);  // numGlyphs
  maxp.Zeros(8);
  maxp.U16(2);  // maxZones
  maxp.Zeros(16);
  tables.push_back({"maxp", maxp.bytes()});

  FontBytes post;
  post.U32(0x00030000);
  post.U32(0);
  post.U16(uint16_t(-100));
  post.U16(50);
  post.U32(1);  // fixed pitch
  post.Zeros(16);
  tables.push_back({"post", post.bytes()});

  // Tags are in order above, as the directory wants them.
  FontBytes font;
  const unsigned n = unsigned(tables.size());
  font.U32(0x00010000);
  font.U16(n);
  // These three values hold for exactly eight tables; adding a table means recomputing them.
  font.U16(128);  // searchRange: 8 tables
  font.U16(3);
  font.U16(n * 16 - 128);
  // Tables start after the 12-byte header and the 16-byte records, each padded to four bytes. The
  // first starts at 140, the 44-byte cmap puts glyf at 184, and head follows at 188.
  size_t offset = 12 + 16 * n;
  for (const Table& t : tables) {
    for (int i = 0; i < 4; ++i) font.bytes().push_back(uint8_t(t.tag[i]));
    font.U32(Checksum(t.data, 0, t.data.size()));
    font.U32(uint32_t(offset));
    font.U32(uint32_t(t.data.size()));
    offset += (t.data.size() + 3) & ~size_t(3);
  }
  size_t head_at = 0;
  for (const Table& t : tables) {
    if (std::string(t.tag) == "head") head_at = font.bytes().size();
    font.bytes().insert(font.bytes().end(), t.data.begin(), t.data.end());
    font.Zeros(((t.data.size() + 3) & ~size_t(3)) - t.data.size());
  }
  std::vector<uint8_t>& bytes = font.bytes();
  // Computed while the adjustment field is 0. Because head_at is a multiple of four, writing
  // adjust into that word brings the whole font's sum to 0xB1B0AFBA.
  const uint32_t adjust = 0xB1B0AFBAu - Checksum(bytes, 0, bytes.size());
  for (int i = 0; i < 4; ++i)
    bytes[head_at + 8 + size_t(i)] = uint8_t(adjust >> (24 - 8 * i));
  return bytes;
}

std::vector<uint8_t> BlankGlyphMap() {
  std::vector<uint8_t> map(size_t(2) << 16, 0);
  for (size_t i = 1; i < map.size(); i += 2) map[i] = 1;
  return map;
}

std::string IdentityToUnicode() {
  return "/CIDInit /ProcSet findresource begin\n"
         "12 dict begin\n"
         "begincmap\n"
         "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 "
         ">> def\n"
         "/CMapName /Adobe-Identity-UCS def\n"
         "/CMapType 2 def\n"
         "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n"
         "1 beginbfrange\n<0000> <FFFF> <0000>\nendbfrange\n"
         "endcmap\n"
         "CMapName currentdict /CMapType get /CMap defineresource pop\n"
         "end\n"
         "end\n";
}

std::string TextLayerContent(const double m[6], int pixels_w, int pixels_h,
                             const Affine& to_stored,
                             const std::vector<TextLine>& lines,
                             const std::string& font) {
  if (pixels_w <= 0 || pixels_h <= 0) return "";
  // Text space is the grid with y up; through the stored pixels and the
  // image's unit square to the page.
  const Affine flip{1, 0, 0, -1, 0, 0};
  const Affine unit{1.0 / pixels_w, 0, 0, -1.0 / pixels_h, 0, 1};
  const Affine place{m[0], m[1], m[2], m[3], m[4], m[5]};
  // Composed as flip, to_stored, unit, place. Text-space y points up and the grid's points down,
  // and unit sends stored pixel (x, y) to (x/w, 1 - y/h).
  const Affine to_page = Then(Then(Then(flip, to_stored), unit), place);
  // Points per grid pixel go into the positions, so that the matrix and
  // the positions both keep their digits.
  const double scale =
      std::sqrt(std::fabs(to_page.a * to_page.d - to_page.b * to_page.c));
  // scale is the square root of the determinant's magnitude, in points per grid pixel. The cm
  // below divides it out of the linear part and every position and font size multiplies it back
  // in, so the product is to_page.
  if (!(scale > 0) || !std::isfinite(scale)) return "";
  // Positions in hundredths of a point, each word moved from the one
  // before: whole matrices per word made the layer half again as large.
  auto hundredths = [](double v) { return std::llround(v * 100); };
  auto points = [](long long v) { return FormatNumber(double(v) / 100); };
  std::string out;
  for (const TextLine& line : lines) {
    std::string words;
    const double size = std::max(1.0, line.bottom - line.top);
    // at holds the previous word's rounded x, so each Td adds a difference of rounded values and
    // the running position never drifts from the rounded absolute one.
    long long at = 0;
    for (const TextWord& word : line.words) {
      const std::u32string chars = DecodeText(word.text);
      std::string hex;
      for (char32_t c : chars) AppendUtf16(c, hex);
      if (hex.empty()) continue;
      // The natural width is units × size × 0.5, and Tz stretches it to the box: three units at
      // size 40 give 60 pixels, so a 60-pixel box gives 100 and a 90-pixel box gives 150.
      const double units = double(hex.size() / 4);
      const double width = std::max(1.0, word.right - word.left);
      const double stretch =
          100.0 * width / (units * size * kTextGlyphWidth / kUnitsPerEm);
      const long long x = hundredths(word.left * scale);
      // The first word's Td also moves down to the baseline, negated because text-space y points
      // up; later words move only sideways from the previous word's start. The trailing 0020 is
      // drawn at the same stretch.
      words += points(x - at) + " " +
               (words.empty() ? points(hundredths(-line.baseline * scale))
                              : std::string("0")) +
               " Td " + FormatNumber(std::round(stretch * 10) / 10) + " Tz <" +
               hex + "0020> Tj\n";
      at = x;
    }
    if (words.empty()) continue;
    // Each BT starts a fresh text matrix, which is why at restarts at 0 for every line.
    out += "BT\n/" + font + " " + FormatNumber(size * scale) + " Tf\n" + words +
           "ET\n";
  }
  if (out.empty()) return "";
  std::string cm;
  for (double v : {to_page.a / scale, to_page.b / scale, to_page.c / scale,
                   to_page.d / scale, to_page.e, to_page.f})
    cm += FormatNumber(v) + " ";
  return "q " + cm + "cm 3 Tr\n" + out + "Q\n";
}

}  // namespace qb::pdf
