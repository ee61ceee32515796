// Target names of the two builds and the policy for a target that exists.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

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

// With asking on, settles an existing target through the user: the path to
// write, or nothing when the user cancels.
std::optional<std::string> SettleExistingTarget(
    const ConversionSettings& settings, BuildUi& ui, std::string target);

}  // namespace qb
