/*
 * Finds the language data folder and lists the .traineddata files in it. It then checks a
 * '+'-separated language list and the orientation file against that folder. Each check returns an
 * empty string on success, or else a reason that names what is installed.
 */
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "ocr/recognizer.h"
#include "platform/native_path.h"
#include "platform/tessdata.h"

namespace qb::ocr {

std::string DataFolder() {
  const char* prefix = std::getenv("TESSDATA_PREFIX");
  if (prefix && *prefix) return prefix;
  return DefaultTessdataFolder();
}

std::vector<std::string> InstalledLanguages() {
  namespace fs = std::filesystem;
  std::vector<std::string> names;
  std::error_code ec;
  // A missing or unreadable folder sets ec and ends the loop, so the result is an empty list
  // rather than an error.
  for (fs::directory_iterator it(FsPath(DataFolder()), ec), end;
       !ec && it != end; it.increment(ec)) {
    const fs::path& path = it->path();
    if (path.extension() != ".traineddata") continue;
    const std::string name = PathText(path.stem());
    // Orientation data reads no text.
    if (name != "osd" && !name.empty()) names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::string CheckOrientationData() {
  std::error_code ec;
  const std::string file = DataFolder() + "/osd.traineddata";
  // With ec given, a missing folder makes is_regular_file return false instead of throwing.
  if (std::filesystem::is_regular_file(FsPath(file), ec)) return "";
  return "the orientation data osd.traineddata is not installed in " +
         DataFolder();
}

std::string CheckLanguages(const std::string& list) {
  const std::vector<std::string> installed = InstalledLanguages();
  std::string named;
  for (const std::string& name : installed)
    named += (named.empty() ? "" : ", ") + name;
  // With nothing installed, the reason reads " (installed: none)".
  if (named.empty()) named = "none";
  const std::string reason = " (installed: " + named + ")";
  if (list.empty()) return "--ocr needs a language" + reason;
  size_t start = 0;
  for (;;) {
    // For "eng+deu": plus is 3, name is "eng" and start becomes 4; the next find gives npos, so
    // substr takes "deu" to the end and the loop returns.
    const size_t plus = list.find('+', start);
    const std::string name = list.substr(start, plus - start);
    // An empty segment, as in "eng+" or "+eng", gives the name "", which is never in the installed
    // list, so the check fails.
    if (std::find(installed.begin(), installed.end(), name) == installed.end())
      return "language '" + name + "' is not installed" + reason;
    if (plus == std::string::npos) return "";
    start = plus + 1;
  }
}

}  // namespace qb::ocr
