// Faults met through the console front end: a full disk, a missing or
// read-only target folder, images claiming huge sizes, an interrupt, secrets
// kept out of every output, and a large folder of partly damaged files.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#endif
#include <png.h>
#include <zlib.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <sstream>
#include <thread>

#include "cli/cli_fixture.h"
#include "support/engine_fixtures.h"
#include "support/fixtures_bmp_tiff.h"
#include "support/fixtures_jpeg_png_gif.h"
#include "support/pdf_check.h"
#include "support/profile_fixtures.h"
#include "support/test_support.h"

namespace qb {
namespace {

namespace fs = std::filesystem;
using test::ShellQuote;
using Sizes = std::vector<std::pair<double, double>>;
using Texts = std::vector<std::string>;

// A 24-bit BMP header for width x height followed by `data`.
std::string BmpWith(int32_t width, int32_t height, const std::string& data) {
  test::BmpFixture f;
  f.width = width;
  f.height = height;
  f.raw_data = data;
  return test::EncodeBmp(f);
}

// An RLE8 BMP that claims 400 MB (within the bound) but whose stream stops
// after one run.
std::string TruncatedRleBmp() {
  test::BmpFixture f;
  f.width = f.height = 20000;
  f.bits = 8;
  f.compression = 1;
  f.palette = {0, 0, 0, 255, 255, 255};
  f.raw_data = "\x05\x01";
  return test::EncodeBmp(f);
}

std::string NoisyBmp(int width, int height, uint32_t seed) {
  const size_t stride = (size_t(width) * 3 + 3) / 4 * 4;
  return BmpWith(width, height, test::Noise(stride * size_t(height), seed));
}

// A PNG header over a few bytes of image data.
std::string PngWith(uint32_t width, uint32_t height, char depth, char colour) {
  std::string ihdr = test::Be32(width) + test::Be32(height);
  ihdr += depth;
  ihdr += colour;
  ihdr += std::string(3, '\0');
  const std::string raw(64, '\0');
  uLongf len = compressBound(uLong(raw.size()));
  std::string idat(len, '\0');
  compress(reinterpret_cast<Bytef*>(&idat[0]), &len,
           reinterpret_cast<const Bytef*>(raw.data()), uLong(raw.size()));
  idat.resize(len);
  return std::string("\x89PNG\r\n\x1a\n", 8) + test::PngChunk("IHDR", ihdr) +
         test::PngChunk("IDAT", idat) + test::PngChunk("IEND", "");
}

// Headers that claim far more than the decoded-size bound, over a few bytes.
std::string HugePng() { return PngWith(100000, 100000, 8, 6); }

std::string HugeBmp() { return BmpWith(40000, 40000, std::string(16, 'x')); }

std::string HugeGif() {
  test::GifFixture f;
  f.screen_width = f.screen_height = 65535;
  f.width = f.height = 1;
  f.palette = {0, 0, 0, 255, 255, 255};
  f.indices = {1};
  return test::EncodeGif(f);
}

// A one-strip 8-bit grey TIFF page with 16 bytes of data, whatever its
// header claims.
std::string TiffWith(uint32_t width, uint32_t height, uint16_t compression,
                     uint32_t byte_count) {
  std::string b = std::string("II*\0", 4);
  test::PutLe32(b, 8);
  struct Entry {
    uint16_t tag, type;
    uint32_t value;
  };
  const Entry entries[] = {
      {256, 4, width},       {257, 4, height}, {258, 3, 8},
      {259, 3, compression}, {262, 3, 1},      {273, 4, 122},
      {277, 3, 1},           {278, 4, height}, {279, 4, byte_count}};
  test::PutLe16(b, 9);
  for (const Entry& e : entries) {
    test::PutLe16(b, e.tag);
    test::PutLe16(b, e.type);
    test::PutLe32(b, 1);
    if (e.type == 3) {
      test::PutLe16(b, e.value);
      test::PutLe16(b, 0);
    } else {
      test::PutLe32(b, e.value);
    }
  }
  test::PutLe32(b, 0);
  return b + std::string(16, '\x80');
}

std::string HugeTiff() { return TiffWith(40000, 40000, 1, 16); }

// `pages` directories of side x side grey pixels sharing one deflated strip
// of zeros: a few kilobytes stating a large page each.
std::string SharedStripTiff(uint32_t side, int pages) {
  const std::vector<uint8_t> zeros(size_t(side) * side, 0);
  uLongf packed_size = compressBound(uLong(zeros.size()));
  std::string strip(packed_size, '\0');
  compress2(reinterpret_cast<Bytef*>(strip.data()), &packed_size, zeros.data(),
            uLong(zeros.size()), 9);
  strip.resize(packed_size + (packed_size & 1));
  std::string b = std::string("II*\0", 4);
  test::PutLe32(b, uint32_t(8 + strip.size()));
  b += strip;
  for (int p = 0; p < pages; ++p) {
    const uint32_t entries[][3] = {
        {256, 4, side}, {257, 4, side}, {258, 3, 8},
        {259, 3, 8},    {262, 3, 1},    {273, 4, 8},
        {277, 3, 1},    {278, 4, side}, {279, 4, uint32_t(packed_size)}};
    test::PutLe16(b, 9);
    for (const auto& e : entries) {
      test::PutLe16(b, uint16_t(e[0]));
      test::PutLe16(b, uint16_t(e[1]));
      test::PutLe32(b, 1);
      if (e[1] == 3) {
        test::PutLe16(b, uint16_t(e[2]));
        test::PutLe16(b, 0);
      } else {
        test::PutLe32(b, e[2]);
      }
    }
    test::PutLe32(b, p + 1 < pages ? uint32_t(b.size() + 4) : 0);
  }
  return b;
}

// A tmpfs mounted for one test; the test is skipped where mounting is not
// allowed.
class TmpfsMount {
 public:
  TmpfsMount(const std::string& dir, const std::string& options) : dir_(dir) {
    fs::create_directories(dir);
    mounted_ = test::RunCommand("mount -t tmpfs -o " + options + " tmpfs " +
                                ShellQuote(dir))
                   .exit_code == 0;
  }
  ~TmpfsMount() {
    if (mounted_) test::RunCommand("umount " + ShellQuote(dir_));
  }
  TmpfsMount(const TmpfsMount&) = delete;
  TmpfsMount& operator=(const TmpfsMount&) = delete;
  bool mounted() const { return mounted_; }
  bool Remount(const std::string& options) {
    return test::RunCommand("mount -o remount," + options + " " +
                            ShellQuote(dir_))
               .exit_code == 0;
  }

