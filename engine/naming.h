// Target names of the two builds and the policy for a target that exists.
#pragma once

#include <cstddef>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "engine/build_ui.h"
#include "pdf/pdflib.h"
#include "platform/file_io.h"
#include "settings/conversion_settings.h"

namespace qb {

// Longer target paths are refused like a target that cannot be created.
using pdf::kMaxTargetPath;

// folder plus the separator unless it already ends with one.
std::string WithSeparator(const std::string& folder);
// The part after the last separator.
std::string BaseName(const std::string& path);
// Everything up to and including the last separator.
std::string FolderOf(const std::string& path);
// ASCII letters lower-cased; other bytes kept, so UTF-8 names stay intact.
std::string AsciiLower(std::string s);
// Text after the last ".", lower-cased; empty when there is none.
std::string FileExtension(const std::string& name);
// The row's file in its folder.
std::string SourcePath(const SourceList& list, int row);

std::string OneToOneTarget(const ConversionSettings& settings,
                           const std::string& source_path);
std::string AllToOneTarget(const ConversionSettings& settings);
// The extension of a chosen name, if any, becomes ".pdf".
std::string WithPdfExtension(const std::string& path);

// The targets a one-to-one run writes that another of its rows would write
// again (a.jpg and a.png of one folder both give a.pdf): once one is
// written, the next row of that name is asked about even with asking off,
// so a PDF the run has just made is never replaced unasked.
class RunTargets {
 public:
  RunTargets(const ConversionSettings& settings, const SourceList& list);
  // A document the run completed; `renamed` when the user chose its name,
  // which a later row's own name may then meet.
  void Written(const std::string& target, bool renamed);
  bool WrittenBefore(const std::string& target) const;

 private:
  // The hashes of the shared names, sorted: a long list costs a word per
  // name while it is looked at and nothing after; the names themselves
  // are kept only once written.
  std::vector<size_t> shared_;
  std::set<std::string> written_;
};

// With asking on, or for a target `run` has written already, settles an
// existing target through the user: the path to write, or nothing when the
// user cancels.
std::optional<std::string> SettleExistingTarget(
    const ConversionSettings& settings, BuildUi& ui, std::string target,
    const RunTargets* run = nullptr);

}  // namespace qb
