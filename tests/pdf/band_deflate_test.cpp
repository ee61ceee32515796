// Bands deflated apart and joined make one zlib stream that zlib itself
// inflates back to the input, whatever bits each band ends on.
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "pdf/base/error.h"
#include "pdf/cipher_sink.h"
#include "pdf/crypto/cipher.h"
#include "pdf/deflate.h"
#include "pdf/deflate_sinks.h"
#include "pdf/document.h"
#include "support/test_support.h"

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

TEST(BandDeflate, WholeStreamsAtEveryChosenLevelInflateExactly) {
  // zlib's uncompress checks the Adler-32 at the end.
  for (const std::string kind : {"noise", "zeros", "text", "smooth"}) {
    const std::vector<uint8_t> in = Content(kind, 300000, 7);
    // -1: literals only.
    for (int level = -1; level <= 12; ++level) {
      SCOPED_TRACE(kind + " at libdeflate's " + std::to_string(level));
      const Deflated out = DeflateWhole(
          in.data(), in.size(),
          level < 0 ? LibdeflateLevel{4, true} : LibdeflateLevel{level});
      std::vector<uint8_t> back(in.size() + 1);
      uLongf size = uLongf(back.size());
      ASSERT_EQ(
          uncompress(back.data(), &size, out.bytes.get(), uLong(out.size)),
          Z_OK);
      back.resize(size);
      EXPECT_EQ(back, in);
    }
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

// Refuses every write, as a full disk does.
class FullSink : public Sink {
 public:
  void Write(const uint8_t*, size_t) override {
    throw PdfError(errnum::kWriteFailed, "Couldn't write PDF output");
  }
};

std::atomic<int> g_starts{0};
std::atomic<int> g_fail_at{0};

// Starts workers until the g_fail_at-th, which the system refuses.
std::thread StartOrRefuse(std::function<void()> work) {
  if (++g_starts == g_fail_at)
    throw std::system_error(
        std::make_error_code(std::errc::resource_unavailable_try_again),
        "thread");
  return std::thread(std::move(work));
}

// A failure while starting ends in the layer's own error, with the started
// workers joined; a joinable thread left behind would end the process.
TEST(BandDeflate, StartFailuresRaiseThePdfError) {
  const uint8_t key_bytes[32] = {1};
  const Aes256Key key(key_bytes);
  struct Case {
    const char* name;
    bool full, aes;
    int fail_at;  // 0: every thread starts
    int errnum;
  } cases[] = {
      {"header", true, false, 0, errnum::kWriteFailed},
      {"IV before the header", true, true, 0, errnum::kWriteFailed},
      {"first thread", false, false, 1, errnum::kNoThread},
      {"second thread", false, true, 2, errnum::kNoThread},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.fail_at > int(std::thread::hardware_concurrency())) continue;
    g_starts = 0;
    g_fail_at = c.fail_at;
    FullSink full;
    StringSink out;
    Sink& file = c.full ? static_cast<Sink&>(full) : out;
    CipherSink cipher(file, std::make_unique<ObjectCipher>(key));
    Sink& next = c.aes ? static_cast<Sink&>(cipher) : file;
    int got = 0;
    SetBandWorkerStarter(StartOrRefuse);
    try {
      BandDeflateSink deflate(next, 6);
      ADD_FAILURE() << "started";
    } catch (const PdfError& e) {
      got = e.number();
    }
    SetBandWorkerStarter(nullptr);
    EXPECT_EQ(got, c.errnum);
    EXPECT_EQ(g_starts, c.full ? 0 : c.fail_at);
  }
}

// Rows made as they are written, as a page too large to hold is read: its
// stream is deflated in bands.
class StreamedRows : public ImageData {
 public:
  explicit StreamedRows(size_t size) : size_(size) {}
  bool Write(Sink& out) override {
    const std::vector<uint8_t> rows(size_, 0x80);
    out.Write(rows.data(), rows.size());
    return true;
  }

 private:
  size_t size_;
};

TEST(BandDeflate, ThreadThatCannotStartLeavesTargetAndNoTemporaryFile) {
  test::TempDir dir;
  const std::string path = dir.File("out.pdf");
  test::WriteFile(path, "old contents");
  for (const bool aes : {false, true}) {
    SCOPED_TRACE(aes ? "aes-256" : "plain");
    g_starts = 0;
    g_fail_at = std::min(2, int(std::thread::hardware_concurrency()));
    PdfPtr p = PDF_new();
    if (aes) {
      PDF_set_parameter(p.get(), "compatibility", "2.0");
      PDF_set_parameter(p.get(), "masterpassword", "owner");
    }
    ASSERT_EQ(PDF_open_file(p.get(), path), 1);
    SetBandWorkerStarter(StartOrRefuse);
    int error = 0;
    try {
      PDF_begin_page(p.get(), 9, 9);
      LoadedImage image;
      image.width = image.height = 8;
      image.data = std::make_unique<StreamedRows>(8 * 8 * 3);
      const int h = PDF_load_loaded_image(p.get(), std::move(image));
      PDF_fit_image(p.get(), h, 0, 0, "");
      PDF_end_page(p.get());
      PDF_close(p.get());
    } catch (const PdfError& e) {
      error = e.number();
    }
    SetBandWorkerStarter(nullptr);
    EXPECT_EQ(error, errnum::kNoThread);
    PDF_delete(p);
    EXPECT_EQ(test::ReadFile(path), "old contents");
    EXPECT_EQ(test::ListDir(dir.path()), std::vector<std::string>{"out.pdf"});
  }
}

}  // namespace
}  // namespace qb::pdf