 private:
  std::string dir_;
  bool mounted_ = false;
};

size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos;
       at = text.find(what, at + what.size()))
    ++n;
  return n;
}

class FaultsTest : public test::CliFixture {
 protected:
  // Page sizes as pdfinfo reads them, one list per file, in one shell run.
  std::vector<Sizes> PageSizes(const std::vector<std::string>& pdfs) {
    std::string script;
    for (const std::string& pdf : pdfs)
      script += "echo FILE; pdfinfo -f 1 -l 100000 " + ShellQuote(pdf) +
                " 2>/dev/null | grep '^Page .* size:'; ";
    const std::string out = test::RunCommand(script).out;
    std::vector<Sizes> all;
    for (size_t at = out.find("FILE\n"); at != std::string::npos;) {
      const size_t next = out.find("FILE\n", at + 5);
      all.push_back(test::PdfinfoPageSizes(out.substr(at, next - at)));
      at = next;
    }
    return all;
  }
};

TEST_F(FaultsTest, FullDiskKeepsTargetAndLeavesNoTemporaryFile) {
  const std::string full = dir_.File("full");
  TmpfsMount mount(full, "size=64k");
  if (!mount.mounted()) GTEST_SKIP() << "cannot mount a tmpfs here";
  test::WriteFile(In("a.bmp"), NoisyBmp(200, 200, 1));
  test::WriteFile(full + "/a.pdf", "precious a");
  const std::string says = "Build Error: Couldn't write " + full +
                           "/a.pdf.\nEnsure your free disk space is enough!\n";

  for (const std::string& target :
       {"--out-dir " + ShellQuote(full), "-o " + ShellQuote(full + "/a.pdf")}) {
    SCOPED_TRACE(target);
    test::CommandResult r = Cli("--overwrite " + target + " in/a.bmp");
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_NE(r.err.find(says), std::string::npos) << r.err;
    EXPECT_EQ(test::ReadFile(full + "/a.pdf"), "precious a");
    EXPECT_EQ(test::ListDir(full), Texts{"a.pdf"});
  }
}

