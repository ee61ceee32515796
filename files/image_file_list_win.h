// The build panel's list control, mirroring the rows of the image file list
// model; the engine reads and writes the rows through it.
#pragma once

#include <windows.h>

#include "files/file_list_model.h"

namespace qb::files {

class ImageFileList : public SourceList {
 public:
  // Creates the list control on the panel, with its columns and no rows.
  bool Create(HWND panel);
  void Destroy();
  HWND view() const { return view_; }
  FileListModel& model() { return model_; }

  void ListFolder(const std::string& folder);
  void ToggleTypeFilter(ImageType type);
  void ToggleSelectAll();
  void SortByName(SortMode direction);
  void MoveSelected(MoveDirection direction);
  void OpenItem(int row);
  // WM_NOTIFY from the list control.
  void OnNotify(const NMHDR& hdr);

  int ItemCount() const override { return model_.ItemCount(); }
  bool IsItemChecked(int row) const override {
    return model_.IsItemChecked(row);
  }
  int CheckedItemCount() const override { return model_.CheckedItemCount(); }
  std::string ItemFileName(int row) const override {
    return model_.ItemFileName(row);
  }
  std::string CurrentFolder() const override { return model_.CurrentFolder(); }
  void SetItemResult(int row, const std::string& destination,
                     const std::string& state) override;

 private:
  void Mirror();
  void MirrorCell(int row, int column, const std::string& text);
  FileListModel model_;
  HWND view_ = nullptr;
  HWND panel_ = nullptr;
  bool mirroring_ = false;
};

// The one list of the program, owned by the build panel.
ImageFileList& TheImageFileList();

// The explorer's selected folder, when its node has one; none until the
// explorer is there.
using SelectedFolderQuery = bool (*)(std::string* folder);
void SetSelectedFolderQuery(SelectedFolderQuery query);

}  // namespace qb::files
