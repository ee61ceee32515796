/*
 * Rows of a list built by hand for the console and tests. Every row accessor goes through at(), so
 * an index out of range throws std::out_of_range rather than reading past the vector. A row's own
 * folder wins over the list's only when it is not empty.
 */
#include "engine/memory_source_list.h"

#include <algorithm>

namespace qb {

void MemorySourceList::AddRow(std::string file_name, bool checked) {
  Row r;
  r.file_name = std::move(file_name);
  r.checked = checked;
  rows_.push_back(std::move(r));
}

// AddRow has just appended, so back() is the new row; it stays checked.
void MemorySourceList::AddRowIn(std::string folder, std::string file_name) {
  AddRow(std::move(file_name));
  rows_.back().folder = std::move(folder);
}

int MemorySourceList::ItemCount() const {
  return static_cast<int>(rows_.size());
}

bool MemorySourceList::IsItemChecked(int row) const {
  return rows_.at(row).checked;
}

int MemorySourceList::CheckedItemCount() const {
  return static_cast<int>(std::count_if(
      rows_.begin(), rows_.end(), [](const Row& r) { return r.checked; }));
}

std::string MemorySourceList::ItemFileName(int row) const {
  return rows_.at(row).file_name;
}

std::string MemorySourceList::CurrentFolder() const { return folder_; }

std::string MemorySourceList::ItemFolder(int row) const {
  const Row& r = rows_.at(row);
  // An empty row folder falls back to the folder given to the constructor or SetFolder, e.g. rows
  // added by AddRow to a list of folder "in" all report "in".
  return r.folder.empty() ? folder_ : r.folder;
}

void MemorySourceList::SetItemResult(int row, const std::string& destination,
                                     const std::string& state) {
  Row& r = rows_.at(row);
  r.destination = destination;
  r.state = state;
}

}  // namespace qb
