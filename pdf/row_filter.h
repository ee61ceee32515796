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
constexpr int kFilterNone = 0, kFilterSub = 1, kFilterUp = 2;
void PredictRowsPng(std::vector<uint8_t>& rows, size_t row_bytes,
                    size_t pixel_bytes, int filter = kRowByRow);

// Of `choices` (kRowByRow or filter numbers), the one whose rows deflate
// smallest at `level`, judged on three bands of eight rows: the rule
// above mixes filters from row to row, which on a page with even grain
// can deflate a tenth larger than Up on every row, and palette indices,
// whose magnitudes mean nothing, want Sub or nothing. Costs about 2 % of
// deflating the page per choice.
//
// Given `page_level`, it also takes the libdeflate level the page is to be
// deflated at: ToLibdeflate(level), except at zlib's 6, where the winning
// bands are deflated again at libdeflate's 4 (and at 6 where 5 pays) and
// LevelFromTrial decides (about 2 % of the page's deflate time).
int BestRowFilter(const std::vector<uint8_t>& rows, size_t row_bytes,
                  size_t pixel_bytes, int level,
                  const std::vector<int>& choices,
                  LibdeflateLevel* page_level = nullptr);

// The per-page level rule at zlib's 6. `trial[i]` is the trial bands'
// deflated size at libdeflate's 4 + i (0 where not measured). A page
// starts at libdeflate's 4, the fastest level whose output stays below the
// other converters' on every bench page, and goes one level deeper while
// that level's time against 4's (kLevelCost, measured on a scanner's
// grain) stays within kLevelBudget and the bands shrink by at least
// kGainPerCost of their size per unit of time added: 5 where it saves at
// least 2.4 %, 6 beyond that where it saves another 3.6 %. Pages that gain
// less (the bench's LZW pages gain 0.1 to 1.6 % from 5, and 1 % more from
// 6, for a third and a half more deflate time) keep 4.
constexpr double kLevelCost[] = {0.7, 1.0, 1.45};  // libdeflate 4, 5, 6
constexpr double kLevelBudget = 1.5;
constexpr double kGainPerCost = 0.08;
LibdeflateLevel LevelFromTrial(const std::vector<size_t>& trial);

// The same a row at a time, for rows that arrive one by one.
class PngRowFilter {
 public:
  PngRowFilter(size_t row_bytes, size_t pixel_bytes, int filter = kRowByRow);
  // `prior` is the row above as it was before filtering (null for the
  // first row); `out` takes row_bytes + 1 bytes and may not overlap `row`.
  void Filter(const uint8_t* row, const uint8_t* prior, uint8_t* out) const;

 private:
  int Choose(const uint8_t* row, const uint8_t* prior) const;

  size_t row_bytes_;
  size_t pixel_bytes_;
  int filter_;
  std::vector<uint8_t> zeros_;  // the row above the first
};

}  // namespace qb::pdf
