#include "pdf/deflate.h"

#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <memory>
#include <mutex>
#include <new>
#include <stdexcept>
#include <utility>
#include <vector>

#if defined(__SSE2__) && (defined(__x86_64__) || defined(_M_X64))
#define QB_ROWS_SSE2 1
#include <emmintrin.h>
#endif

namespace qb::pdf {
namespace {

struct CompressorFree {
  void operator()(libdeflate_compressor* c) const {
    libdeflate_free_compressor(c);
  }
};

using Compressor = std::unique_ptr<libdeflate_compressor, CompressorFree>;

// Levels come on zlib's scale. At zlib's default, 6, libdeflate's own 6
// searches harder than pays on fine grain: its 5 costs up to a quarter less
// time there for about 1 % more output (a scanner's grain, one-row LZW
// strips), and the same time and size within 0.3 % on the other pages of
// the bench corpus; both stay well below what the other converters make.
// Decoded pages go deeper where their trial shows it pays (LevelFromTrial).
int Libdeflate(int level) { return level == 6 ? 5 : level; }

// Compressors are kept for reuse: one is a few hundred kilobytes, and a
// page's content stream is compressed once per page. Keyed by libdeflate's
// level. A shared pool rather
// than thread_local storage, whose destructors crash at thread exit in the
// mingw runtime.
class CompressorPool {
 public:
  Compressor Take(int level) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      for (auto it = free_.begin(); it != free_.end(); ++it) {
        if (it->first != level) continue;
        Compressor c = std::move(it->second);
        free_.erase(it);
        return c;
      }
    }
    Compressor c(libdeflate_alloc_compressor(level));
    if (!c) throw std::bad_alloc();
    return c;
  }
  void Give(int level, Compressor c) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (free_.size() < 8) free_.emplace_back(level, std::move(c));
  }

 private:
  std::mutex mutex_;
  std::vector<std::pair<int, Compressor>> free_;
};

CompressorPool& Pool() {
  static CompressorPool pool;
  return pool;
}

}  // namespace

LibdeflateLevel ToLibdeflate(int level) { return {Libdeflate(level)}; }

Deflated DeflateWhole(const uint8_t* data, size_t size, int level) {
  return DeflateWhole(data, size, ToLibdeflate(level));
}

Deflated DeflateWhole(const uint8_t* data, size_t size,
                      LibdeflateLevel libdeflate_level) {
  const int level = libdeflate_level.value;
  Compressor compressor = Pool().Take(level);
  libdeflate_compressor* c = compressor.get();
  const size_t bound = libdeflate_zlib_compress_bound(c, size);
  Deflated out;
  out.bytes.reset(new uint8_t[bound]);
  out.size = libdeflate_zlib_compress(c, data, size, out.bytes.get(), bound);
  if (out.size == 0) throw std::bad_alloc();  // the bound guarantees room
  Pool().Give(level, std::move(compressor));
  return out;
}

std::vector<uint8_t> DeflateBand(const uint8_t* data, size_t size,
                                 int zlib_level) {
  const int level = Libdeflate(zlib_level);
  Compressor compressor = Pool().Take(level);
  const size_t bound =
      libdeflate_deflate_compress_bound(compressor.get(), size);
  std::vector<uint8_t> out(bound + 5);  // room for the padding block
  const size_t n = libdeflate_deflate_compress(compressor.get(), data, size,
                                               out.data(), bound);
  if (n == 0) throw std::bad_alloc();  // the bound guarantees room
  Pool().Give(level, std::move(compressor));

  // libdeflate marks its last block final and says nothing of the bits it
  // ends on: zlib walks the blocks to find both. Inflating costs about a
  // fifth of deflating.
  z_stream z{};
  if (inflateInit2(&z, -15) != Z_OK) throw std::bad_alloc();
  struct Ender {
    z_stream* z;
    ~Ender() { inflateEnd(z); }
  } ender{&z};
  std::vector<uint8_t> scratch(size_t(1) << 16);
  z.next_in = out.data();
  z.avail_in = uInt(n);
  size_t last_header = 0;  // the byte and bit holding the last-block flag
  uint8_t last_mask = 1;
  int spare_bits = 0;  // unused high bits of the final byte
  for (;;) {
    z.next_out = scratch.data();
    z.avail_out = uInt(scratch.size());
    const int rc = inflate(&z, Z_BLOCK);
    if (rc != Z_OK) throw std::runtime_error("unreadable deflate band");
    if (!(z.data_type & 128)) continue;  // not at a block boundary
    const size_t used = size_t(z.next_in - out.data());
    spare_bits = z.data_type & 7;
    if (z.data_type & 64) break;  // the block just ended was the last
    // The next block's header starts at the first unused bit.
    last_header = spare_bits ? used - 1 : used;
    last_mask = uint8_t(spare_bits ? 0x100 >> spare_bits : 1);
  }
  size_t end = size_t(z.next_in - out.data());
  out[last_header] &= uint8_t(~last_mask);
  if (spare_bits) {
    // An empty stored block: three zero header bits, in the spare bits
    // where they fit, then a byte boundary and LEN 0, NLEN 0xffff.
    out[end - 1] &= uint8_t(0xff >> spare_bits);
    if (spare_bits < 3) out[end++] = 0;
    for (uint8_t b : {0x00, 0x00, 0xff, 0xff}) out[end++] = b;
  }
  out.resize(end);
  return out;
}

