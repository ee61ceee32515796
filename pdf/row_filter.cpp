#include "pdf/row_filter.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numeric>
#include <vector>

#if defined(__SSE2__) && (defined(__x86_64__) || defined(_M_X64))
#define QB_ROWS_SSE2 1
#include <emmintrin.h>
#endif

namespace qb::pdf {

namespace {

enum Filter : uint8_t { kNone, kSub, kUp, kAverage, kPaeth };

// c log2 c, from a table for the counts rows mostly give.
inline double CLogC(uint32_t c) {
  static const std::vector<float> table = [] {
    std::vector<float> t(4096, 0.0f);
    for (size_t i = 2; i < t.size(); ++i)
      t[i] = float(double(i) * std::log2(double(i)));
    return t;
  }();
  return c < table.size() ? table[c] : double(c) * std::log2(double(c));
}

// How far a filtered byte is from zero, read as signed.
inline uint32_t Magnitude(uint8_t v) { return v < 128 ? v : 256u - v; }

inline uint8_t PaethOf(int a, int b, int c) {
  const int pa = std::abs(b - c), pb = std::abs(a - c),
            pc = std::abs(a + b - 2 * c);
  return uint8_t(pa <= pb && pa <= pc ? a : pb <= pc ? b : c);
}

inline uint8_t FilteredByte(int f, int x, int a, int b, int c) {
  switch (f) {
    case kSub:
      return uint8_t(x - a);
    case kUp:
      return uint8_t(x - b);
    case kAverage:
      return uint8_t(x - ((a + b) >> 1));
    case kPaeth:
      return uint8_t(x - PaethOf(a, b, c));
    default:
      return uint8_t(x);
  }
}

// Byte i of a row, the byte a pixel to its left (a), above (b) and above
// left (c); zero left of the row.
inline void Neighbours(const uint8_t* row, const uint8_t* prior, size_t bpp,
                       size_t i, int* x, int* a, int* b, int* c) {
  *x = row[i];
  *b = prior[i];
  *a = i >= bpp ? row[i - bpp] : 0;
  *c = i >= bpp ? prior[i - bpp] : 0;
}

#ifdef QB_ROWS_SSE2
// Sixteen bytes at a time; every x86-64 processor has SSE2. Choosing the
// filter costs five filters' work per byte, which without this takes a
// fifth of the time deflating does.
inline __m128i MagnitudeOf(__m128i v) {
  return _mm_min_epu8(v, _mm_sub_epi8(_mm_setzero_si128(), v));
}

inline __m128i AverageOf(__m128i a, __m128i b) {  // rounded down
  return _mm_sub_epi8(_mm_avg_epu8(a, b),
                      _mm_and_si128(_mm_xor_si128(a, b), _mm_set1_epi8(1)));
}

inline __m128i Choose(__m128i mask, __m128i if_set, __m128i if_clear) {
  return _mm_or_si128(_mm_and_si128(mask, if_set),
                      _mm_andnot_si128(mask, if_clear));
}

inline __m128i Abs16(__m128i v) {
  return _mm_max_epi16(v, _mm_sub_epi16(_mm_setzero_si128(), v));
}

// Eight samples widened to 16 bits.
inline __m128i Paeth16(__m128i a, __m128i b, __m128i c) {
  const __m128i bc = _mm_sub_epi16(b, c), ac = _mm_sub_epi16(a, c);
  const __m128i pa = Abs16(bc), pb = Abs16(ac),
                pc = Abs16(_mm_add_epi16(bc, ac));
  const __m128i not_a =
      _mm_or_si128(_mm_cmpgt_epi16(pa, pb), _mm_cmpgt_epi16(pa, pc));
  const __m128i b_or_c = Choose(_mm_cmpgt_epi16(pb, pc), c, b);
  return Choose(not_a, b_or_c, a);
}

inline __m128i PaethOf(__m128i a, __m128i b, __m128i c) {
  const __m128i z = _mm_setzero_si128();
  const __m128i lo = Paeth16(_mm_unpacklo_epi8(a, z), _mm_unpacklo_epi8(b, z),
                             _mm_unpacklo_epi8(c, z));
  const __m128i hi = Paeth16(_mm_unpackhi_epi8(a, z), _mm_unpackhi_epi8(b, z),
                             _mm_unpackhi_epi8(c, z));
  return _mm_packus_epi16(lo, hi);
}

inline __m128i Load(const uint8_t* p) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

inline uint64_t Total(__m128i sums) {  // of the two 64-bit halves
  return uint64_t(_mm_cvtsi128_si64(sums)) +
         uint64_t(_mm_cvtsi128_si64(_mm_unpackhi_epi64(sums, sums)));
}
#endif

}  // namespace

PngRowFilter::PngRowFilter(size_t row_bytes, size_t pixel_bytes, int filter)
    : row_bytes_(row_bytes),
      pixel_bytes_(pixel_bytes ? pixel_bytes : 1),
      filter_(filter),
      zeros_(row_bytes, 0) {}

void PngRowFilter::Filter(const uint8_t* row, const uint8_t* prior,
                          uint8_t* out) const {
  if (!prior) prior = zeros_.data();
  if (filter_ >= kFilterNone) return Apply(filter_, row, prior, out);
  const int best = Choose(row, prior);
  Apply(best, row, prior, out);
  if (filter_ == kRowByRowOrNone && best != kFilterNone &&
      RawNeedsFewerBits(row, out + 1, row_bytes_, pixel_bytes_))
    Apply(kFilterNone, row, prior, out);
}

void PngRowFilter::Apply(int best, const uint8_t* row, const uint8_t* prior,
                         uint8_t* out) const {
  const size_t n = row_bytes_, bpp = std::min(pixel_bytes_, n);
  out[0] = uint8_t(best);
  uint8_t* dst = out + 1;
  if (best == kNone) {
    std::memcpy(dst, row, n);
    return;
  }
  size_t i = 0;
  for (; i < bpp; ++i) {
    int x, a, b, c;
    Neighbours(row, prior, bpp, i, &x, &a, &b, &c);
    dst[i] = FilteredByte(best, x, a, b, c);
  }
#ifdef QB_ROWS_SSE2
  for (; i + 16 <= n; i += 16) {
    const __m128i x = Load(row + i), a = Load(row + i - bpp),
                  b = Load(prior + i), c = Load(prior + i - bpp);
    const __m128i p = best == kSub       ? a
                      : best == kUp      ? b
                      : best == kAverage ? AverageOf(a, b)
                                         : PaethOf(a, b, c);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), _mm_sub_epi8(x, p));
  }
