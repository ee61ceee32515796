// A BuildUi for tests: answers come from per-question queues, and every
// question, message and progress report is recorded in order.
#pragma once

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "engine/build_ui.h"

namespace qb::test {

class ScriptedUi : public BuildUi {
 public:
  enum class Kind {
    message,
    yes_no,
    yes_no_cancel,
    new_file_name,
    build_start,
    current_file,
    converted,
    file_progress,
    converted_count,
    document_written,
    build_end,
    reading_text,
    warning
  };
  struct Event {
    Kind kind;
    std::string text;  // message or question text, or the path
    std::string caption;
    Icon icon = Icon::information;
    int a = 0;  // total, converted, percent, pages
    int b = 0;  // total for converted
  };

  // Queued answers; an unqueued question fails the test and gets the
  // answer that writes nothing (no, cancel, no name).
  std::deque<bool> yes_no;
  std::deque<Answer> yes_no_cancel;
  std::deque<std::optional<std::string>> new_names;

  std::vector<Event> events;

  // Texts of the ShowMessage calls, in order.
  std::vector<std::string> Messages() const;
  // "CAPTION: TEXT" of every message and question, in order.
  std::vector<std::string> Dialogue() const;
  std::vector<Event> Of(Kind kind) const;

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
  void ReportReadingText(const std::string& source, int page) override;
  void ReportWarning(const std::string& text,
                     const std::string& caption) override;
};

}  // namespace qb::test
