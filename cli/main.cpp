// The console front end: fills the settings record and a source list from
// the command line, then runs the same build as the Build button.
#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <system_error>

#include "cli/console_ui.h"
#include "cli/interrupt.h"
#include "cli/options.h"
#include "cli/terminal.h"
#include "engine/build.h"
#include "engine/memory_source_list.h"
#include "engine/naming.h"
#include "files/listing.h"
#include "files/native_path.h"
#include "pdf/pdflib.h"
#include "settings/conversion_settings.h"

namespace fs = std::filesystem;

namespace {

constexpr int kExitUsage = 2;

int UsageError(const std::string& why) {
  qb::Settings().ClearSecrets();
  qb::cli::WriteText(stderr, "quillbay: " + why + "\nTry 'quillbay --help'.\n");
  return kExitUsage;
}

bool IsFolder(const std::string& path) {
  std::error_code ec;
  return fs::is_directory(qb::FsPath(path), ec);
}

// A listed file whose name the program's paths cannot hold is said, never
// opened under another name.
void SayNameLost(const std::string& name) {
  qb::cli::WriteText(stderr, "quillbay: left out " + name +
                                 ": its name has characters this "
                                 "system's code page lacks\n");
}

// Fills the list from the inputs: the images of one folder, or files from
// anywhere in the order given, each row with its own folder. An error text
// when they cannot be built.
std::string FillList(const qb::cli::CliOptions& options,
                     qb::MemorySourceList& list) {
  const std::vector<std::string>& inputs = options.inputs;
  if (inputs.size() == 1 && IsFolder(inputs[0])) {
    std::vector<qb::FolderEntry> entries = qb::ListFolderEntries(inputs[0]);
    size_t listed = entries.size();
    qb::ApplyTypeFilter(entries, options.types);
    qb::SortByName(entries, options.order);
    if (listed != entries.size() && !options.quiet) {
      std::fprintf(stderr, "quillbay: %s other files left out\n",
                   std::to_string(listed - entries.size()).c_str());
    }
    list.SetFolder(inputs[0]);
    for (const qb::FolderEntry& e : entries) {
      if (e.exact_name)
        list.AddRow(e.name);
      else
        SayNameLost(e.name);
    }
    return std::string();
  }
  for (size_t i = 0; i < inputs.size(); ++i) {
    if (IsFolder(inputs[i]))
      return "a FOLDER must be the only argument: " + inputs[i];
    std::error_code ec;
    const fs::path path = qb::FsPath(inputs[i]);
    if (!fs::is_regular_file(path, ec)) return "no such file: " + inputs[i];
    const fs::path full = fs::absolute(path, ec).lexically_normal();
    const std::string folder = qb::PathText(full.parent_path());
    if (i == 0) list.SetFolder(folder);
    list.AddRowIn(folder, qb::PathText(full.filename()));
  }
  return std::string();
}

// In --out-dir, two sources whose PDFs would have one name: the text that
// says so, before anything is written.
std::string FindTargetClash(const qb::ConversionSettings& settings,
                            const qb::SourceList& list) {
  static const std::set<std::string> kBuilt = {"jpg", "bmp", "gif", "tif",
                                               "png"};
  std::map<std::string, std::string> sources;  // target key -> source
  for (int row = 0; row < list.ItemCount(); ++row) {
    if (!list.IsItemChecked(row) ||
        !kBuilt.count(qb::FileExtension(list.ItemFileName(row))))
      continue;
    const std::string source = qb::SourcePath(list, row);
    const std::string target = qb::OneToOneTarget(settings, source);
    auto [it, added] = sources.emplace(qb::FileNameKey(target), source);
    if (!added)
      return it->second + " and " + source + " would both be written to " +
             target;
  }
  return std::string();
}

// The --out-dir folder and its parents, made before the build so that a
// folder that cannot be made is said once rather than once per image.
bool MakeOutDir(const std::string& folder) {
  std::error_code ec;
  fs::create_directories(qb::FsPath(folder), ec);
  if (!ec && IsFolder(folder)) return true;
  if (!ec) ec = std::make_error_code(std::errc::not_a_directory);
  qb::cli::WriteText(stderr, "quillbay: cannot create the folder " + folder +
                                 ": " + ec.message() + "\n");
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  qb::cli::RemoveOutputsWhenInterrupted();
  qb::ConversionSettings& settings = qb::Settings();
  qb::cli::CliOptions options;
  qb::cli::ParseResult parsed =
      qb::cli::ParseCommandLine(argc, argv, options, settings);
  if (!parsed.ok) return UsageError(parsed.error);
  if (options.help) {
    settings.ClearSecrets();
    std::fputs(qb::cli::kUsage, stdout);
    return 0;
  }
  if (options.version) {
    settings.ClearSecrets();
    std::printf("quillbay %s\n", QB_VERSION);
    return 0;
  }

  if (options.inputs.empty()) {
    settings.ClearSecrets();
    std::fputs(qb::cli::kUsage, stderr);
    return kExitUsage;
  }

  qb::MemorySourceList list;
  std::string error = FillList(options, list);
  if (error.empty() && settings.build_type == qb::BuildType::one_to_one &&
      settings.one_to_one_location == qb::OutputLocation::custom_folder)
    error = FindTargetClash(settings, list);
  if (!error.empty()) return UsageError(error);

  if (settings.build_type == qb::BuildType::one_to_one &&
      settings.one_to_one_location == qb::OutputLocation::custom_folder &&
      !MakeOutDir(settings.one_to_one_folder)) {
    settings.ClearSecrets();
    return 1;
  }

  qb::cli::ConsoleUiOptions ui_options;
  ui_options.interactive = qb::cli::IsTerminal(0);
  ui_options.keep_going = options.keep_going;
  ui_options.progress = !options.quiet && qb::cli::IsTerminal(2);
  qb::cli::ConsoleUi ui(ui_options);

  qb::RunOutcome outcome;
  try {
    outcome = qb::RunBuild({settings, list, ui});
  } catch (...) {
    // The crash still shows, but its core dump holds no password.
    settings.ClearSecrets();
    throw;
  }
  settings.ClearSecrets();
  return outcome.finished ? 0 : 1;
}
