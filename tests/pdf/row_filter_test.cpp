// PNG row filters for decoded pages: each row undoes to the original the
// way a PDF reader undoes /Predictor 15, and carries the filter the
// least-magnitude rule picks, worked out here one byte at a time.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include <zlib.h>

#include "pdf/deflate.h"
#include "pdf/row_filter.h"

namespace qb::pdf {
namespace {

int Predicted(int type, int a, int b, int c) {
  switch (type) {
    case 1:
      return a;
    case 2:
      return b;
    case 3:
      return (a + b) / 2;
    case 4: {
      const int p = a + b - c;
      const int pa = std::abs(p - a), pb = std::abs(p - b),
                pc = std::abs(p - c);
      return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
    }
    default:
      return 0;
  }
}

std::vector<uint8_t> Unfilter(const std::vector<uint8_t>& data,
                              size_t row_bytes, size_t bpp) {
  std::vector<uint8_t> out, prev(row_bytes, 0), cur(row_bytes);
  for (size_t at = 0; at + row_bytes + 1 <= data.size(); at += row_bytes + 1) {
    for (size_t i = 0; i < row_bytes; ++i) {
      const int a = i >= bpp ? cur[i - bpp] : 0;
      const int c = i >= bpp ? prev[i - bpp] : 0;
      cur[i] = uint8_t(data[at + 1 + i] + Predicted(data[at], a, prev[i], c));
    }
    out.insert(out.end(), cur.begin(), cur.end());
    prev = cur;
  }
  return out;
}

// The filter whose bytes, read as signed, have the least magnitude; the
// first of equals.
int Cheapest(const uint8_t* row, const uint8_t* prior, size_t n, size_t bpp) {
  long best_sum = -1;
  int best = 0;
  for (int type = 0; type <= 4; ++type) {
    long sum = 0;
    for (size_t i = 0; i < n; ++i) {
      const int a = i >= bpp ? row[i - bpp] : 0;
      const int b = prior ? prior[i] : 0;
      const int c = prior && i >= bpp ? prior[i - bpp] : 0;
      sum += std::abs(int(int8_t(uint8_t(row[i] - Predicted(type, a, b, c)))));
    }
    if (best_sum < 0 || sum < best_sum) {
      best_sum = sum;
      best = type;
    }
  }
  return best;
}

struct Case {
  std::string name;
  size_t row_bytes, bpp, rows;
  int (*sample)(size_t x, size_t y, unsigned noise);
};

unsigned Noise(size_t x, size_t y) {
  unsigned s = unsigned(x * 2654435761u ^ (y + 1) * 40503u);
  s ^= s >> 13;
  return s * 2246822519u >> 24;
}

std::vector<Case> Cases() {
  auto noise = [](size_t, size_t, unsigned n) { return int(n); };
  auto across = [](size_t x, size_t, unsigned n) { return int(x * 3 + n % 3); };
  auto down = [](size_t, size_t y, unsigned n) { return int(y * 5 + n % 3); };
  auto smooth = [](size_t x, size_t y, unsigned n) {
    return int(x + 2 * y + n % 9);
  };
  auto flat = [](size_t, size_t, unsigned) { return 200; };
  // Mixed rows pick different filters within one page.
  auto mixed = [](size_t x, size_t y, unsigned n) {
    return y % 4 == 0 ? int(n) : y % 4 == 1 ? int(x * 7) : int(x + y * 9);
  };
  return {
      {"GreyNoise", 61, 1, 9, noise},
      {"RgbRamp", 3 * 37, 3, 12, across},
      {"RgbaDown", 4 * 40, 4, 10, down},
      {"GreyAlphaSmooth", 2 * 50, 2, 11, smooth},
      {"Rgb16Smooth", 6 * 23, 6, 8, smooth},
      {"CmykMixed", 4 * 70, 4, 16, mixed},
      {"NarrowerThanAPixel", 2, 3, 5, smooth},
      {"Flat", 33, 3, 4, flat},
      {"OneRow", 100, 3, 1, mixed},
      {"WideMixed", 3 * 600, 3, 12, mixed},
  };
}

std::vector<uint8_t> Pixels(const Case& c) {
  std::vector<uint8_t> px(c.row_bytes * c.rows);
  for (size_t y = 0; y < c.rows; ++y)
    for (size_t x = 0; x < c.row_bytes; ++x)
      px[y * c.row_bytes + x] = uint8_t(c.sample(x, y, Noise(x, y)));
  return px;
}

class RowFilters : public testing::TestWithParam<Case> {};

TEST_P(RowFilters, UndoToTheRowsWithTheCheapestFilter) {
  const Case& c = GetParam();
  const std::vector<uint8_t> px = Pixels(c);
  std::vector<uint8_t> filtered = px;
  PredictRowsPng(filtered, c.row_bytes, c.bpp);
  ASSERT_EQ(filtered.size(), c.rows * (c.row_bytes + 1));
  EXPECT_EQ(Unfilter(filtered, c.row_bytes, c.bpp), px);
  for (size_t y = 0; y < c.rows; ++y) {
    const uint8_t* row = &px[y * c.row_bytes];
    EXPECT_EQ(filtered[y * (c.row_bytes + 1)],
              Cheapest(row, y ? row - c.row_bytes : nullptr, c.row_bytes,
                       std::min(c.bpp, c.row_bytes)))
        << "row " << y;
  }

  // Row by row, as streamed pages are filtered, gives the same bytes.
  PngRowFilter one(c.row_bytes, c.bpp);
  std::vector<uint8_t> rows, out(c.row_bytes + 1);
  for (size_t y = 0; y < c.rows; ++y) {
    const uint8_t* row = &px[y * c.row_bytes];
    one.Filter(row, y ? row - c.row_bytes : nullptr, out.data());
    rows.insert(rows.end(), out.begin(), out.end());
  }
  EXPECT_EQ(rows, filtered);

  std::vector<uint8_t> sub = px;
  PredictRowsPng(sub, c.row_bytes, c.bpp, kFilterSub);
  for (size_t y = 0; y < c.rows; ++y) EXPECT_EQ(sub[y * (c.row_bytes + 1)], 1);
  EXPECT_EQ(Unfilter(sub, c.row_bytes, c.bpp), px);
}

INSTANTIATE_TEST_SUITE_P(Pages, RowFilters, testing::ValuesIn(Cases()),
                         [](const auto& info) { return info.param.name; });

TEST_P(RowFilters, RowByRowOrNoneUndoesToTheRows) {
  const Case& c = GetParam();
  const std::vector<uint8_t> px = Pixels(c);
  std::vector<uint8_t> filtered = px;
  PredictRowsPng(filtered, c.row_bytes, c.bpp, kRowByRowOrNone);
  ASSERT_EQ(filtered.size(), c.rows * (c.row_bytes + 1));
  EXPECT_EQ(Unfilter(filtered, c.row_bytes, c.bpp), px);
  // Each row takes the least-magnitude filter or none.
  for (size_t y = 0; y < c.rows; ++y) {
    const uint8_t* row = &px[y * c.row_bytes];
    const int type = filtered[y * (c.row_bytes + 1)];
    if (type != kFilterNone) {
      EXPECT_EQ(type, Cheapest(row, y ? row - c.row_bytes : nullptr,
                               c.row_bytes, std::min(c.bpp, c.row_bytes)))
          << "row " << y;
    }
  }
}

TEST(RowFilters, PaperRowsGoUnfilteredAPicturesFiltered) {
  // Light grain around one tone for four rows, then a smooth ramp across:
  // the least magnitude filters every row, grain's raw bytes count fewer.
  const size_t w = 300;
  std::vector<uint8_t> px(w * 8);
  for (size_t y = 0; y < 8; ++y)
    for (size_t x = 0; x < w; ++x)
      px[y * w + x] = uint8_t(y < 4 ? 236 + Noise(x, y) % 7 : x / 2 + y);
  std::vector<uint8_t> mixed = px, every = px;
  PredictRowsPng(mixed, w, 1, kRowByRowOrNone);
  PredictRowsPng(every, w, 1, kRowByRow);
  for (size_t y = 0; y < 8; ++y) {
    EXPECT_NE(every[y * (w + 1)], kFilterNone) << "row " << y;
    EXPECT_EQ(mixed[y * (w + 1)] == kFilterNone, y < 4) << "row " << y;
  }
}

TEST(RowFilters, EveryFilterIsPickedSomewhere) {
  std::vector<int> seen(5, 0);
  for (const Case& c : Cases()) {
    std::vector<uint8_t> filtered = Pixels(c);
    PredictRowsPng(filtered, c.row_bytes, c.bpp);
    for (size_t y = 0; y < c.rows; ++y) ++seen[filtered[y * (c.row_bytes + 1)]];
  }
  for (int type = 0; type <= 4; ++type) EXPECT_GT(seen[type], 0) << type;
}

TEST(RowFilters, TheTrialKeepsWhatDeflatesSmallest) {
  const size_t w = 300, h = 100;
  std::vector<uint8_t> ordered(w * h), scattered(w * h);
  for (size_t y = 0; y < h; ++y)
    for (size_t x = 0; x < w; ++x) {
      ordered[y * w + x] = uint8_t((x * 3 + y) / 4 + Noise(x, y) % 2);
      // Four indices at random: their differences take seven values.
      scattered[y * w + x] = uint8_t(Noise(x, y) % 4 * 85);
    }
  const std::vector<int> indices = {kFilterNone, kFilterSub};
  EXPECT_EQ(BestRowFilter(ordered, w, 1, 6, indices), kFilterSub);
  EXPECT_EQ(BestRowFilter(scattered, w, 1, 6, indices), kFilterNone);
  // Even grain over a gradient across: Up leaves the grain alone, while
  // the row-by-row rule mixes filters.
  std::vector<uint8_t> grain(w * 3 * h);
  for (size_t y = 0; y < h; ++y)
    for (size_t x = 0; x < w * 3; ++x)
      grain[y * w * 3 + x] = uint8_t(x / 3 + Noise(x, y) % 7);
  const std::vector<int> tones = {kRowByRow, kFilterUp};
  EXPECT_EQ(BestRowFilter(grain, w * 3, 3, 6, tones), kFilterUp);
  // Rows smooth across but unlike each other: Up repeats each row's
  // difference from the last, the row-by-row rule takes Sub.
  std::vector<uint8_t> across(w * h);
  for (size_t y = 0; y < h; ++y)
    for (size_t x = 0; x < w; ++x)
      across[y * w + x] = uint8_t(x * (1 + Noise(0, y) % 5) / 2);
  EXPECT_EQ(BestRowFilter(across, w, 1, 6, tones), kRowByRow);
  // Paper: light grain around one tone. Filters spread the grain's few
  // values over twice as many differences; unfiltered deflates smallest.
  std::vector<uint8_t> paper(w * 3 * h);
  for (size_t i = 0; i < paper.size(); ++i)
    paper[i] = uint8_t(236 + Noise(i, i / (w * 3)) % 7);
  const std::vector<int> scanned = {kRowByRow, kFilterUp, kFilterNone};
  EXPECT_EQ(BestRowFilter(paper, w * 3, 3, 6, scanned), kFilterNone);
  EXPECT_EQ(BestRowFilter(grain, w * 3, 3, 6, scanned), kFilterUp);
  // Palette indices that step by one from row to row, as a drawing's
  // shades do: Up leaves ones, which no filter for the whole page does
  // as well as the row-by-row rule (the first row takes Sub).
  std::vector<uint8_t> drawing(w * h);
  for (size_t y = 0; y < h; ++y)
    for (size_t x = 0; x < w; ++x)
      drawing[y * w + x] = uint8_t(Noise(x, 0) + y);
  const std::vector<int> palette = {kFilterNone, kFilterSub, kRowByRow};
  EXPECT_EQ(BestRowFilter(drawing, w, 1, 6, palette), kRowByRow);
}

// Order-0 entropy of a row against its filtered bytes, each of a pixel's
// bytes counted apart. Grain of seven values: 7 log2 7 a byte unfiltered;
// its differences spread over thirteen, which cost more.
struct BitsCase {
  std::string name;
  std::vector<uint8_t> raw, filtered;
  size_t lanes;
  bool raw_fewer;
};

class FewerBits : public testing::TestWithParam<BitsCase> {};

TEST_P(FewerBits, RawOnlyWhereItCountsFewer) {
  const BitsCase& c = GetParam();
  ASSERT_EQ(c.raw.size(), c.filtered.size());
  EXPECT_EQ(
      RawNeedsFewerBits(c.raw.data(), c.filtered.data(), c.raw.size(), c.lanes),
      c.raw_fewer);
}

std::vector<uint8_t> Repeat(std::vector<uint8_t> unit, size_t times) {
  std::vector<uint8_t> out;
  for (size_t i = 0; i < times; ++i)
    out.insert(out.end(), unit.begin(), unit.end());
  return out;
}

// `n` bytes of `a`, then `m` of `b`.
std::vector<uint8_t> Counts(uint8_t a, size_t n, uint8_t b, size_t m) {
  std::vector<uint8_t> out(n, a);
  out.insert(out.end(), m, b);
  return out;
}

// 20 pixels, two shades of one tint.
std::vector<uint8_t> Tint() {
  return Repeat({240, 230, 200, 241, 231, 201}, 10);
}

// Each pixel's three bytes alike: seven zeros, seven ones, six 255s.
std::vector<uint8_t> TintDifferences() {
  std::vector<uint8_t> out;
  for (int i = 0; i < 20; ++i) {
    const uint8_t d = i < 7 ? 0 : i < 14 ? 1 : 255;
    out.insert(out.end(), {d, d, d});
  }
  return out;
}

INSTANTIATE_TEST_SUITE_P(
    Rows, FewerBits,
    testing::ValuesIn(std::vector<BitsCase>{
        // Two values against three, either way round.
        {"RawTwoValues", Repeat({7, 9}, 30), Repeat({0, 1, 255}, 20), 1, true},
        {"FilteredTwoValues", Repeat({7, 9, 11}, 20), Repeat({0, 2}, 30), 1,
         false},
        // The same counts: ties keep the filter.
        {"Tie", Repeat({7, 9}, 30), Repeat({0, 2}, 30), 1, false},
        // One count moved either side of the tie.
        {"RawOneCountSteadier", Counts(7, 31, 9, 29), Counts(0, 30, 2, 30), 1,
         true},
        {"FilteredOneCountSteadier", Counts(7, 30, 9, 30), Counts(0, 31, 2, 29),
         1, false},
        // Tinted paper, each channel at its own level and one grain for
        // all three: counted apart, the channels hold two values each
        // where their differences hold three; counted together, six
        // against three.
        {"TintCountedApart", Tint(), TintDifferences(), 3, true},
        {"TintCountedTogether", Tint(), TintDifferences(), 1, false},
    }),
    [](const auto& info) { return info.param.name; });

TEST(PageLevels, HalfTheRowsUnfilteredTakeTheUnfilteredRule) {
  // Rows of two bytes after their filter byte.
  auto rows = [](std::vector<uint8_t> types) {
    std::vector<uint8_t> out;
    for (uint8_t t : types) out.insert(out.end(), {t, 9, 9});
    return out;
  };
  const struct {
    const char* name;
    std::vector<uint8_t> rows;
    bool mostly;
  } cases[] = {
      {"AllNone", rows({0, 0, 0}), true},
      {"Half", rows({0, 1, 0, 4}), true},
      {"JustUnderHalf", rows({0, 1, 2, 0, 4}), false},
      {"AllFiltered", rows({1, 2, 3, 4}), false},
      {"NoRows", {}, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(MostlyUnfiltered(c.rows.data(), c.rows.size(), 2), c.mostly)
        << c.name;
}

struct LevelCase {
  std::string name;
  std::vector<size_t> trial;  // bytes at libdeflate's 4, 5, 6, 7
  size_t raw_size;            // the bands before deflating
  bool unfiltered;
  int level;
};

class PageLevels : public testing::TestWithParam<LevelCase> {};

constexpr size_t kThird = 300000, kTenth = 1000000;

TEST(PageLevels, PaletteIndicesStopAtSixUnlessFlat) {
  // 6 must save 0.15 % over 4; 7 is beyond the budget.
  EXPECT_EQ(
      LevelFromTrial({100000, 100000, 99840, 90000}, kThird, false, true).value,
      6);
  EXPECT_EQ(
      LevelFromTrial({100000, 100000, 99860, 90000}, kThird, false, true).value,
      4);
  EXPECT_EQ(
      LevelFromTrial({100000, 100000, 99860, 90000}, 10 * 100000, false, true)
          .value,
      7);
}

TEST_P(PageLevels, DeeperOnlyWhereTheTrialShowsItPays) {
  const LevelCase& c = GetParam();
  EXPECT_EQ(LevelFromTrial(c.trial, c.raw_size, c.unfiltered).value, c.level);
}

// Filtered rows deflating to a third: 5 must save 2.4 % over 4, 6 another
// 3.6 % over 5 (6 % over 4), and 7 is beyond the budget. Unfiltered rows:
// 7 must save 0.44 % over 4. Bands deflating to a tenth: 7 must save
// 0.1 % over 4, 5 0.01 %.
INSTANTIATE_TEST_SUITE_P(
    Trials, PageLevels,
    testing::ValuesIn(std::vector<LevelCase>{
        {"OnlyTheFirstLevel", {1000}, 3000, false, 4},
        {"NoGain", {1000, 1000}, 3000, false, 4},
        {"Larger", {1000, 1010}, 3000, false, 4},
        {"ScannerGrain", {1000, 984}, 3000, false, 4},
        {"Blocks", {1000, 910}, 3000, false, 5},
        {"JustEnough", {100000, 97590}, kThird, false, 5},
        {"JustShort", {100000, 97610}, kThird, false, 4},
        {"SixPaysAgain", {1000, 910, 870}, 3000, false, 6},
        {"SixShort", {1000, 910, 880}, 3000, false, 5},
        {"SixWithoutFive", {1000, 990, 930}, 3000, false, 6},
        {"SixShortWithoutFive", {1000, 990, 950}, 3000, false, 4},
        {"SevenBeyondTheBudget", {1000, 910, 870, 600}, 3000, false, 6},
        {"UnfilteredSevenJustEnough",
         {100000, 100500, 100300, 99550},
         kThird,
         true,
         7},
        {"UnfilteredSevenJustShort",
         {100000, 100500, 100300, 99570},
         kThird,
         true,
         4},
        {"UnfilteredSixThenSeven",
         {100000, 99000, 98000, 97000},
         kThird,
         true,
         7},
        {"FlatSevenJustEnough",
         {100000, 100000, 100000, 99895},
         kTenth,
         false,
         7},
        {"FlatSevenJustShort",
         {100000, 100000, 100000, 99905},
         kTenth,
         false,
         4},
        {"FlatAtATenth", {1000, 990}, 10000, false, 5},
        {"NotFlatBelowATenth", {1000, 990}, 9999, false, 4},
        {"NextNotMeasured", {1000, 0}, 3000, false, 4},
        {"SevenNotMeasured", {1000, 990, 980, 0}, kTenth, false, 6},
        {"NothingMeasured", {0, 0}, 3000, false, 4},
        {"EmptyTrial", {}, 3000, false, 4},
    }),
    [](const auto& info) { return info.param.name; });

TEST(PageLevels, TheTrialChoosesAtZlibsSixOnly) {
  // A scanner's light grain, a pixel's channels moving together, over
  // gradients and rings: libdeflate's 5 saves well under 1 % of it over 4.
  // Blocks of flat colour: deeper levels save several per cent.
  const size_t w = 1000, h = 60;
  std::vector<uint8_t> grain(w * 3 * h), noise(w * 3 * h), blocks(w * 3 * h);
  for (size_t y = 0; y < h; ++y)
    for (size_t x = 0; x < w; ++x) {
      const int n = int(Noise(x, y) % 7) - 3;
      const double ring = std::hypot(double(x) - double(w) / 2, double(y));
      const int base[3] = {int(255 * x / w),
                           int(127 + 90 * std::sin(ring / 37)),
                           int(255 * y / h)};
      for (size_t c = 0; c < 3; ++c) {
        grain[(y * w + x) * 3 + c] = uint8_t(std::clamp(base[c] + n, 0, 255));
        noise[(y * w + x) * 3 + c] = uint8_t(Noise(x * 3 + c, y));
        blocks[(y * w + x) * 3 + c] =
            uint8_t((x / 17) * 9 + (y / 5) * 13 + c * 40);
      }
    }
  const std::vector<int> tones = {kRowByRow, kFilterUp};
  constexpr int kDeeper = -2;  // past 4, as far as the trial pays
  struct {
    const char* name;
    const std::vector<uint8_t>* rows;
    int level, expect;
  } cases[] = {
      {"grain", &grain, 6, 4},         {"noise", &noise, 6, 4},
      {"blocks", &blocks, 6, kDeeper}, {"grain", &grain, 9, 9},
      {"blocks", &blocks, 9, 9},       {"grain", &grain, 1, 1},
      {"grain", &grain, 0, 0},
  };
  for (const auto& c : cases) {
    LibdeflateLevel level{-1};
    BestRowFilter(*c.rows, w * 3, 3, c.level, tones, &level);
    if (c.expect == kDeeper)
      EXPECT_TRUE(level.value >= 5 && level.value <= 7)
          << c.name << " at zlib level " << c.level << ": " << level.value;
    else
      EXPECT_EQ(level.value, c.expect)
          << c.name << " at zlib level " << c.level;
  }
  // One choice still tries the levels.
  LibdeflateLevel level{-1};
  EXPECT_EQ(BestRowFilter(blocks, w * 3, 3, 6, {kFilterUp}, &level), kFilterUp);
  EXPECT_GT(level.value, 4);
}

TEST(PageLevels, BlurredGrainGoesAsLiteralsOnlyAtZlibsSix) {
  // A photograph's grain under a box blur: its filtered bytes sit close
  // to zero without repeating, and libdeflate's short matches there cost
  // more than the bytes. Flat blocks deflate far smaller with matches.
  const size_t w = 600, h = 80;
  std::vector<int> field(w * h * 3);
  std::mt19937 grain(7);
  for (size_t y = 0; y < h; ++y)
    for (size_t x = 0; x < w; ++x)
      for (size_t c = 0; c < 3; ++c)
        field[(y * w + x) * 3 + c] =
            int(120 + 60 * std::sin(double(x) / 53 + double(c)) +
                42 * std::cos(double(y) / 31 + double(x) / 97)) +
            int(grain() % 25) - 12;
  // Five wide, along rows and then down columns.
  auto box = [&](size_t step, size_t count, size_t length, size_t stride) {
    std::vector<int> line(length);
    for (size_t i = 0; i < count; ++i) {
      int* at = &field[(i / 3) * stride + i % 3];
      for (size_t j = 0; j < length; ++j) line[j] = at[j * step];
      for (size_t j = 0; j < length; ++j) {
        int sum = 0;
        for (size_t k = j + length - 2; k <= j + length + 2; ++k)
          sum += line[std::clamp(k, length, 2 * length - 1) - length];
        at[j * step] = sum / 5;
      }
    }
  };
  box(3, h * 3, w, w * 3);
  box(w * 3, w * 3, h, 3);
  std::vector<uint8_t> blurred(field.size()), blocks(field.size());
  for (size_t i = 0; i < field.size(); ++i) {
    blurred[i] = uint8_t(std::clamp(field[i], 0, 255));
    const size_t x = i / 3 % w, y = i / 3 / w;
    blocks[i] = uint8_t((x / 17) * 9 + (y / 5) * 13 + i % 3 * 40);
  }
  const std::vector<int> tones = {kRowByRow, kFilterUp, kFilterNone,
                                  kRowByRowOrNone};
  struct {
    const char* name;
    const std::vector<uint8_t>* rows;
    int level;
    bool literals;
  } cases[] = {
      {"blurred", &blurred, 6, true},
      {"blurred at 9", &blurred, 9, false},
      {"blocks", &blocks, 6, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LibdeflateLevel level{-1};
    std::vector<uint8_t> rows = *c.rows;
    const int filter = BestRowFilter(rows, w * 3, 3, c.level, tones, &level);
    EXPECT_EQ(level.literals_only, c.literals);
    if (!c.literals) continue;
    // The whole page bears the trial out, and comes back exactly.
    PredictRowsPng(rows, w * 3, 3, filter);
    const Deflated literals = DeflateWhole(rows.data(), rows.size(), level);
    const Deflated matched =
        DeflateWhole(rows.data(), rows.size(), LibdeflateLevel{level.value});
    EXPECT_LT(literals.size, matched.size);
    std::vector<uint8_t> back(rows.size());
    uLongf size = uLongf(back.size());
    ASSERT_EQ(uncompress(back.data(), &size, literals.bytes.get(),
                         uLong(literals.size)),
              Z_OK);
    EXPECT_EQ(Unfilter(back, w * 3, 3), *c.rows);
  }
}

}  // namespace
}  // namespace qb::pdf
