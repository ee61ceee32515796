// The engine's only views of the outside: the list of sources and the user.
#pragma once

#include <optional>
#include <string>

namespace qb {

class SourceList {
 public:
  virtual ~SourceList() = default;
  virtual int ItemCount() const = 0;
  virtual bool IsItemChecked(int row) const = 0;
  virtual int CheckedItemCount() const = 0;
  virtual std::string ItemFileName(int row) const = 0;
  virtual std::string CurrentFolder() const = 0;
  // The folder of the row's file. A list filled from one folder has no
  // need to say; the console's list of files from anywhere does.
  virtual std::string ItemFolder(int row) const {
    (void)row;
    return CurrentFolder();
  }
  virtual void SetItemResult(int row, const std::string& destination,
                             const std::string& state) = 0;
};

enum class Icon { information, error };
enum class Answer { yes, no, cancel };

class BuildUi {
 public:
  virtual ~BuildUi() = default;
  virtual void ShowMessage(const std::string& text, const std::string& caption,
                           Icon icon) = 0;
  virtual bool AskYesNo(const std::string& text, const std::string& caption,
                        Icon icon) = 0;
  virtual Answer AskYesNoCancel(const std::string& text,
                                const std::string& caption) = 0;
  // A path, or nothing when the user cancels.
  virtual std::optional<std::string> AskNewFileName() = 0;
  virtual void ReportBuildStart(int total) = 0;
  virtual void ReportCurrentFile(const std::string& path) = 0;
  virtual void ReportConverted(int converted, int total) = 0;
  virtual void ReportFileProgress(int percent) = 0;
  virtual void ReportBuildEnd() = 0;
  // A note that changes nothing about the build's outcome, such as a page
  // left without its text layer; nothing by default.
  virtual void ReportWarning(const std::string& text,
                             const std::string& caption) {
    (void)text;
    (void)caption;
  }
  // The text of page `page` (from 1) of `source` is being read.
  virtual void ReportReadingText(const std::string& source, int page) {
    (void)source;
    (void)page;
  }
  // The run's final converted count, for the status bar's count field.
  virtual void ReportConvertedCount(int converted) { (void)converted; }
  // A document is complete under its target's name, with `pages` pages
  // (the empty page of an image that failed to load included): what the
  // build made, never read back from the file.
  virtual void ReportDocumentWritten(const std::string& target, int pages) {
    (void)target;
    (void)pages;
  }
};

// converted/total in floating point, times 100, truncated: 2 of 3 gives 66.
int Percentage(int converted, int total);

}  // namespace qb
