/*
 * Builds the paths a build reads and writes, and settles a target that already exists. The path
 * helpers split on kPathSeparator. SourcePath joins a row's folder and name, and OneToOneTarget
 * and AllToOneTarget derive the PDF to write from it and the settings. SettleExistingTarget asks
 * through BuildUi until a target is accepted, free or cancelled. RunTargets is built once per run
 * from the checked rows and told of each written document, so WrittenBefore can force the question
 * for a name the run itself made.
 */
#include "engine/naming.h"

#include <algorithm>
#include <functional>
#include <vector>

#include "pdf/image/image_types.h"
#include "platform/native_path.h"

namespace qb {

std::string AsciiLower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

std::string FileExtension(const std::string& name) {
  // The last dot counts: "scan.v2.JPG" gives "jpg", and a name with no dot gives an empty
  // extension.
  std::size_t dot = name.rfind('.');
  if (dot == std::string::npos) return std::string();
  return AsciiLower(name.substr(dot + 1));
}

std::string WithSeparator(const std::string& folder) {
  if (!folder.empty() && folder.back() == kPathSeparator) return folder;
  return folder + kPathSeparator;
}

std::string BaseName(const std::string& path) {
  std::size_t sep = path.rfind(kPathSeparator);
  return sep == std::string::npos ? path : path.substr(sep + 1);
}

std::string FolderOf(const std::string& path) {
  std::size_t sep = path.rfind(kPathSeparator);
  return sep == std::string::npos ? std::string() : path.substr(0, sep + 1);
}

std::string SourcePath(const SourceList& list, int row) {
  return WithSeparator(list.ItemFolder(row)) + list.ItemFileName(row);
}

std::string OneToOneTarget(const ConversionSettings& settings,
                           const std::string& source_path) {
  std::string folder =
      settings.one_to_one_location == OutputLocation::custom_folder
          ? WithSeparator(settings.one_to_one_folder)
          : FolderOf(source_path);
  std::string name = BaseName(source_path);
  // The name is cut at its first dot: "scan.v2.jpg" becomes "scan.pdf", and "a.jpg" and "a.png" of
  // one folder give the same target.
  return folder + name.substr(0, name.find('.')) + ".pdf";
}

std::string AllToOneTarget(const ConversionSettings& settings) {
  // An empty name falls back to "untitle.pdf"; any other gets ".pdf" appended, so "book" gives
  // "book.pdf".
  std::string name = settings.all_to_one_file_name.empty()
                         ? std::string("untitle.pdf")
                         : settings.all_to_one_file_name + ".pdf";
  return WithSeparator(settings.all_to_one_folder) + name;
}

std::string WithPdfExtension(const std::string& path) {
  std::size_t name_start = path.size() - BaseName(path).size();
  std::size_t dot = path.rfind('.');
  // A dot before name_start lies in a folder name, so the path keeps it and gains ".pdf":
  // "my.docs", separator, "scan" becomes that path plus ".pdf".
  if (dot == std::string::npos || dot < name_start) return path + ".pdf";
  return path.substr(0, dot) + ".pdf";
}

RunTargets::RunTargets(const ConversionSettings& settings,
                       const SourceList& list) {
  std::vector<size_t> hashes;
  for (int row = 0; row < list.ItemCount(); ++row) {
    // Only rows a build converts count: checked, with an extension ImageTypeOfExtension accepts.
    if (!list.IsItemChecked(row) ||
        !pdf::ImageTypeOfExtension(FileExtension(list.ItemFileName(row))))
      continue;
    hashes.push_back(std::hash<std::string>()(
        FileNameKey(OneToOneTarget(settings, SourcePath(list, row)))));
  }
  // Sorting puts equal hashes side by side; each hash seen two or more times is pushed once, so
  // shared_ stays sorted and free of repeats for binary_search in Written.
  std::sort(hashes.begin(), hashes.end());
  // Two names of one hash that differ only make a name kept needlessly.
  for (size_t i = 1; i < hashes.size(); ++i)
    if (hashes[i] == hashes[i - 1] &&
        (shared_.empty() || shared_.back() != hashes[i]))
      shared_.push_back(hashes[i]);
}

void RunTargets::Written(const std::string& target, bool renamed) {
  std::string key = FileNameKey(target);
  // A renamed target is always remembered; any other only when its hash is one that two rows
  // share, so written_ holds few names.
  if (renamed || std::binary_search(shared_.begin(), shared_.end(),
                                    std::hash<std::string>()(key)))
    written_.insert(std::move(key));
}

bool RunTargets::WrittenBefore(const std::string& target) const {
  return written_.count(FileNameKey(target)) != 0;
}

std::optional<std::string> SettleExistingTarget(
    const ConversionSettings& settings, BuildUi& ui, std::string target,
    const RunTargets* run) {
  // Taken means the run wrote it already, which counts even with asking off, or asking is on and
  // NameTaken reports it.
  const auto taken = [&](const std::string& t) {
    if (run && run->WrittenBefore(t)) return true;
    return settings.ask_when_target_exists && NameTaken(t);
  };
  // A newly chosen name is tested again, so the loop ends only on yes, cancel or a name not taken.
  // No leads to the name dialog; dismissing that dialog asks the same question again.
  while (taken(target)) {
    const std::string question =
        BaseName(target) + " already exist, Overwrite it?";
    for (;;) {
      Answer answer = ui.AskYesNoCancel(question, "Build Info");
      if (answer == Answer::yes) return target;
      if (answer == Answer::cancel) return std::nullopt;
      std::optional<std::string> chosen = ui.AskNewFileName();
      if (chosen) {
        target = WithPdfExtension(*chosen);
        break;
      }
    }
  }
  return target;
}

}  // namespace qb
