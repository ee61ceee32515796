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
// bands are deflated again at deeper levels and LevelFromTrial decides
// (one more trial at libdeflate's 6, about 3 % of the page's deflate).
int BestRowFilter(const std::vector<uint8_t>& rows, size_t row_bytes,
                  size_t pixel_bytes, int level,
                  const std::vector<int>& choices,
                  LibdeflateLevel* page_level = nullptr);

// The per-page level rule at zlib's 6. `trial[i]` is the trial bands'
// deflated size at libdeflate's 5 + i (0 where not measured); the page
// goes one level deeper while that level's time, against libdeflate's 5
// on the finest grain (kLevelCost), stays within kLevelBudget and the
// bands shrink by at least kGainPerCost of their size per unit of time
// added. With a budget of 1.5 that is libdeflate's 6 where it saves at
// least 0.5 %: a scanner's fine grain, about 1 % smaller for 1.45x its
// deflate time; smooth or noisy pages, which gain under 0.1 %, keep 5.
// Levels 7 and beyond cost 2x to 3.5x for another 0.5 % at most.
constexpr double kLevelCost[] = {1.0, 1.5, 2.2};  // libdeflate 5, 6, 7
constexpr double kLevelBudget = 1.5;
constexpr double kGainPerCost = 0.01;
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
