// Bands deflated apart and joined make one zlib stream that zlib itself
// inflates back to the input, whatever bits each band ends on.
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <string>
#include <vector>

#include "pdf/deflate.h"
#include "pdf/streams.h"

namespace qb::pdf {
namespace {

std::vector<uint8_t> Content(const std::string& kind, size_t size,
                             uint32_t seed) {
  std::vector<uint8_t> out(size);
  uint32_t s = seed * 2654435761u + 1;
  for (size_t i = 0; i < size; ++i) {
    s ^= s << 13;
    s ^= s >> 17;
    s ^= s << 5;
    if (kind == "noise")  // stored blocks
      out[i] = uint8_t(s);
    else if (kind == "zeros")
      out[i] = 0;
    else if (kind == "text")
      out[i] = uint8_t("the quick brown fox "[(i + s % 3) % 20]);
    else  // smooth with a little noise, as filtered scans are
      out[i] = uint8_t(i / 97 % 5 + s % 3);
  }
  return out;
}

// Raw inflate of `data` with zlib; Z_STREAM_END must end it exactly.
std::vector<uint8_t> InflateRaw(const std::vector<uint8_t>& data,
                                size_t expect) {
  std::vector<uint8_t> out(expect + 16);
  z_stream z{};
  EXPECT_EQ(inflateInit2(&z, -15), Z_OK);
  z.next_in = const_cast<Bytef*>(data.data());
  z.avail_in = uInt(data.size());
  z.next_out = out.data();
  z.avail_out = uInt(out.size());
  EXPECT_EQ(inflate(&z, Z_FINISH), Z_STREAM_END);
  EXPECT_EQ(z.avail_in, 0u) << "bytes after the end";
  out.resize(z.total_out);
  inflateEnd(&z);
  return out;
}

TEST(BandDeflate, JoinedBandsInflateToTheInput) {
  // Many sizes, so that the bands end on every bit of their last byte.
  for (const std::string kind : {"noise", "zeros", "text", "smooth"}) {
    SCOPED_TRACE(kind);
    std::vector<uint8_t> joined, whole;
    for (uint32_t i = 0; i < 40; ++i) {
      const std::vector<uint8_t> band = Content(kind, 1 + i * 37 % 3000, i);
      const std::vector<uint8_t> packed =
          DeflateBand(band.data(), band.size(), 1 + int(i % 9));
      joined.insert(joined.end(), packed.begin(), packed.end());
      whole.insert(whole.end(), band.begin(), band.end());
    }
    joined.insert(joined.end(), std::begin(kFinalEmptyBlock),
                  std::end(kFinalEmptyBlock));
    EXPECT_EQ(InflateRaw(joined, whole.size()), whole);
  }
}

TEST(BandDeflate, SinkWritesOneZlibStream) {
  // Empty, within one band, on band edges and across several, written in
  // uneven pieces.
  const size_t band = size_t(4) << 20;
  for (size_t size : {size_t(0), size_t(1), size_t(100000), band, band + 1,
                      2 * band + 12345}) {
    SCOPED_TRACE(size);
    const std::vector<uint8_t> data = Content("smooth", size, uint32_t(size));
    StringSink out;
    {
      BandDeflateSink deflate(out, 6);
      for (size_t at = 0, piece = 1; at < size;
           at += piece, piece = piece * 3 + 1)
        deflate.Write(data.data() + at, std::min(piece, size - at));
      deflate.Finish();
    }
    std::vector<uint8_t> back(size + 1);
    uLongf got = uLongf(back.size());
    const std::string& z = out.bytes();
    ASSERT_EQ(
        uncompress(back.data(), &got, reinterpret_cast<const Bytef*>(z.data()),
                   uLong(z.size())),
        Z_OK);  // uncompress checks the Adler-32 too
    back.resize(got);
    EXPECT_EQ(back, data);
  }
}

}  // namespace
}  // namespace qb::pdf
