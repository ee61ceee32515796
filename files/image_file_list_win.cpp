// The list control mirrors the model: every change goes to the model first,
// then the rows are shown again; ticks and the selection made in the
// control go back to the model.
#include "files/image_file_list_win.h"

#include <commctrl.h>
#include <shellapi.h>

#include "ui/frame_win.h"

namespace qb::files {

namespace {

SelectedFolderQuery g_selected_folder = nullptr;

// By type alone: the model asks once per extension, and the file itself is
// not touched (SHGFI_USEFILEATTRIBUTES).
int SmallIconIndex(const std::string& path) {
  SHFILEINFOA info{};
  if (!SHGetFileInfoA(
          path.c_str(), FILE_ATTRIBUTE_NORMAL, &info, sizeof(info),
          SHGFI_SYSICONINDEX | SHGFI_SMALLICON | SHGFI_USEFILEATTRIBUTES))
    return -1;
  return info.iIcon;
}

UINT CheckStateImage(bool checked) {
  return INDEXTOSTATEIMAGEMASK(checked ? 2 : 1);
}

// A press on the header gives the keyboard focus to the list.
LRESULT CALLBACK HeaderProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  WNDPROC previous = ui::PreviousProc(hwnd);
  if (msg == WM_LBUTTONDOWN || msg == WM_RBUTTONDOWN) SetFocus(GetParent(hwnd));
  return CallWindowProcA(previous, hwnd, msg, wp, lp);
}

std::optional<std::string> SelectedFolder() {
  std::string folder;
  if (g_selected_folder && g_selected_folder(&folder)) return folder;
  return std::nullopt;
}

}  // namespace

ImageFileList& TheImageFileList() {
  static ImageFileList list;
  return list;
}

void SetSelectedFolderQuery(SelectedFolderQuery query) {
  g_selected_folder = query;
}

bool ImageFileList::Create(HWND panel) {
  // A new panel starts with an empty list, no type boxes and no sort.
  model_ = FileListModel{};
  panel_ = panel;
  RECT c;
  GetClientRect(panel, &c);
  view_ = CreateWindowExA(
      0, WC_LISTVIEWA, nullptr,
      WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_HSCROLL | WS_TABSTOP |
          LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS | LVS_SHAREIMAGELISTS |
          LVS_AUTOARRANGE | LVS_EDITLABELS,
      11, 8, c.right - 62, c.bottom - 230, panel, nullptr,
      reinterpret_cast<HINSTANCE>(GetWindowLongPtrA(panel, GWLP_HINSTANCE)),
      nullptr);
  if (!view_) return false;
  const DWORD mask = LVS_EX_GRIDLINES | LVS_EX_SUBITEMIMAGES |
                     LVS_EX_CHECKBOXES | LVS_EX_HEADERDRAGDROP |
                     LVS_EX_FULLROWSELECT | LVS_EX_INFOTIP;
  SendMessageA(view_, LVM_SETEXTENDEDLISTVIEWSTYLE, mask,
               mask & ~LVS_EX_HEADERDRAGDROP);
  SendMessageA(view_, LVM_SETBKCOLOR, 0, 0xF5F7F8);
  SendMessageA(view_, LVM_SETTEXTBKCOLOR, 0, 0xF5F7F8);
  SHFILEINFOA info{};
  auto images = reinterpret_cast<HIMAGELIST>(SHGetFileInfoA(
      "C:\\", 0, &info, sizeof(info), SHGFI_SYSICONINDEX | SHGFI_SMALLICON));
  if (images) ListView_SetImageList(view_, images, LVSIL_SMALL);
  const char* columns[] = {"Source File", "Size", "Destination File",
                           "Build State"};
  for (int i = 0; i < 4; ++i) {
    LVCOLUMNA col{};
    col.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_FMT | LVCF_SUBITEM;
    col.fmt = LVCFMT_LEFT;
    col.cx = 110;
    col.pszText = const_cast<char*>(columns[i]);
    col.iSubItem = i;
    SendMessageA(view_, LVM_INSERTCOLUMNA, i, reinterpret_cast<LPARAM>(&col));
  }
  // Added to the header's own style: replacing it would drop WS_CHILD and
  // WS_VISIBLE and hide the header.
  if (HWND header = ListView_GetHeader(view_)) {
    SetWindowLongA(header, GWL_STYLE,
                   GetWindowLongA(header, GWL_STYLE) | HDS_HOTTRACK |
                       HDS_DRAGDROP | HDS_FULLDRAG);
    ui::InstallSubclass(header, HeaderProc);
  }
  model_.SetIconLookup(SmallIconIndex);
  return true;
}

void ImageFileList::Destroy() {
  // The list shares its image lists, so it leaves the check-box images it
  // made itself to us.
  if (view_) {
    HIMAGELIST checks = ListView_SetImageList(view_, nullptr, LVSIL_STATE);
    if (checks) ImageList_Destroy(checks);
  }
  view_ = nullptr;
  panel_ = nullptr;
}

void ImageFileList::MirrorCell(int row, int column, const std::string& text) {
  LVITEMA item{};
  item.iSubItem = column;
  item.pszText = const_cast<char*>(text.c_str());
  SendMessageA(view_, LVM_SETITEMTEXTA, row, reinterpret_cast<LPARAM>(&item));
}