TEST_F(FaultsTest, MissingOrReadOnlyTargetFolder) {
  // A folder that exists but cannot be written: each target option names
  // its own failure.
  auto expect_fails = [this](const std::string& folder,
                             const std::string& options) {
    SCOPED_TRACE(folder);
    test::CommandResult r = Cli(options + "--out-dir " + folder + " in/a.jpg");
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_NE(r.err.find("Error: Create PDF file failed.\n"), std::string::npos)
        << r.err;
    r = Cli(options + "-o " + folder + "/a.pdf in/a.jpg");
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_NE(r.err.find("Error: Open PDF file failed.\n"), std::string::npos)
        << r.err;
  };
  test::WriteTestJpeg(In("a.jpg"), 8, 8);
  test::CommandResult r = Cli("-o missing/a.pdf in/a.jpg");
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_NE(r.err.find("Error: Open PDF file failed.\n"), std::string::npos);
  EXPECT_FALSE(test::FileExists(dir_.File("missing")));

  const std::string ro = dir_.File("ro");
  TmpfsMount mount(ro, "size=1m");
  if (!mount.mounted()) GTEST_SKIP() << "cannot mount a tmpfs here";
  test::WriteFile(ro + "/a.pdf", "precious a");
  ASSERT_TRUE(mount.Remount("ro"));
  expect_fails("ro", "--overwrite ");
  EXPECT_EQ(test::ReadFile(ro + "/a.pdf"), "precious a");
  EXPECT_EQ(test::ListDir(ro), Texts{"a.pdf"});

  // A missing --out-dir that cannot be made is said once, naming it.
  test::WriteTestJpeg(In("b.jpg"), 8, 8);
  r = Cli("--out-dir ro/new/deeper in/a.jpg in/b.jpg");
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(
      r.err.rfind("quillbay: cannot create the folder ro/new/deeper: ", 0), 0u)
      << r.err;
  EXPECT_EQ(Count(r.err, "\n"), 1u) << r.err;
  EXPECT_EQ(test::ListDir(ro), Texts{"a.pdf"});
}

TEST_F(FaultsTest, HugeClaimsFailWithSmallMemory) {
  if (!test::FileExists("/usr/bin/time")) GTEST_SKIP() << "needs /usr/bin/time";
  const std::pair<const char*, std::string> files[] = {
      {"huge.png", HugePng()},
      // Decoded rows of one byte each, and a pointer to each row.
      {"tall.png", PngWith(1, 400000000, 16, 0)},
      {"huge.bmp", HugeBmp()},
      {"rle.bmp", TruncatedRleBmp()},
      {"huge.gif", HugeGif()},
      {"huge.tif", HugeTiff()},
      // A small JPEG page whose strip claims nearly 1 GiB of bytes.
      {"forged.tif", TiffWith(16, 16, 7, 1000000000)},
  };
  fs::create_directory(dir_.File("out"));
  for (const auto& [name, bytes] : files) {
    test::WriteFile(In(name), bytes);
    test::CommandResult r = Cli(
        "--overwrite --tiff-pages first --out-dir out in/" + std::string(name),
        "/usr/bin/time -f 'peak-kb %M' ");
    EXPECT_EQ(r.exit_code, 1) << name << "\n" << r.err;
    EXPECT_NE(r.err.find("Load Image File: Load file: " + std::string(name) +
                         " failed!\n"),
              std::string::npos)
        << r.err;
    size_t at = r.err.rfind("peak-kb ");
    ASSERT_NE(at, std::string::npos) << r.err;
    const long peak_kb = std::atol(r.err.c_str() + at + 8);
    // Far below the 1 GiB any of these would need if decoded; sanitizer
    // builds add their own few tens of megabytes.
    EXPECT_LT(peak_kb, 200 * 1024) << name;
  }
}