#endif
  for (; i < n; ++i) {
    int x, a, b, c;
    Neighbours(row, prior, bpp, i, &x, &a, &b, &c);
    dst[i] = FilteredByte(best, x, a, b, c);
  }
}

int PngRowFilter::Choose(const uint8_t* row, const uint8_t* prior) const {
  const size_t n = row_bytes_, bpp = std::min(pixel_bytes_, n);
  uint64_t sum[5] = {0, 0, 0, 0, 0};
  size_t i = 0;
  for (; i < bpp; ++i) {
    int x, a, b, c;
    Neighbours(row, prior, bpp, i, &x, &a, &b, &c);
    for (int f = kNone; f <= kPaeth; ++f)
      sum[f] += Magnitude(FilteredByte(f, x, a, b, c));
  }
#ifdef QB_ROWS_SSE2
  {
    const __m128i z = _mm_setzero_si128();
    __m128i s[5] = {z, z, z, z, z};
    for (; i + 16 <= n; i += 16) {
      const __m128i x = Load(row + i), a = Load(row + i - bpp),
                    b = Load(prior + i), c = Load(prior + i - bpp);
      s[kNone] = _mm_add_epi64(s[kNone], _mm_sad_epu8(MagnitudeOf(x), z));
      s[kSub] = _mm_add_epi64(s[kSub],
                              _mm_sad_epu8(MagnitudeOf(_mm_sub_epi8(x, a)), z));
      s[kUp] = _mm_add_epi64(s[kUp],
                             _mm_sad_epu8(MagnitudeOf(_mm_sub_epi8(x, b)), z));
      s[kAverage] = _mm_add_epi64(
          s[kAverage],
          _mm_sad_epu8(MagnitudeOf(_mm_sub_epi8(x, AverageOf(a, b))), z));
      s[kPaeth] = _mm_add_epi64(
          s[kPaeth],
          _mm_sad_epu8(MagnitudeOf(_mm_sub_epi8(x, PaethOf(a, b, c))), z));
    }
    for (int f = kNone; f <= kPaeth; ++f) sum[f] += Total(s[f]);
  }
#endif
  for (; i < n; ++i) {
    int x, a, b, c;
    Neighbours(row, prior, bpp, i, &x, &a, &b, &c);
    for (int f = kNone; f <= kPaeth; ++f)
      sum[f] += Magnitude(FilteredByte(f, x, a, b, c));
  }

  int best = kNone;
  for (int f = kSub; f <= kPaeth; ++f)
    if (sum[f] < sum[best]) best = f;
  return best;
}

