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

// The first two of `count` sources whose PDFs would have one name: the text
// that says so. Only a hash of each target is held and sorted, to keep a
// whole list's check in little memory; targets of equal hashes are then
// compared in full.
std::string FindTargetClash(const qb::ConversionSettings& settings,
                            size_t count, const SourceAt& source_at) {
  const auto key_of = [&](size_t i) -> std::optional<std::string> {
    const std::string source = source_at(i).second;
    if (source.empty() ||
        !qb::cli::IsBuiltType(qb::FileExtension(qb::BaseName(source))))
      return std::nullopt;
    return qb::FileNameKey(qb::OneToOneTarget(settings, source));
  };
  std::vector<std::pair<uint64_t, size_t>> hashes;
  for (size_t i = 0; i < count; ++i)
    if (const std::optional<std::string> key = key_of(i))
      hashes.emplace_back(qb::cli::ShardHash(*key), i);
  std::sort(hashes.begin(), hashes.end());
  // Of the clashes, the one whose later source comes first.
  size_t first = count, second = count;
  for (size_t start = 0, end; start < hashes.size(); start = end) {
    for (end = start + 1;
         end < hashes.size() && hashes[end].first == hashes[start].first;
         ++end) {
    }
    if (end - start < 2) continue;
    std::vector<std::pair<std::string, size_t>> keys;
    for (size_t k = start; k < end; ++k)
      keys.emplace_back(*key_of(hashes[k].second), hashes[k].second);
    std::sort(keys.begin(), keys.end());
    for (size_t k = 1; k < keys.size(); ++k) {
      if (keys[k].first == keys[k - 1].first && keys[k].second < second &&
          (k < 2 || keys[k - 2].first != keys[k].first)) {
        first = keys[k - 1].second;
        second = keys[k].second;
      }
    }
  }
  if (second == count) return std::string();
  // The target as the names were given, in the system's separators.
  const std::string label = source_at(second).first;
  const std::string named = qb::PathText(qb::FsPath(label).make_preferred());
  return source_at(first).first + " and " + label +
         " would both be written to " + qb::OneToOneTarget(settings, named);
}

// A source named as given, as the full path its target is formed from.
fs::path FullPath(const std::string& given) {
  std::error_code ec;
  // The current folder is asked for once: a list may hold many names.
  static const fs::path current = fs::current_path(ec);
  const fs::path path = qb::FsPath(given);
  if (path.is_relative() && !path.has_root_name() && !current.empty())
    return (current / path).lexically_normal();
  return fs::absolute(path, ec).lexically_normal();
}

// Two sources that would write one PDF are refused before anything is
// written, whatever the images' folders, an --out-dir, a list or a shard:
// the second PDF would silently replace the first, or --skip-existing
// would take one image's PDF for the other's. A shard sees only its own
// sources, so all names are looked at, as given, before the split, and
// every shard of a list refuses alike.
std::string FindClash(const qb::ConversionSettings& settings,
                      const std::vector<std::string>& names) {
  if (settings.build_type != qb::BuildType::one_to_one) return std::string();
  return FindTargetClash(settings, names.size(), [&](size_t i) {
    return std::make_pair(names[i], names[i].empty()
                                        ? names[i]
                                        : qb::PathText(FullPath(names[i])));
  });
}

bool IntoOutDir(const qb::ConversionSettings& settings) {
  return settings.build_type == qb::BuildType::one_to_one &&
         settings.one_to_one_location == qb::OutputLocation::custom_folder;
}

bool InShard(const qb::cli::CliOptions& options, const std::string& name) {
  return !options.shard || qb::cli::InShard(name, *options.shard);
}

// Why a listed name is no file to convert; empty for a file.
std::string NotAFile(const std::string& name) {
  std::error_code ec;
  const fs::file_status status = fs::status(qb::FsPath(name), ec);
  if (fs::is_directory(status)) return "a folder, not an image file";
  if (fs::is_regular_file(status)) return std::string();
  return fs::exists(status) ? "not a plain file" : "no such file";
}

// A row of the list that is not built, and why.
struct LeftOut {
  int row;
  std::string why;
};

// A FOLDER among FILEs gives its images at its place, listed as a lone
// FOLDER is.
void AddFolderImages(const qb::cli::CliOptions& options,
                     const std::string& folder,
                     std::vector<std::string>& names) {
  std::vector<qb::FolderEntry> entries = qb::ListFolderEntries(folder);
  qb::ApplyTypeFilter(entries, options.types);
  qb::SortByName(entries, options.order);
  for (const qb::FolderEntry& e : entries) {
    if (e.exact_name)
      names.push_back(qb::WithSeparator(folder) + e.name);
    else
      SayNameLost(e.name);
  }
}

