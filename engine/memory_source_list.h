// A source list held in memory: the console front end's list and the tests'.
#pragma once

#include <string>
#include <vector>

#include "engine/build_ui.h"

namespace qb {

class MemorySourceList : public SourceList {
 public:
  struct Row {
    std::string file_name;
    bool checked = true;
    std::string folder;  // empty: the list's folder
    std::string destination;
    std::string state;
  };

  MemorySourceList() = default;
  explicit MemorySourceList(std::string folder) : folder_(std::move(folder)) {}

  void SetFolder(std::string folder) { folder_ = std::move(folder); }
  void AddRow(std::string file_name, bool checked = true);
  // A checked row whose file lies in a folder of its own.
  void AddRowIn(std::string folder, std::string file_name);
  void SetItemChecked(int row, bool checked) {
    rows_.at(row).checked = checked;
  }
  const Row& row(int index) const { return rows_.at(index); }
  const std::vector<Row>& rows() const { return rows_; }

  int ItemCount() const override;
  bool IsItemChecked(int row) const override;
  int CheckedItemCount() const override;
  std::string ItemFileName(int row) const override;
  std::string CurrentFolder() const override;
  std::string ItemFolder(int row) const override;
  void SetItemResult(int row, const std::string& destination,
                     const std::string& state) override;

 private:
  std::string folder_;
  std::vector<Row> rows_;
};

}  // namespace qb
