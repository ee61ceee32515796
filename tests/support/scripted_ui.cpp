/*
 * Records every call from the build engine as an Event in one ordered list, and answers each
 * question from the front of the queue kept for that kind of question. Tests fill yes_no,
 * yes_no_cancel and new_names before the run, then read the record back whole or filtered through
 * Messages, Dialogue and Of. Each question is recorded before its queue is checked, so an
 * unexpected one still shows in the record after it has failed the test. Report calls only record;
 * their numbers go in a and b.
 */
#include "scripted_ui.h"

#include <gtest/gtest.h>

namespace qb::test {

std::vector<std::string> ScriptedUi::Messages() const {
  std::vector<std::string> out;
  for (const Event& e : events)
    if (e.kind == Kind::message) out.push_back(e.text);
  return out;
}

// Messages and questions share the CAPTION: TEXT form, but the file-name question has no caption
// or text, so it is listed under a fixed title. Progress, status and warning events are left out.
std::vector<std::string> ScriptedUi::Dialogue() const {
  std::vector<std::string> out;
  for (const Event& e : events) {
    if (e.kind == Kind::message || e.kind == Kind::yes_no ||
        e.kind == Kind::yes_no_cancel)
      out.push_back(e.caption + ": " + e.text);
    else if (e.kind == Kind::new_file_name)
      out.push_back("Get New PDF File Name");
  }
  return out;
}

// Returns copies of the matching events in their original order, so Of(Kind::converted) lets a
// test check each converted/total pair in a and b.
std::vector<ScriptedUi::Event> ScriptedUi::Of(Kind kind) const {
  std::vector<Event> out;
  for (const Event& e : events)
    if (e.kind == kind) out.push_back(e);
  return out;
}

void ScriptedUi::ShowMessage(const std::string& text,
                             const std::string& caption, Icon icon) {
  events.push_back({Kind::message, text, caption, icon});
}

bool ScriptedUi::AskYesNo(const std::string& text, const std::string& caption,
                          Icon icon) {
  events.push_back({Kind::yes_no, text, caption, icon});
  // An empty queue means the script did not expect this question: the test fails, but the build
  // goes on with the refusing answer.
  if (yes_no.empty()) {
    ADD_FAILURE() << "unexpected yes/no question: " << text;
    return false;
  }
  bool answer = yes_no.front();
  yes_no.pop_front();
  return answer;
}

Answer ScriptedUi::AskYesNoCancel(const std::string& text,
                                  const std::string& caption) {
  events.push_back({Kind::yes_no_cancel, text, caption, Icon::information});
  if (yes_no_cancel.empty()) {
    ADD_FAILURE() << "unexpected yes/no/cancel question: " << text;
    return Answer::cancel;
  }
  Answer answer = yes_no_cancel.front();
  yes_no_cancel.pop_front();
  return answer;
}

std::optional<std::string> ScriptedUi::AskNewFileName() {
  events.push_back({Kind::new_file_name, "", "", Icon::information});
  if (new_names.empty()) {
    ADD_FAILURE() << "unexpected new file name question";
    return std::nullopt;
  }
  // A queued nullopt is a scripted refusal and does not fail the test; only running out of queued
  // names does.
  std::optional<std::string> answer = new_names.front();
  new_names.pop_front();
  return answer;
}

void ScriptedUi::ReportBuildStart(int total) {
  events.push_back({Kind::build_start, "", "", Icon::information, total});
}

void ScriptedUi::ReportCurrentFile(const std::string& path) {
  events.push_back({Kind::current_file, path, "", Icon::information});
}

void ScriptedUi::ReportConverted(int converted, int total) {
  events.push_back(
      {Kind::converted, "", "", Icon::information, converted, total});
}

void ScriptedUi::ReportFileProgress(int percent) {
  events.push_back({Kind::file_progress, "", "", Icon::information, percent});
}

void ScriptedUi::ReportBuildEnd() {
  events.push_back({Kind::build_end, "", "", Icon::information});
}

void ScriptedUi::ReportConvertedCount(int converted) {
  events.push_back(
      {Kind::converted_count, "", "", Icon::information, converted});
}

void ScriptedUi::ReportDocumentWritten(const std::string& target, int pages) {
  events.push_back(
      {Kind::document_written, target, "", Icon::information, pages});
}

void ScriptedUi::ReportReadingText(const std::string& source, int page) {
  events.push_back({Kind::reading_text, source, "", Icon::information, page});
}

void ScriptedUi::ReportWarning(const std::string& text,
                               const std::string& caption) {
  events.push_back({Kind::warning, text, caption, Icon::information});
}

}  // namespace qb::test
