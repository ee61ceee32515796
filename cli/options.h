// The console front end's command line: what it builds and how.
#pragma once

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "cli/batch.h"
#include "engine/listing.h"
#include "pdf/image/image_types.h"
#include "settings/conversion_settings.h"

namespace qb::cli {

inline std::set<std::string> AllImageExtensions() {
  std::set<std::string> all;
  for (const pdf::ImageTypeInfo& type : pdf::kImageTypes)
    all.insert(type.extension);
  return all;
}

struct CliOptions {
  std::vector<std::string> inputs;  // a folder, or files from anywhere
  std::set<std::string> types = AllImageExtensions();
  NameOrder order = NameOrder::ascending;
  // Batches: the sources from a list file ("-" standard input), their
  // shard, PDFs kept, the report.
  std::string from_file;
  bool nul_separated = false;
  std::optional<Shard> shard;
  bool skip_existing = false;
  std::string report;
  // One PDF beside the first source, named after it.
  bool all_in_one = false;
  bool keep_going = false;
  bool quiet = false;
  bool list_languages = false;  // --ocr-languages
  bool help = false;
  bool version = false;
};

struct ParseResult {
  bool ok = false;
  std::string error;  // the reason when not ok
};

// Fills options and the settings record from argv. Passwords are read from
// their files straight into the record.
ParseResult ParseCommandLine(int argc, const char* const* argv,
                             CliOptions& options, ConversionSettings& settings);

std::string UsageText();

}  // namespace qb::cli
