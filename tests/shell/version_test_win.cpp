// What Windows reads from the two programs' files: the version resource
// (file properties, the installer) and the manifest.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Builds the path of `name` in the folder of the running test executable, taken from the process's
// own module file name with everything after the last backslash cut off; with no backslash, `npos
// + 1` wraps to 0 and only `name` is returned.
std::string Beside(const std::string& name) {
  char self[MAX_PATH] = {};
  GetModuleFileNameA(nullptr, self, MAX_PATH);
  std::string path = self;
  return path.substr(0, path.find_last_of('\\') + 1) + name;
}

// One test parameter: the file name that sits beside the test executable and the FileDescription
// string it must carry.
struct Program {
  const char* file;
  const char* description;
};

class VersionResource : public ::testing::TestWithParam<Program> {};

// Looks the string up in the 040904B0 translation block only; a missing or empty value comes back
// as "(none)", so a failed EXPECT_EQ prints a readable value.
std::string StringValue(const std::vector<char>& info, const char* name) {
  char* value = nullptr;
  UINT size = 0;
  const std::string key = std::string("\\StringFileInfo\\040904B0\\") + name;
  if (!VerQueryValueA(info.data(), key.c_str(),
                      reinterpret_cast<void**>(&value), &size) ||
      size == 0)
    return "(none)";
  // `value` points into `info`, so the text is copied into a std::string before `info` can go
  // away.
  return std::string(value);
}

TEST_P(VersionResource, CarriesTheProjectVersion) {
  const std::string path = Beside(GetParam().file);
  DWORD ignored = 0;
  // A size of 0 means the file is missing or has no version resource; the assertion then prints
  // the path.
  const DWORD size = GetFileVersionInfoSizeA(path.c_str(), &ignored);
  ASSERT_GT(size, 0u) << path;
  std::vector<char> info(size);
  ASSERT_TRUE(GetFileVersionInfoA(path.c_str(), 0, size, info.data()));

  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT fixed_size = 0;
  // Querying the root "\\" yields the VS_FIXEDFILEINFO block.
  ASSERT_TRUE(VerQueryValueA(info.data(), "\\",
                             reinterpret_cast<void**>(&fixed), &fixed_size));
  // Builds major.minor.build from the two words of the MS part and the high word of the LS part;
  // the fourth field is never compared. For example, MS 0x00020003 and LS 0x00040000 give "2.3.4".
  const std::string numbers =
      std::to_string(HIWORD(fixed->dwFileVersionMS)) + "." +
      std::to_string(LOWORD(fixed->dwFileVersionMS)) + "." +
      std::to_string(HIWORD(fixed->dwFileVersionLS));
  // Passes only when QB_VERSION is exactly three dot-separated numbers.
  EXPECT_EQ(numbers, QB_VERSION);
  EXPECT_EQ(fixed->dwProductVersionMS, fixed->dwFileVersionMS);
  EXPECT_EQ(fixed->dwProductVersionLS, fixed->dwFileVersionLS);

  EXPECT_EQ(StringValue(info, "ProductName"), "Quillbay");
  EXPECT_EQ(StringValue(info, "FileVersion"), QB_VERSION);
  EXPECT_EQ(StringValue(info, "ProductVersion"), QB_VERSION);
  EXPECT_EQ(StringValue(info, "OriginalFilename"), GetParam().file);
  EXPECT_EQ(StringValue(info, "FileDescription"), GetParam().description);
  // `rfind` at position 0 returns 0 only when the text starts with the prefix, so "(none)" fails.
  EXPECT_EQ(StringValue(info, "LegalCopyright").rfind("Copyright (C) ", 0), 0u);
}

// UTF-8 as the code page, no elevation, no visual styles, DPI unaware.
TEST_P(VersionResource, ManifestAsksForUtf8AndNothingElse) {
  // Loads the program as a data file, so its resources can be read without running its code.
  HMODULE module = LoadLibraryExA(Beside(GetParam().file).c_str(), nullptr,
                                  LOAD_LIBRARY_AS_DATAFILE);
  ASSERT_NE(module, nullptr);
  HRSRC found = FindResourceA(module, MAKEINTRESOURCEA(1), RT_MANIFEST);
  ASSERT_NE(found, nullptr);
  // The pointer stays valid only while the module is loaded, and the resource is not
  // NUL-terminated, so the bytes are copied with their exact size before FreeLibrary.
  const char* bytes =
      static_cast<const char*>(LockResource(LoadResource(module, found)));
  const std::string manifest(bytes, SizeofResource(module, found));
  FreeLibrary(module);
  EXPECT_NE(manifest.find("<activeCodePage "), std::string::npos);
  EXPECT_NE(manifest.find(">UTF-8</activeCodePage>"), std::string::npos);
  EXPECT_NE(manifest.find("level=\"asInvoker\""), std::string::npos);
  EXPECT_NE(manifest.find(">false</dpiAware>"), std::string::npos);
  // These two checks require absence: no common-controls dependency and no dpiAwareness element.
  EXPECT_EQ(manifest.find("Common-Controls"), std::string::npos);
  EXPECT_EQ(manifest.find("dpiAwareness"), std::string::npos);
  for (const char* os :
       {"{35138b9a-5d96-4fbd-8e2d-a2440225f93a}",   // 7
        "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}",   // 8
        "{1f676c76-80e1-4239-95bb-83d0f6d0da78}",   // 8.1
        "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"})  // 10 and 11
    EXPECT_NE(manifest.find(os), std::string::npos) << os;
}

// Each TEST_P above runs once for each of the two programs.
INSTANTIATE_TEST_SUITE_P(
    Programs, VersionResource,
    ::testing::Values(Program{"Quillbay.exe",
                              "Quillbay image to PDF converter"},
                      Program{"quillbay-cli.exe",
                              "Quillbay console image to PDF converter"}));

}  // namespace
