// The engine's questions, messages and progress as the window program shows
// them: message boxes owned by the build panel, the Save dialog, the status
// bar and the panel's two progress bars. Warnings, which change nothing
// about the run, wait for its end and are told in one box.
#pragma once

#include <windows.h>

#include "engine/build_ui.h"
#include "files/build_notes.h"

namespace qb::files {

class WindowBuildUi : public BuildUi {
 public:
  WindowBuildUi(HWND panel, HWND current_bar, HWND total_bar)
      : panel_(panel), current_bar_(current_bar), total_bar_(total_bar) {}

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
  void ReportWarning(const std::string& text,
                     const std::string& caption) override;
  void ReportReadingText(const std::string& source, int page) override;

 private:
  void ShowWarnings();

  HWND panel_, current_bar_, total_bar_;
  BuildNotes warnings_;
};

}  // namespace qb::files
