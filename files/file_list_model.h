// The rows of the window program's image file list, kept apart from the list
// control so their rules run and are tested without windows: listing a
// folder, the type filter, ticks, name order, moves and build results. The
// list control only mirrors them. It is the engine's SourceList.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/build_ui.h"
#include "pdf/image/image_types.h"

namespace qb {

// In the order of the table of image types.
enum class ImageType { jpg, bmp, gif, tif, png };
enum class SortMode { unsorted, ascending, descending };
enum class MoveDirection { up, down };

struct FileListItem {
  std::string file_name;
  int icon_index = -1;
  std::string size_text;
  std::string destination_file;
  std::string build_state;
  bool checked = false;
};

class FileListModel : public SourceList {
 public:
  // Gives a row's icon from the file's full path; none by default. Asked
  // once per extension in a listing: the other files of that type share it.
  using IconLookup = std::function<int(const std::string& path)>;
  void SetIconLookup(IconLookup lookup) { icon_lookup_ = std::move(lookup); }

  // Replaces the rows with the folder's plain files that pass the type
  // filter, in file-system order or the sort order, ticked as select_all
  // says. An unreadable folder leaves no rows.
  void ListFolder(const std::string& folder);
  // Flips a type; lists the explorer's selected folder again when it has
  // one, otherwise the change shows at the next listing.
  void ToggleTypeFilter(ImageType type,
                        const std::optional<std::string>& selected_folder);
  void ToggleSelectAll();
  enum class SortResult { no_folder, unchanged, sorted };
  SortResult SortByName(SortMode direction);
  // Ends any sort mode, then moves the selected row one place, dropping its
  // build results. False when nothing moved.
  bool MoveSelected(MoveDirection direction);

  void Select(int row);
  int selected() const { return selected_; }
  void SetChecked(int row, bool checked);

  const std::vector<FileListItem>& rows() const { return rows_; }
  bool shows(ImageType type) const { return show_[static_cast<int>(type)]; }
  bool select_all() const { return select_all_; }
  SortMode sort_mode() const { return sort_mode_; }

  int ItemCount() const override;
  bool IsItemChecked(int row) const override;
  int CheckedItemCount() const override;
  std::string ItemFileName(int row) const override;
  std::string CurrentFolder() const override;
  void SetItemResult(int row, const std::string& destination,
                     const std::string& state) override;

 private:
  bool Valid(int row) const {
    return row >= 0 && row < static_cast<int>(rows_.size());
  }
  std::vector<FileListItem> rows_;
  std::string current_folder_;
  bool show_[pdf::kImageTypeCount] = {};
  bool select_all_ = false;
  SortMode sort_mode_ = SortMode::unsorted;
  int selected_ = -1;
  IconLookup icon_lookup_;
};

}  // namespace qb