void ImageFileList::Mirror() {
  if (!view_) return;
  mirroring_ = true;
  SendMessageA(view_, WM_SETREDRAW, FALSE, 0);
  SendMessageA(view_, LVM_DELETEALLITEMS, 0, 0);
  const std::vector<FileListItem>& rows = model_.rows();
  // Room for every row at once, rather than growing row by row.
  SendMessageA(view_, LVM_SETITEMCOUNT, rows.size(), LVSICF_NOINVALIDATEALL);
  for (int i = 0; i < static_cast<int>(rows.size()); ++i) {
    const FileListItem& r = rows[i];
    LVITEMA item{};
    item.mask = LVIF_TEXT | LVIF_IMAGE;
    item.iItem = i;
    item.pszText = const_cast<char*>(r.file_name.c_str());
    item.iImage = r.icon_index;
    // A row comes in unchecked whatever state it is given.
    SendMessageA(view_, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item));
    MirrorCell(i, 1, r.size_text);
    if (!r.destination_file.empty()) MirrorCell(i, 2, r.destination_file);
    if (!r.build_state.empty()) MirrorCell(i, 3, r.build_state);
    if (r.checked)
      ListView_SetItemState(view_, i, CheckStateImage(true),
                            LVIS_STATEIMAGEMASK);
  }
  if (model_.selected() >= 0) {
    ListView_SetItemState(view_, model_.selected(),
                          LVIS_SELECTED | LVIS_FOCUSED,
                          LVIS_SELECTED | LVIS_FOCUSED);
    ListView_EnsureVisible(view_, model_.selected(), FALSE);
  }
  SendMessageA(view_, WM_SETREDRAW, TRUE, 0);
  InvalidateRect(view_, nullptr, TRUE);
  mirroring_ = false;
}

void ImageFileList::ListFolder(const std::string& folder) {
  model_.ListFolder(folder);
  Mirror();
}

void ImageFileList::ToggleTypeFilter(ImageType type) {
  std::optional<std::string> folder = SelectedFolder();
  model_.ToggleTypeFilter(type, folder);
  if (folder) Mirror();
}

void ImageFileList::ToggleSelectAll() {
  model_.ToggleSelectAll();
  if (!view_) return;
  // Only the ticks change: the rows, the selection and the scroll stay.
  // Painted once, not row by row.
  mirroring_ = true;
  SendMessageA(view_, WM_SETREDRAW, FALSE, 0);
  ListView_SetItemState(view_, -1, CheckStateImage(model_.select_all()),
                        LVIS_STATEIMAGEMASK);
  SendMessageA(view_, WM_SETREDRAW, TRUE, 0);
  InvalidateRect(view_, nullptr, FALSE);
  mirroring_ = false;
}

void ImageFileList::SortByName(SortMode direction) {
  switch (model_.SortByName(direction)) {
    case FileListModel::SortResult::no_folder:
      MessageBoxA(panel_, "Please select folder you want to sort first!",
                  "Sort Files", MB_ICONINFORMATION);
      break;
    case FileListModel::SortResult::sorted:
      Mirror();
      break;
    case FileListModel::SortResult::unchanged:
      break;
  }
}

void ImageFileList::MoveSelected(MoveDirection direction) {
  if (model_.MoveSelected(direction)) Mirror();
}

void ImageFileList::OpenItem(int row) {
  std::string name = model_.ItemFileName(row);
  std::string folder = model_.CurrentFolder();
  if (name.empty() || folder.empty()) return;
  ShellExecuteA(panel_, "open", name.c_str(), nullptr, folder.c_str(),
                SW_SHOWNORMAL);
}

void ImageFileList::SetItemResult(int row, const std::string& destination,
                                  const std::string& state) {
  model_.SetItemResult(row, destination, state);
  if (!view_ || row < 0 || row >= model_.ItemCount()) return;
  MirrorCell(row, 2, destination);
  MirrorCell(row, 3, state);
  // The run takes no messages: painted now, like the progress bars, or the
  // cells would appear only after the run.
  UpdateWindow(view_);
}

void ImageFileList::OnNotify(const NMHDR& hdr) {
  if (hdr.hwndFrom != view_) return;
  switch (hdr.code) {
    case NM_CLICK:
    case NM_RCLICK:
    case LVN_COLUMNCLICK:
      ui::HideMenuPopups();
      break;
    case NM_DBLCLK: {
      ui::HideMenuPopups();
      const auto& act = reinterpret_cast<const NMITEMACTIVATE&>(hdr);
      if (act.iItem >= 0) OpenItem(act.iItem);
      break;
    }
    case LVN_ITEMCHANGED: {
      if (mirroring_) break;
      const auto& change = reinterpret_cast<const NMLISTVIEW&>(hdr);
      if (change.iItem < 0) break;
      if (change.uChanged & LVIF_STATE) {
        if ((change.uNewState ^ change.uOldState) & LVIS_STATEIMAGEMASK)
          model_.SetChecked(
              change.iItem,
              ((change.uNewState & LVIS_STATEIMAGEMASK) >> 12) == 2);
        if (change.uNewState & LVIS_SELECTED)
          model_.Select(change.iItem);
        else if ((change.uOldState & LVIS_SELECTED) &&
                 model_.selected() == change.iItem)
          model_.Select(-1);
      }
      break;
    }
  }
}

}  // namespace qb::files
