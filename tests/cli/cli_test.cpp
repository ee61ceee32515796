/*
 * Runs the console program end to end through CliFixture. Each test writes images, password files
 * and folders into the fixture's temporary folder and runs the program on an argument string with
 * Cli. It then checks the exit code, the standard error text and what is left on disk. The tests
 * expect 2 for a refused command, 1 for a failed or cancelled build and 0 for success. Many tests
 * take folder listings before a run and compare them afterwards, so a refused run is shown to
 * write nothing. Built PDFs are read back with ExaminePdf for page sizes, cleanliness and document
 * information.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "cli/batch.h"
#include "cli/cli_fixture.h"
#include "support/engine_fixtures.h"
#include "support/test_support.h"

namespace qb {
namespace {

using test::ExaminePdf;
using test::ShellQuote;
using Sizes = std::vector<std::pair<double, double>>;
using Texts = std::vector<std::string>;

using CliTest = test::CliFixture;

// Each case pairs an argument string with a fragment its error must contain. Every case must exit
// 2, print nothing containing "secret", and leave both the fixture folder and in exactly as they
// were.
TEST_F(CliTest, UsageErrorsBuildNothing) {
  test::WriteTestJpeg(In("a.jpg"), 8, 8);
  // pw-a and pw-b hold different passwords and also end their lines differently, LF against CR LF.
  test::WriteFile(dir_.File("pw-a"), "secret-a\n");
  test::WriteFile(dir_.File("pw-b"), "secret-b\r\n");
  // 129 characters on the first line, one more than the 128 that the too-long cases expect the
  // error to name.
  test::WriteFile(dir_.File("pw-long"), std::string(129, 'p') + "\n");
  // A password with bytes outside ASCII, for the cases that accept printable ASCII only.
  test::WriteFile(dir_.File("pw-accent"), "secret-caf\xC3\xA9\n");
  // other/a.png, in/a.png and in/a.jpg all have the base name a, so they collide under --out-dir
  // as out/a.pdf.
  std::filesystem::create_directory(dir_.File("other"));
  test::WriteTestJpeg(dir_.File("other/b.jpg"), 8, 8);
  test::WriteTestPng(dir_.File("other/a.png"), 8, 8);
  test::WriteTestPng(In("a.png"), 8, 8);
  // 256 characters, one past the 255 that the --title and --base-url errors name.
  const std::string long_text(256, 't');
  struct Case {
    std::string args;
    std::string says;
  } cases[] = {
      {"", "Usage:"},
      {"-o x.pdf --out-dir out in", "-o and --out-dir"},
      {"--custom 1x100 in", "Custom paper size must between 2mm and 5000mm."},
      {"--custom 100x5001 in",
       "Custom paper size must between 2mm and 5000mm."},
      {"--custom 100 in", "--custom"},
      {"--paper a7 in", "a7"},
      {"--rotate 45 in", "--rotate"},
      {"--tiff-pages middle in", "--tiff-pages"},
      {"--sort up in", "--sort"},
      {"--types jpg,tiff in", "--types"},
      {"--title " + long_text + " in", "255"},
      {"--base-url " + long_text + " in", "255"},
      {"--security rc4-40 in", "Please input the Owner Password!"},
      {"--security rc4-128 --user-password-file pw-a in",
       "Please input the Owner Password!"},
      {"--security rc4-128 --user-password-file pw-a "
       "--owner-password-file pw-a in",
       "The Owner Password you input is same with User Password. For the "
       "sake of security, Please make them different!"},
      {"--security rc4-128 --owner-password-file pw-long in", "128"},
      {"--security rc4-128 --owner-password-file missing in", "missing"},
      {"--owner-password-file pw-b in", "--security"},
      {"--security aes-512 in",
       "--security takes none, rc4-40, rc4-128 or aes-256"},
      {"--security aes-256 in", "Please input the Owner Password!"},
      {"--security aes-256 --user-password-file pw-a "
       "--owner-password-file pw-a in",
       "Please make them different!"},
      {"--security aes-256 --owner-password-file pw-long in", "128"},
      {"--security aes-256 --owner-password-file pw-accent in",
       "aes-256 passwords take printable ASCII characters only"},
      {"--security aes-256 --owner-password-file pw-a "
       "--user-password-file pw-accent in",
       "printable ASCII"},
      // Readers turn typed passwords into PDFDocEncoding for RC4 too.
      {"--security rc4-128 --owner-password-file pw-accent in",
       "rc4-128 passwords take printable ASCII characters only"},
      {"--security rc4-40 --owner-password-file pw-a "
       "--user-password-file pw-accent in",
       "rc4-40 passwords take printable ASCII characters only"},
      // Said without the value, which may be a secret.
      {"--user-password=secret-c in", "unknown option --user-password\n"},
      {"--pdfa 1a in", "--pdfa takes 1b or 2b"},
      {"--pdfa 1b --security aes-256 --owner-password-file pw-a in",
       "--pdfa and --security exclude each other"},
      {"--fly in", "--fly"},
      {"--paper", "needs a value"},
      // Two PDFs of one name in --out-dir, from two folders or one.
      {"--out-dir out in/a.jpg other/a.png",
       "in/a.jpg and other/a.png would both be written to out/a.pdf"},
      {"--out-dir out in", "would both be written to out/a.pdf"},
      {"--out-dir out in/a.jpg in/a.jpg", "would both"},
      {"in/a.jpg in/nothing.jpg", "nothing.jpg"},
      {"--shard 1/2 in/a.jpg in", "not a folder among FILEs: in"},
      {"--all-in-one -o x.pdf in", "not with -o or --out-dir"},
      {"--all-in-one --out-dir out in/a.jpg", "not with -o or --out-dir"},
      {"--all-in-one --shard 1/2 in/a.jpg", "not with --shard"},
      {"--all-in-one --skip-existing in", "not with --all-in-one"},
      {"--all-in-one / in/a.jpg", "/ has no name"},
  };
  // These snapshots catch any file or folder a refused run might create, such as the out folder in
  // the --out-dir cases.
  const Texts before = test::ListDir(dir_.path());
  const Texts in_before = test::ListDir(in_);
  for (const Case& c : cases) {
    test::CommandResult r = Cli(c.args);
    EXPECT_EQ(r.exit_code, 2) << c.args << "\n" << r.err;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << c.args << "\n" << r.err;
    // pw-a, pw-b, pw-accent and the --user-password=secret-c case all contain "secret", so a
    // password or option value echoed into an error would show up here.
    EXPECT_EQ(r.err.find("secret"), std::string::npos) << "never printed";
    EXPECT_EQ(test::ListDir(dir_.path()), before) << c.args;
    EXPECT_EQ(test::ListDir(in_), in_before) << c.args;
  }
}

// A password file that gives no password is refused, never taken as "no
// password": the PDF would open for anyone.
TEST_F(CliTest, PasswordFilesGivingNoPasswordAreRefused) {
  // Each case's file is tried with two security levels and in both roles, 32 runs in all. The
  // other role always gets the good file, so only the case's file can be refused.
  test::WriteTestJpeg(In("a.jpg"), 8, 8);
  test::WriteFile(dir_.File("good"), "secret-good\n");
  test::WriteFile(dir_.File("empty"), "");
  // The real password is on the second line, but only the first line counts, so this file must be
  // refused rather than read from line two.
  test::WriteFile(dir_.File("blank-first"), "\nsecret-second\n");
  // A byte-order mark followed by CR LF leaves an empty first line once both are stripped.
  test::WriteFile(dir_.File("bom-cr"), "\xEF\xBB\xBF\r\nsecret-second\n");
  test::WriteFile(dir_.File("bom-only"), "\xEF\xBB\xBF");
  test::WriteFile(dir_.File("cr-only"), "\r");
  // Opening a folder as a password file must give its own message, not a read error.
  std::filesystem::create_directory(dir_.File("folder"));
  struct Case {
    std::string name;
    std::string file;
    std::string says;
  } cases[] = {
      {"Empty", "empty", "the first line of empty is empty"},
      {"BlankFirstLine", "blank-first", "the first line of blank-first is"},
      {"BomAndCr", "bom-cr", "the first line of bom-cr is empty"},
      {"BomOnly", "bom-only", "the first line of bom-only is empty"},
      {"CrOnly", "cr-only", "the first line of cr-only is empty"},
      {"Folder", "folder", "folder is a folder, not a password file"},
      {"Missing", "missing", "cannot read missing: No such file"},
      // Opens, then fails to read (address 0 of the reader's own memory).
      {"Unreadable", "/proc/self/mem", "cannot read /proc/self/mem: "},
  };
  const Texts in_before = test::ListDir(in_);
  for (const Case& c : cases) {
    // Both an RC4 level and AES-256 are tried, so the empty-password check is shown not to depend
    // on the algorithm.
    for (const char* level : {"rc4-40", "aes-256"}) {
      for (const bool user : {true, false}) {
        SCOPED_TRACE(c.name + " " + level + (user ? " user" : " owner"));
        // The good file fills the other role. Without it, a missing owner password would be
        // reported before the bad file is ever read.
        const std::string files =
            user ? " --owner-password-file good --user-password-file " + c.file
                 : " --user-password-file good --owner-password-file " + c.file;
        test::CommandResult r =
            Cli(std::string("--security ") + level + files + " in");
        EXPECT_EQ(r.exit_code, 2) << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find("secret"), std::string::npos) << "never printed";
        EXPECT_EQ(test::ListDir(in_), in_before);
      }
    }
  }
}

// Two sources whose PDFs would have one name are refused before anything
// is written, in every kind of run: the second PDF would replace the first
// (both reported converted), or --skip-existing would take one image's PDF
// for the other's.
TEST_F(CliTest, SourcesSharingTheirPdfAreRefused) {
  // in/a.jpg and in/a.png both map to in/a.pdf beside their sources.
  test::WriteTestJpeg(In("a.jpg"), 8, 8);
  test::WriteTestPng(In("a.png"), 8, 8);
  std::filesystem::create_directory(dir_.File("dots"));
  test::WriteTestPng(dir_.File("dots/scan.v1.png"), 8, 8);
  test::WriteTestPng(dir_.File("dots/scan.v2.png"), 8, 8);
  // The list gives the PNG first; the refusal message names the sources in list order.
  test::WriteFile(dir_.File("list"), "in/a.png\nin/a.jpg\n");
  // The same two files in the other order, split into shards of three in the cases below.
  test::WriteFile(dir_.File("split"), "in/a.jpg\nin/a.png\n");
  // An unrelated existing PDF; the in_before listing proves it survives every refused run.
  test::WriteFile(In("x.pdf"), "kept");
  const std::string both = "in/a.jpg and in/a.png would both be written to ";
  struct Case {
    std::string name, args, says;
  } cases[] = {
      {"FilesBesideSource", "in/a.jpg in/a.png", both + "in/a.pdf"},
      {"Overwrite", "--overwrite in/a.jpg in/a.png", both + "in/a.pdf"},
      {"SkipExisting", "--skip-existing in/a.jpg in/a.png", both + "in/a.pdf"},
      {"Folder", "in", both + "in/a.pdf"},
      {"FolderOverwrite", "--overwrite in", both + "in/a.pdf"},
      {"DottedNames", "dots",
       "dots/scan.v1.png and dots/scan.v2.png would both be written to "
       "dots/scan.pdf"},
      {"OneFileTwoSpellings", "in/a.jpg ./in/../in/a.jpg",
       "in/a.jpg and ./in/../in/a.jpg would both be written to"},
      {"List", "--from-file list",
       "in/a.png and in/a.jpg would both be written to in/a.pdf"},
      {"Shard1", "--from-file split --shard 1/3", both + "in/a.pdf"},
      {"Shard2", "--from-file split --shard 2/3", both + "in/a.pdf"},
      {"Shard3", "--from-file split --shard 3/3", both + "in/a.pdf"},
      {"OutDir", "--out-dir out dots/scan.v1.png in/a.png in/a.jpg",
       "in/a.png and in/a.jpg would both be written to out/a.pdf"},
  };
  // The two names fall in different shards of three, so no shard alone
  // sees the clash: the whole list must be looked at.
  ASSERT_TRUE(cli::InShard("in/a.jpg", {2, 3}));
  // With a.jpg in shard 2 and a.png in shard 1, the Shard3 case holds neither file, yet it is
  // still refused. This shows the clash check looks at the whole list before sharding.
  ASSERT_TRUE(cli::InShard("in/a.png", {1, 3}));
  const Texts before = test::ListDir(dir_.path());
  const Texts in_before = test::ListDir(in_);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::CommandResult r = Cli(c.args);
    EXPECT_EQ(r.exit_code, 2) << r.err;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    EXPECT_EQ(test::ListDir(dir_.path()), before);
    EXPECT_EQ(test::ListDir(in_), in_before);
    // The dotted names lose everything from their first dot, so both would become dots/scan.pdf.
    // No PDF may appear among them.
    EXPECT_EQ(test::ListDir(dir_.File("dots")),
              (Texts{"scan.v1.png", "scan.v2.png"}));
  }
  // One PDF for all, or only one of the two types: no clash.
  struct Fine {
    std::string name, args, made;
  } fine[] = {
      {"AllToOne", "-o all.pdf in/a.jpg in/a.png", "all.pdf"},
      {"OneType", "--types png in", "in/a.pdf"},
  };
  // The counter-examples: a single -o target, or --types png leaving only a.png in the folder.
  for (const Fine& c : fine) {
    SCOPED_TRACE(c.name);
    // --overwrite lets each run replace a target without a question.
    test::CommandResult r = Cli("--overwrite " + c.args);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_TRUE(test::FileExists(dir_.File(c.made)));
  }
}

TEST_F(CliTest, HelpAndVersion) {
  // --help exits 0 and prints its usage on standard output.
  test::CommandResult help = Cli("--help");
  EXPECT_EQ(help.exit_code, 0);
  EXPECT_NE(help.out.find("Usage: quillbay"), std::string::npos);
  // The README shows the help as it is.
  const std::string readme = test::ReadFile(QB_SOURCE_DIR "/README.md");
  // The README's help block starts right after this heading and its opening fence, and ends at the
  // next fence. It must equal the help output byte for byte.
  const std::string opening = "## Console front end\n\n```\n";
  const size_t start = readme.find(opening);
  ASSERT_NE(start, std::string::npos);
  const size_t from = start + opening.size();
  EXPECT_EQ(readme.substr(from, readme.find("```", from) - from), help.out);
  test::CommandResult version = Cli("--version");
  EXPECT_EQ(version.exit_code, 0);
  // The version line is the program name, the QB_VERSION build macro and a newline.
  EXPECT_EQ(version.out, std::string("quillbay ") + QB_VERSION + "\n");
}

// Quiet runs in a batch say nothing when all is well, but still refuse.
TEST_F(CliTest, QuietSaysOnlyWhatWentWrong) {
  // A good run with --quiet must leave standard error completely empty.
  test::WriteTestPng(In("a.png"), 8, 8);
  test::CommandResult r = Cli("--quiet in");
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.err, "");
  // A file with a PNG name that does not decode makes the next run fail. --overwrite is needed
  // because a.pdf exists from the first run.
  test::WriteFile(In("b.png"), "not a png");
  r = Cli("--quiet --overwrite in");
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_NE(r.err.find("b.png"), std::string::npos) << r.err;
}

TEST_F(CliTest, FolderOneToOne) {
  // For a folder run, each image gets its own PDF beside it, named from the image.
  test::WriteTestJpeg(In("b.jpg"), 60, 40);
  test::WriteTestPng(In("A.png"), 30, 20);
  test::WriteFile(In("notes.txt"), "x");
  test::WriteTestPng(In(".hidden.png"), 8, 8);
  // A folder whose name ends in .png must not be taken as an image.
  std::filesystem::create_directory(In("sub.png"));
  test::CommandResult r = Cli("in");
  EXPECT_EQ(r.exit_code, 0) << r.err;
  // The message counts one file left out, although notes.txt, .hidden.png and sub.png are all
  // present. Only notes.txt is an ordinary non-image file.
  EXPECT_NE(r.err.find("1 other files left out"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("Building Information: Building Finished!"),
            std::string::npos);
  // With no paper option, a page takes the image's pixel size in points: 60 by 40 pixels gives a
  // 60 by 40 page.
  EXPECT_EQ(ExaminePdf(In("b.pdf")).pages, (Sizes{{60, 40}}));
  EXPECT_EQ(ExaminePdf(In("A.pdf")).pages, (Sizes{{30, 20}}));
  EXPECT_FALSE(test::FileExists(In(".hidden.pdf")));
  EXPECT_FALSE(test::FileExists(In("notes.pdf")));
}

TEST_F(CliTest, OutDirAndPageSettings) {
  // One 600 by 400 image is rebuilt under each page setting into out/p.pdf.
  test::WriteTestPng(In("p.png"), 600, 400);
  std::filesystem::create_directory(dir_.File("out"));
  struct Case {
    std::string args;
    Sizes sizes;
  } cases[] = {
      {"", {{600, 400}}},
      {"--rotate 90", {{400, 600}}},
      {"--paper A4", {{595, 842}}},
      {"--paper letter --rotate 270", {{612, 792}}},
      {"--custom 100x200", {{283.02, 566.04}}},
      // 2.8302 points per millimetre, handed on in single precision.
      {"--custom 210x297", {{594.342, 840.569}}},  // as pdfinfo rounds
      {"--custom 5000x5000", {{14151, 14151}}},
  };
  for (const Case& c : cases) {
    // --overwrite is needed because each case replaces out/p.pdf from the case before.
    test::CommandResult r = Cli("--overwrite --out-dir out " + c.args + " in");
    EXPECT_EQ(r.exit_code, 0) << r.err;
    // Custom sizes are millimetres times 2.8302. For example, 100 gives 283.02, 210 gives 594.342,
    // 297 gives 840.5694 (shown as 840.569), and 5000 gives 14151.
    EXPECT_EQ(ExaminePdf(dir_.File("out/p.pdf")).pages, c.sizes) << c.args;
  }
  // With --out-dir, nothing may be written beside the source.
  EXPECT_FALSE(test::FileExists(In("p.pdf")));
}

TEST_F(CliTest, FilesFromSeveralFolders) {
  namespace fs = std::filesystem;
  // Sources from two folders, one nested, check where each PDF lands and in which order -o joins
  // pages.
  fs::create_directories(dir_.File("scans/old"));
  fs::create_directory(dir_.File("photos"));
  test::WriteTestTiff(dir_.File("scans/s.tif"), {{50, 10}, {70, 10}});
  test::WriteTestJpeg(dir_.File("scans/old/o.jpg"), 60, 40);
  test::WriteTestPng(dir_.File("photos/p.png"), 30, 20);
  const std::string files = "photos/p.png scans/s.tif scans/old/o.jpg";
  struct Case {
    std::string args;
    std::vector<std::pair<std::string, Sizes>> pdfs;
  } cases[] = {
      {files,
       {{"photos/p.pdf", {{30, 20}}},
        {"scans/s.pdf", {{50, 10}, {70, 10}}},
        {"scans/old/o.pdf", {{60, 40}}}}},
      {"--out-dir out " + files,
       {{"out/p.pdf", {{30, 20}}},
        {"out/s.pdf", {{50, 10}, {70, 10}}},
        {"out/o.pdf", {{60, 40}}}}},
      {"-o all.pdf " + files,
       {{"all.pdf", {{30, 20}, {50, 10}, {70, 10}, {60, 40}}}}},
      {"-o all.pdf scans/old/o.jpg photos/p.png scans/s.tif",
       {{"all.pdf", {{60, 40}, {30, 20}, {50, 10}, {70, 10}}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    // Each case's PDFs are removed after checking, so --overwrite only guards against files the
    // case itself left.
    test::CommandResult r = Cli("--overwrite " + c.args);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    for (const auto& [pdf, sizes] : c.pdfs) {
      EXPECT_EQ(ExaminePdf(dir_.File(pdf)).pages, sizes) << pdf;
      fs::remove(dir_.File(pdf));
    }
  }
}

// What the Explorer's Send To entries run: files and folders in the order
// given, each PDF beside its image or one PDF beside the first source.
TEST_F(CliTest, AllInOneAndFoldersAmongFiles) {
  namespace fs = std::filesystem;
  // With --all-in-one, the single PDF goes beside the first source. A file's name ends at its
  // first dot, while a folder keeps its whole name.
  fs::create_directories(dir_.File("scans/old"));
  fs::create_directory(dir_.File("album.v2"));
  test::WriteTestTiff(dir_.File("scans/s.tif"), {{50, 10}, {70, 10}});
  test::WriteTestJpeg(dir_.File("scans/old/o.jpg"), 60, 40);
  // scan.01.png shows the first-dot rule: it yields scan.pdf.
  test::WriteTestPng(dir_.File("scan.01.png"), 30, 20);
  test::WriteTestPng(dir_.File("album.v2/b.png"), 16, 10);
  // Inside album.v2, a.jpg (17 wide) comes before b.png (16 wide) in ascending order; --sort desc
  // reverses them.
  test::WriteTestJpeg(dir_.File("album.v2/a.jpg"), 17, 10);
  test::WriteFile(dir_.File("album.v2/notes.txt"), "x");
  struct Case {
    std::string args;
    std::vector<std::pair<std::string, Sizes>> pdfs;
  } cases[] = {
      {"--all-in-one scans/old/o.jpg scan.01.png scans/s.tif",
       {{"scans/old/o.pdf", {{60, 40}, {30, 20}, {50, 10}, {70, 10}}}}},
      {"--all-in-one scan.01.png album.v2 scans/old/o.jpg",
       {{"scan.pdf", {{30, 20}, {17, 10}, {16, 10}, {60, 40}}}}},
      // A folder gives its whole name, dots and all.
      {"--all-in-one " + dir_.File("album.v2/") + " scan.01.png",
       {{"album.v2.pdf", {{17, 10}, {16, 10}, {30, 20}}}}},
      {"--sort desc -- scans/s.tif album.v2",
       {{"scans/s.pdf", {{50, 10}, {70, 10}}},
        {"album.v2/b.pdf", {{16, 10}}},
        {"album.v2/a.pdf", {{17, 10}}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    // Once the expected PDFs are removed, the listing must match this snapshot, so a run may add
    // no other file.
    const Texts before = test::ListDir(dir_.path());
    test::CommandResult r = Cli(c.args);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    for (const auto& [pdf, sizes] : c.pdfs) {
      EXPECT_EQ(ExaminePdf(dir_.File(pdf)).pages, sizes) << pdf;
      fs::remove(dir_.File(pdf));
    }
    EXPECT_EQ(test::ListDir(dir_.path()), before);
  }
  // The folder given as a source must gain nothing and lose nothing.
  EXPECT_EQ(test::ListDir(dir_.File("album.v2")),
            (Texts{"a.jpg", "b.png", "notes.txt"}));
}

TEST_F(CliTest, OutDirMadeWithItsParents) {
  // --out-dir must create missing parent folders. It fails when any part of the path is an
  // existing file.
  test::WriteTestPng(In("p.png"), 6, 4);
  test::WriteTestJpeg(In("q.jpg"), 8, 8);
  // plain is an ordinary file, so neither plain nor plain/sub can become a folder.
  test::WriteFile(dir_.File("plain"), "a file");
  struct Case {
    std::string folder;
    bool made;
  } cases[] = {
      {"new", true},           {"new/sub/deeper", true},
      {"new/", true},  // exists by now
      {"plain", false},        {"plain/sub", false},
      {"in/p.png/sub", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.folder);
    const Texts before = test::ListDir(dir_.path());
    const Texts in_before = test::ListDir(in_);
    // --overwrite lets the repeated new/ case replace the PDFs made by the first new case.
    test::CommandResult r = Cli("--overwrite --out-dir " + c.folder + " in");
    if (c.made) {
      EXPECT_EQ(r.exit_code, 0) << r.err;
      EXPECT_EQ(ExaminePdf(dir_.File(c.folder + "/p.pdf")).pages,
                (Sizes{{6, 4}}));
      EXPECT_EQ(ExaminePdf(dir_.File(c.folder + "/q.pdf")).pages,
                (Sizes{{8, 8}}));
    } else {
      EXPECT_EQ(r.exit_code, 1);
      // rfind with position 0 matches only at the start, so the error must begin with this prefix.
      // The next check allows exactly one line.
      EXPECT_EQ(r.err.rfind(
                    "quillbay: cannot create the folder " + c.folder + ": ", 0),
                0u)
          << r.err;
      EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
      EXPECT_EQ(test::ListDir(dir_.path()), before);
    }
    EXPECT_EQ(test::ListDir(in_), in_before);
  }
  // A failed attempt to use the file as a folder must not touch its contents.
  EXPECT_EQ(test::ReadFile(dir_.File("plain")), "a file");
}

TEST_F(CliTest, AllToOneInGivenOrderWithDamagedImage) {
  // A damaged image among the sources keeps its place as an empty 595 by 842 page when
  // --keep-going answers Yes.
  test::WriteTestJpeg(In("a.jpg"), 60, 40);
  test::WriteTestTiff(In("b.tif"), {{50, 10}, {70, 10}});
  test::WriteTestPng(In("c.png"), 30, 20);
  test::WriteDamagedImage(In("d.gif"));
  std::filesystem::create_directory(dir_.File("out"));
  // The target is spelled with an upper-case .PDF, yet the check below reads out/album.pdf.
  test::CommandResult r =
      Cli("--keep-going -o out/album.PDF in/c.png in/d.gif in/a.jpg in/b.tif");
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_NE(r.err.find("Load Image File: Load file: d.gif failed!\nDo you "
                       "want to continue?\nYes"),
            std::string::npos)
      << r.err;
  // clean means the PDF passes ExaminePdf's check of its structure.
  test::PdfFacts facts = ExaminePdf(dir_.File("out/album.pdf"));
  EXPECT_TRUE(facts.clean);
  // Pages follow the argument order: c.png, the empty page for d.gif, a.jpg, then both TIFF pages.
  EXPECT_EQ(facts.pages,
            (Sizes{{30, 20}, {595, 842}, {60, 40}, {50, 10}, {70, 10}}));

  // A TIFF of which no page loads keeps its place with an empty page.
  test::WriteDamagedImage(In("t.tif"));
  // "-o out/album" gets .pdf appended and names the same file, hence --overwrite.
  r = Cli("--keep-going --overwrite -o out/album in/a.jpg in/t.tif in/c.png");
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_NE(r.err.find("Load Image File: Load file: t.tif failed!\nDo you "
                       "want to continue?\nYes"),
            std::string::npos)
      << r.err;
  // A TIFF with no loadable page is reported as a load failure, never as a build error.
  EXPECT_EQ(r.err.find("Build Error"), std::string::npos) << r.err;
  EXPECT_EQ(ExaminePdf(dir_.File("out/album.pdf")).pages,
            (Sizes{{60, 40}, {595, 842}, {30, 20}}));

  // Without --keep-going the build stops at the damaged image, which keeps
  // its empty page; "-o out/album" names the same file.
  r = Cli("--overwrite -o out/album in/c.png in/d.gif in/a.jpg");
  // Without --keep-going, the question is answered No and the run exits 1. The PDF still holds the
  // pages up to and including the damaged one's empty page.
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_NE(r.err.find("continue?\nNo"), std::string::npos) << r.err;
  EXPECT_EQ(ExaminePdf(dir_.File("out/album.pdf")).pages,
            (Sizes{{30, 20}, {595, 842}}));
}

TEST_F(CliTest, FolderAllToOneFollowsTypesAndSort) {
  // The widths come from the first letter: 'a' is 97, so 10 + 7 = 17; 'B' is 66, giving 16; 'c' is
  // 99, giving 19.
  for (const char* name : {"a.png", "B.png", "c.png"})
    test::WriteTestPng(In(name), 10 + name[0] % 10, 10);
  test::WriteTestJpeg(In("d.jpg"), 9, 9);
  // Descending gives c, B, a, so the order ignores letter case; a raw byte order would put B after
  // a. d.jpg is left out by --types png.
  test::CommandResult r = Cli("--types png --sort desc -o in/all in");
  EXPECT_EQ(r.exit_code, 0) << r.err;
  // c is 19 wide, B 16, a 17.
  EXPECT_EQ(ExaminePdf(In("all.pdf")).pages,
            (Sizes{{19, 10}, {16, 10}, {17, 10}}));
}

TEST_F(CliTest, ExistingTargetKeptWhenCancelledOrFailed) {
  // Existing PDFs beside both sources must survive a cancelled question and a run that fails.
  test::WriteTestJpeg(In("a.jpg"), 8, 8);
  test::WriteDamagedImage(In("t.tif"));
  test::WriteFile(In("a.pdf"), "precious a");
  test::WriteFile(In("t.pdf"), "precious t");
  const Texts before = test::ListDir(in_);

  // With no terminal on standard input, the overwrite question is answered Cancel and nothing is
  // written.
  test::CommandResult r = Cli("in/a.jpg");
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_NE(r.err.find("Build Info: a.pdf already exist, Overwrite it?\n"
                       "Cancel"),
            std::string::npos)
      << r.err;
  EXPECT_EQ(test::ReadFile(In("a.pdf")), "precious a");

  // A TIFF with no readable page is a load failure: its empty page.
  r = Cli("--overwrite in/t.tif");
  // With --overwrite, the damaged TIFF still replaces t.pdf with one empty page, and the run exits
  // 1.
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.err, "Load Image File: Load file: t.tif failed!\n") << r.err;
  EXPECT_EQ(ExaminePdf(In("t.pdf")).pages, (Sizes{{595, 842}}));
  // The listing must equal the one taken before the runs, so no temporary file may remain beside
  // the targets.
  EXPECT_EQ(test::ListDir(in_), before) << "no temporary file left";

  // "-o in/a" names the existing in/a.pdf, so without --overwrite the question cancels again.
  r = Cli("-o in/a in/a.jpg");
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(test::ReadFile(In("a.pdf")), "precious a");

  r = Cli("--overwrite in/a.jpg");
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(ExaminePdf(In("a.pdf")).pages, (Sizes{{8, 8}}));
}

TEST_F(CliTest, TerminalQuestionsAskForNewName) {
  // script gives the program a real terminal, so its questions are asked and answered from the
  // input below.
  if (!test::HaveTool("script")) GTEST_SKIP() << "needs script for a terminal";
  test::WriteTestJpeg(In("a.jpg"), 8, 8);
  test::WriteFile(In("a.pdf"), "precious a");
  test::WriteFile(In("b.pdf"), "old b");
  // No, cancel the name, No again, a name whose ".pdf" form exists, Yes.
  test::CommandResult r = test::RunCommand(
      "cd " + ShellQuote(dir_.path()) + " && script -qec " +
          ShellQuote(ShellQuote(QB_CLI_PATH) + " --quiet in/a.jpg") +
          " /dev/null",
      "n\n\nn\nin/b.txt\ny\n");
  // Under script, the program's output and questions come back on standard output.
  EXPECT_EQ(r.exit_code, 0) << r.out;
  // This question shows the typed name in/b.txt was turned into b.pdf before its existence was
  // checked.
  EXPECT_NE(r.out.find("Build Info: b.pdf already exist, Overwrite it?"),
            std::string::npos)
      << r.out;
  EXPECT_EQ(test::ReadFile(In("a.pdf")), "precious a");
  EXPECT_EQ(ExaminePdf(In("b.pdf")).pages, (Sizes{{8, 8}}));
}

TEST_F(CliTest, EncryptedDocument) {
  test::WriteTestJpeg(In("a.jpg"), 8, 8);
  // The byte-order mark Notepad writes is no part of the password.
  test::WriteFile(dir_.File("user"), "\xEF\xBB\xBFopen sesame\n");
  // No trailing newline here, so the password is the whole file.
  test::WriteFile(dir_.File("owner"), "owner word");
  struct Case {
    const char* level;
    const char* algorithm;
  } cases[] = {{"rc4-128", "RC4"}, {"aes-256", "AES-256"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.level);
    // Both RC4-128 and AES-256 runs must also honour --no-print and store the title in the
    // information.
    test::CommandResult r =
        Cli(std::string("--overwrite --security ") + c.level +
            " --user-password-file user --owner-password-file "
            "owner --no-print --title Trip --page-mode thumbnails in");
    EXPECT_EQ(r.exit_code, 0) << r.err;
    // The user password must never be echoed.
    EXPECT_EQ(r.err.find("sesame"), std::string::npos);
    // Without the password the PDF does not check clean; with the user password it does.
    EXPECT_FALSE(ExaminePdf(In("a.pdf")).clean);
    test::PdfFacts facts = ExaminePdf(In("a.pdf"), "open sesame");
    EXPECT_TRUE(facts.clean);
    EXPECT_EQ(facts.Info("Title"), "Trip");
    EXPECT_NE(facts.Info("Encrypted").find("print:no"), std::string::npos)
        << facts.info;
    EXPECT_NE(facts.Info("Encrypted").find(c.algorithm), std::string::npos)
        << facts.info;
  }
}

// Names from the disk cannot drive the terminal: their control characters
// (C0, DEL, C1 as UTF-8 writes it) are printed as '?'.
TEST_F(CliTest, ControlCharactersInNamesArePrintedAsQuestionMarks) {
  // The junk content makes the load fail, so the name is printed. ESC becomes one '?'. BEL, DEL,
  // the two-byte C1 character and CR together become four.
  test::WriteFile(In("bad\x1b]0;owned\x07\x7f\xc2\x9b\rX.jpg"), "junk");
  // Bytes outside ASCII that are not control characters pass through, so this name still converts.
  test::WriteTestJpeg(In("caf\xc3\xa9.jpg"), 8, 8);
  test::CommandResult r = Cli("in");
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_NE(r.err.find("Load file: bad?]0;owned????X.jpg failed!"),
            std::string::npos)
      << r.err;
  // None of the raw control bytes may reach standard error.
  for (const char* control : {"\x1b", "\x07", "\x7f", "\xc2\x9b", "\r"})
    EXPECT_EQ(r.err.find(control), std::string::npos) << r.err;
  EXPECT_TRUE(test::FileExists(In("caf\xc3\xa9.pdf")));
}

TEST_F(CliTest, UnsupportedFileQuestion) {
  test::WriteTestJpeg(In("a.jpg"), 8, 8);
  test::WriteFile(In("notes.txt"), "x");
  // A non-image file named directly raises a question. Answered No, it stops the run before a.jpg
  // is converted.
  test::CommandResult r = Cli("in/notes.txt in/a.jpg");
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_NE(r.err.find("One to one build: Current File: \"notes.txt\" is "
                       "unsurpported.\nDo you want to continue?\nNo"),
            std::string::npos)
      << r.err;
  EXPECT_FALSE(test::FileExists(In("a.pdf")));
  // --keep-going answers Yes, so a.jpg is converted and the run exits 0.
  r = Cli("--keep-going in/notes.txt in/a.jpg");
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_TRUE(test::FileExists(In("a.pdf")));
}

}  // namespace
}  // namespace qb