// Fills the list from the inputs: the images of one folder, or files (and
// folders) from anywhere in the order given, each row with its own folder;
// `given` gets each row's source as named. A shard keeps only its part. A
// name in a list that is no file becomes a row of `left_out`, so the rest
// of a batch goes on. An error text when the list cannot be built.
std::string FillList(const qb::cli::CliOptions& options,
                     const qb::ConversionSettings& settings,
                     const std::vector<std::string>& inputs,
                     qb::MemorySourceList& list,
                     std::vector<std::string>& given,
                     std::vector<LeftOut>& left_out) {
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
    // Names the program's paths cannot hold are never built.
    std::vector<std::string> names;
    for (const qb::FolderEntry& e : entries)
      names.push_back(e.exact_name ? qb::WithSeparator(inputs[0]) + e.name
                                   : std::string());
    if (std::string clash = FindClash(settings, names); !clash.empty())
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
  std::vector<std::string> names;
  for (const std::string& input : inputs) {
    if (from_list || !IsFolder(input)) {
      names.push_back(input);
      continue;
    }
    // A shard takes names, not a folder's share of them.
    if (options.shard)
      return "--shard takes FILEs or one FOLDER, not a folder among FILEs: " +
             input;
    AddFolderImages(options, input, names);
  }
  if (std::string clash = FindClash(settings, names); !clash.empty())
    return clash;
  for (const std::string& input : names) {
    if (!InShard(options, input)) continue;
    const std::string why = NotAFile(input);
    if (!why.empty() && !from_list) return why + ": " + input;
    const fs::path full = FullPath(input);
    const std::string folder = qb::PathText(full.parent_path());
    if (list.ItemCount() == 0) list.SetFolder(folder);
    list.AddRowIn(folder, qb::PathText(full.filename()));
    given.push_back(input);
    if (!why.empty()) left_out.push_back({list.ItemCount() - 1, why});
  }
  return std::string();
}

// --skip-existing: the rows whose PDF exists, taken out of the run.
std::vector<int> SkipExisting(const qb::ConversionSettings& settings,
                              qb::MemorySourceList& list) {
  std::vector<int> skipped;
  for (int row = 0; row < list.ItemCount(); ++row) {
    if (!list.IsItemChecked(row) ||
        !qb::cli::IsBuiltType(qb::FileExtension(list.ItemFileName(row))))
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

// --all-in-one: the PDF beside the first source, named as its own PDF would
// be (a folder by its whole name); an error text when it has no name.
std::string NameAfterFirst(const std::string& first,
                           qb::ConversionSettings& settings) {
  std::error_code ec;
  fs::path path = fs::absolute(qb::FsPath(first), ec).lexically_normal();
  if (!path.has_filename()) path = path.parent_path();
  std::string name = qb::PathText(path.filename());
  if (!IsFolder(first)) name = name.substr(0, name.find('.'));
  const std::string folder = qb::PathText(path.parent_path());
  if (ec || name.empty() || name == "." || name == "..")
    return "--all-in-one names the PDF after the first source: " + first +
           " has no name";
  if (name.size() > static_cast<size_t>(qb::limits::kAllToOneFileName))
    return "the output file name is longer than 255 bytes";
  if (folder.size() > static_cast<size_t>(qb::limits::kAllToOneFolder))
    return "the output folder is longer than 511 bytes";
  settings.all_to_one_file_name = name;
  settings.all_to_one_folder = folder;
  return std::string();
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

int Run(int argc, char** argv) {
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
  std::vector<LeftOut> left_out;
  if (error.empty())
    error = FillList(options, settings, inputs, list, given, left_out);
  if (error.empty() && options.all_in_one && !inputs.empty())
    error = NameAfterFirst(inputs[0], settings);
  qb::cli::ReportFile report;
  if (error.empty() && !options.report.empty())
    error = report.Open(options.report);
  if (!error.empty()) return UsageError(error);

  qb::cli::ConsoleUiOptions ui_options;
  // A list read from standard input leaves nobody there to answer.
  ui_options.interactive = qb::IsTerminal(0) && options.from_file != "-";
  ui_options.keep_going = options.keep_going;
  ui_options.progress = !options.quiet && qb::IsTerminal(2);
  ui_options.quiet = options.quiet;
  std::optional<qb::TerminalEscapes> escapes;
  if (ui_options.progress) {
    escapes.emplace(stderr);
    ui_options.escapes = escapes->on();
    ui_options.columns = qb::TerminalColumns(stderr);
  }
  qb::cli::ConsoleUi console(ui_options);
  std::optional<qb::cli::ReportingUi> reporting;
  if (!options.report.empty())
    reporting.emplace(console, settings, list, given, report);
  qb::BuildUi& ui = reporting ? static_cast<qb::BuildUi&>(*reporting)
                              : static_cast<qb::BuildUi&>(console);

  for (const LeftOut& l : left_out) {
    list.SetItemChecked(l.row, false);
    qb::WriteText(stderr, "quillbay: left out " +
                              qb::cli::Printable(given[size_t(l.row)]) + ": " +
                              l.why + "\n");
    if (reporting) reporting->ReportLeftOut(l.row, l.why);
  }
  if (options.skip_existing) {
    const std::vector<int> skipped = SkipExisting(settings, list);
    if (reporting)
      for (int row : skipped) reporting->ReportSkipped(row);
    if (!skipped.empty() && !options.quiet)
      std::fprintf(stderr, "quillbay: %zu skipped: their PDFs exist\n",
                   skipped.size());
  }
  // A batch's share may be empty, or done already: nothing failed but the
  // names left out.
  const int failed = left_out.empty() ? 0 : 1;
  const bool batch =
      options.skip_existing || options.shard || !options.from_file.empty();
  if (batch && list.CheckedItemCount() == 0) {
    settings.ClearSecrets();
    if (!options.quiet) std::fputs("quillbay: nothing to build\n", stderr);
    return report.ok() ? failed : ReportFailed(options.report);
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
  return outcome.finished ? failed : 1;
}

}  // namespace

int main(int argc, char** argv) {
  // Asked first, before anyone else may attach to the console.
  const bool pause = qb::cli::PauseBeforeClosing(
      qb::ConsoleProcessCount(), qb::IsTerminal(0), qb::ConsoleWindowShown());
  const int status = Run(argc, argv);
  if (pause) qb::WaitForKeyPress("Press any key to close this window.\n");
  return status;
}
