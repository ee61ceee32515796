/*
 * Turns the engine's BuildUi calls into Windows dialogs and controls: questions and messages
 * become message boxes owned by the panel, a new output name comes from the Save dialog, and
 * progress goes to the status bar and the panel's two bars. ReportBuildStart sets the total bar's
 * range and step before ReportConverted steps it. ReportWarning only collects; the collected text
 * is shown once, by ReportConvertedCount or ReportBuildEnd, whichever comes first.
 */
#include "files/build_ui_win.h"

#include <commctrl.h>
#include <commdlg.h>

#include <string>

#include "ui/progress_bar_win.h"
#include "ui/status_bar_win.h"
#include "ui/ui_rules.h"

namespace qb::files {

namespace {
UINT IconFlag(Icon icon) {
  // Every icon other than error shows as information.
  return icon == Icon::error ? MB_ICONERROR : MB_ICONINFORMATION;
}
}  // namespace

void WindowBuildUi::ShowMessage(const std::string& text,
                                const std::string& caption, Icon icon) {
  MessageBoxA(panel_, text.c_str(), caption.c_str(), MB_OK | IconFlag(icon));
}

bool WindowBuildUi::AskYesNo(const std::string& text,
                             const std::string& caption, Icon icon) {
  return MessageBoxA(panel_, text.c_str(), caption.c_str(),
                     MB_YESNO | IconFlag(icon)) == IDYES;
}

Answer WindowBuildUi::AskYesNoCancel(const std::string& text,
                                     const std::string& caption) {
  switch (MessageBoxA(panel_, text.c_str(), caption.c_str(),
                      MB_YESNOCANCEL | MB_ICONINFORMATION)) {
    case IDYES:
      return Answer::yes;
    case IDNO:
      return Answer::no;
    // Closing the box, or any other result, counts as cancel.
    default:
      return Answer::cancel;
  }
}

std::optional<std::string> WindowBuildUi::AskNewFileName() {
  // Zeroed so the dialog proposes no name; on OK it holds the chosen path, at most 255 characters
  // plus the terminator.
  char name[256] = {};
  // The filter is a list of pairs ended by an empty string.
  static const char kFilter[] = "PDF Files (*.pdf)\0*.PDF\0";
  OPENFILENAMEA ofn{};
  ofn.lStructSize = sizeof(ofn);
  ofn.hwndOwner = panel_;
  ofn.lpstrFilter = kFilter;
  ofn.lpstrFile = name;
  ofn.nMaxFile = sizeof(name);
  ofn.lpstrTitle = "Get New PDF File Name";
  ofn.Flags = OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY | OFN_PATHMUSTEXIST |
              OFN_CREATEPROMPT;
  if (GetSaveFileNameA(&ofn)) return std::string(name);
  // A plain cancel leaves the extended error at zero, so only real dialog failures raise the box.
  if (DWORD code = CommDlgExtendedError()) {
    std::string text = "Common Dialog Error" + std::to_string(code);
    MessageBoxA(nullptr, text.c_str(), "Error", MB_ICONERROR);
  }
  return std::nullopt;
}

void WindowBuildUi::ReportBuildStart(int total) {
  ui::StatusShowBuildStart();
  SendMessageA(total_bar_, PBM_SETRANGE32, 0, total);
  SendMessageA(total_bar_, PBM_SETSTEP, 1, 0);
}

void WindowBuildUi::ReportCurrentFile(const std::string& path) {
  ui::StatusShowCurrentFile(path);
}

void WindowBuildUi::ReportConverted(int converted, int total) {
  ui::StatusShowConverted(converted);
  double fraction = total > 0 ? static_cast<double>(converted) / total : 0.0;
  // Advances the native bar by the step of 1 within the 0..total range set at the start.
  // SetProgress then draws the fraction and label, e.g. 3 of 4 gives 0.75; a zero total gives 0
  // instead of dividing.
  SendMessageA(total_bar_, PBM_STEPIT, 0, 0);
  ui::SetProgress(
      total_bar_, fraction,
      ui::ProgressText("Total Files", Percentage(converted, total)));
}

void WindowBuildUi::ReportFileProgress(int percent) {
  // Zero or less starts a file: the bar becomes one step wide, so the next positive report fills
  // it at once.
  if (percent <= 0) {
    SendMessageA(current_bar_, PBM_SETRANGE32, 0, 1);
    SendMessageA(current_bar_, PBM_SETSTEP, 1, 0);
    return;
  }
  SendMessageA(current_bar_, PBM_STEPIT, 0, 0);
  ui::SetProgress(current_bar_, 100.0, "Current File: 100%");
}

void WindowBuildUi::ReportBuildEnd() {
  // A run that failed between documents has not shown them yet.
  ShowWarnings();
  SendMessageA(current_bar_, PBM_SETPOS, 0, 0);
  SendMessageA(total_bar_, PBM_SETPOS, 0, 0);
  ui::SetProgress(current_bar_, 0.0, "Current File: 0%");
  ui::SetProgress(total_bar_, 0.0, "Total Files: 0%");
  ui::StatusShowIdle();
  SetFocus(panel_);
}

void WindowBuildUi::ReportConvertedCount(int converted) {
  ui::SetConvertedCount(converted);
  // Before the run's closing message.
  ShowWarnings();
}

void WindowBuildUi::ReportWarning(const std::string& text,
                                  const std::string& caption) {
  warnings_.Add(text, caption);
}

void WindowBuildUi::ReportReadingText(const std::string& source, int page) {
  ui::StatusShowReadingText(source, page);
}

void WindowBuildUi::ShowWarnings() {
  if (warnings_.empty()) return;
  const std::string text = warnings_.Text();
  const std::string caption = warnings_.caption();
  // Cleared before the box opens, so a call arriving while it is shown finds nothing to repeat.
  warnings_.Clear();
  MessageBoxA(panel_, text.c_str(), caption.c_str(),
              MB_OK | MB_ICONINFORMATION);
}

}  // namespace qb::files
