// Batches: sources from a list, shards, PDFs kept, the JSON report, and a
// job runner interrupted and run again.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "cli/batch.h"
#include "cli/batch_report.h"
#include "cli/cli_fixture.h"
#include "pdf/image/image_types.h"
#include "support/engine_fixtures.h"
#include "support/fixtures_bmp_tiff.h"
#include "support/pdf_json.h"
#include "support/test_support.h"

namespace qb {
namespace {

namespace fs = std::filesystem;
using Texts = std::vector<std::string>;

// Checks ShardHash against fixed FNV-1a vectors; the empty text mixes in no byte, so its hash is
// the offset basis itself.
TEST(BatchTest, ShardHashIsFnv1a64) {
  // The published FNV-1a test values.
  struct Case {
    std::string text;
    uint64_t hash;
  } cases[] = {
      {"", 0xcbf29ce484222325ull},
      {"a", 0xaf63dc4c8601ec8cull},
      {"foobar", 0x85944171f73967e8ull},
  };
  // Each failure prints the input text, so a wrong hash names the case that produced it.
  for (const Case& c : cases)
    EXPECT_EQ(cli::ShardHash(c.text), c.hash) << c.text;
}

// For every list and shard count, each name must fall into exactly one of the shards 1..n, and no
// shard may grow to twice its even share.
TEST(BatchTest, ShardsSplitAnyListIntoDisjointParts) {
  // numbered gets shared prefixes and only changing digits; same_low_bits gets 3^4 = 81 names
  // built from the characters '1', '5' and '9'.
  Texts numbered, same_low_bits;
  // 100 names in ten box folders; for example, i = 37 gives "scans/box 3/p37.tif".
  for (int i = 0; i < 100; ++i)
    numbered.push_back("scans/box " + std::to_string(i / 10) + "/p" +
                       std::to_string(i) + ".tif");
  // '1', '5' and '9' share their low bits, which a hash taken modulo a
  // power of two would put into one shard.
  for (const char* a = "159"; *a; ++a)
    for (const char* b = "159"; *b; ++b)
      for (const char* c = "159"; *c; ++c)
        for (const char* d = "159"; *d; ++d)
          same_low_bits.push_back(std::string("scan") + *a + *b + *c + *d +
                                  ".tif");
  for (const Texts& names : {numbered, same_low_bits}) {
    // The counts include 1, where the single shard must take every name, and 4, a power of two,
    // beside the odd counts 3 and 7.
    for (uint64_t n : {1, 3, 4, 7}) {
      // The body runs eight times, so the trace names the list by its first entry together with
      // the shard count.
      SCOPED_TRACE(names[0] + " " + std::to_string(n));
      // Counts how many shards accepted each name; a name that no shard takes never enters the
      // map.
      std::map<std::string, int> shards_of;
      size_t largest = 0;
      // Shards are numbered from 1 to n inclusive, the same range ParseShard accepts.
      for (uint64_t k = 1; k <= n; ++k) {
        size_t size = 0;
        for (const std::string& name : names) {
          if (!cli::InShard(name, {k, n})) continue;
          ++shards_of[name];
          ++size;
        }
        largest = std::max(largest, size);
      }
      // Equal sizes mean no name was left out of every shard.
      EXPECT_EQ(shards_of.size(), names.size());
      // A count above 1 means two shards both claimed the same name.
      for (const auto& [name, count] : shards_of) EXPECT_EQ(count, 1) << name;
      if (n > 1) {
        // Integer bound: with 100 names and n = 7, 100 * 2 / 7 = 28, so a shard of 28 or more
        // fails while the even share is about 14. With n = 1 the single shard holds everything, so
        // no bound is checked.
        EXPECT_LT(largest, names.size() * 2 / n);
      }
    }
  }
}

// Only "K/N" with plain decimal digits and 1 <= K <= N parses; signs, spaces, a third part, an
// empty side, letters, or K = 0, K > N or N = 0 all give no value.
TEST(BatchTest, ParseShard) {
  struct Case {
    std::string text;
    bool ok;
    uint64_t k, n;
  } cases[] = {
      {"1/1", true, 1, 1},   {"3/7", true, 3, 7},   {"7/7", true, 7, 7},
      {"0/3", false, 0, 0},  {"4/3", false, 0, 0},  {"1/0", false, 0, 0},
      {"+1/3", false, 0, 0}, {"-1/3", false, 0, 0}, {"1/3/5", false, 0, 0},
      {"1/", false, 0, 0},   {"/3", false, 0, 0},   {"1 /3", false, 0, 0},
      {"a/3", false, 0, 0},  {"", false, 0, 0},
  };
  for (const Case& c : cases) {
    std::optional<cli::Shard> shard = cli::ParseShard(c.text);
    // The k and n of refused texts are never compared, because the continue below skips them.
    ASSERT_EQ(shard.has_value(), c.ok) << c.text;
    if (!shard) continue;
    EXPECT_EQ(shard->index, c.k);
    EXPECT_EQ(shard->count, c.n);
  }
}

// In newline mode a trailing CR is dropped, empty lines vanish, and spaces inside a name are kept.
// In NUL mode newlines and CRs stay inside names, and an empty entry between two NULs is dropped.
TEST(BatchTest, SplitList) {
  struct Case {
    std::string bytes;
    // true splits on NUL bytes instead of line ends.
    bool nul;
    Texts names;
  } cases[] = {
      {"a.jpg\nb c.png\n", false, {"a.jpg", "b c.png"}},
      {"a.jpg\r\nb.png", false, {"a.jpg", "b.png"}},
      {"\n-x.jpg\n\n caf\xC3\xA9.png \n",
       false,
       {"-x.jpg", " caf\xC3\xA9.png "}},
      {std::string("a\nb.png\0c.jpg\0\0", 15), true, {"a\nb.png", "c.jpg"}},
      {std::string("a\r\0", 3), true, {"a\r"}},
      {"", false, {}},
      // A byte-order mark opens the text, not its first name.
      {"\xEF\xBB\xBF"
       "a.jpg\nb.png\n",
       false,
       {"a.jpg", "b.png"}},
      {"\xEF\xBB\xBF"
       "a.jpg\r\n",
       false,
       {"a.jpg"}},
      {"\xEF\xBB\xBF", false, {}},
      {"\xEF\xBB\xBF\r\n\xEF\xBB\xBF"
       "b.png",
       false,
       {"\xEF\xBB\xBF"
        "b.png"}},
      // NUL lists come from programs: their names are taken as they are.
      {std::string("\xEF\xBB\xBF"
                   "a.jpg\0",
                   9),
       true,
       {"\xEF\xBB\xBF"
        "a.jpg"}},
  };
  // Printing the raw bytes on failure shows which list was split wrongly.
  for (const Case& c : cases)
    EXPECT_EQ(cli::SplitList(c.bytes, c.nul), c.names) << c.bytes;
}

// Each extension in pdf::kImageTypes must be accepted and named in the refusal text; "jpeg",
// "tiff", "pdf", "txt" and the empty extension must be refused.
TEST(BatchTest, BuiltTypesAreTheTableOfImageTypes) {
  for (const pdf::ImageTypeInfo& type : pdf::kImageTypes) {
    EXPECT_TRUE(cli::IsBuiltType(type.extension)) << type.extension;
    EXPECT_NE(cli::NotBuiltTypeText().find(type.extension), std::string::npos)
        << type.extension;
  }
  for (const char* other : {"jpeg", "tiff", "pdf", "txt", ""})
    EXPECT_FALSE(cli::IsBuiltType(other)) << other;
}

TEST(BatchTest, JsonStringEscapes) {
  struct Case {
    std::string text;
    std::string json;
    std::string parsed;  // what a JSON reader makes of it
  } cases[] = {
      {"plain.jpg", "\"plain.jpg\"", "plain.jpg"},
      {"say \"hi\".jpg", "\"say \\\"hi\\\".jpg\"", "say \"hi\".jpg"},
      {"C:\\scans\\a.tif", "\"C:\\\\scans\\\\a.tif\"", "C:\\scans\\a.tif"},
      {"a\nb\tc\rd", "\"a\\nb\\tc\\rd\"", "a\nb\tc\rd"},
      {"\x01\x1f\x7f", "\"\\u0001\\u001f\\u007f\"", "\x01\x1f\x7f"},
      {"caf\xC3\xA9 \xE6\x96\x87 \xF0\x9F\x93\x84",
       "\"caf\xC3\xA9 \xE6\x96\x87 \xF0\x9F\x93\x84\"",
       "caf\xC3\xA9 \xE6\x96\x87 \xF0\x9F\x93\x84"},
      // Not UTF-8: each byte as its Latin-1 character.
      {"caf\xE9", "\"caf\\u00e9\"", "caf\xC3\xA9"},
      {"\xC0\xAF", "\"\\u00c0\\u00af\"", "\xC3\x80\xC2\xAF"},
      {"\xED\xA0\x80", "\"\\u00ed\\u00a0\\u0080\"", "\xC3\xAD\xC2\xA0\xC2\x80"},
      {"\xF4\x90\x80\x80", "\"\\u00f4\\u0090\\u0080\\u0080\"",
       "\xC3\xB4\xC2\x90\xC2\x80\xC2\x80"},
      {"\xE6\x96", "\"\\u00e6\\u0096\"", "\xC3\xA6\xC2\x96"},
  };
  for (const Case& c : cases) {
    const std::string json = cli::JsonString(c.text);
    EXPECT_EQ(json, c.json);
    test::Json parsed;
    // ASSERT here means text that does not parse stops the test before the parsed text is
    // compared.
    ASSERT_TRUE(test::ParseJson(json, parsed)) << json;
    EXPECT_EQ(parsed.text, c.parsed) << json;
  }
}

// The report's lines, each parsed; a line that does not parse fails.
std::vector<test::Json> ReadReport(const std::string& path) {
  std::vector<test::Json> lines;
  // The report goes through SplitList in newline mode, so blank lines drop out and CRLF endings
  // are tolerated; every line left must be one JSON object.
  for (const std::string& text : cli::SplitList(test::ReadFile(path), false)) {
    test::Json line;
    // EXPECT, not ASSERT, because gtest allows ASSERT only in void functions. A line that fails to
    // parse is still appended, so indexes into the result keep matching report lines.
    EXPECT_TRUE(test::ParseJson(text, line)) << text;
    lines.push_back(line);
  }
  return lines;
}

using BatchCliTest = test::CliFixture;

// Each bad combination of options must exit with status 2 and put the quoted phrase on stderr.
TEST_F(BatchCliTest, UsageErrors) {
  test::WriteTestPng(In("a.png"), 8, 8);
  // The list names an existing file, so the from-file cases fail on the option mix, not on a
  // missing source.
  test::WriteFile(dir_.File("list"), "in/a.png\n");
  struct Case {
    std::string args;
    std::string says;
  } cases[] = {
      {"--skip-existing -o all.pdf in", "not with -o"},
      {"--skip-existing --overwrite in", "exclude each other"},
      {"-0 in", "-0 needs --from-file"},
      {"--from-file list in/a.png", "no FOLDER or FILE beside it"},
      {"--from-file missing", "cannot read missing"},
      {"--shard 0/3 in", "--shard takes K/N"},
      {"--shard 3 in", "--shard takes K/N"},
      {"--from-file", "needs a value"},
      {"--report no/such/folder/r.jsonl in", "cannot open the report"},
  };
  for (const Case& c : cases) {
    // The args are appended unquoted to a shell line, so each space splits them into separate
    // words.
    test::CommandResult r = Cli(c.args);
    EXPECT_EQ(r.exit_code, 2) << c.args << "\n" << r.err;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << c.args << "\n" << r.err;
  }
  // Nothing may have been written into in: a usage error must come before any conversion.
  EXPECT_EQ(test::ListDir(in_), Texts{"a.png"});
}

TEST_F(BatchCliTest, ListOpeningWithByteOrderMarkKeepsItsFirstName) {
  test::WriteTestPng(In("first.png"), 8, 8);
  test::WriteTestPng(In("second.png"), 8, 8);
  struct Case {
    std::string name, list;
  } cases[] = {
      {"LineFeeds", "\xEF\xBB\xBFin/first.png\nin/second.png\n"},
      {"CrLf", "\xEF\xBB\xBFin/first.png\r\nin/second.png\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::WriteFile(dir_.File("list"), c.list);
    // Clearing out makes each case's listing show only the PDFs that case made.
    fs::remove_all(dir_.File("out"));
    test::CommandResult r = Cli("--quiet --out-dir out --from-file list");
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(test::ListDir(dir_.File("out")),
              (Texts{"first.pdf", "second.pdf"}));
  }
}

// The names here contain a space, a leading dash, non-ASCII bytes, a quote and a backslash. The
// name with a newline appears only in the NUL list, because a line list would split it in two.
TEST_F(BatchCliTest, ListWithAwkwardNames) {
  const Texts names = {"with space.png", "-dash.png", "caf\xC3\xA9.png",
                       "quote\"back\\slash.png"};
  for (const std::string& name : names) test::WriteTestPng(In(name), 8, 8);
  test::WriteTestPng(In("new\nline.png"), 8, 8);
  std::string lines, nuls;
  for (const std::string& name : names) {
    // CRLF endings check that the CR is stripped instead of becoming the last character of the
    // file name.
    lines += "in/" + name + "\r\n";
    nuls += "in/" + name + '\0';
  }
  nuls += std::string("in/new\nline.png") + '\0';
  test::WriteFile(dir_.File("list.txt"), lines);
  test::WriteFile(dir_.File("list.nul"), nuls);
  struct Case {
    std::string args;
    std::string prefix;
    bool newline_name;
  } cases[] = {
      {"--from-file list.txt", "", false},
      {"--from-file - ", "cat list.txt | ", false},
      {"-0 --from-file list.nul", "", true},
      {"--null --from-file - ", "cat list.nul | ", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    // The prefix pipes the list into the program, and "-" as the list name makes it read standard
    // input.
    test::CommandResult r = Cli("--quiet --out-dir out " + c.args, c.prefix);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    Texts made = test::ListDir(dir_.File("out"));
    // The comparison expects the listing in sorted order, so expected is sorted after the optional
    // newline name is added.
    Texts expected = {"-dash.pdf", "caf\xC3\xA9.pdf", "quote\"back\\slash.pdf",
                      "with space.pdf"};
    if (c.newline_name) expected.push_back("new\nline.pdf");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(made, expected);
    // Every source is a single 8x8 image, so each PDF must have exactly one page.
    for (const std::string& pdf : made)
      EXPECT_EQ(test::ExaminePdf(dir_.File("out/" + pdf)).pages.size(), 1u);
    // Removing out leaves the next case a folder with nothing from this one.
    fs::remove_all(dir_.File("out"));
  }
}

TEST_F(BatchCliTest, SkipExistingKeepsPdfsAndReportsThem) {
  test::WriteTestPng(In("a.png"), 8, 8);
  test::WriteTestJpeg(In("b.jpg"), 8, 8);
  test::WriteTestPng(In("c.png"), 8, 8);
  // Not a PDF, so a replacement would show; the first row, so the report
  // must not take the next row's result for it.
  test::WriteFile(In("a.pdf"), "kept");
  // The same check runs once with the folder and once with the three files named, which must give
  // the same outcome.
  for (const std::string& args :
       {std::string("in"), std::string("in/a.png in/b.jpg in/c.png")}) {
    SCOPED_TRACE(args);
    // a.pdf stays in place across both passes; the other outputs and the report are removed so
    // each pass converts them again.
    fs::remove(In("b.pdf"));
    fs::remove(In("c.pdf"));
    fs::remove(dir_.File("r.jsonl"));
    test::CommandResult r = Cli("--skip-existing --report r.jsonl " + args);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_NE(r.err.find("1 skipped"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("Overwrite"), std::string::npos) << r.err;
    // Content still reading "kept" proves the existing target was neither replaced nor rewritten.
    EXPECT_EQ(test::ReadFile(In("a.pdf")), "kept");
    EXPECT_EQ(test::ExaminePdf(In("b.pdf")).pages.size(), 1u);
    EXPECT_EQ(test::ExaminePdf(In("c.pdf")).pages.size(), 1u);
    // Keyed by file name, so both argument forms compare the same way whatever source path they
    // report.
    std::map<std::string, std::string> status;
    for (const test::Json& line : ReadReport(dir_.File("r.jsonl")))
      status[fs::path(line["source"].text).filename().string()] =
          line["status"].text;
    EXPECT_EQ(status,
              (std::map<std::string, std::string>{{"a.png", "skipped"},
                                                  {"b.jpg", "converted"},
                                                  {"c.png", "converted"}}));
  }
  // Everything there: nothing to do, and that is no failure.
  test::CommandResult again = Cli("--skip-existing in");
  // All three targets exist now; a run that only skips must still exit 0.
  EXPECT_EQ(again.exit_code, 0) << again.err;
  EXPECT_NE(again.err.find("3 skipped"), std::string::npos) << again.err;
}

TEST_F(BatchCliTest, ReportMatchesWhatWasWritten) {
  test::WriteTestPng(In("one.png"), 8, 8);
  // A TIFF with two frames should give a two-page PDF, as checked below.
  test::WriteTestTiff(In("two.tif"), {{20, 10}, {30, 10}});
  // The damaged GIF fails when loaded, and notes.txt fails on its extension; both still get report
  // lines.
  test::WriteDamagedImage(In("bad.gif"));
  test::WriteTestJpeg(In("say \"hi\" \\ caf\xC3\xA9.jpg"), 8, 8);
  test::WriteFile(In("notes.txt"), "x");
  const std::string list =
      "in/one.png\nin/two.tif\nin/bad.gif\nin/notes.txt\n"
      "in/say \"hi\" \\ caf\xC3\xA9.jpg\n";
  test::WriteFile(dir_.File("list"), list);
  test::CommandResult r =
      Cli("--keep-going --out-dir out --report r.jsonl --from-file list");
  // With --keep-going the run exits 0 even though two rows failed.
  EXPECT_EQ(r.exit_code, 0) << r.err;
  struct Expected {
    std::string source, pdf, status, message;
  } expected[] = {
      {"in/one.png", "one.pdf", "converted", ""},
      {"in/two.tif", "two.pdf", "converted", ""},
      {"in/bad.gif", "bad.pdf", "failed", "Load file: bad.gif failed!"},
      {"in/notes.txt", "", "failed", "is unsurpported"},
      {"in/say \"hi\" \\ caf\xC3\xA9.jpg", "say \"hi\" \\ caf\xC3\xA9.pdf",
       "converted", ""},
  };
  const std::vector<test::Json> lines = ReadReport(dir_.File("r.jsonl"));
  // One line per listed source, compared by index in list order.
  ASSERT_EQ(lines.size(), std::size(expected));
  for (size_t i = 0; i < lines.size(); ++i) {
    const test::Json& line = lines[i];
    const Expected& e = expected[i];
    SCOPED_TRACE(e.source);
    EXPECT_EQ(line["source"].text, e.source);
    EXPECT_EQ(line["status"].text, e.status);
    // The message is matched as a substring; an empty expected message matches any text, since
    // find("") returns 0.
    EXPECT_NE(line["message"].text.find(e.message), std::string::npos)
        << line["message"].text;
    EXPECT_GE(line["seconds"].number, 0);
    const std::string pdf = dir_.File("out/" + e.pdf);
    // The target is the relative out/ path; notes.txt has no target at all, while bad.gif names
    // one even though it failed.
    EXPECT_EQ(line["target"].text, e.pdf.empty() ? "" : "out/" + e.pdf);
    if (e.status == "converted") {
      // Reported bytes must equal the size of the file on disk, and reported pages the page count
      // found in it.
      EXPECT_EQ(line["bytes"].number, double(fs::file_size(pdf)));
      EXPECT_EQ(line["pages"].number,
                double(test::ExaminePdf(pdf).pages.size()));
    } else {
      // Failed rows report zero bytes and zero pages rather than null.
      EXPECT_EQ(line["bytes"].number, 0);
      EXPECT_EQ(line["pages"].number, 0);
    }
  }
  // The two-frame TIFF gives 2 pages.
  EXPECT_EQ(lines[1]["pages"].number, 2);

  // One PDF for all: each source's line once the document is written; a
  // source's share of pages and bytes is not known.
  test::CommandResult all =
      Cli("--report all.jsonl -o all.pdf in/one.png in/two.tif");
  EXPECT_EQ(all.exit_code, 0) << all.err;
  const std::vector<test::Json> all_lines = ReadReport(dir_.File("all.jsonl"));
  ASSERT_EQ(all_lines.size(), 2u);
  for (const test::Json& line : all_lines) {
    EXPECT_EQ(line["status"].text, "converted");
    // Both sources name the single document, reported as "./all.pdf".
    EXPECT_EQ(line["target"].text, "./all.pdf");
    EXPECT_TRUE(line["pages"].is_null());
    EXPECT_TRUE(line["bytes"].is_null());
  }
}

// A report's pages are what the build made, whatever text the document
// carries: a title or base URL that reads like a page tree changes nothing.
TEST_F(BatchCliTest, ReportedPagesComeFromTheBuild) {
  test::WriteTestPng(In("one.png"), 8, 8);
  test::WriteTestTiff(In("two.tif"), {{20, 10}, {30, 10}});
  // Single quotes keep the text one shell word. Its Count of 77 matches no real page count here,
  // so a count taken from this text would show up.
  const std::string tree = "'/Type /Pages /Kids [3 0 R] /Count 77 '";
  struct Case {
    std::string name, args;
  } cases[] = {
      {"Plain", ""},
      {"Title", "--title " + tree},
      {"BaseUrl", "--base-url " + tree},
      {"Both", "--title " + tree + " --base-url " + tree},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(dir_.File("r.jsonl"));
    // --overwrite is needed because every case writes one.pdf and two.pdf again in the same place.
    test::CommandResult r = Cli("--overwrite --report r.jsonl " + c.args +
                                " in/one.png in/two.tif");
    EXPECT_EQ(r.exit_code, 0) << r.err;
    const std::vector<test::Json> lines = ReadReport(dir_.File("r.jsonl"));
    ASSERT_EQ(lines.size(), 2u);
    for (const test::Json& line : lines) {
      EXPECT_EQ(line["status"].text, "converted");
      // The reported page count must equal the number of pages read from the file the line's
      // target names.
      EXPECT_EQ(
          line["pages"].number,
          double(test::ExaminePdf(dir_.File(line["target"].text)).pages.size()))
          << line["target"].text;
    }
    EXPECT_EQ(lines[1]["pages"].number, 2);
  }
}

// A name in a list that is no file (gone since the list was made, or a
// folder) fails alone: its line, written before the build, says why; the
// others are converted, and the exit status says that not everything was.
TEST_F(BatchCliTest, ListedNameThatIsNoFileFailsAlone) {
  test::WriteTestPng(In("a.png"), 8, 8);
  test::WriteTestPng(In("c.png"), 8, 8);
  // A folder whose name ends in .png, so only the file check, not the extension check, can refuse
  // it.
  fs::create_directory(In("sub.png"));
  test::WriteFile(dir_.File("list"),
                  "in/a.png\nin/gone.png\nin/sub.png\nin/c.png\n");
  // A list holding only the missing name, for a run where nothing succeeds.
  test::WriteFile(dir_.File("bad-only"), "in/gone.png\n");
  struct Case {
    std::string name, args;
    Texts made;
    std::string pdf;  // one PDF for all
    Texts statuses;
  } cases[] = {
      {"OutDir",
       "--out-dir out --from-file list",
       {"a.pdf", "c.pdf"},
       "",
       {"failed", "failed", "converted", "converted"}},
      {"AllToOne",
       "-o out/all.pdf --from-file list",
       {"all.pdf"},
       "out/all.pdf",
       {"failed", "failed", "converted", "converted"}},
      {"Shard",
       "--out-dir out --shard 1/1 --from-file list",
       {"a.pdf", "c.pdf"},
       "",
       {"failed", "failed", "converted", "converted"}},
      {"NothingElse", "--out-dir out --from-file bad-only", {}, "", {"failed"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(dir_.File("out"));
    // out is recreated empty so the listing works, and comes out empty, even when nothing is
    // converted.
    fs::create_directory(dir_.File("out"));
    fs::remove(dir_.File("r.jsonl"));
    test::CommandResult r = Cli("--quiet --report r.jsonl " + c.args);
    // Status 1 in every case, including the one where no source existed at all.
    EXPECT_EQ(r.exit_code, 1) << r.err;
    EXPECT_EQ(test::ListDir(dir_.File("out")), c.made);
    if (!c.pdf.empty()) {
      // The single PDF holds two pages, one each from a.png and c.png.
      EXPECT_EQ(test::ExaminePdf(dir_.File(c.pdf)).pages.size(), 2u);
    }
    EXPECT_NE(r.err.find("in/gone.png: no such file"), std::string::npos)
        << r.err;
    // by_source keeps the last line for each source.
    std::map<std::string, test::Json> by_source;
    Texts statuses;
    for (const test::Json& line : ReadReport(dir_.File("r.jsonl"))) {
      by_source[line["source"].text] = line;
      statuses.push_back(line["status"].text);
    }
    // The two failed names come first, ahead of a.png listed before them, because their lines are
    // written before any build.
    EXPECT_EQ(statuses, c.statuses);
    EXPECT_EQ(by_source["in/gone.png"]["status"].text, "failed");
    EXPECT_EQ(by_source["in/gone.png"]["message"].text, "no such file");
    // NothingElse has a single line, so the sub.png and c.png checks apply only to the full list.
    if (statuses.size() > 1) {
      EXPECT_EQ(by_source["in/sub.png"]["message"].text,
                "a folder, not an image file");
      EXPECT_EQ(by_source["in/c.png"]["status"].text, "converted");
    }
  }
}

// A run that stops at a source: that source's line says why, the lines of
// the sources after it say only that the run ended.
TEST_F(BatchCliTest, StoppedRunLeavesLaterLinesWithoutTheFailure) {
  test::WriteTestPng(In("a.png"), 8, 8);
  test::WriteDamagedImage(In("bad.gif"));
  test::WriteFile(In("notes.txt"), "x");
  test::WriteTestPng(In("c.png"), 8, 8);
  test::WriteTestPng(In("d.png"), 8, 8);
  struct Case {
    std::string name, args, stopper, says;
  } cases[] = {
      {"AllToOne", "-o all.pdf in/a.png in/bad.gif in/c.png in/d.png",
       "in/bad.gif", "Load file: bad.gif failed!"},
      {"OneToOne", "in/a.png in/notes.txt in/c.png in/d.png", "in/notes.txt",
       "is unsurpported"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(dir_.File("r.jsonl"));
    test::CommandResult r = Cli("--overwrite --report r.jsonl " + c.args);
    // Without --keep-going the failing source ends the run with status 1.
    EXPECT_EQ(r.exit_code, 1) << r.err;
    const std::vector<test::Json> lines = ReadReport(dir_.File("r.jsonl"));
    // Four lines even though the run stopped at the second source: every given source still gets a
    // line.
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0]["source"].text, "in/a.png");
    EXPECT_EQ(lines[0]["status"].text, "converted");
    EXPECT_EQ(lines[1]["source"].text, c.stopper);
    EXPECT_EQ(lines[1]["status"].text, "failed");
    EXPECT_NE(lines[1]["message"].text.find(c.says), std::string::npos)
        << lines[1]["message"].text;
    for (size_t i : {2, 3}) {
      EXPECT_EQ(lines[i]["status"].text, "failed");
      EXPECT_EQ(lines[i]["message"].text, "the run ended before this source");
    }
  }
}

// Shard membership must follow each name, so the forward and reversed lists make the same PDFs in
// each shard, and the three shards together cover all twelve names exactly once.
TEST_F(BatchCliTest, ShardsOfTheProgramFollowNamesNotOrder) {
  Texts names;
  for (int i = 0; i < 12; ++i) {
    names.push_back("in/p" + std::to_string(i) + ".png");
    test::WriteTestPng(dir_.File(names.back()), 4, 4);
  }
  std::string forward, backward;
  for (const std::string& name : names) forward += name + "\n";
  for (auto it = names.rbegin(); it != names.rend(); ++it)
    backward += *it + "\n";
  test::WriteFile(dir_.File("forward"), forward);
  test::WriteFile(dir_.File("backward"), backward);
  std::set<std::string> all;
  for (int k = 1; k <= 3; ++k) {
    std::set<std::string> made[2];
    int i = 0;
    for (const char* list : {"forward", "backward"}) {
      // Each run gets its own folder; for example, k = 2 with the forward list writes to
      // "out2forward".
      const std::string out = "out" + std::to_string(k) + list;
      test::CommandResult r = Cli("--quiet --out-dir " + out + " --shard " +
                                  std::to_string(k) + "/3 --from-file " + list);
      EXPECT_EQ(r.exit_code, 0) << r.err;
      // A missing folder counts as an empty shard.
      if (fs::exists(dir_.File(out)))
        for (const std::string& pdf : test::ListDir(dir_.File(out)))
          made[i].insert(pdf);
      ++i;
    }
    EXPECT_EQ(made[0], made[1]) << k;
    // insert returns false when another shard has already made this PDF.
    for (const std::string& pdf : made[0])
      EXPECT_TRUE(all.insert(pdf).second) << pdf << " in two shards";
  }
  // Twelve distinct PDFs means the shards together covered every name.
  EXPECT_EQ(all.size(), names.size());
}

#ifndef _WIN32
// The PDFs in a folder, without temporary files.
std::set<std::string> PdfsIn(const std::string& folder) {
  std::set<std::string> pdfs;
  // Returns an empty set before the folder exists, since polling starts before any job has
  // written.
  if (!fs::exists(folder)) return pdfs;
  for (const std::string& name : test::ListDir(folder))
    if (name[0] != '.') pdfs.insert(name);
  return pdfs;
}

bool WritingOne(const std::string& folder) {
  // Any entry containing ".qbtmp-" counts as a PDF still being written.
  for (const std::string& name : test::ListDir(folder))
    if (name.find(".qbtmp-") != std::string::npos) return true;
  return false;
}

// GNU parallel runs two shards at once and is killed, with its jobs, once
// some PDFs are done while another is being written; the same run again
// with --skip-existing completes the set.
TEST_F(BatchCliTest, ParallelRunInterruptedAndResumed) {
  ASSERT_TRUE(test::HaveTool("parallel")) << "scripts/setup installs it";
  // One noisy image under many names keeps the jobs busy a while.
  test::BmpFixture noisy;
  // 400 * 400 * 3 = 480000 bytes of noise, three bytes per pixel, seeded with 7.
  noisy.width = noisy.height = 400;
  noisy.raw_data = test::Noise(400 * 400 * 3, 7);
  test::WriteFile(In("s.bmp"), test::EncodeBmp(noisy));
  std::string list;
  for (int i = 0; i < 200; ++i) {
    const std::string name = "in/s" + std::to_string(i) + ".bmp";
    // Hard links give 200 source names from one image written once; each name still gets its own
    // PDF.
    fs::create_hard_link(In("s.bmp"), dir_.File(name));
    list += name + "\n";
  }
  test::WriteFile(dir_.File("list"), list);
  const std::string out = dir_.File("out");
  // parallel runs two jobs at a time and puts 1 and 2 in place of {}, so shards 1/2 and 2/2 run
  // together, sharing out and report.jsonl.
  const std::string run =
      "cd " + test::ShellQuote(dir_.path()) + " && parallel --will-cite -j2 " +
      test::ShellQuote(QB_CLI_PATH) +
      " --quiet --skip-existing --out-dir out --report report.jsonl"
      " --from-file list --shard {}/2 ::: 1 2";

  pid_t pid = fork();
  ASSERT_NE(pid, -1);
  if (pid == 0) {
    setsid();  // a process group of its own, jobs included
    // Standard input, output and error all go to /dev/null, so the run neither mixes into the test
    // output nor waits on a terminal.
    int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 1);
    dup2(null, 2);
    execl("/bin/sh", "sh", "-c", run.c_str(), static_cast<char*>(nullptr));
    // Reached only if execl fails; _exit leaves the copied gtest state and buffers of the parent
    // untouched.
    _exit(127);
  }
  // Polls every 2 ms until at least 40 PDFs exist while a temporary file is present, or until 120
  // seconds pass.
  bool midway = false;
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::seconds(120);
  while (!midway && std::chrono::steady_clock::now() < deadline) {
    midway = fs::exists(out) && PdfsIn(out).size() >= 40 && WritingOne(out);
    if (!midway) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  // A negative pid signals the whole process group made by setsid. SIGTERM is sent when the run
  // was caught midway; SIGKILL is sent otherwise, to end the run before the assert fails.
  kill(-pid, midway ? SIGTERM : SIGKILL);
  int status = 0;
  waitpid(pid, &status, 0);
  // The jobs end by their own handlers, after the shell.
  while (kill(-pid, 0) == 0 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  ASSERT_TRUE(midway) << "the run was not caught half-way";
  const size_t after_first = PdfsIn(out).size();
  // Fewer than 200 PDFs proves the first run was cut short.
  EXPECT_LT(after_first, 200u);
  EXPECT_FALSE(WritingOne(out)) << "a killed job leaves no temporary file";

  // The same command line runs again, this time to the end. It appends to the same report, so the
  // lines of both runs are read together.
  test::CommandResult second = test::RunCommand(run);
  std::map<std::string, int> converted, skipped;
  for (const test::Json& line : ReadReport(dir_.File("report.jsonl"))) {
    const std::string& status = line["status"].text;
    // Any failed line stops the test and shows its source and message.
    ASSERT_TRUE(status == "converted" || status == "skipped")
        << line["source"].text << ": " << line["message"].text;
    // Chooses the map by status and counts the line for its source.
    ++(status == "converted" ? converted : skipped)[line["source"].text];
  }
  const std::set<std::string> pdfs = PdfsIn(out);
  for (int i = 0; i < 200; ++i) {
    const std::string source = "in/s" + std::to_string(i) + ".bmp";
    EXPECT_TRUE(pdfs.count("s" + std::to_string(i) + ".pdf")) << source;
    // A PDF finished in the first run must be skipped in the second, never converted again.
    EXPECT_LE(converted[source], 1) << source << " converted twice";
    // A PDF made the moment before the kill may have missed its line; the
    // second run then names it skipped.
    EXPECT_GE(converted[source] + skipped[source], 1) << source;
  }
  // Exactly 200 PDFs: nothing besides s0.pdf to s199.pdf, apart from dot names.
  EXPECT_EQ(pdfs.size(), 200u);
  // The first, middle and last PDFs are checked for a clean structure after the interruption.
  for (int i : {0, 99, 199})
    EXPECT_TRUE(
        test::ExaminePdf(dir_.File("out/s" + std::to_string(i) + ".pdf"))
            .clean);
}

#endif

}  // namespace
}  // namespace qb
