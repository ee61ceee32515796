// The --report file and the console's BuildUi that feeds it: one JSON
// object per source, written and flushed as the source ends, so an
// interrupted run leaves a report of what it finished.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/build_ui.h"
#include "engine/memory_source_list.h"
#include "platform/append_file.h"
#include "settings/conversion_settings.h"

namespace qb::cli {

struct ReportLine {
  std::string source;  // as given
  std::string target;
  // Null where one source's share is not known (all sources in one PDF).
  std::optional<int> pages = 0;
  std::optional<uint64_t> bytes = 0;
  int64_t milliseconds = 0;
  std::string status;  // converted, skipped or failed
  std::string message;
};

// One line of JSON, without its line end.
std::string ReportJson(const ReportLine& line);

class ReportFile {
 public:
  // Appends, so a rerun and parallel jobs may share one report; "-" is
  // standard output. An error text when the file cannot be opened.
  std::string Open(const std::string& path);
  // One write per line, so lines of jobs sharing the file do not mix.
  void Write(const ReportLine& line);
  // False once a line could not be written.
  bool ok() const { return ok_; }

 private:
  AppendFile shared_;
  std::FILE* file_ = nullptr;  // standard output
  bool ok_ = true;
};

// Passes everything to the console's BuildUi and follows the engine's
// reports to tell when each source ends: in one PDF per image after the
// source's converted count, in one PDF for all at the end of the run, when
// it is known whether the document was written.
class ReportingUi : public BuildUi {
 public:
  // `given` holds each row's source as the user named it.
  ReportingUi(BuildUi& inner, const ConversionSettings& settings,
              const MemorySourceList& list, std::vector<std::string> given,
              ReportFile& report);

  // A row left out because its PDF exists.
  void ReportSkipped(int row);
  // A row left out because its name is no file to convert.
  void ReportLeftOut(int row, const std::string& why);
  // The rows the run did not reach, and in one PDF for all every row.
  // Call once after the run.
  void Finish();

  void ShowMessage(const std::string& text, const std::string& caption,
                   Icon icon) override;
  bool AskYesNo(const std::string& text, const std::string& caption,
                Icon icon) override;
  Answer AskYesNoCancel(const std::string& text,
                        const std::string& caption) override;
  std::optional<std::string> AskNewFileName() override;
  void ReportBuildStart(int total) override;
  void ReportCurrentFile(const std::string& path) override;
  void ReportConverted(int converted, int total) override;
  void ReportFileProgress(int percent) override;
  void ReportBuildEnd() override;
  void ReportConvertedCount(int converted) override;
  void ReportDocumentWritten(const std::string& target, int pages) override;

 private:
  using Clock = std::chrono::steady_clock;

  bool AllToOne() const;
  // The next checked row from `row_` on; the list's end when none.
  void AdvanceToChecked();
  void Note(const std::string& caption, const std::string& text);
  ReportLine LineFor(int row, const std::string& status);
  // The current row's line; the clock and notes start again for the next.
  void EndRow();

  BuildUi& inner_;
  const ConversionSettings& settings_;
  const MemorySourceList& list_;
  std::vector<std::string> given_;
  ReportFile& report_;
  int row_ = 0;
  Clock::time_point row_start_ = Clock::now();
  std::string notes_;
  // One PDF for all: the rows and their lines until the document's fate is
  // known (a row's result comes after its converted count), and what
  // failed it.
  std::vector<std::pair<int, ReportLine>> held_;
  std::string document_failure_;
  // The pages of the last document the build completed, as it says; one
  // PDF per image completes its document before the source ends.
  std::optional<int> written_pages_;
  bool document_written_ = false;
  bool finished_ = false;
};

}  // namespace qb::cli
