// The console front end as Windows runs it: backslash paths, the program
// started as its own process, console control events.
#ifdef _WIN32
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/listing.h"
#include "ocr/recognizer.h"
#include "support/engine_fixtures.h"
#include "support/fixtures_bmp_tiff.h"
#include "support/pdf_json.h"
#include "support/test_support.h"
#include "support/wide_text_win.h"

namespace qb {
namespace {

using test::CliPath;
using test::Wide;

std::vector<std::string> ListDirUtf8(const std::string& folder) {
  std::vector<std::string> names;
  WIN32_FIND_DATAW found;
  HANDLE find = FindFirstFileW((Wide(folder) + L"\\*").c_str(), &found);
  if (find == INVALID_HANDLE_VALUE) return names;
  do {
    const std::wstring name = found.cFileName;
    if (name == L"." || name == L"..") continue;
    char utf8[3 * MAX_PATH] = {};
    WideCharToMultiByte(CP_UTF8, 0, name.c_str(), -1, utf8, sizeof(utf8),
                        nullptr, nullptr);
    names.push_back(utf8);
  } while (FindNextFileW(find, &found));
  FindClose(find);
  std::sort(names.begin(), names.end());
  return names;
}

// Runs the program with the arguments (UTF-8), standard input the NUL device
// (which is no terminal, whatever the C library's isatty says) or `in_file`;
// standard error into `err_file` when one is named.
DWORD RunCli(const std::string& args, const std::string& err_file = "",
             const std::string& in_file = "") {
  std::wstring cmd = Wide("\"" + CliPath() + "\" --quiet " + args);
  SECURITY_ATTRIBUTES inherit{sizeof(inherit), nullptr, TRUE};
  HANDLE nul = CreateFileA("NUL", GENERIC_READ | GENERIC_WRITE, 0, &inherit,
                           OPEN_EXISTING, 0, nullptr);
  HANDLE err = err_file.empty()
                   ? nul
                   : CreateFileA(err_file.c_str(), GENERIC_WRITE, 0, &inherit,
                                 CREATE_ALWAYS, 0, nullptr);
  STARTUPINFOW si{};
  si.cb = sizeof(si);
  si.dwFlags = STARTF_USESTDHANDLES;
  HANDLE in = in_file.empty()
                  ? nul
                  : CreateFileA(in_file.c_str(), GENERIC_READ, FILE_SHARE_READ,
                                &inherit, OPEN_EXISTING, 0, nullptr);
  si.hStdInput = in;
  si.hStdOutput = nul;
  si.hStdError = err;
  PROCESS_INFORMATION pi{};
  BOOL started = CreateProcessW(nullptr, cmd.data(), nullptr, nullptr, TRUE,
                                err_file.empty() ? CREATE_NO_WINDOW : 0,
                                nullptr, nullptr, &si, &pi);
  CloseHandle(nul);
  if (err != nul) CloseHandle(err);
  if (in != nul) CloseHandle(in);
  if (!started) return 98;
  WaitForSingleObject(pi.hProcess, 120000);
  DWORD code = 97;
  GetExitCodeProcess(pi.hProcess, &code);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  return code;
}

std::string Quote(const std::string& s) { return "\"" + s + "\""; }

bool AnyNameStartsWith(const std::string& folder, const std::string& prefix) {
  for (const std::string& name : test::ListDir(folder))
    if (name.rfind(prefix, 0) == 0) return true;
  return false;
}

TEST(CliWindows, ConvertsAFolderBesideItsImagesAndIntoOneFile) {
  test::TempDir dir;
  const std::string in = dir.File("in.folder");
  CreateDirectoryA(in.c_str(), nullptr);
  test::WriteTestPng(in + "\\scan.01.png", 30, 20);
  test::WriteTestJpeg(in + "\\photo.jpg", 16, 16);
  test::WriteTestTiff(in + "\\pages.tif", {{10, 10}, {20, 20}});
  test::WriteFile(in + "\\notes.txt", "not an image");

  EXPECT_EQ(RunCli(Quote(in)), 0u);
  // A dot in the folder's name is no extension; the name ends at its first.
  for (const char* pdf : {"scan.pdf", "photo.pdf", "pages.pdf"})
    EXPECT_TRUE(test::FileExists(in + "\\" + pdf)) << pdf;
  EXPECT_FALSE(test::FileExists(in + "\\notes.pdf"));

  const std::string album = dir.File("album.pdf");
  EXPECT_EQ(RunCli("-o " + Quote(dir.File("album")) + " " + Quote(in)), 0u);
  const std::string bytes = test::ReadFile(album);
  EXPECT_EQ(bytes.substr(0, 8), "%PDF-1.4");
  // jpg, png and a two-page tif: four pages.
  size_t pages = 0;
  for (size_t at = bytes.find("/Type /Page "); at != std::string::npos;
       at = bytes.find("/Type /Page ", at + 1))
    ++pages;
  EXPECT_EQ(pages, 4u);
}

// Files from two folders: each PDF beside its own image, --out-dir made
// with its parents, and two images of one PDF name refused.
TEST(CliWindows, FilesFromSeveralFolders) {
  test::TempDir dir;
  const std::string scans = dir.File("scans"), photos = dir.File("photos");
  CreateDirectoryA(scans.c_str(), nullptr);
  CreateDirectoryA(photos.c_str(), nullptr);
  test::WriteTestTiff(scans + "\\s.tif", {{10, 10}});
  test::WriteTestJpeg(photos + "\\p.jpg", 8, 8);
  test::WriteTestPng(photos + "\\s.png", 8, 8);
  const std::string files =
      Quote(scans + "\\s.tif") + " " + Quote(photos + "\\p.jpg");

  EXPECT_EQ(RunCli(files), 0u);
  EXPECT_TRUE(test::FileExists(scans + "\\s.pdf"));
  EXPECT_TRUE(test::FileExists(photos + "\\p.pdf"));
  const std::string out = dir.File("out\\deeper");
  EXPECT_EQ(RunCli("--out-dir " + Quote(out) + " " + files), 0u);
  EXPECT_EQ(test::ListDir(out), (std::vector<std::string>{"p.pdf", "s.pdf"}));
  // S.PDF and s.pdf are one file on Windows.
  const std::string clash = dir.File("clash");
  EXPECT_EQ(RunCli("--out-dir " + Quote(clash) + " " + files + " " +
                   Quote(photos + "\\S.png")),
            2u);
  EXPECT_FALSE(test::FileExists(clash));
  // Beside the sources too, whatever the case of the names.
  test::WriteTestJpeg(photos + "\\S.jpg", 8, 8);
  EXPECT_EQ(RunCli(Quote(photos + "\\s.png") + " " + Quote(photos + "\\S.jpg")),
            2u);
  EXPECT_FALSE(test::FileExists(photos + "\\s.pdf"));
}

TEST(CliWindows, UsageErrorsAndCancelledOverwrite) {
  test::TempDir dir;
  EXPECT_EQ(RunCli(Quote(dir.File("missing.jpg"))), 2u);
  EXPECT_EQ(RunCli(""), 2u);

  const std::string image = dir.File("a.jpg");
  test::WriteTestJpeg(image, 8, 8);
  test::WriteFile(dir.File("a.pdf"), "keep me");
  // Not on a terminal the overwrite question is answered Cancel.
  EXPECT_EQ(RunCli(Quote(image)), 1u);
  EXPECT_EQ(test::ReadFile(dir.File("a.pdf")), "keep me");
  EXPECT_EQ(test::ListDir(dir.path()),
            (std::vector<std::string>{"a.jpg", "a.pdf"}));

  // Targets Windows would misread are usage errors, said with the reason.
  test::TempDir logs;
  const std::string err = logs.File("err.txt");
  const struct {
    const char* args;
    const char* says;
  } refused[] = {
      {"-o C:x.pdf", "C:x.pdf is relative to the current folder of drive C:"},
      {"-o nul.pdf", "nul.pdf is a device name on Windows"},
      {"--out-dir D:out", "D:out is relative to the current folder of drive"},
  };
  for (const auto& c : refused) {
    EXPECT_EQ(RunCli(std::string(c.args) + " " + Quote(image), err), 2u)
        << c.args;
    EXPECT_NE(test::ReadFile(err).find(c.says), std::string::npos)
        << test::ReadFile(err);
  }
  EXPECT_EQ(test::ListDir(dir.path()),
            (std::vector<std::string>{"a.jpg", "a.pdf"}));
}

// A list read as bytes from a file and from standard input: CR LF lines,
// NUL-separated names, a name outside ASCII. The program reads the list in
// its own code page, UTF-8 under its manifest, while this test runs in the
// ANSI one; the report gives the name in UTF-8.
TEST(CliWindows, ListsAndTheirReport) {
  ASSERT_EQ(GetACP(), 1252u);
  test::TempDir dir;
  struct Image {
    std::string name, utf8;
    bool jpeg;
  } images[] = {{"a b.png", "a b.png", false},
                {"caf\xE9.jpg", "caf\xC3\xA9.jpg", true},
                {"-d.png", "-d.png", false}};
  std::string lines, nuls;
  for (const Image& image : images) {
    if (image.jpeg)
      test::WriteTestJpeg(dir.File(image.name), 8, 8);
    else
      test::WriteTestPng(dir.File(image.name), 8, 8);
    lines += dir.File(image.utf8) + "\r\n";
    nuls += dir.File(image.utf8) + '\0';
  }
  test::WriteFile(dir.File("list.txt"), lines);
  test::WriteFile(dir.File("list.nul"), nuls);
  struct Case {
    std::string args, in_file;
  } cases[] = {
      {"--from-file " + Quote(dir.File("list.txt")), ""},
      {"--from-file -", dir.File("list.txt")},
      {"-0 --from-file -", dir.File("list.nul")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    const std::string out = dir.File("out"), report = dir.File("r.jsonl");
    EXPECT_EQ(RunCli("--out-dir " + Quote(out) + " --report " + Quote(report) +
                         " " + c.args,
                     "", c.in_file),
              0u);
    EXPECT_EQ(test::ListDir(out),
              (std::vector<std::string>{"-d.pdf", "a b.pdf", "caf\xE9.pdf"}));
    std::vector<std::string> sources;
    std::string text = test::ReadFile(report);
    for (size_t start = 0, end;
         (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
      test::Json line;
      ASSERT_TRUE(test::ParseJson(text.substr(start, end - start), line));
      EXPECT_EQ(line["status"].text, "converted");
      sources.push_back(line["source"].text);
    }
    EXPECT_EQ(sources, (std::vector<std::string>{dir.File("a b.png"),
                                                 dir.File("caf\xC3\xA9.jpg"),
                                                 dir.File("-d.png")}));
    for (const std::string& name : test::ListDir(out))
      DeleteFileA((out + "\\" + name).c_str());
    DeleteFileA(report.c_str());
  }
}

// Jobs sharing one report: three processes append 1,000 lines each at
// once, and every line arrives whole.
TEST(CliWindows, JobsShareOneReport) {
  test::TempDir dir;
  const std::string out = dir.File("out");
  CreateDirectoryA(out.c_str(), nullptr);
  test::WriteTestJpeg(dir.File("a.jpg"), 8, 8);
  const std::string jpeg = test::ReadFile(dir.File("a.jpg"));
  for (int job = 0; job < 3; ++job) {
    std::string list;
    for (int i = 0; i < 1000; ++i) {
      const std::string name =
          "j" + std::to_string(job) + "-" + std::to_string(i);
      // Each PDF exists, so every image is a quick "skipped" line.
      test::WriteFile(dir.File(name + ".jpg"), jpeg);
      test::WriteFile(out + "\\" + name + ".pdf", "kept");
      list += dir.File(name + ".jpg") + "\r\n";
    }
    test::WriteFile(dir.File("list" + std::to_string(job) + ".txt"), list);
  }
  const std::string report = dir.File("r.jsonl");
  std::vector<PROCESS_INFORMATION> jobs;
  for (int job = 0; job < 3; ++job) {
    std::wstring cmd =
        Wide("\"" + CliPath() + "\" --quiet --skip-existing --out-dir " +
             Quote(out) + " --report " + Quote(report) + " --from-file " +
             Quote(dir.File("list" + std::to_string(job) + ".txt")));
    STARTUPINFOW si{};
    si.cb = sizeof(si);
    PROCESS_INFORMATION pi{};
    ASSERT_TRUE(CreateProcessW(nullptr, cmd.data(), nullptr, nullptr, FALSE,
                               CREATE_NO_WINDOW, nullptr, nullptr, &si, &pi));
    CloseHandle(pi.hThread);
    jobs.push_back(pi);
  }
  for (const PROCESS_INFORMATION& pi : jobs) {
    EXPECT_EQ(WaitForSingleObject(pi.hProcess, 300000), WAIT_OBJECT_0);
    DWORD code = 97;
    GetExitCodeProcess(pi.hProcess, &code);
    EXPECT_EQ(code, 0u);
    CloseHandle(pi.hProcess);
  }
  const std::string text = test::ReadFile(report);
  int skipped = 0, bad = 0;
  std::vector<std::string> sources;
  for (size_t start = 0, end;
       (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
    test::Json line;
    if (!test::ParseJson(text.substr(start, end - start), line) ||
        line["status"].text != "skipped") {
      ++bad;
      continue;
    }
    ++skipped;
    sources.push_back(line["source"].text);
  }
  EXPECT_EQ(skipped, 3000);
  EXPECT_EQ(bad, 0);
  std::sort(sources.begin(), sources.end());
  EXPECT_EQ(std::unique(sources.begin(), sources.end()), sources.end());
}

// The program's manifest makes its code page UTF-8, so names from any
// script are listed, taken as arguments, written and printed; redirected,
// its messages are UTF-8 bytes.
TEST(CliWindows, NamesFromAnyScript) {
  test::TempDir dir;
  const std::string in = dir.File("in");
  CreateDirectoryA(in.c_str(), nullptr);
  const char* kNames[] = {u8"\u6587\u4ef6", u8"\u0391\u03b8\u03ae\u03bd\u03b1",
                          u8"caf\u00e9"};
  test::WriteTestJpeg(in + "\\1.jpg", 16, 16);
  test::WriteTestPng(in + "\\2.png", 12, 8);
  test::WriteTestTiff(in + "\\3.tif", {{10, 10}});
  const char* kTypes[] = {".jpg", ".png", ".tif"};
  for (int i = 0; i < 3; ++i)
    ASSERT_TRUE(
        MoveFileW(Wide(in + "\\" + std::to_string(i + 1) + kTypes[i]).c_str(),
                  Wide(in + "\\" + kNames[i] + kTypes[i]).c_str()));
  const std::string err = dir.File("err.txt");

  EXPECT_EQ(RunCli(Quote(in), err), 0u) << test::ReadFile(err);
  std::vector<std::string> want;
  for (int i = 0; i < 3; ++i) {
    want.push_back(std::string(kNames[i]) + kTypes[i]);
    want.push_back(std::string(kNames[i]) + ".pdf");
  }
  std::sort(want.begin(), want.end());
  EXPECT_EQ(ListDirUtf8(in), want);

  // Not replaced without being asked; the question names each PDF.
  EXPECT_EQ(RunCli(Quote(in), err), 1u);
  const std::string said = test::ReadFile(err);
  for (const char* name : kNames)
    EXPECT_NE(said.find(std::string("Build Info: ") + name +
                        ".pdf already exist, Overwrite it?"),
              std::string::npos)
        << said;

  // As arguments, into one PDF of such a name.
  const std::string all = dir.File(u8"\u5168\u90e8");
  EXPECT_EQ(
      RunCli("-o " + Quote(all) + " " + Quote(in + "\\" + kNames[0] + ".jpg") +
                 " " + Quote(in + "\\" + kNames[1] + ".png"),
             err),
      0u)
      << test::ReadFile(err);
  EXPECT_EQ(
      GetFileAttributesW(Wide(all + ".pdf").c_str()) == INVALID_FILE_ATTRIBUTES,
      false);
}

// Where the system ignores the manifest the names are read in the ANSI code
// page (1252 in a new Wine prefix, as this test program runs): "café.jpg" is
// the same file for the listing and the loaders, and a name the code page
// cannot hold is left out, never opened as another file (a best-fit
// spelling of "\u0101.jpg" is "a.jpg").
TEST(CliWindows, NamesOutsideTheAnsiCodePage) {
  ASSERT_EQ(GetACP(), 1252u);
  test::TempDir dir;
  test::WriteTestJpeg(dir.File("caf\xe9.jpg"), 8, 8);
  test::WriteTestJpeg(dir.File("macron.jpg"), 8, 8);
  ASSERT_TRUE(MoveFileW(Wide(dir.File("macron.jpg")).c_str(),
                        Wide(dir.File(u8"\u0101.jpg")).c_str()));
  std::vector<FolderEntry> entries = ListFolderEntries(dir.path());
  SortByName(entries, NameOrder::ascending);
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].name, "?.jpg");
  EXPECT_FALSE(entries[0].exact_name);
  EXPECT_EQ(entries[1].name, "caf\xe9.jpg");
  EXPECT_TRUE(entries[1].exact_name);
}

// Ctrl+C while a document is written: the temporary file goes, the
// existing target stays as it was. (Wine sends no event to one process
// group, so Ctrl+Break and the other events go through the same handler
// untested.)
TEST(CliWindows, InterruptLeavesNoTemporaryFile) {
  // The event reaches every process of a console; under Wine the test's
  // own console, if any, takes none.
  FreeConsole();
  ASSERT_TRUE(AllocConsole());
  test::TempDir dir;
  const std::string in = dir.File("in"), out = dir.File("out");
  CreateDirectoryA(in.c_str(), nullptr);
  CreateDirectoryA(out.c_str(), nullptr);
  test::BmpFixture f;
  f.width = f.height = 1200;
  f.raw_data = test::Noise(size_t(1200 * 3) * 1200, 1);
  test::WriteFile(in + "\\a.bmp", test::EncodeBmp(f));
  // One noisy image under many names keeps the build busy long enough.
  for (int i = 0; i < 80; ++i)
    ASSERT_TRUE(
        CreateHardLinkA((in + "\\n" + std::to_string(i) + ".bmp").c_str(),
                        (in + "\\a.bmp").c_str(), nullptr));
  const std::string target = out + "\\album.pdf";
  test::WriteFile(target, "precious album");

  std::string cmd = "\"" + CliPath() + "\" --quiet --overwrite -o " +
                    Quote(target) + " " + Quote(in);
  SECURITY_ATTRIBUTES inherit{sizeof(inherit), nullptr, TRUE};
  HANDLE nul = CreateFileA("NUL", GENERIC_READ | GENERIC_WRITE, 0, &inherit,
                           OPEN_EXISTING, 0, nullptr);
  STARTUPINFOA si{};
  si.cb = sizeof(si);
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdInput = si.hStdOutput = si.hStdError = nul;
  PROCESS_INFORMATION pi{};
  ASSERT_TRUE(CreateProcessA(nullptr, cmd.data(), nullptr, nullptr, TRUE, 0,
                             nullptr, nullptr, &si, &pi));
  CloseHandle(nul);
  bool seen = false;
  for (int i = 0; i < 12000 && !seen; ++i) {
    seen = AnyNameStartsWith(out, ".album.pdf.qbtmp-");
    if (!seen && WaitForSingleObject(pi.hProcess, 10) == WAIT_OBJECT_0) break;
  }
  // This process ignores the event from now on; the program began before.
  SetConsoleCtrlHandler(nullptr, TRUE);
  const BOOL sent = seen && GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0);
  if (!sent) TerminateProcess(pi.hProcess, 99);
  WaitForSingleObject(pi.hProcess, 120000);
  SetConsoleCtrlHandler(nullptr, FALSE);
  DWORD code = 0;
  GetExitCodeProcess(pi.hProcess, &code);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  FreeConsole();
  ASSERT_TRUE(seen) << "no temporary file appeared";
  ASSERT_TRUE(sent) << GetLastError();
  EXPECT_EQ(code, DWORD(STATUS_CONTROL_C_EXIT));
  EXPECT_EQ(test::ListDir(out), (std::vector<std::string>{"album.pdf"}));
  EXPECT_EQ(test::ReadFile(target), "precious album");
}

// A build without the recogniser refuses to make text as a usage error.
TEST(CliWindows, NoTextRecognitionIsAUsageError) {
  if (ocr::Available()) GTEST_SKIP() << "built with text recognition";
  test::TempDir dir;
  const std::string image = dir.File("a.jpg");
  test::WriteTestJpeg(image, 8, 8);
  for (const char* args : {"--ocr eng ", "--ocr-languages "})
    EXPECT_EQ(RunCli(args + Quote(image)), 2u) << args;
  EXPECT_FALSE(test::FileExists(dir.File("a.pdf")));
}

}  // namespace
}  // namespace qb
#endif
