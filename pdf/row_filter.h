// PNG row filtering for /Predictor 15, and the trial that picks a page's
// filter and deflate level.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "pdf/deflate.h"

namespace qb::pdf {

// PNG row filters, as /Predictor 15 undoes them: each row becomes a filter
// byte and the filtered bytes. kRowByRow picks, for each row, the filter
// (None, Sub, Up, Average or Paeth) whose bytes, read as signed, sum to
// the least magnitude, the rule PNG encoders use; a filter number (0 to
// 4) gives every row that filter. `pixel_bytes` is the distance Sub looks
// back (at least 1). Rows grow by a byte, in place: `rows` gains one byte
// per row.
constexpr int kRowByRow = -1;
// kRowByRow's pick or no filter, for each row the one whose bytes, counted
// as they fall, need the fewer bits (order-0 entropy): on scanned paper
// the text rows' grain deflates smaller unfiltered, a picture's rows
// filtered, and the least magnitude always takes a filter.
constexpr int kRowByRowOrNone = -2;
constexpr int kFilterNone = 0, kFilterSub = 1, kFilterUp = 2;
void PredictRowsPng(std::vector<uint8_t>& rows, size_t row_bytes,
                    size_t pixel_bytes, int filter = kRowByRow);

// Of `choices` (kRowByRow, kRowByRowOrNone or filter numbers), the one
// whose rows deflate smallest at `level`, judged on three bands of eight
// rows (six of four for a whole page, given `page_level`, and the best two
// again on six of sixteen where they deflate to a tenth): the rule above
// mixes filters from row to row, which on a page with even grain can
// deflate a tenth larger than Up on every row, scanned paper deflates
// smaller unfiltered, and palette indices, whose magnitudes mean nothing,
// want Sub or nothing but on flat drawings. Costs about 2 % of deflating the
// page per choice.
//
// Given `page_level`, it also takes the libdeflate level the page is to be
// deflated at: ToLibdeflate(level), except at zlib's 6, where the winning
// bands are deflated again at 4 and at each deeper level their rule may
// take, and LevelFromTrial decides; then, but on flat bands, as literals
// alone, taken where smaller than at the level decided.
//
// `indices`: the rows are palette indices, which the other converters
// deflate as they are; being a third of an RGB page's bytes, they take
// kIndexLevels whichever filter wins.
int BestRowFilter(const std::vector<uint8_t>& rows, size_t row_bytes,
                  size_t pixel_bytes, int level,
                  const std::vector<int>& choices,
                  LibdeflateLevel* page_level = nullptr, bool indices = false);

// The per-page level rule at zlib's 6. `trial[i]` is the trial bands'
// deflated size at libdeflate's 4 + i (0 where not measured), `raw_size`
// the bands' size before deflating, `unfiltered` whether the rows go
// without a filter. A page starts at libdeflate's 4 and takes each deeper
// level, against the deepest taken so far, whose time against 4's stays
// within the budget and which shrinks the bands by at least the gain asked
// per unit of time added; a level that does not pay does not stop a deeper
// one that does. Three kinds of bands:
// - filtered rows (photographs): 5 costs about 1.4x of 4, 6 about 1.45x of
//   5, 7 twice that; the budget of 1.5x stops at 6, and each level must
//   save 8 % per unit of time (5 at least 2.4 %), since the other
//   converters deflate these pages' raw rows, which have few matches to
//   search, quickly;
// - rows deflated as they are (scanned paper, whose grain a filter only
//   spreads): the other converters deflate the same rows, so their time
//   is what a level costs there, and the page takes the deepest level up
//   to 7 that saves anything beyond noise;
// - bands that deflate to a tenth or less (screens, drawings, flat palette
//   pages): deeper search costs little where long matches end it early,
//   and the page takes the deepest level up to 7 that saves anything
//   beyond noise.
struct LevelRule {
  double cost[4];  // libdeflate 4 to 7, against 5
  double budget;
  double gain_per_cost;
};
constexpr LevelRule kFilteredLevels = {{0.7, 1.0, 1.45, 2.9}, 1.5, 0.08};
constexpr LevelRule kUnfilteredLevels = {{0.7, 1.0, 1.45, 2.9}, 2.9, 0.002};
constexpr LevelRule kFlatLevels = {{0.7, 0.75, 0.9, 1.2}, 1.5, 0.002};
// Palette indices that are not flat (dithered photographs): filtered or
// not, any level up to 6 that saves 0.2 % per unit of time; 7 took them
// past the other converters' time.
constexpr LevelRule kIndexLevels = {{0.7, 1.0, 1.45, 2.9}, 1.5, 0.002};
constexpr size_t kFlatRatio = 10;
LibdeflateLevel LevelFromTrial(const std::vector<size_t>& trial,
                               size_t raw_size = 0, bool unfiltered = false,
                               bool indices = false);
// Whether `raw` needs fewer bits than `filtered` (both `n` bytes) coded
// a byte at a time by their own counts (order-0 entropy), each of the
// `lanes` bytes of a pixel counted apart (up to 8; 1 beyond): a tinted
// page's channels sit at levels of their own, and deflate finds the
// pixels that repeat. Ties keep the filter.
bool RawNeedsFewerBits(const uint8_t* raw, const uint8_t* filtered, size_t n,
                       size_t lanes);
// Filtered rows (a filter byte before each row's `row_bytes`) of which
// half or more go without a filter: rows the row-by-row-or-none rule left
// as they are take the level rule of unfiltered rows.
bool MostlyUnfiltered(const uint8_t* filtered, size_t size, size_t row_bytes);
// Which rule applies.
const LevelRule& LevelRuleOf(size_t at_4, size_t raw_size, bool unfiltered,
                             bool indices = false);

// The same a row at a time, for rows that arrive one by one.
class PngRowFilter {
 public:
  PngRowFilter(size_t row_bytes, size_t pixel_bytes, int filter = kRowByRow);
  // `prior` is the row above as it was before filtering (null for the
  // first row); `out` takes row_bytes + 1 bytes and may not overlap `row`.
  void Filter(const uint8_t* row, const uint8_t* prior, uint8_t* out) const;

 private:
  int Choose(const uint8_t* row, const uint8_t* prior) const;
  void Apply(int filter, const uint8_t* row, const uint8_t* prior,
             uint8_t* out) const;

  size_t row_bytes_;
  size_t pixel_bytes_;
  int filter_;
  std::vector<uint8_t> zeros_;  // the row above the first
};

}  // namespace qb::pdf