// Colour profiles cost their bytes only until they are written, and a
// profile inflating far beyond its chunk is not read: 12 PNGs with
// distinct 2 MB profiles in one PDF take about what one takes, and a 4 MB
// profile from a chunk of a few kilobytes is left out.
TEST_F(FaultsTest, ProfilesHeldOnlyUntilWritten) {
  if (!test::FileExists("/usr/bin/time")) GTEST_SKIP() << "needs /usr/bin/time";
  auto png_with = [&](const std::string& name, size_t size,
                      const std::string& padding) {
    std::vector<uint8_t> profile =
        test::MakeProfile(test::ProfileKind::kWideRgb);
    const size_t tags = profile.size();
    profile.resize(size);
    for (size_t k = tags; k < size; ++k)
      profile[k] = uint8_t(padding[(k - tags) % padding.size()]);
    for (int k = 0; k < 4; ++k)
      profile[size_t(k)] = uint8_t(size >> (24 - 8 * k));
    test::WriteFile(In(name),
                    test::WithPngProfile(test::EncodePng(test::PatternPng(
                                             8, 8, PNG_COLOR_TYPE_RGB)),
                                         profile));
  };
  std::string all;
  for (int i = 0; i < 12; ++i) {
    const std::string name = "p" + std::to_string(i) + ".png";
    png_with(name, size_t(2) << 20, test::Noise(size_t(2) << 20, uint32_t(i)));
    all += " in/" + name;
  }
  png_with("inflating.png", size_t(4) << 20, std::string(1, '\0'));
  auto run = [&](const std::string& inputs, long& peak_kb) {
    // Freed blocks are memory again at once, also under AddressSanitizer.
    test::CommandResult r =
        Cli("--quiet --overwrite -o all.pdf" + inputs,
            "ASAN_OPTIONS=quarantine_size_mb=0 /usr/bin/time -f 'peak-kb %M' ");
    EXPECT_EQ(r.exit_code, 0) << r.err;
    const size_t at = r.err.rfind("peak-kb ");
    peak_kb = at == std::string::npos ? 0 : std::atol(r.err.c_str() + at + 8);
    return Count(test::ReadFile(dir_.File("all.pdf")), "/ICCBased");
  };
  long one = 0, twelve = 0, inflating = 0;
  EXPECT_EQ(run(" in/p0.png", one), 1u);
  EXPECT_EQ(run(all, twelve), 12u);
  EXPECT_LT(twelve, one + 8 * 1024) << one;
  EXPECT_EQ(run(" in/inflating.png", inflating), 0u);
  EXPECT_LT(inflating, one) << one;
}

// Pages of a tiny file that each decode to far more than it holds are
// decoded one at a time: never two such pages in memory at once.
TEST_F(FaultsTest, SharedStripPagesHeldOneAtATime) {
  if (!test::FileExists("/usr/bin/time")) GTEST_SKIP() << "needs /usr/bin/time";
  // 36 MB a page from a file of about 40 KB.
  test::WriteFile(In("shared.tif"), SharedStripTiff(6000, 40));
  test::WriteFile(In("small.tif"), SharedStripTiff(8, 2));
  auto peak_kb = [&](const std::string& name) {
    test::CommandResult r =
        Cli("--quiet --overwrite -o " + name + ".pdf in/" + name + ".tif",
            "ASAN_OPTIONS=quarantine_size_mb=0 /usr/bin/time -f 'peak-kb %M' ");
    EXPECT_EQ(r.exit_code, 0) << r.err;
    const size_t at = r.err.rfind("peak-kb ");
    EXPECT_NE(at, std::string::npos) << r.err;
    return at == std::string::npos ? 0L : std::atol(r.err.c_str() + at + 8);
  };
  // Against the same program converting a tiny page, whatever its own
  // libraries and a sanitizer's bookkeeping cost: one page is 35,156 KiB;
  // a second would pass the bound.
  const long base_kb = peak_kb("small");
  EXPECT_LT(peak_kb("shared"), base_kb + 35156 + 25 * 1024);
  EXPECT_GE(test::ExaminePdf(dir_.File("shared.pdf")).pages.size(), 2u);
}

