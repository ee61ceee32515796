// The console front end: fills the settings record and a source list from
// the command line, then runs the same build as the Build button.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "cli/batch.h"
#include "cli/batch_report.h"
#include "cli/console_ui.h"
#include "cli/options.h"
#include "engine/build.h"
#include "engine/listing.h"
#include "engine/memory_source_list.h"
#include "engine/naming.h"
#include "ocr/recognizer.h"
#include "pdf/pdflib.h"
#include "platform/interrupt.h"
#include "platform/native_path.h"
#include "platform/terminal.h"
#include "settings/conversion_settings.h"

namespace fs = std::filesystem;

namespace {

constexpr int kExitUsage = 2;

int UsageError(const std::string& why) {
  qb::Settings().ClearSecrets();
  qb::WriteText(stderr, "quillbay: " + qb::cli::Printable(why) +
                            "\nTry 'quillbay --help'.\n");
  return kExitUsage;
}

int ReportFailed(const std::string& path) {
  qb::WriteText(stderr, "quillbay: cannot write the report " +
                            qb::cli::Printable(path) + "\n");
  return 1;
}

bool IsFolder(const std::string& path) {
  std::error_code ec;
  return fs::is_directory(qb::FsPath(path), ec);
}

// A listed file whose name the program's paths cannot hold is said, never
// opened under another name.
void SayNameLost(const std::string& name) {
  qb::WriteText(stderr, "quillbay: left out " + qb::cli::Printable(name) +
                            ": its name has characters this "
                            "system's code page lacks\n");
}

// A source: the label it is named by, and its path.
using SourceAt = std::function<std::pair<std::string, std::string>(size_t)>;

// In --out-dir, the first two of `count` sources whose PDFs would have one
// name: the text that says so, before anything is written. The names are
// sorted, not mapped, to keep a whole list's in little memory.
std::string FindTargetClash(const qb::ConversionSettings& settings,
                            size_t count, const SourceAt& source_at) {
  std::vector<std::pair<std::string, size_t>> keys;
  for (size_t i = 0; i < count; ++i) {
    const std::string source = source_at(i).second;
    if (!qb::cli::IsBuiltType(qb::FileExtension(qb::BaseName(source))))
      continue;
    keys.emplace_back(qb::FileNameKey(qb::OneToOneTarget(settings, source)), i);
  }
  std::sort(keys.begin(), keys.end());
  // Of the clashes, the one whose later source comes first.
  size_t first = count, second = count;
  for (size_t k = 1; k < keys.size(); ++k) {
    if (keys[k].first == keys[k - 1].first && keys[k].second < second &&
        (k < 2 || keys[k - 2].first != keys[k].first)) {
      first = keys[k - 1].second;
      second = keys[k].second;
    }
  }
  if (second == count) return std::string();
  const auto [label, source] = source_at(second);
  return source_at(first).first + " and " + label +
         " would both be written to " + qb::OneToOneTarget(settings, source);
}

bool IntoOutDir(const qb::ConversionSettings& settings) {
  return settings.build_type == qb::BuildType::one_to_one &&
         settings.one_to_one_location == qb::OutputLocation::custom_folder;
}

// A shard sees only its own sources, so clashes with the others' are
// looked for among all names, as given, before the split.
std::string FindClashBeforeShard(const qb::cli::CliOptions& options,
                                 const qb::ConversionSettings& settings,
                                 const std::vector<std::string>& names) {
  if (!options.shard || !IntoOutDir(settings)) return std::string();
  return FindTargetClash(settings, names.size(), [&](size_t i) {
    return std::make_pair(names[i],
                          std::string(1, qb::kPathSeparator) +
                              qb::PathText(qb::FsPath(names[i]).filename()));
  });
}

bool InShard(const qb::cli::CliOptions& options, const std::string& name) {
  return !options.shard || qb::cli::InShard(name, *options.shard);
}

// Fills the list from the inputs: the images of one folder, or files from
// anywhere in the order given, each row with its own folder; `given` gets
// each row's source as named. A shard keeps only its part. An error text
// when they cannot be built.
std::string FillList(const qb::cli::CliOptions& options,
                     const qb::ConversionSettings& settings,
                     const std::vector<std::string>& inputs,
                     qb::MemorySourceList& list,
                     std::vector<std::string>& given) {
  const bool from_list = !options.from_file.empty();
  if (!from_list && inputs.size() == 1 && IsFolder(inputs[0])) {
    std::vector<qb::FolderEntry> entries = qb::ListFolderEntries(inputs[0]);
    size_t listed = entries.size();
    qb::ApplyTypeFilter(entries, options.types);
    qb::SortByName(entries, options.order);
    if (listed != entries.size() && !options.quiet) {
      std::fprintf(stderr, "quillbay: %s other files left out\n",
                   std::to_string(listed - entries.size()).c_str());
    }
    std::vector<std::string> names;
    for (const qb::FolderEntry& e : entries) names.push_back(e.name);
    if (std::string clash = FindClashBeforeShard(options, settings, names);
        !clash.empty())
      return clash;
    list.SetFolder(inputs[0]);
    for (const qb::FolderEntry& e : entries) {
      if (!InShard(options, e.name)) continue;
      if (e.exact_name) {
        list.AddRow(e.name);
        given.push_back(qb::SourcePath(list, list.ItemCount() - 1));
      } else {
        SayNameLost(e.name);
      }
    }
    return std::string();
  }
  if (std::string clash = FindClashBeforeShard(options, settings, inputs);
      !clash.empty())
    return clash;
  for (const std::string& input : inputs) {
    if (!InShard(options, input)) continue;
    if (IsFolder(input))
      return from_list ? "a folder in the list: " + input
                       : "a FOLDER must be the only argument: " + input;
    std::error_code ec;
    const fs::path path = qb::FsPath(input);
    if (!fs::is_regular_file(path, ec)) return "no such file: " + input;
    const fs::path full = fs::absolute(path, ec).lexically_normal();
    const std::string folder = qb::PathText(full.parent_path());
    if (list.ItemCount() == 0) list.SetFolder(folder);
    list.AddRowIn(folder, qb::PathText(full.filename()));
    given.push_back(input);
  }
  return std::string();
}

std::string FindTargetClash(const qb::ConversionSettings& settings,
                            const qb::SourceList& list) {
  std::vector<int> rows;
  for (int row = 0; row < list.ItemCount(); ++row)
    if (list.IsItemChecked(row)) rows.push_back(row);
  return FindTargetClash(settings, rows.size(), [&](size_t i) {
    const std::string source = qb::SourcePath(list, rows[i]);
    return std::make_pair(source, source);
  });
}

// --skip-existing: the rows whose PDF exists, taken out of the run.
std::vector<int> SkipExisting(const qb::ConversionSettings& settings,
                              qb::MemorySourceList& list) {
  std::vector<int> skipped;
  for (int row = 0; row < list.ItemCount(); ++row) {
    if (!qb::cli::IsBuiltType(qb::FileExtension(list.ItemFileName(row))))
      continue;
    std::error_code ec;
    const std::string target =
        qb::OneToOneTarget(settings, qb::SourcePath(list, row));
    if (fs::is_regular_file(qb::FsPath(target), ec)) {
      list.SetItemChecked(row, false);
      skipped.push_back(row);
    }
  }
  return skipped;
}

// The --out-dir folder and its parents, made before the build so that a
// folder that cannot be made is said once rather than once per image.
bool MakeOutDir(const std::string& folder) {
  std::error_code ec;
  fs::create_directories(qb::FsPath(folder), ec);
  if (!ec && IsFolder(folder)) return true;
  if (!ec) ec = std::make_error_code(std::errc::not_a_directory);
  qb::WriteText(stderr, "quillbay: cannot create the folder " + folder + ": " +
                            ec.message() + "\n");
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  qb::RemoveOutputsWhenInterrupted();
  qb::ConversionSettings& settings = qb::Settings();
  qb::cli::CliOptions options;
  qb::cli::ParseResult parsed =
      qb::cli::ParseCommandLine(argc, argv, options, settings);
  if (!parsed.ok) return UsageError(parsed.error);
  if (options.help) {
    settings.ClearSecrets();
    std::fputs(qb::cli::UsageText().c_str(), stdout);
    return 0;
  }
  if (options.list_languages) {
    settings.ClearSecrets();
    if (!qb::ocr::Available())
      return UsageError("this build has no text recognition");
    for (const std::string& name : qb::ocr::InstalledLanguages())
      std::printf("%s\n", name.c_str());
    return 0;
  }
  if (options.version) {
    settings.ClearSecrets();
    std::printf("quillbay %s\n", QB_VERSION);
    return 0;
  }

  if (options.inputs.empty() && options.from_file.empty()) {
    settings.ClearSecrets();
    std::fputs(qb::cli::UsageText().c_str(), stderr);
    return kExitUsage;
  }

  std::vector<std::string> inputs = options.inputs;
  std::string error;
  if (!options.from_file.empty())
    error = qb::cli::ReadList(options.from_file, options.nul_separated, inputs);
  qb::MemorySourceList list;
  std::vector<std::string> given;
  if (error.empty()) error = FillList(options, settings, inputs, list, given);
  if (error.empty() && IntoOutDir(settings))
    error = FindTargetClash(settings, list);
  qb::cli::ReportFile report;
  if (error.empty() && !options.report.empty())
    error = report.Open(options.report);
  if (!error.empty()) return UsageError(error);

  qb::cli::ConsoleUiOptions ui_options;
  // A list read from standard input leaves nobody there to answer.
  ui_options.interactive = qb::IsTerminal(0) && options.from_file != "-";
  ui_options.keep_going = options.keep_going;
  ui_options.progress = !options.quiet && qb::IsTerminal(2);
  qb::cli::ConsoleUi console(ui_options);
  std::optional<qb::cli::ReportingUi> reporting;
  if (!options.report.empty())
    reporting.emplace(console, settings, list, given, report);
  qb::BuildUi& ui = reporting ? static_cast<qb::BuildUi&>(*reporting)
                              : static_cast<qb::BuildUi&>(console);

  if (options.skip_existing) {
    const std::vector<int> skipped = SkipExisting(settings, list);
    if (reporting)
      for (int row : skipped) reporting->ReportSkipped(row);
    if (!skipped.empty() && !options.quiet)
      std::fprintf(stderr, "quillbay: %zu skipped: their PDFs exist\n",
                   skipped.size());
  }
  // A batch's share may be empty, or done already: nothing failed.
  const bool batch =
      options.skip_existing || options.shard || !options.from_file.empty();
  if (batch && list.CheckedItemCount() == 0) {
    settings.ClearSecrets();
    if (!options.quiet) std::fputs("quillbay: nothing to build\n", stderr);
    return report.ok() ? 0 : ReportFailed(options.report);
  }

  if (IntoOutDir(settings) && !MakeOutDir(settings.one_to_one_folder)) {
    settings.ClearSecrets();
    return 1;
  }

  qb::RunOutcome outcome;
  try {
    outcome = qb::RunBuild({settings, list, ui});
  } catch (...) {
    // The crash still shows, but its core dump holds no password.
    settings.ClearSecrets();
    throw;
  }
  settings.ClearSecrets();
  if (reporting) reporting->Finish();
  if (!report.ok()) return ReportFailed(options.report);
  return outcome.finished ? 0 : 1;
}
