// The console front end as Windows runs it: backslash paths, the program
// started as its own process.
#ifdef _WIN32
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "support/engine_fixtures.h"
#include "support/test_support.h"

namespace qb {
namespace {

std::string CliPath() {
  char self[MAX_PATH] = {};
  GetModuleFileNameA(nullptr, self, MAX_PATH);
  std::string path = self;
  return path.substr(0, path.find_last_of('\\') + 1) + "quillbay-cli.exe";
}

// Runs the program with the arguments, standard input the NUL device (which
// is no terminal, whatever the C library's isatty says).
DWORD RunCli(const std::string& args) {
  std::string cmd = "\"" + CliPath() + "\" --quiet " + args;
  SECURITY_ATTRIBUTES inherit{sizeof(inherit), nullptr, TRUE};
  HANDLE nul = CreateFileA("NUL", GENERIC_READ | GENERIC_WRITE, 0, &inherit,
                           OPEN_EXISTING, 0, nullptr);
  STARTUPINFOA si{};
  si.cb = sizeof(si);
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdInput = si.hStdOutput = si.hStdError = nul;
  PROCESS_INFORMATION pi{};
  BOOL started = CreateProcessA(nullptr, cmd.data(), nullptr, nullptr, TRUE,
                                CREATE_NO_WINDOW, nullptr, nullptr, &si, &pi);
  CloseHandle(nul);
  if (!started) return 98;
  WaitForSingleObject(pi.hProcess, 120000);
  DWORD code = 97;
  GetExitCodeProcess(pi.hProcess, &code);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  return code;
}

std::string Quote(const std::string& s) { return "\"" + s + "\""; }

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
}

}  // namespace
}  // namespace qb
#endif
