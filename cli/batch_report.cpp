/*
 * Writes one JSON line per source of a batch run into a report. ReportFile sends those lines to
 * standard output or to a shared file. ReportingUi wraps another BuildUi: it passes each call on
 * to it, and it collects the messages and answers given for the current row into that row's line.
 * It walks the checked rows in order. ReportBuildStart starts at the first checked row, each
 * ReportConverted ends the current one, and Finish writes the held lines and reports every row not
 * reached. When all images go into one document, the row lines are held until Finish, because
 * their status depends on the whole document.
 */
#include "cli/batch_report.h"

#include <cstdio>
#include <filesystem>

#include "cli/batch.h"
#include "engine/build.h"
#include "engine/naming.h"
#include "platform/native_path.h"

namespace fs = std::filesystem;

namespace qb::cli {

namespace {

// Standard output is fully buffered in 64 KiB blocks, and Write still flushes after every line.
constexpr size_t kLineBuffer = 1 << 16;

// The program's 8-bit text (the ANSI code page on Windows) as UTF-8.
std::string Utf8(const std::string& text) { return FsPath(text).u8string(); }

// Whole seconds and three digits of milliseconds, so 1234 gives "1.234" and 5 gives "0.005".
std::string Milliseconds(int64_t ms) {
  char text[32];
  std::snprintf(text, sizeof text, "%lld.%03lld",
                static_cast<long long>(ms / 1000),
                static_cast<long long>(ms % 1000));
  return text;
}

// An absent value becomes JSON null, for example when a row was not converted.
template <typename T>
std::string NumberOrNull(const std::optional<T>& value) {
  return value ? std::to_string(*value) : std::string("null");
}

}  // namespace

// The fields always come in this order, and seconds is written as a bare number, not as a string.
std::string ReportJson(const ReportLine& line) {
  return "{\"source\":" + JsonString(line.source) +
         ",\"target\":" + JsonString(line.target) +
         ",\"pages\":" + NumberOrNull(line.pages) +
         ",\"bytes\":" + NumberOrNull(line.bytes) +
         ",\"seconds\":" + Milliseconds(line.milliseconds) +
         ",\"status\":" + JsonString(line.status) +
         ",\"message\":" + JsonString(line.message) + "}";
}

// An empty return means success; "-" writes to standard output rather than to the shared file.
std::string ReportFile::Open(const std::string& path) {
  if (path == "-") {
    file_ = stdout;
    std::setvbuf(file_, nullptr, _IOFBF, kLineBuffer);
  } else if (!shared_.Open(path)) {
    return "cannot open the report " + path;
  }
  return std::string();
}

// A failed append, write or flush only clears ok_ and writing goes on; if neither output was
// opened, the line is dropped.
void ReportFile::Write(const ReportLine& line) {
  const std::string text = ReportJson(line) + "\n";
  if (shared_.is_open()) {
    if (!shared_.Append(text)) ok_ = false;
    return;
  }
  if (!file_) return;
  if (std::fwrite(text.data(), 1, text.size(), file_) != text.size() ||
      std::fflush(file_) != 0)
    ok_ = false;
}

ReportingUi::ReportingUi(BuildUi& inner, const ConversionSettings& settings,
                         const MemorySourceList& list,
                         std::vector<std::string> given, ReportFile& report)
    : inner_(inner),
      settings_(settings),
      list_(list),
      given_(std::move(given)),
      report_(report) {}

bool ReportingUi::AllToOne() const {
  return settings_.build_type == BuildType::all_to_one;
}

void ReportingUi::AdvanceToChecked() {
  while (row_ < list_.ItemCount() && !list_.IsItemChecked(row_)) ++row_;
}

void ReportingUi::Note(const std::string& caption, const std::string& text) {
  if (!notes_.empty()) notes_ += '\n';
  notes_ += caption + ": " + text;
}

// The target is the row's own destination if it has one, else the single document, else the
// one-to-one target for a built type; any other type gets an empty target.
ReportLine ReportingUi::LineFor(int row, const std::string& status) {
  const MemorySourceList::Row& r = list_.row(row);
  const std::string source = SourcePath(list_, row);
  const bool built = IsBuiltType(FileExtension(r.file_name));
  ReportLine line;
  line.source = Utf8(given_.at(static_cast<size_t>(row)));
  if (!r.destination.empty())
    line.target = r.destination;
  else if (AllToOne())
    line.target = AllToOneTarget(settings_);
  else if (built)
    line.target = OneToOneTarget(settings_, source);
  line.status = status;
  if (status == "converted") {
    line.pages = written_pages_;
    std::error_code ec;
    // The error_code overload gives null bytes for a missing target instead of throwing.
    const uint64_t bytes = fs::file_size(FsPath(line.target), ec);
    line.bytes = ec ? std::nullopt : std::optional<uint64_t>(bytes);
  }
  // The target is converted to UTF-8 only after the size lookup, which needs the native path.
  line.target = Utf8(line.target);
  // Skipped rows carry no time and no message.
  if (status != "skipped") {
    line.milliseconds = std::chrono::duration_cast<std::chrono::milliseconds>(
                            Clock::now() - row_start_)
                            .count();
    line.message = Utf8(notes_);
    if (line.message.empty() && !built) line.message = NotBuiltTypeText();
  }
  return line;
}

// In all-to-one mode the row is held as "failed" for now, and Finish may change it. The row then
// moves on to the next checked row with fresh notes, pages and clock.
void ReportingUi::EndRow() {
  if (row_ >= list_.ItemCount()) return;
  if (AllToOne())
    held_.emplace_back(row_, LineFor(row_, "failed"));
  else
    report_.Write(LineFor(
        row_, list_.row(row_).state == kBuildOk ? "converted" : "failed"));
  ++row_;
  AdvanceToChecked();
  notes_.clear();
  written_pages_.reset();
  row_start_ = Clock::now();
}

void ReportingUi::ReportSkipped(int row) {
  report_.Write(LineFor(row, "skipped"));
}

void ReportingUi::ReportLeftOut(int row, const std::string& why) {
  ReportLine line;
  line.source = Utf8(given_.at(static_cast<size_t>(row)));
  line.status = "failed";
  line.message = Utf8(why);
  report_.Write(line);
}

void ReportingUi::Finish() {
  if (finished_) return;
  finished_ = true;
  const bool document_written =
      AllToOne() && document_failure_.empty() && document_written_;
  for (auto& [row, line] : held_) {
    // A held row becomes "converted" only if it built and the document was written without a
    // failure. Pages and bytes are cleared because they describe the whole document.
    if (list_.row(row).state == kBuildOk && document_written) {
      line.status = "converted";
      line.pages.reset();
      line.bytes.reset();
    } else if (!document_failure_.empty()) {
      if (!line.message.empty()) line.message += '\n';
      line.message += Utf8(document_failure_);
    }
    report_.Write(line);
  }
  held_.clear();
  // The row the run stopped at keeps what was said about it; the rows after
  // it were never begun, so nothing said in the run is theirs but what
  // failed the whole document.
  std::string ended = "the run ended before this source";
  if (!document_failure_.empty()) ended += "\n" + document_failure_;
  // If nothing was said about the row the run stopped at, that row gets the "ended" text; every
  // later row always gets it.
  if (notes_.empty()) notes_ = ended;
  for (AdvanceToChecked(); row_ < list_.ItemCount();
       ++row_, AdvanceToChecked()) {
    report_.Write(LineFor(row_, "failed"));
    notes_ = ended;
  }
}

void ReportingUi::ShowMessage(const std::string& text,
                              const std::string& caption, Icon icon) {
  // The run's closing words belong to no source.
  if (caption != "Building Information") Note(caption, text);
  // In all-to-one mode an error fails the whole document, and Finish adds it to every held row.
  if (AllToOne() && (caption == "Build Error" || caption == "Error"))
    document_failure_ = caption + ": " + text;
  inner_.ShowMessage(text, caption, icon);
}

bool ReportingUi::AskYesNo(const std::string& text, const std::string& caption,
                           Icon icon) {
  const bool yes = inner_.AskYesNo(text, caption, icon);
  // The answer is recorded with the question, so the report shows what was chosen.
  Note(caption, text + "\n" + (yes ? "Yes" : "No"));
  // One PDF per image asks this only about a source of another type, which
  // then ends without a converted count.
  if (!AllToOne() && row_ < list_.ItemCount() &&
      !IsBuiltType(FileExtension(list_.ItemFileName(row_))))
    EndRow();
  return yes;
}

Answer ReportingUi::AskYesNoCancel(const std::string& text,
                                   const std::string& caption) {
  const Answer answer = inner_.AskYesNoCancel(text, caption);
  // The answer is recorded with the question, so the report shows what was chosen.
  Note(caption, text + "\n" +
                    (answer == Answer::yes  ? "Yes"
                     : answer == Answer::no ? "No"
                                            : "Cancel"));
  return answer;
}

std::optional<std::string> ReportingUi::AskNewFileName() {
  return inner_.AskNewFileName();
}

void ReportingUi::ReportBuildStart(int total) {
  // Rows skipped since this object was made are no longer checked.
  row_ = 0;
  AdvanceToChecked();
  row_start_ = Clock::now();
  inner_.ReportBuildStart(total);
}

void ReportingUi::ReportCurrentFile(const std::string& path) {
  inner_.ReportCurrentFile(path);
}

void ReportingUi::ReportConverted(int converted, int total) {
  inner_.ReportConverted(converted, total);
  EndRow();
}

void ReportingUi::ReportFileProgress(int percent) {
  inner_.ReportFileProgress(percent);
}

void ReportingUi::ReportBuildEnd() { inner_.ReportBuildEnd(); }

void ReportingUi::ReportConvertedCount(int converted) {
  inner_.ReportConvertedCount(converted);
}

void ReportingUi::ReportDocumentWritten(const std::string& target, int pages) {
  // Kept for the next converted line's page count; document_written_ lets Finish mark held rows as
  // converted.
  written_pages_ = pages;
  document_written_ = true;
  inner_.ReportDocumentWritten(target, pages);
}

}  // namespace qb::cli