void PredictRowsPng(std::vector<uint8_t>& rows, size_t row_bytes,
                    size_t pixel_bytes, int filter_choice) {
  if (row_bytes == 0) return;
  const size_t height = rows.size() / row_bytes;
  // Exactly: growing by doubling would hold two pages' worth at once.
  rows.reserve(height * (row_bytes + 1));
  rows.resize(height * (row_bytes + 1));
  // Bottom up, each row through a scratch row: filtered row y lands on
  // bytes [y * (row_bytes + 1), ...), past the end of row y - 1, which
  // row y still reads.
  PngRowFilter filter(row_bytes, pixel_bytes, filter_choice);
  std::vector<uint8_t> scratch(row_bytes + 1);
  for (size_t y = height; y-- > 0;) {
    const uint8_t* row = &rows[y * row_bytes];
    filter.Filter(row, y ? row - row_bytes : nullptr, scratch.data());
    std::memcpy(&rows[y * (row_bytes + 1)], scratch.data(), row_bytes + 1);
  }
}

int BestRowFilter(const std::vector<uint8_t>& rows, size_t row_bytes,
                  size_t pixel_bytes, int level,
                  const std::vector<int>& choices, LibdeflateLevel* page_level,
                  bool indices) {
  if (page_level) *page_level = ToLibdeflate(level);
  const bool deeper = page_level && level == 6;
  if ((choices.size() < 2 && !deeper) || row_bytes == 0) return choices.at(0);
  const size_t height = rows.size() / row_bytes;
  // A whole page is judged on six bands of four rows: on three of eight,
  // text lines and blank paper fell unevenly and a scanned page took the
  // wrong filter. Bands of a page too large to hold keep three of eight,
  // their trial coming again later. A page whose bands deflate to a tenth
  // or less (a screen, a drawing) has its two best choices judged again
  // on bands of sixteen, which cost little there: four rows of windows
  // and lines told Up from the row-by-row rule wrongly on a page in four.
  const size_t kBands = page_level ? 6 : 3;
  std::vector<uint8_t> sample, best_sample;
  int best = choices[0];
  size_t best_size = 0;
  std::vector<size_t> sizes;  // of each choice
  auto judge = [&](size_t band, const std::vector<int>& of) {
    std::vector<size_t> starts;
    if (height < (kBands + 1) * band)
      starts.push_back(0);
    else
      for (size_t q = 1; q <= kBands; ++q)
        starts.push_back(height * q / (kBands + 1));
    best = of[0];
    best_size = 0;
    sizes.clear();
    for (int choice : of) {
      PngRowFilter filter(row_bytes, pixel_bytes, choice);
      sample.clear();
      for (size_t start : starts) {
        // Each band filtered against the row above it, as on the page.
        for (size_t y = start; y < std::min(height, start + band); ++y) {
          const size_t at = sample.size();
          sample.resize(at + row_bytes + 1);
          const uint8_t* row = &rows[y * row_bytes];
          filter.Filter(row, y ? row - row_bytes : nullptr, &sample[at]);
        }
      }
      const size_t size =
          DeflateWhole(sample.data(), sample.size(), level).size;
      sizes.push_back(size);
      if (best_size == 0 || size < best_size) {
        best = choice;
        best_size = size;
        sample.swap(best_sample);
      }
    }
  };
  judge(page_level ? 4 : 8, choices);
  if (page_level && choices.size() > 1 &&
      best_size * kFlatRatio <= best_sample.size()) {
    // The two smallest, the earlier of equals first, in the choices' order.
    std::vector<size_t> order(sizes.size());
    std::iota(order.begin(), order.end(), size_t(0));
    std::partial_sort(
        order.begin(), order.begin() + 2, order.end(), [&](size_t x, size_t y) {
          return sizes[x] != sizes[y] ? sizes[x] < sizes[y] : x < y;
        });
    const std::vector<int> two = {choices[std::min(order[0], order[1])],
                                  choices[std::max(order[0], order[1])]};
    judge(16, two);
  }
  if (deeper) {
    // The winning bands at every level the rule may take; 5 is what they
    // were judged at.
    auto size_at = [&](int libdeflate_level) {
      return DeflateWhole(best_sample.data(), best_sample.size(),
                          LibdeflateLevel{libdeflate_level})
          .size;
    };
    const bool unfiltered =
        best == kFilterNone ||
        (best == kRowByRowOrNone &&
         MostlyUnfiltered(best_sample.data(), best_sample.size(), row_bytes));
    std::vector<size_t> trial(std::size(kFilteredLevels.cost), 0);
    trial[0] = size_at(4);
    trial[1] = best_size;
    const LevelRule& rule =
        LevelRuleOf(trial[0], best_sample.size(), unfiltered, indices);
    // Filtered rows that 5 does not shrink at all (a photograph's grain)
    // are not tried deeper.
    const bool stop = &rule == &kFilteredLevels && trial[1] >= trial[0];
    for (size_t i = 2; i < trial.size() && !stop; ++i)
      if (rule.cost[i] <= rule.budget) trial[i] = size_at(4 + int(i));
    *page_level =
        LevelFromTrial(trial, best_sample.size(), unfiltered, indices);
    // Literals cost less time than any level, so they need only be
    // smaller. Flat bands, all long matches, never are. Judging every
    // choice by its literals instead took filters that lost to another's
    // deeper level on scanned paper.
    if (&rule != &kFlatLevels) {
      const size_t literals =
          DeflateWhole(best_sample.data(), best_sample.size(),
                       LibdeflateLevel{4, true})
              .size;
      if (literals < trial[size_t(page_level->value - 4)])
        page_level->literals_only = true;
    }
  }
  return best;
}