uint32_t Adler32(uint32_t adler, const uint8_t* data, size_t size) {
  return libdeflate_adler32(adler, data, size);
}

namespace {

enum Filter : uint8_t { kNone, kSub, kUp, kAverage, kPaeth };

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
  const size_t n = row_bytes_, bpp = std::min(pixel_bytes_, n);
  const int best = filter_ == kRowByRow ? Choose(row, prior) : filter_;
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
                  const std::vector<int>& choices,
                  LibdeflateLevel* page_level) {
  if (page_level) *page_level = ToLibdeflate(level);
  const bool deeper = page_level && level == 6;
  if ((choices.size() < 2 && !deeper) || row_bytes == 0) return choices.at(0);
  const size_t height = rows.size() / row_bytes;
  constexpr size_t kBand = 8;
  std::vector<size_t> starts;
  if (height < 4 * kBand)
    starts.push_back(0);
  else
    for (size_t q = 1; q <= 3; ++q) starts.push_back(height * q / 4);
  std::vector<uint8_t> sample, best_sample;
  int best = choices[0];
  size_t best_size = 0;
  for (int choice : choices) {
    PngRowFilter filter(row_bytes, pixel_bytes, choice);
    sample.clear();
    for (size_t start : starts) {
      // Each band filtered against the row above it, as on the page.
      for (size_t y = start; y < std::min(height, start + kBand); ++y) {
        const size_t at = sample.size();
        sample.resize(at + row_bytes + 1);
        const uint8_t* row = &rows[y * row_bytes];
        filter.Filter(row, y ? row - row_bytes : nullptr, &sample[at]);
      }
    }
    const size_t size = DeflateWhole(sample.data(), sample.size(), level).size;
    if (best_size == 0 || size < best_size) {
      best = choice;
      best_size = size;
      sample.swap(best_sample);
    }
  }
  if (deeper) {
    // A level deeper at a time, while the rule takes the deepest so far.
    std::vector<size_t> trial = {best_size};
    for (size_t i = 1;
         i < std::size(kLevelCost) && kLevelCost[i] <= kLevelBudget &&
         LevelFromTrial(trial).value == 4 + int(i);
         ++i)
      trial.push_back(DeflateWhole(best_sample.data(), best_sample.size(),
                                   LibdeflateLevel{5 + int(i)})
                          .size);
    *page_level = LevelFromTrial(trial);
  }
  return best;
}

LibdeflateLevel LevelFromTrial(const std::vector<size_t>& trial) {
  size_t at = 0;  // index of the level taken
  for (size_t i = 1; i < trial.size() && i < std::size(kLevelCost); ++i) {
    if (trial[i] == 0 || trial[at] == 0 || kLevelCost[i] > kLevelBudget) break;
    const double gain = 1.0 - double(trial[i]) / double(trial[at]);
    if (gain < kGainPerCost * (kLevelCost[i] - kLevelCost[at])) break;
    at = i;
  }
  return {5 + int(at)};
}

}  // namespace qb::pdf