#ifndef _WIN32
TEST_F(FaultsTest, InterruptLeavesNoTemporaryFile) {
  // One noisy image under many names keeps the build busy long enough.
  test::WriteFile(In("a.bmp"), NoisyBmp(1200, 1200, 2));
  for (int i = 0; i < 80; ++i)
    fs::create_hard_link(In("a.bmp"), In("n" + std::to_string(i) + ".bmp"));
  const std::string out = dir_.File("out");
  fs::create_directory(out);
  const std::string target = out + "/album.pdf";
  const std::string log = dir_.File("log");

  // Ctrl+C, a kill, and the terminal closing.
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(sig);
    test::WriteFile(target, "precious album");
    pid_t pid = fork();
    ASSERT_NE(pid, -1);
    if (pid == 0) {
      int null = open("/dev/null", O_RDONLY);
      int err = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      dup2(null, 0);
      dup2(err, 1);
      dup2(err, 2);
      execl(QB_CLI_PATH, QB_CLI_PATH, "--overwrite", "-o", target.c_str(),
            in_.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    bool seen = false;
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (!seen && std::chrono::steady_clock::now() < deadline) {
      for (const std::string& name : test::ListDir(out))
        seen = seen || name.rfind(".album.pdf.qbtmp-", 0) == 0;
      if (!seen) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (seen) kill(pid, sig);
    int status = 0;
    if (!seen) kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    ASSERT_TRUE(seen) << "no temporary file appeared\n" << test::ReadFile(log);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig)
        << "status " << status << "\n"
        << test::ReadFile(log);
    EXPECT_EQ(test::ListDir(out), Texts{"album.pdf"});
    EXPECT_EQ(test::ReadFile(target), "precious album");
  }
}

TEST_F(FaultsTest, PasswordsNeverShown) {
  const std::string user = "Us3r-Pa55-q7x", owner = "0wner-Pa55-z9k";
  test::WriteFile(dir_.File("user.txt"), user + "\n");
  test::WriteFile(dir_.File("owner.txt"), owner + "\r\n");
  test::WriteTestJpeg(In("a.jpg"), 8, 8);
  test::WriteDamagedImage(In("d.gif"));
  fs::create_directory(dir_.File("out"));
  const std::string sec =
      "--security rc4-128 --user-password-file user.txt "
      "--owner-password-file owner.txt ";
  const std::string cases[] = {
      sec + "--help",
      sec + "--version",
      sec,
      sec + "--paper a9 in",
      sec + "in/nothing.jpg",
      sec + "--fly in",
      "--security rc4-40 --user-password-file owner.txt "
      "--owner-password-file owner.txt in",
      "--user-password-file user.txt in",
      sec + "--out-dir missing in/a.jpg",
      sec + "-o missing/a.pdf in/a.jpg",
      sec + "in/d.gif",
      sec + "--keep-going -o out/all.pdf in/a.jpg in/d.gif",
      sec + "--no-print --title T --out-dir out in",
      sec + "in/a.jpg",  // the existing PDF is kept: Cancel
  };
  for (const std::string& args : cases) {
    test::CommandResult r = Cli(args);
    EXPECT_LT(r.exit_code, 128) << args;
    for (const std::string& pw : {user, owner}) {
      EXPECT_EQ(r.out.find(pw), std::string::npos) << args << "\n" << r.out;
      EXPECT_EQ(r.err.find(pw), std::string::npos) << args << "\n" << r.err;
    }
  }
  EXPECT_TRUE(test::FileExists(dir_.File("out/all.pdf")));
  EXPECT_TRUE(test::FileExists(In("a.pdf")));
  // No file the runs left behind holds a password in the clear.
  for (const auto& e : fs::recursive_directory_iterator(dir_.path())) {
    const std::string name = e.path().filename().string();
    if (!e.is_regular_file() || name == "user.txt" || name == "owner.txt")
      continue;
    const std::string bytes = test::ReadFile(e.path().string());
    for (const std::string& pw : {user, owner})
      EXPECT_EQ(bytes.find(pw), std::string::npos) << e.path();
  }
}

TEST_F(FaultsTest, PasswordFilesAreReadOnce) {
  if (!test::HaveTool("mkfifo") || !test::HaveTool("timeout"))
    GTEST_SKIP() << "needs mkfifo and timeout";
  test::WriteTestJpeg(In("a.jpg"), 8, 8);
  // A pipe holds its line for one reader only: a second open would wait
  // for a writer that never comes.
  const std::string feed =
      "mkfifo u.pipe o.pipe && "
      "(timeout 60 sh -c 'printf \"pipe-user\\n\" > u.pipe' &) && "
      "(timeout 60 sh -c 'printf \"pipe-owner\\n\" > o.pipe' &) && ";
  test::CommandResult r =
      Cli("--security rc4-40 --user-password-file u.pipe "
          "--owner-password-file o.pipe in/a.jpg",
          feed + "timeout 60 ");
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_TRUE(test::ExaminePdf(In("a.pdf"), "pipe-user").clean);
}
#endif

// Two hundred files, a quarter damaged in five ways, through both builds:
// every damaged file named once, every good file its page, nothing crashes.
TEST_F(FaultsTest, MixedFolderOfDamagedFiles) {
  const char* const kExts[] = {"jpg", "png", "gif", "bmp", "tif"};
  const char* const kDamage[] = {"truncated", "wrongtype", "empty", "huge",
                                 "garbage"};
  std::map<std::string, std::string> good;  // ext -> bytes of a good image
  for (const char* ext : kExts) {
    const std::string probe = dir_.File(std::string("probe.") + ext);
    const std::string e = ext;
    if (e == "jpg") test::WriteTestJpeg(probe, 16, 16);
    if (e == "png") test::WriteTestPng(probe, 16, 16);
    if (e == "tif") test::WriteTestTiff(probe, {{16, 16}});
    if (e == "bmp") test::WriteFile(probe, NoisyBmp(16, 16, 3));
    if (e == "gif") {
      test::GifFixture f;
      f.screen_width = f.screen_height = f.width = f.height = 16;
      f.palette = {0, 0, 0, 255, 255, 255};
      f.indices.assign(256, 1);
      test::WriteFile(probe, test::EncodeGif(f));
    }
    good[e] = test::ReadFile(probe);
  }
  // JPEG data is copied, never decoded, so its huge case is a PNG's header.
  const std::map<std::string, std::string> huge = {{"jpg", HugePng()},
                                                   {"png", HugePng()},
                                                   {"gif", HugeGif()},
                                                   {"bmp", HugeBmp()},
                                                   {"tif", HugeTiff()}};

  std::vector<std::string> names, damaged;
  std::vector<bool> is_damaged;
  for (int i = 0; i < 200; ++i) {
    const std::string ext = kExts[i % 5];
    const bool bad = i % 4 == 1;
    const std::string kind = bad ? kDamage[(i / 4) % 5] : "good";
    char name[64];
    std::snprintf(name, sizeof name, "f%03d-%s.%s", i, kind.c_str(),
                  ext.c_str());
    std::string bytes = good[ext];
    if (kind == "truncated") bytes.resize(bytes.size() / 2);
    if (kind == "wrongtype") bytes = good[kExts[(i + 1) % 5]];
    if (kind == "empty") bytes.clear();
    if (kind == "huge") bytes = huge.at(ext);
    if (kind == "garbage") bytes = test::Noise(300, uint32_t(i));
    test::WriteFile(In(name), bytes);
    names.push_back(name);
    is_damaged.push_back(bad);
    if (bad) damaged.push_back(name);
  }
  ASSERT_EQ(damaged.size(), 50u);
  ASSERT_FALSE(is_damaged.back()) << "the last row decides the exit status";

  // One to one.
  test::CommandResult r = Cli(
      "--keep-going --tiff-pages first --out-dir out1 in", "mkdir out1 && ");
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(Count(r.err, "Sanitizer"), 0u) << r.err;
  EXPECT_NE(r.err.find("Building Information: Building Finished!"),
            std::string::npos);
  EXPECT_EQ(Count(r.err, "Load file: "), damaged.size()) << r.err;
  for (const std::string& name : damaged)
    EXPECT_EQ(
        Count(r.err, "Load Image File: Load file: " + name + " failed!\n"), 1u)
        << name;
  std::vector<std::string> pdfs;
  for (const std::string& name : names)
    pdfs.push_back(
        dir_.File("out1/" + name.substr(0, name.size() - 4) + ".pdf"));
  std::vector<Sizes> sizes = PageSizes(pdfs);
  ASSERT_EQ(sizes.size(), names.size());
  for (size_t i = 0; i < names.size(); ++i) {
    if (!is_damaged[i]) {
      EXPECT_EQ(sizes[i], (Sizes{{16, 16}})) << names[i];
    }
  }

  // All to one: a damaged row keeps the empty page begun for it.
  r = Cli("--keep-going --tiff-pages first -o out2/all.pdf in",
          "mkdir out2 && ");
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(Count(r.err, "Sanitizer"), 0u) << r.err;
  EXPECT_EQ(Count(r.err, "Load file: "), damaged.size()) << r.err;
  for (const std::string& name : damaged)
    EXPECT_EQ(Count(r.err, "Load Image File: Load file: " + name +
                               " failed!\nDo you want to continue?\nYes\n"),
              1u)
        << name;
  Sizes expected;
  for (size_t i = 0; i < names.size(); ++i)
    expected.emplace_back(is_damaged[i] ? 595 : 16, is_damaged[i] ? 842 : 16);
  sizes = PageSizes({dir_.File("out2/all.pdf")});
  ASSERT_EQ(sizes.size(), 1u);
  EXPECT_EQ(sizes[0], expected);
  EXPECT_TRUE(test::ExaminePdf(dir_.File("out2/all.pdf")).clean);
}

// What the system is asked, in order (strace): the finished PDF's data is
// synced before the rename that names it, and its folder after it, for a
// new target and a replaced one alike.
TEST_F(FaultsTest, DataReachesTheDiskBeforeTheName) {
  if (!test::HaveTool("strace")) GTEST_SKIP() << "strace missing";
  test::WriteTestJpeg(In("a.jpg"), 8, 8);
  fs::create_directory(dir_.File("out"));
  const std::string out = dir_.File("out");
  struct Case {
    const char* name;
    std::string args, target;
  } cases[] = {
      {"NewOneToOne", "--out-dir out in/a.jpg", "out/a.pdf"},
      {"ReplacedOneToOne", "--overwrite --out-dir out in/a.jpg", "out/a.pdf"},
      {"NewAllToOne", "-o out/all.pdf in/a.jpg in/a.jpg", "out/all.pdf"},
      {"ReplacedAllToOne", "--overwrite -o out/all.pdf in/a.jpg",
       "out/all.pdf"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string trace = dir_.File("trace.txt");
    test::CommandResult r =
        Cli("--quiet " + c.args,
            // LeakSanitizer cannot run under a tracer.
            "ASAN_OPTIONS=detect_leaks=0 strace -f -y -o " + ShellQuote(trace) +
                " -e trace=fsync,fdatasync,rename,renameat,renameat2 ");
    if (r.err.find("ptrace") != std::string::npos)
      GTEST_SKIP() << "strace cannot trace here: " << r.err;
    ASSERT_EQ(r.exit_code, 0) << r.err;
    std::istringstream lines(test::ReadFile(trace));
    // With several threads strace splits a call that another interrupts
    // into "<unfinished ...>" and "<... NAME resumed>": joined by PID.
    std::map<std::string, std::string> unfinished;
    int step = 0;  // 0: data unsynced, 1: synced, 2: renamed, 3: folder
    for (std::string line; std::getline(lines, line);) {
      const std::string pid = line.substr(0, line.find(' '));
      const size_t cut = line.find(" <unfinished ...>");
      if (cut != std::string::npos) {
        unfinished[pid] = line.substr(0, cut);
        continue;
      }
      const size_t resumed = line.find(" resumed>");
      if (line.find("<... ") != std::string::npos &&
          resumed != std::string::npos) {
        line = unfinished[pid] + line.substr(resumed + 9);
        unfinished.erase(pid);
      }
      const bool sync = line.find("sync(") != std::string::npos &&
                        line.find(") = 0") != std::string::npos;
      if (step == 0 && sync && line.find(".qbtmp-") != std::string::npos)
        step = 1;
      else if (step == 1 && line.find("rename") != std::string::npos &&
               line.find(", \"" + c.target + "\")") != std::string::npos)
        step = 2;
      else if (step == 2 && sync &&
               line.find("<" + out + ">") != std::string::npos)
        step = 3;
    }
    EXPECT_EQ(step, 3) << test::ReadFile(trace);
    EXPECT_TRUE(test::ExaminePdf(dir_.File(c.target)).clean);
  }
}

}  // namespace
}  // namespace qb