// n log n less the sum of c log c over the counts is the entropy in
// bits; with n the same, the larger sum needs fewer.
bool RawNeedsFewerBits(const uint8_t* raw, const uint8_t* filtered, size_t n,
                       size_t lanes) {
  constexpr size_t kMaxLanes = 8;  // 16-bit RGBA
  uint32_t ca[kMaxLanes * 256], cb[kMaxLanes * 256];
  const size_t end = 256 * (lanes && lanes <= kMaxLanes ? lanes : 1);
  std::fill(ca, ca + end, 0u);
  std::fill(cb, cb + end, 0u);
  for (size_t i = 0, lane = 0; i < n; ++i) {
    ++ca[lane + raw[i]];
    ++cb[lane + filtered[i]];
    lane = lane + 256 == end ? 0 : lane + 256;
  }
  double sa = 0, sb = 0;
  for (size_t v = 0; v < end; ++v) {
    sa += CLogC(ca[v]);
    sb += CLogC(cb[v]);
  }
  return sa > sb;
}

bool MostlyUnfiltered(const uint8_t* filtered, size_t size, size_t row_bytes) {
  size_t rows = 0, none = 0;
  for (size_t at = 0; at + row_bytes < size; at += row_bytes + 1, ++rows)
    none += filtered[at] == kFilterNone;
  return rows != 0 && 2 * none >= rows;
}

const LevelRule& LevelRuleOf(size_t at_4, size_t raw_size, bool unfiltered,
                             bool indices) {
  if (at_4 != 0 && at_4 * kFlatRatio <= raw_size) return kFlatLevels;
  if (indices) return kIndexLevels;
  return unfiltered ? kUnfilteredLevels : kFilteredLevels;
}

LibdeflateLevel LevelFromTrial(const std::vector<size_t>& trial,
                               size_t raw_size, bool unfiltered, bool indices) {
  if (trial.empty() || trial[0] == 0) return {4};
  const LevelRule& rule = LevelRuleOf(trial[0], raw_size, unfiltered, indices);
  size_t at = 0;  // index of the level taken
  for (size_t i = 1; i < trial.size() && i < std::size(rule.cost); ++i) {
    if (trial[i] == 0 || rule.cost[i] > rule.budget) continue;
    const double gain = 1.0 - double(trial[i]) / double(trial[at]);
    if (gain >= rule.gain_per_cost * (rule.cost[i] - rule.cost[at])) at = i;
  }
  return {4 + int(at)};
}

}  // namespace qb::pdf
