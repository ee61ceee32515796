/*
 * Builds and edits the rows the image file list shows. ListFolder reads the folder's entries and
 * drops the types that are switched off. It orders the rest by name when a sort mode is set, then
 * makes one row per entry with its size text, the select-all tick and an icon shared by each
 * extension. The filter toggle and a new sort direction list the folder again, which discards
 * destinations and build states; a move only reorders the existing rows. Row-indexed calls check
 * the index first, so an out-of-range row reads as empty or unchecked and writes to it are
 * dropped.
 */
#include "files/file_list_model.h"

#include <map>
#include <set>
#include <utility>

#include "engine/listing.h"
#include "engine/naming.h"
#include "pdf/image/image_types.h"

namespace qb {

void FileListModel::ListFolder(const std::string& folder) {
  current_folder_ = folder;
  rows_.clear();
  // The old indices name nothing in the new rows, so the selection goes.
  selected_ = -1;
  std::vector<FolderEntry> entries = ListFolderEntries(folder);
  // Filtered before the rows are made: one pass, whatever the folder's size.
  std::set<std::string> accepted;
  // When every type is off the set stays empty, and the filter then passes every file rather than
  // none.
  for (int t = 0; t < pdf::kImageTypeCount; ++t)
    if (show_[t]) accepted.insert(pdf::kImageTypes[t].extension);
  qb::ApplyTypeFilter(entries, accepted);
  if (sort_mode_ != SortMode::unsorted)
    qb::SortByName(entries, sort_mode_ == SortMode::ascending
                                ? NameOrder::ascending
                                : NameOrder::descending);
  rows_.reserve(entries.size());
  // Every file of one type shows the same icon; asking the shell per file
  // costs a round trip each and froze big scan folders.
  std::map<std::string, int> icons;
  for (const FolderEntry& e : entries) {
    FileListItem item;
    item.file_name = e.name;
    // The size the enumeration saw: a file that goes before it is read
    // again costs no other row its size.
    item.size_text = SizeText(e.size);
    item.checked = select_all_;
    rows_.push_back(std::move(item));
    if (!icon_lookup_) continue;
    // The first file of an extension asks the lookup, using the row just pushed (index size - 1).
    // Later files of that extension reuse the stored index, -1 included. For a.jpg, b.jpg and
    // c.png the lookup runs twice.
    auto [icon, added] = icons.try_emplace(FileExtension(e.name), -1);
    if (added)
      icon->second =
          icon_lookup_(SourcePath(*this, static_cast<int>(rows_.size()) - 1));
    rows_.back().icon_index = icon->second;
  }
}

void FileListModel::ToggleTypeFilter(
    ImageType type, const std::optional<std::string>& selected_folder) {
  bool& flag = show_[static_cast<int>(type)];
  flag = !flag;
  if (selected_folder) ListFolder(*selected_folder);
}

void FileListModel::ToggleSelectAll() {
  select_all_ = !select_all_;
  for (FileListItem& row : rows_) row.checked = select_all_;
}

FileListModel::SortResult FileListModel::SortByName(SortMode direction) {
  if (current_folder_.empty()) return SortResult::no_folder;
  if (sort_mode_ == direction) return SortResult::unchanged;
  sort_mode_ = direction;
  ListFolder(current_folder_);
  return SortResult::sorted;
}

bool FileListModel::MoveSelected(MoveDirection direction) {
  // Cleared before the checks, so even a move that fails leaves the next listing in folder order.
  sort_mode_ = SortMode::unsorted;
  if (!Valid(selected_)) return false;
  int to = direction == MoveDirection::up ? selected_ - 1 : selected_ + 1;
  if (!Valid(to)) return false;
  // Erasing and then inserting at the neighbour index works in both directions. With rows A,B,C
  // and B selected, a move down gives to = 2; the erase leaves A,C and the insert gives A,C,B.
  FileListItem moved = std::move(rows_[selected_]);
  moved.destination_file.clear();
  moved.build_state.clear();
  rows_.erase(rows_.begin() + selected_);
  rows_.insert(rows_.begin() + to, std::move(moved));
  selected_ = to;
  return true;
}

void FileListModel::Select(int row) { selected_ = Valid(row) ? row : -1; }

void FileListModel::SetChecked(int row, bool checked) {
  if (Valid(row)) rows_[row].checked = checked;
}

int FileListModel::ItemCount() const { return static_cast<int>(rows_.size()); }

bool FileListModel::IsItemChecked(int row) const {
  return Valid(row) && rows_[row].checked;
}

int FileListModel::CheckedItemCount() const {
  int n = 0;
  for (const FileListItem& row : rows_) n += row.checked;
  return n;
}

std::string FileListModel::ItemFileName(int row) const {
  return Valid(row) ? rows_[row].file_name : std::string();
}

std::string FileListModel::CurrentFolder() const { return current_folder_; }

void FileListModel::SetItemResult(int row, const std::string& destination,
                                  const std::string& state) {
  if (!Valid(row)) return;
  rows_[row].destination_file = destination;
  rows_[row].build_state = state;
}

}  // namespace qb
